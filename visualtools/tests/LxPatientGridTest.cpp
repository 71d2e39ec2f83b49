/*
 * Tests a tree grid of patients, studies and series built over the test index that SetUp loads
 * into the LxRep singleton. Each test makes a grid in a frame of its own and reaches rows by index
 * paths through LxGridRow, while Node walks LxRep's children by the same paths, so a path such as
 * {0, 0, 1} names the same row and the same node. The tests check row texts, images, column
 * headers and widths, comparison and sorting, expansion, refusal of null input, rows rewritten or
 * added after series are filed or opened, filtering, and opening a series row in the main window's
 * document. TearDown destroys the test frames and the index, so every test starts from a freshly
 * loaded index.
 */
#include "LxPatientGrid.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>

#include "LxDocument.h"
#include "LxPatientIndexTestSupport.h"
#include "LxRep.h"
#include "LxStructTestSupport.h"
#include "LxTestDocument.h"
#include "LxTestFolders.h"
#include "LxTestFrame.h"
#include "LxTestLocale.h"
#include "LxTestSeries.h"
#include "LxTestWindowInput.h"
#include "LxView.h"

namespace patientgrid
{
namespace fs = std::filesystem;

/// A grid over the test index, in a frame of its own, with dates in the
/// comma locale's short form (day.month.year).
class LxPatientGrid : public LxProjectTestBase
{
protected:
    void SetUp() override
    {
        LxProjectTestBase::SetUp();
        // The expected birthdays and series dates, such as "04.03.1980", depend on this locale; a
        // fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(m_locale.Active()) << "de_DE.UTF-8 is missing: run scripts/install-deps.sh";
        // Both the grid and Node read the index loaded here, so it must be in place before any
        // test makes a grid.
        LxLoadTestIndex(m_folder.Path());
    }
    void TearDown() override
    {
        LxTestFrame::DestroyAll();
        // The index singleton goes after the frames and before the base teardown, so the next
        // test's SetUp loads a new one rather than reusing this one.
        LxRep::Destroy();
        LxProjectTestBase::TearDown();
    }

    ::LxPatientGrid* MakeGrid(const wxSize& size = wxSize(900, 500))
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "LxPatientGrid", wxPoint(0, 0), size);
        // The leading "::" is needed because, inside the fixture, the bare name LxPatientGrid
        // means the fixture class itself, not the grid.
        auto* grid = new ::LxPatientGrid();
        // The grid fills the frame's client area, so the frame size passed in decides how much
        // room the columns get.
        EXPECT_TRUE(grid->Create(frame, 1001, wxPoint(0, 0), frame->GetClientSize()));
        // OnSetup runs right after Create, before any test reads rows, so every grid is fully set
        // up once MakeGrid returns.
        grid->OnSetup();
        frame->Show();
        return grid;
    }

    // Starts at the index root and takes one child per index, so {} gives the root, {1} the second
    // patient and {0, 1, 0} the first series of the first patient's second study.
    static boost::intrusive_ptr<LxRepNode> Node(std::initializer_list<int> indexes)
    {
        boost::intrusive_ptr<LxRepNode> node = LxRep::Instance();
        for (const int index : indexes)
            node = node->GetChild(index);
        return node;
    }

    // Lives as long as the fixture, so the locale stays active through SetUp, the test body and
    // TearDown.
    LxCommaLocale m_locale;
};

TEST_F(LxPatientGrid, RowsShowPatientsStudiesAndSeriesUnderTheirHeaders)
{
    // Narrower than the columns: the last one gets no extra space.
    ::LxPatientGrid* grid = MakeGrid(wxSize(400, 300));
    // One expected row: its index path, the image constant it shows and the texts of its five
    // columns in header order.
    struct Case
    {
        std::vector<int> row;
        int image;
        std::vector<wxString> texts;
    };
    const std::vector<Case> cases = {
        {{0}, ::LxPatientGrid::IMAGE_PATIENT, {L"Doe^Jane", L"PID-001", L"F", L"04.03.1980", L""}},
        {{0, 0}, ::LxPatientGrid::IMAGE_STUDY, {L"Study ST1 / Follow-up / CT chest", L"", L"", L"", L""}},
        {{0, 0, 0},
         ::LxPatientGrid::IMAGE_SERIE,
         {L"Series 1 / 15.01.2024 (12 images)", L"axial", L"", L"", L"/data/jane/ct1"}},
        // No count: no image number.
        {{0, 0, 1}, ::LxPatientGrid::IMAGE_SERIE, {L"Series 2 / 16.01.2024", L"", L"", L"", L"/data/jane/ct2"}},
        // Empty comments are left out.
        {{0, 1}, ::LxPatientGrid::IMAGE_STUDY, {L"Study st2 / Knee", L"", L"", L"", L""}},
        {{0, 1, 0}, ::LxPatientGrid::IMAGE_SERIE, {L"Series 1 / 16.01.2024 (3 images)", L"", L"", L"", L"/data/jane/mr"}},
        // A birthday of 0 days was never given.
        {{1}, ::LxPatientGrid::IMAGE_PATIENT, {L"Roe^Richard", L"ALPHA-7", L"M", L"", L""}},
        {{1, 0}, ::LxPatientGrid::IMAGE_STUDY, {L"Study ST3", L"", L"", L"", L""}},
        {{2}, ::LxPatientGrid::IMAGE_PATIENT, {L"Poe^Edgar", L"PID-002", L"M", L"04.03.1980", L""}},
    };
    for (const Case& c : cases)
    {
        // Names the row by its first column, so a failure says which row differed.
        SCOPED_TRACE(c.texts[0].utf8_string());
        const wxDataViewItem item = LxGridRow(*grid, c.row);
        ASSERT_TRUE(item.IsOk());
        EXPECT_EQ(LxGridRowTexts(*grid, item), c.texts);
        EXPECT_EQ(grid->GetItemImage(item), c.image);
    }
    // Three patients at the top level; Poe^Edgar, at {2}, has no studies, so his row has no
    // children.
    EXPECT_EQ(grid->GetChildItems({}).size(), 3u);
    EXPECT_TRUE(grid->GetChildItems(LxGridRow(*grid, {2})).empty());
    // What the control shows in column 0: the text with the row's image.
    wxVariant value;
    // Column 0 is read through the model, which gives a wxDataViewIconText holding both the text
    // and the bitmap.
    grid->GetModel()->GetValue(value, LxGridRow(*grid, {0, 0}), 0);
    wxDataViewIconText shown;
    shown << value;
    EXPECT_EQ(shown.GetText(), L"Study ST1 / Follow-up / CT chest");
    EXPECT_TRUE(shown.GetBitmapBundle().IsOk());

    // The headers, and the default widths from twips at the 96 dpi of the test display.
    ASSERT_EQ(wxClientDC(grid).GetPPI().x, 96);
    const std::vector<wxString> headers = {L"Patient Name", L"Patient Id/Comments", L"Sex", L"Birthday", L"Path"};
    // The widths add up to 567 pixels against a 400-wide frame, which is why the last column keeps
    // its default 50.
    const std::vector<int> widths = {267, 100, 50, 100, 50};
    ASSERT_EQ(grid->GetColumnCount(), headers.size());
    for (unsigned column = 0; column < headers.size(); ++column)
    {
        EXPECT_EQ(grid->GetColumn(column)->GetTitle(), headers[column]);
        EXPECT_EQ(grid->GetColumn(column)->GetWidth(), widths[column]) << headers[column];
        EXPECT_TRUE(grid->GetColumn(column)->IsSortable()) << headers[column];
    }
}

TEST_F(LxPatientGrid, CompareByBirthdayOrdersEachKindByItsOwnValue)
{
    // Each node is taken by the same index path as the matching grid row in the first test.
    const auto jane = Node({0});
    const auto richard = Node({1});
    const auto edgar = Node({2});
    const auto st1 = Node({0, 0});
    const auto st2 = Node({0, 1});
    const auto st3 = Node({1, 0});
    const auto ct1 = Node({0, 0, 0});
    const auto ct2 = Node({0, 0, 1});
    const auto knee = Node({0, 1, 0});
    struct Case
    {
        const char* what;
        const LxRepNode* first;
        const LxRepNode* second;
        int order;
    };
    // Nodes of one kind compare by their own value, giving -1, 0 or 1; any mix of kinds, or a null
    // node, gives 0.
    const std::vector<Case> cases = {
        {"patients by birthday, never given first", richard.get(), jane.get(), -1},
        {"patients by birthday, later last", jane.get(), richard.get(), 1},
        {"patients born the same day", jane.get(), edgar.get(), 0},
        {"series by acquisition time", ct1.get(), ct2.get(), -1},
        {"series acquired later", ct2.get(), ct1.get(), 1},
        {"series acquired at the same time", ct2.get(), knee.get(), 0},
        {"studies by ID ignoring case: st2 before ST3", st2.get(), st3.get(), -1},
        {"studies by ID ignoring case: st2 after ST1", st2.get(), st1.get(), 1},
        {"a study and itself", st1.get(), st1.get(), 0},
        {"a patient and a study", jane.get(), st1.get(), 0},
        {"a series and a patient", ct1.get(), richard.get(), 0},
        {"a study and a series", st3.get(), ct1.get(), 0},
        {"no node", nullptr, jane.get(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(::LxPatientGrid::CompareByBirthday(c.first, c.second), c.order) << c.what;

    // A click on "Birthday" sorts with it; equal rows keep their order, either way.
    ::LxPatientGrid* grid = MakeGrid();
    wxDataViewModel* model = grid->GetModel();
    const wxDataViewItem janeRow = LxGridRow(*grid, {0});
    const wxDataViewItem richardRow = LxGridRow(*grid, {1});
    const wxDataViewItem edgarRow = LxGridRow(*grid, {2});
    // Richard has no birthday and sorts first, so Jane is greater ascending and less descending.
    EXPECT_GT(model->Compare(janeRow, richardRow, 3, true), 0);
    EXPECT_LT(model->Compare(janeRow, richardRow, 3, false), 0);
    EXPECT_LT(model->Compare(janeRow, edgarRow, 3, true), 0);
    EXPECT_LT(model->Compare(janeRow, edgarRow, 3, false), 0);
    // Other columns sort by their text, ignoring case.
    EXPECT_LT(model->Compare(janeRow, edgarRow, 0, true), 0);
    EXPECT_GT(model->Compare(janeRow, edgarRow, 0, false), 0);
    // "Study st2 / Knee" against "Study ST3" ignoring case compares "st2" with "st3", and 2 before
    // 3 makes it less.
    EXPECT_LT(model->Compare(LxGridRow(*grid, {0, 1}), LxGridRow(*grid, {1, 0}), 0, true), 0);
}

TEST_F(LxPatientGrid, ExpandingAPatientExpandsItsStudies)
{
    ::LxPatientGrid* grid = MakeGrid();
    const wxDataViewItem jane = LxGridRow(*grid, {0});
    grid->Expand(jane);
    EXPECT_TRUE(grid->IsExpanded(jane));
    EXPECT_TRUE(grid->IsExpanded(LxGridRow(*grid, {0, 0})));
    EXPECT_TRUE(grid->IsExpanded(LxGridRow(*grid, {0, 1})));
    // Only the patient that was expanded, and its studies, open; the next patient stays collapsed.
    EXPECT_FALSE(grid->IsExpanded(LxGridRow(*grid, {1})));
}

TEST_F(LxPatientGrid, NullNodesOrProjectsAreRefused)
{
    ::LxPatientGrid* grid = MakeGrid();
    const auto serie = boost::dynamic_pointer_cast<LxRepSerie>(Node({0, 0, 0}));
    const auto study = boost::dynamic_pointer_cast<LxRepStudy>(Node({0, 0}));
    const auto patient = boost::dynamic_pointer_cast<LxRepPatient>(Node({0}));
    // The cast picks the overload that takes a project pointer, since a bare nullptr would match
    // more than one UpdateGrid.
    EXPECT_FALSE(grid->UpdateGrid(static_cast<LxProject*>(nullptr)));
    EXPECT_FALSE(grid->UpdateGrid(boost::intrusive_ptr<LxRepSerie>()));
    EXPECT_FALSE(grid->UpdateGrid(nullptr, study, patient));
    EXPECT_FALSE(grid->UpdateGrid(serie, nullptr, patient));
    EXPECT_FALSE(grid->UpdateGrid(serie, study, nullptr));
    // A series in no study of the index.
    EXPECT_FALSE(grid->UpdateGrid(LxRepSerie::New()));
    // After all the refused calls the grid is as it was: the same three patients, and two series
    // under the first study.
    EXPECT_EQ(LxGridShownNames(*grid), (std::vector<wxString>{L"Doe^Jane", L"Roe^Richard", L"Poe^Edgar"}));
    EXPECT_EQ(grid->GetChildItems(LxGridRow(*grid, {0, 0})).size(), 2u);
}

TEST_F(LxPatientGrid, OpeningASeriesAgainRewritesItsRowAndAddsNone)
{
    ::LxPatientGrid* grid = MakeGrid();
    LxTestSeries written = LxTestFiledSeries("Open^Test", "1.9.1", "1.9.1.1");
    written.slices = 3;
    const auto filed = written.edit;
    // Keeps the edit that LxTestFiledSeries supplies and adds an acquisition date to each slice,
    // which the row shows as 15.01.2024.
    written.edit = [filed](LxTestDicom& file, int slice) {
        filed(file, slice);
        file.Set(DCM_AcquisitionDate, "20240115");
    };
    const Paths files = LxWriteTestSeries(m_folder / "open", written);

    // Filed without a count (as a scan does): a row without one.
    const auto serie = LxRep::Instance()->AddSeries(LxPathText(files[0]).wc_str(), -1, nullptr);
    ASSERT_NE(serie, nullptr);
    EXPECT_TRUE(grid->UpdateGrid(serie));
    // The new patient is appended as the fourth top row, so its only series is at {3, 0, 0}.
    const wxDataViewItem row = LxGridRow(*grid, {3, 0, 0});
    EXPECT_EQ(grid->GetItemText(row, 0), L"Series 1 / 15.01.2024");
    EXPECT_EQ(grid->GetItemText(LxGridRow(*grid, {3}), 0), L"Open^Test");

    // Opened as a project (as the document does): the same row gets the count.
    const ProjectPtr project = Open(files);
    ASSERT_NE(project, nullptr);
    // Filing the same file again, now with the project's count, gives back the node filed above
    // rather than a new one.
    ASSERT_EQ(LxRep::Instance()->AddSeries(LxPathText(files[0]).wc_str(), project->GetImageItemCount(), nullptr),
              serie);
    EXPECT_TRUE(grid->UpdateGrid(project.get()));
    // The wxDataViewItem taken before the update still names the row, and its text now carries the
    // count of 3.
    EXPECT_EQ(grid->GetItemText(row, 0), L"Series 1 / 15.01.2024 (3 images)");
    EXPECT_EQ(grid->GetChildItems({}).size(), 4u);
    EXPECT_EQ(grid->GetChildItems(LxGridRow(*grid, {3})).size(), 1u);
    EXPECT_EQ(grid->GetChildItems(LxGridRow(*grid, {3, 0})).size(), 1u);

    // A project of a series that the index does not hold: nothing to do.
    const ProjectPtr other = Open(LxWriteTestSeries(m_folder / "other", LxTestFiledSeries("Other", "1.8", "1.8.1")));
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(grid->UpdateGrid(other.get()));
    EXPECT_EQ(grid->GetChildItems({}).size(), 4u);
}

TEST_F(LxPatientGrid, ANamelessSeriesGetsItsUnknownRowAndNewPatientsFollowTheFilter)
{
    ::LxPatientGrid* grid = MakeGrid();
    grid->ApplyFilter(L"UNKN");
    // The count is taken with the filter applied, so the checks below count rows added while it is
    // active.
    const std::size_t before = grid->GetChildItems({}).size();

    // No Patient's Name: filed under "Unknown" by the index.
    const Paths nameless = LxWriteTestSeries(m_folder / "nameless", LxTestFiledSeries("", "1.7", "1.7.1"));
    const ProjectPtr project = Open(nameless);
    ASSERT_NE(project, nullptr);
    ASSERT_NE(LxRep::Instance()->AddSeries(LxPathText(nameless[0]).wc_str(), project->GetImageItemCount(), nullptr),
              nullptr);
    EXPECT_TRUE(grid->UpdateGrid(project.get()));
    ASSERT_EQ(grid->GetChildItems({}).size(), before + 1);
    const wxDataViewItem unknown = grid->GetChildItems({}).back();
    EXPECT_EQ(grid->GetItemText(unknown, 0), L"Unknown");
    // "Unknown" contains "UNKN", so the filter leaves the new row shown.
    EXPECT_FALSE(grid->IsItemHidden(unknown));
    ASSERT_EQ(grid->GetChildItems(unknown).size(), 1u);
    EXPECT_EQ(grid->GetChildItems(grid->GetChildItems(unknown).front()).size(), 1u);

    // A patient that the filter does not match comes in hidden, and shows once it is cleared.
    const Paths other = LxWriteTestSeries(m_folder / "other", LxTestFiledSeries("Other^Patient", "1.6", "1.6.1"));
    const auto serie = LxRep::Instance()->AddSeries(LxPathText(other[0]).wc_str(), -1, nullptr);
    EXPECT_TRUE(grid->UpdateGrid(serie));
    ASSERT_EQ(grid->GetChildItems({}).size(), before + 2);
    const wxDataViewItem hidden = grid->GetChildItems({}).back();
    EXPECT_EQ(grid->GetItemText(hidden, 0), L"Other^Patient");
    EXPECT_TRUE(grid->IsItemHidden(hidden));
    grid->ApplyFilter(L"");
    EXPECT_FALSE(grid->IsItemHidden(hidden));
}

TEST_F(LxPatientGrid, ReturnOrADoubleClickOnASeriesRowOpensItInTheTopWindowsDocument)
{
    ::LxPatientGrid* grid = MakeGrid();
    const wxDataViewItem ct1 = LxGridRow(*grid, {0, 0, 0});
    // No frame with a document yet: nothing opens.
    EXPECT_FALSE(grid->ProcessOpenItem(ct1));

    LxTestDocument document;
    LxView* view = LxTestFrame::MakeView(CLASSINFO(LxView), document, nullptr, wxSize(200, 200));
    ASSERT_NE(view, nullptr);
    // From here on this frame is the main window, and its document is the one that opening a
    // series row calls.
    static_cast<LxTestFrame*>(view->LxGetParentFrame())->SetAsMainWindow();

    grid->Expand(LxGridRow(*grid, {0}));
    grid->Select(ct1);
    // Return on the selected series row opens ct1, the first of the two expected calls.
    LxKey(grid, wxEVT_KEY_DOWN, WXK_RETURN);
    // A patient or study row opens nothing.
    grid->UnselectAll();
    grid->Select(LxGridRow(*grid, {0, 0}));
    LxKey(grid, wxEVT_KEY_DOWN, WXK_RETURN);
    grid->UnselectAll();
    grid->Select(LxGridRow(*grid, {0}));
    LxKey(grid, wxEVT_KEY_DOWN, WXK_RETURN);
    // A double-click activates the row under the pointer.
    wxDataViewEvent activated(wxEVT_DATAVIEW_ITEM_ACTIVATED, grid, LxGridRow(*grid, {0, 1, 0}));
    grid->GetEventHandler()->ProcessEvent(activated);

    // Only calls of kind OPEN_SERIE are compared: ct1 from Return and mr from the activation, in
    // that order, with nothing from the patient and study rows.
    EXPECT_EQ(document.Calls(LxTestDocumentCall::OPEN_SERIE),
              (std::vector<LxTestDocumentCall>{LxTestDocumentCall::OpenSerie(L"/data/jane/ct1"),
                                               LxTestDocumentCall::OpenSerie(L"/data/jane/mr")}));
}
} // namespace patientgrid

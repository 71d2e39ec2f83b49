/*
 * Tests the options sheet end to end. Each test makes fresh options in a scratch folder with
 * ScratchOptions, shows an OptionsDlg modally through RunSheet, and drives it from inside the
 * modal loop by setting controls and clicking buttons. Choose and Type stand in for the user's
 * input. Afterwards the results are read from the LxOptions singleton, the log's trace level and
 * the options file on disk. ScratchOptions is declared before the sheet in every test, so the
 * sheet is destroyed first and the options are torn down last.
 */
#include "OptionsDlg.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include "GeneralOptions.h"
#include "GesturesOptions.h"
#include "LxLog.h"
#include "LxOptions.h"
#include "LxTestDialogs.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestLog.h"

namespace fs = std::filesystem;

namespace
{
// The text the error box must show when a temporary folder is refused; LxExpectMessageBox compares
// it together with the box's buttons and title.
const wchar_t* const kNotValid = L"Temporary directory path is not valid!";

/// Fresh options whose file lies in the test's scratch folder, and the log's
/// trace level as it was; both are put back afterwards.
class ScratchOptions
{
public:
    // m_folder is declared before m_file and so is built first, which makes m_folder / ... valid
    // here; the trace level is saved before any test changes it.
    ScratchOptions() : m_file(m_folder / "VelmoraOptions.xml"), m_traceLevel(LxLog::Instance()->GetTraceLevel())
    {
        // Destroying the singleton before asking for it again gives each test options of its own,
        // pointed at a file inside the scratch folder, with nothing left over from an earlier
        // test.
        LxOptions::Destroy();
        LxOptions::Instance()->SetFilePath(LxPathText(m_file));
    }
    ~ScratchOptions()
    {
        // The next test starts from a new instance, and the trace level that tests here set with
        // SetTraceLevel is put back.
        LxOptions::Destroy();
        LxLog::Instance()->SetTraceLevel(m_traceLevel);
    }
    ScratchOptions(const ScratchOptions&) = delete;
    ScratchOptions& operator=(const ScratchOptions&) = delete;

    const fs::path& File() const { return m_file; }
    // A path inside the scratch folder, as in options / "temp".
    fs::path operator/(const std::string& name) const { return m_folder / name; }

private:
    LxTestFolder m_folder;
    fs::path m_file;
    int m_traceLevel;
};

/// Shows the sheet; `act` runs in its modal loop and must end it.
int RunSheet(OptionsDlg& sheet, const std::function<void()>& act)
{
    return LxRunModal(sheet, [] { return true; }, act);
}

/// The user picks the entry `index` of a list.
void Choose(wxChoice* list, int index)
{
    // A programmatic SetSelection raises no wxEVT_CHOICE, so the event is built and processed by
    // hand; without it the page would never react, for example by swapping bindings.
    list->SetSelection(index);
    wxCommandEvent chosen(wxEVT_CHOICE, list->GetId());
    chosen.SetEventObject(list);
    chosen.SetInt(index);
    list->GetEventHandler()->ProcessEvent(chosen);
}

/// The user types into the General page.
void Type(OptionsDlg& sheet, const wxString& folder, const wxString& level)
{
    // Only the texts change; the tests below see them taken when Apply or OK is clicked.
    sheet.GetGeneralOptions()->GetTempDirPicker()->GetTextCtrl()->SetValue(folder);
    sheet.GetGeneralOptions()->GetTraceLevelEdit()->SetValue(level);
}

/// The key and button texts of each gesture's row, in order.
std::vector<std::pair<wxString, wxString>> Rows(const GesturesOptions& page)
{
    std::vector<std::pair<wxString, wxString>> rows;
    // One entry per gesture row; the tests expect five.
    for (int row = 0; row < GesturesOptions::ROWS; ++row)
        rows.emplace_back(page.GetKeyCombo(row)->GetStringSelection(),
                          page.GetButtonCombo(row)->GetStringSelection());
    return rows;
}

LxOptions::MouseOpSettings Binding(OP_MODE mode)
{
    // -1 in both fields stays there if GetMouseOpSettings fills nothing in, so a missing binding
    // cannot pass for a real one.
    LxOptions::MouseOpSettings settings{-1, -1};
    LxOptions::Instance()->GetMouseOpSettings(mode, settings);
    return settings;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

TEST(OptionsDlg, ShowsTheGeneralAndGesturesPagesWithTheOptionsInThem)
{
    ScratchOptions options;
    // Set before the sheet is built, so that the General page shows "3".
    LxLog::Instance()->SetTraceLevel(3);
    OptionsDlg sheet;
    std::vector<wxString> pages;
    wxString folder;
    wxString level;
    std::vector<std::pair<wxString, wxString>> rows;
    bool applyEnabled = true;
    // Everything is read while the sheet is shown, and Cancel then ends the modal loop so that
    // RunSheet returns.
    RunSheet(sheet, [&] {
        for (size_t i = 0; i < sheet.GetBookCtrl()->GetPageCount(); ++i)
            pages.push_back(sheet.GetBookCtrl()->GetPageText(i));
        folder = sheet.GetGeneralOptions()->GetTempDirPicker()->GetTextCtrl()->GetValue();
        level = sheet.GetGeneralOptions()->GetTraceLevelEdit()->GetValue();
        rows = Rows(*sheet.GetGesturesOptions());
        applyEnabled = sheet.FindWindow(wxID_APPLY)->IsEnabled();
        LxClick(sheet.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(sheet.GetTitle(), L"Options");
    EXPECT_EQ(pages, (std::vector<wxString>{L"General", L"Gestures settings"}));
    EXPECT_EQ(folder, LxOptions::Instance()->GetTempDir());
    EXPECT_EQ(level, L"3");
    EXPECT_EQ(rows, (std::vector<std::pair<wxString, wxString>>{{L"Ctrl", L"Left mouse button"},
                                                                {L"Shift", L"Right mouse button"},
                                                                {L"Alt", L"Left mouse button"},
                                                                {L"Shift", L"Left mouse button"},
                                                                {L"Ctrl", L"Right mouse button"}}));
    // Nothing has been changed yet, so Apply starts disabled.
    EXPECT_FALSE(applyEnabled);
}

TEST(OptionsDlg, EachGestureRowShowsItsOwnPictureBetweenItsNameAndItsLists)
{
    ScratchOptions options;
    OptionsDlg sheet;
    const GesturesOptions& page = *sheet.GetGesturesOptions();
    std::vector<wxImage> pictures;
    for (int row = 0; row < GesturesOptions::ROWS; ++row)
    {
        SCOPED_TRACE(row);
        const wxStaticBitmap* picture = page.GetPicture(row);
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->IsShown());
        const wxRect rect = picture->GetRect();
        // The picture's left edge sits 58 dialog units in, converted to pixels.
        EXPECT_EQ(rect.x, page.ConvertDialogToPixels(wxPoint(58, 0)).x);
        EXPECT_LT(rect.GetRight(), page.GetKeyCombo(row)->GetPosition().x);
        // The vertical centres of the picture and of the row's key list must differ by less than
        // the picture's height.
        EXPECT_LT(std::abs(rect.y + rect.height / 2 - page.GetKeyCombo(row)->GetRect().GetTop() -
                           page.GetKeyCombo(row)->GetSize().y / 2),
                  rect.height);
        const wxImage image = picture->GetBitmap().ConvertToImage();
        ASSERT_TRUE(image.IsOk());
        EXPECT_GE(image.GetWidth(), 16);
        // Drawn: a share of the picture is not the page's background.
        const wxColour background = page.GetBackgroundColour();
        int drawn = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                drawn += wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) != background ? 1 : 0;
        // More than a twentieth of the pixels must differ from the page background; a 32×32
        // picture, for example, needs more than 51.
        EXPECT_GT(drawn, image.GetWidth() * image.GetHeight() / 20);
        // Each picture must differ from every earlier one in size or in its RGB data, three bytes
        // per pixel.
        for (const wxImage& other : pictures)
            EXPECT_FALSE(other.GetSize() == image.GetSize() &&
                         std::equal(other.GetData(), other.GetData() + 3 * image.GetWidth() * image.GetHeight(),
                                    image.GetData()));
        pictures.push_back(image);
    }
}

TEST(OptionsDlg, GivingPanTheBindingOfWindowLevelSwapsTheTwoAndOkWritesThem)
{
    ScratchOptions options;
    OptionsDlg sheet;
    std::vector<std::pair<wxString, wxString>> rows;
    bool applyEnabled = false;
    const int result = RunSheet(sheet, [&] {
        // Before this, the Pan row holds Ctrl with the left button and row 3 holds Shift with the
        // left button; taking row 3's pair moves Ctrl to row 3.
        Choose(sheet.GetGesturesOptions()->GetKeyCombo(0), 0); // Pan: Shift, left button
        rows = Rows(*sheet.GetGesturesOptions());
        applyEnabled = sheet.FindWindow(wxID_APPLY)->IsEnabled();
        LxClick(sheet.FindWindow(wxID_OK));
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_TRUE(applyEnabled);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], std::make_pair(wxString(L"Shift"), wxString(L"Left mouse button")));
    EXPECT_EQ(rows[3], std::make_pair(wxString(L"Ctrl"), wxString(L"Left mouse button")));
    // The options singleton is read after OK; the file lines checked below must carry the same key
    // values.
    EXPECT_EQ(Binding(OP_GESTURE_PAN).key, 16);
    EXPECT_EQ(Binding(OP_GESTURE_WINDOW_LEVEL).key, 17);
    const std::string file = LxReadFile(options.File());
    EXPECT_TRUE(Contains(file, "<Operation operation=\"1001\" button=\"0\" key=\"16\" />")) << file;
    EXPECT_TRUE(Contains(file, "<Operation operation=\"1004\" button=\"0\" key=\"17\" />")) << file;
}

TEST(OptionsDlg, CancelWritesTheFileWithTheBindingsUnchanged)
{
    ScratchOptions options;
    // Content written beforehand shows that Cancel rewrites the file rather than leaving it as it
    // was.
    LxWriteFile(options.File(), "left from before");
    OptionsDlg sheet;
    const int result = RunSheet(sheet, [&] {
        // The change to row 4's button is discarded by Cancel, so both the options and the file
        // keep button 1.
        Choose(sheet.GetGesturesOptions()->GetButtonCombo(4), 2); // Scroll slices: middle button
        LxClick(sheet.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(Binding(OP_GESTURE_SCROLL).button, 1);
    const std::string file = LxReadFile(options.File());
    EXPECT_TRUE(Contains(file, "<Operation operation=\"1005\" button=\"1\" key=\"17\" />")) << file;
}

// A folder the program cannot use is refused with a message: the sheet stays
// open on the General page and the folder stays as it was; the trace level
// typed beside it is taken all the same.
TEST(OptionsDlg, ATemporaryFolderThatIsNoFolderIsRefusedAndTheSheetStaysOpen)
{
    ScratchOptions options;
    LxWriteFile(options / "file", "not a folder");
    const wxString before = LxOptions::Instance()->GetTempDir();
    struct Case
    {
        const char* what;
        wxString folder;
        int button;
    };
    // Two cases put a file where a folder belongs, one through Apply and one through OK; the
    // others use a folder that does not exist and empty text. Each case gets a sheet of its own.
    const std::vector<Case> cases = {
        {"a file, on Apply", LxPathText(options / "file"), wxID_APPLY},
        {"a file, on OK", LxPathText(options / "file"), wxID_OK},
        {"a missing folder", LxPathText(options / "missing"), wxID_APPLY},
        {"nothing", L"", wxID_APPLY},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Reset to 4 in every round, so finding 2 afterwards proves the typed level was applied
        // even though the folder was refused.
        LxLog::Instance()->SetTraceLevel(4);
        OptionsDlg sheet;
        bool stillOpen = false;
        int page = -1;
        const int result = RunSheet(sheet, [&] {
            // Page 1 is selected first, so the move back to the General page (page 0) after the
            // refusal can be seen.
            sheet.GetBookCtrl()->SetSelection(1);
            Type(sheet, c.folder, L"2");
            // wxTEST_DIALOG answers the expected message box, so the click does not block the
            // modal loop.
            wxTEST_DIALOG(LxClick(sheet.FindWindow(c.button)), LxExpectMessageBox(kNotValid, wxOK, L"Error"));
            stillOpen = sheet.IsModal();
            page = sheet.GetBookCtrl()->GetSelection();
            LxClick(sheet.FindWindow(wxID_CANCEL));
        });
        EXPECT_EQ(result, wxID_CANCEL);
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(page, 0);
        EXPECT_EQ(LxOptions::Instance()->GetTempDir(), before);
        EXPECT_EQ(LxLog::Instance()->GetTraceLevel(), 2);
    }
}

TEST(OptionsDlg, AFolderAppliedBecomesTheTemporaryFolderAndIsWritten)
{
    ScratchOptions options;
    // The folder must exist to be accepted.
    fs::create_directories(options / "temp");
    OptionsDlg sheet;
    bool applyEnabledAfter = true;
    RunSheet(sheet, [&] {
        Type(sheet, LxPathText(options / "temp"), L"4");
        LxClick(sheet.FindWindow(wxID_APPLY));
        applyEnabledAfter = sheet.FindWindow(wxID_APPLY)->IsEnabled();
        LxClick(sheet.FindWindow(wxID_CANCEL));
    });
    // A successful Apply leaves nothing pending, so the button turns disabled again.
    EXPECT_FALSE(applyEnabledAfter);
    EXPECT_EQ(LxOptions::Instance()->GetTempDir(), LxPathText(options / "temp"));
    EXPECT_TRUE(Contains(LxReadFile(options.File()), "<TempDir path=\"" + (options / "temp").string() + "\" />"));
}

// A temporary folder the options name but that is missing at start (a disk
// not mounted yet) is not in use; OK with the folder in use, as shown, keeps it.
TEST(OptionsDlg, OkWithTheFolderShownKeepsAConfiguredFolderThatIsMissing)
{
    ScratchOptions options;
    const fs::path missing = options / "unmounted";
    // The options file names a folder that is never created.
    LxWriteFile(options.File(), "<?xml version=\"1.0\" ?>\n<Options><TempDir path=\"" + missing.string() +
                                    "\" /></Options>\n");
    // After Load, GetTempDir reports the folder in use rather than the missing one it names.
    ASSERT_TRUE(LxOptions::Instance()->Load());
    const wxString inUse = LxOptions::Instance()->GetTempDir();
    {
        OptionsDlg sheet;
        EXPECT_EQ(RunSheet(sheet, [&] { LxClick(sheet.FindWindow(wxID_OK)); }), wxID_OK);
    }
    EXPECT_EQ(LxOptions::Instance()->GetTempDir(), inUse);
    // OK keeps the configured but missing path in the file instead of replacing it with the folder
    // in use.
    EXPECT_TRUE(Contains(LxReadFile(options.File()), "path=\"" + missing.string() + "\"")) << LxReadFile(options.File());
}

TEST(OptionsDlg, TraceLevelZeroAppliedKeepsOnlyErrorsWarningsAndUserMessages)
{
    ScratchOptions options;
    // Starting from 4 makes the change to 0 observable.
    LxLog::Instance()->SetTraceLevel(4);
    OptionsDlg sheet;
    RunSheet(sheet, [&] {
        // The folder in use is typed back unchanged so that Apply is not refused and the new level
        // is taken.
        Type(sheet, LxOptions::Instance()->GetTempDir(), L"0");
        LxClick(sheet.FindWindow(wxID_APPLY));
        LxClick(sheet.FindWindow(wxID_CANCEL));
    });
    EXPECT_EQ(LxLog::Instance()->GetTraceLevel(), 0);
    // Captures the lines written from here on; with trace level 0, the information and the trace
    // at level 1 are expected to be dropped.
    LxCapturedLog log;
    LxLog* const lxLog = LxLog::Instance();
    lxLog->ReportError(L"an error");
    lxLog->ReportWarning(L"a warning");
    lxLog->ReportUserMessage(L"a user message");
    lxLog->LogMessage(LxLogger::LOG_INFO, 1, L"an information");
    lxLog->Trace(1, L"a trace");
    std::vector<LxLogger::Type> kept;
    for (const LxCapturedLog::Line& line : log.Lines())
        kept.push_back(line.type);
    EXPECT_EQ(kept, (std::vector<LxLogger::Type>{LxLogger::LOG_ERROR, LxLogger::LOG_WARNING,
                                                 LxLogger::LOG_USER_MESSAGE}));
}

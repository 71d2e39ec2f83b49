// The program's document applying window presets and colour schemes,
// turning and mirroring the active pane, switching the overlays and the
// window/level tool, exporting the view and every image, as the frame routes
// the commands and shows them.
#include "CLynmarDoc.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dataobj.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include "CLynmarDocTestBase.h"
#include "LxCommandIds.h"
#include "LxFileExportDlg.h"
#include "LxPath.h"
#include "LxTestBitmap.h"
#include "LxTestClipboard.h"
#include "LxTestDialogs.h"
#include "LxTestDicom.h"
#include "LxTestFileFailure.h"
#include "LxTestFiles.h"
#include "LxTestPermissions.h"
#include "LxTestPixels.h"
#include "LxTestWindowInput.h"
#include "LxWindowCapture.h"
#include "OptionsDlg.h"
#include "ViewParams.h"

namespace fs = std::filesystem;

namespace
{
/// The window the fixtures' files ask for.
constexpr double kFileWidth = 30;
// Centre the fixtures' files ask for. It must stay equal to the "1010" written by OpenSeries, as
// kFileWidth must match "30", because the tests compare the panes' windows against these
// constants.
constexpr double kFileCentre = 1010;

/// Width and centre.
using Window = std::pair<double, double>;

// Fixture on CLynmarDocTestBase that writes image sets into its scratch folder and opens them in
// the document. It reads the window and scheme back from the panes and from the project's per-set
// records. It captures what a pane paints, and answers the export dialog while noting what that
// dialog offered.
class CLynmarDocViewCommands : public CLynmarDocTestBase
{
protected:
    /// Opens a folder of series, one image set each in that order, each
    /// file asking for the window kFileWidth, kFileCentre; the project, null
    /// when the sets are not as asked.
    boost::intrusive_ptr<LxProject> OpenSeries(std::vector<LxTestSeries> series)
    {
        // Only series without an edit of their own get the default window, so Quarters() keeps its
        // 500/1000 window.
        for (LxTestSeries& one : series)
            if (!one.edit)
                one.edit = [](LxTestDicom& file, int) {
                    file.Set(DCM_WindowCenter, "1010");
                    file.Set(DCM_WindowWidth, "30");
                };
        // The sets are written under "sets" in the scratch folder, and the series' order becomes
        // the order of the image sets.
        LxWriteTestSeriesInOrder(m_folder / "sets", series);
        document->OpenDirectory(LxPathText(m_folder / "sets"));
        boost::intrusive_ptr<LxProject> project = document->GetProject();
        // Gives null both when nothing opened and when the count differs, for example two series
        // read as one set; callers check it with ASSERT_TRUE.
        return project && project->GetVolumeCount() == int(series.size()) ? project : nullptr;
    }
    /// Image sets of the given slice counts, 4 × 3 pixels each.
    boost::intrusive_ptr<LxProject> OpenSets(const std::vector<int>& slices)
    {
        // Each series is default-built except for its slice count; OpenSeries then adds the file
        // window edit.
        std::vector<LxTestSeries> series(slices.size());
        for (std::size_t k = 0; k < slices.size(); ++k)
            series[k].slices = slices[k];
        return OpenSeries(series);
    }

    // Null when the active pane is not a slice view, because of the dynamic_cast.
    LxSliceView* Active() const { return dynamic_cast<LxSliceView*>(frame->GetActivePane()); }

    static Window WindowOf(const ViewParams* params)
    {
        // EXPECT_NE records a failure but goes on, and the fallback (0, 0) window then makes the
        // caller's comparison fail rather than crash.
        EXPECT_NE(params, nullptr);
        return params != nullptr ? Window(params->GetWW(), params->GetWL()) : Window();
    }
    /// The window of each slice view, in the document's order.
    std::vector<Window> ViewWindows() const
    {
        // One entry per slice view, in SliceViews' order, so two panes on one set give two equal
        // entries.
        std::vector<Window> windows;
        for (LxSliceView* view : SliceViews())
            windows.push_back(WindowOf(view->GetViewParams()));
        return windows;
    }
    // Reads the view parameters the project keeps for the image set, not a pane's copy; a project
    // must be open.
    Window RecordWindow(int set) const { return WindowOf(document->GetProject()->GetVolumeViewParams(set)); }
    int RecordScheme(int set) const
    {
        // Compared against the LxColorScheme enumerators, so only the scheme's type is checked,
        // not its colours.
        return document->GetProject()->GetVolumeViewParams(set)->GetColorScheme().GetType();
    }

    /// What the view shows, as it paints itself.
    static LxMemDC Shown(LxSliceView* view)
    {
        // On a failed capture the failure is recorded and an unpainted DC is returned, so later
        // pixel checks fail too.
        LxMemDC shown;
        EXPECT_TRUE(LxPrintWindow(view, shown));
        return shown;
    }
    /// The colour the view shows at a point of its scene.
    static LxColor ScenePixel(LxSliceView* view, const LxMemDC& shown, double x, double y)
    {
        // Scene coordinates go through the view's own transform, so zoom and turns are accounted
        // for. The result is rounded to the nearest window pixel; for example, scene (0.5, 0.5) is
        // the centre of image pixel (0, 0).
        LxTuple2D<double> wnd;
        view->SceneToWnd(LxTuple2D<double>(x, y), wnd);
        return shown.GetPixel(int(std::lround(wnd.x)), int(std::lround(wnd.y)));
    }
    /// Every image pixel of a 4 × 3 slice is shown grey.
    static bool ShowsGrey(LxSliceView* view)
    {
        // The pane is captured once and then sampled at the centre of each of the 12 image pixels;
        // a single pixel with unequal channels makes the result false.
        const LxMemDC shown = Shown(view);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                if (const LxColor c = ScenePixel(view, shown, x + 0.5, y + 0.5); c.r != c.g || c.g != c.b)
                    return false;
        return true;
    }
    /// The view shows a picture, not why a pass failed.
    static bool ShowsPicture(LxSliceView* view)
    {
        // Both the scene and the renderer must be valid, so a pane that draws an error text
        // instead of an image counts as no picture.
        return view->IsSceneValid() && view->GetRenderer()->IsValid();
    }

    /// Answers the next export dialog with the folder and, when the dialog
    /// lets it be edited, the file name; notes the name offered and whether it could be edited.
    void AnswerExportDialog(const fs::path& folder, const wxString& name = wxString())
    {
        // The first callback picks the next modal export dialog that has a list; the second fills
        // it in and confirms it.
        LxActOnNextModal<LxFileExportDlg>([](LxFileExportDlg& dialog) { return dialog.GetList() != nullptr; },
                                          [this, folder, name](LxFileExportDlg& dialog) {
                                              // The file name field is found by its id and cast,
                                              // which assumes it is a text control.
                                              auto* edit = dynamic_cast<wxTextCtrl*>(
                                                  dialog.FindWindow(LxFileExportDlg::ID_FILE_NAME));
                                              // Read before anything is typed, so offeredName
                                              // holds the dialog's own proposal.
                                              offeredName = edit->GetValue();
                                              // The name counts as editable only when the field is
                                              // both enabled and editable.
                                              nameEditable = edit->IsEnabled() && edit->IsEditable();
                                              dialog.GetAddressCombo()->SetValue(LxPathText(folder));
                                              // An empty name leaves the offered name in place, as
                                              // the export of every image needs.
                                              if (!name.empty())
                                                  edit->SetValue(name);
                                              // Clicking OK closes the modal dialog, so the posted
                                              // command continues with these answers.
                                              LxClick(dialog.FindWindow(wxID_OK));
                                          });
    }
    fs::path OutFolder() const
    {
        // Every export test writes to the same "out" folder; create_directories does nothing when
        // the folder already exists.
        const fs::path out = m_folder / "out";
        fs::create_directories(out);
        return out;
    }

    // Both fields are overwritten by each answered dialog; nameEditable starts true.
    wxString offeredName;
    bool nameEditable = true;
};

// ---------------------------------------------------------------------------------------------
// Window presets

struct PresetCase
{
    const char* name;
    // The command id posted to the frame; the case's name labels it.
    int id;
    /// What the views and the record hold afterwards; the reset brings the file's window.
    Window window;
};

// Makes gtest print the case by its name instead of by its bytes.
void PrintTo(const PresetCase& c, std::ostream* out)
{
    *out << c.name;
}

// Parameterised fixture for the window commands; each PresetCase gives an id and the window
// expected afterwards.
class CLynmarDocViewCommandsPresets : public CLynmarDocViewCommands, public ::testing::WithParamInterface<PresetCase>
{
};

// Two panes show the one set; a window command must reach both panes and the set's record.
TEST_P(CLynmarDocViewCommandsPresets, PresetSetsTheWindowOfThePanesOfTheImageSetAndItsRecord)
{
    const PresetCase& c = GetParam();
    // Two panes, both on the only image set opened.
    MakeFrame(2);
    ASSERT_TRUE(OpenSets({3}));
    Settle();
    // Before any change both panes hold the files' window.
    ASSERT_EQ(ViewWindows(), (std::vector<Window>{{kFileWidth, kFileCentre}, {kFileWidth, kFileCentre}}));
    // A window unlike both the files' and every preset's, so the reset and the do-nothing case can
    // be told apart from the other cases.
    document->UpdateWindowing(77, 1005, true, true);
    Settle();
    ASSERT_EQ(RecordWindow(0), Window(77, 1005));

    // Posted through the frame, so the frame's routing to the document is exercised.
    LxPostCommand(frame, c.id);
    Settle();

    // Both panes carry the same window afterwards, since they show the same set.
    EXPECT_EQ(ViewWindows(), (std::vector<Window>{c.window, c.window}));
    EXPECT_EQ(RecordWindow(0), c.window);
    // The new window must still give a picture, not a failed render.
    for (LxSliceView* view : SliceViews())
        EXPECT_TRUE(ShowsPicture(view));
}

// Each case is named by its name field, so a failure reports which preset it was.
INSTANTIATE_TEST_SUITE_P(
    CLynmarDocViewCommands, CLynmarDocViewCommandsPresets,
    ::testing::Values(PresetCase{"Abdomen", 32787, {400, 40}}, PresetCase{"Lung", 32788, {1500, -500}},
                      PresetCase{"Bone", 32789, {3500, 750}}, PresetCase{"Brain", 32790, {80, 40}},
                      PresetCase{"Pelvis", 32791, {250, 50}}, PresetCase{"Mediastinum", 32792, {300, 50}},
                      PresetCase{"PosteriorFossa", 32793, {250, 80}}, PresetCase{"Cerebrum", 32794, {120, 40}},
                      PresetCase{"UltrasoundLowContrast", 32795, {190, 80}},
                      // The image's own window: the one its files ask for, not the range of its values.
                      PresetCase{"ResetBringsTheFilesWindow", 32797, {kFileWidth, kFileCentre}},
                      PresetCase{"PresetsButtonDoesNothing", 360, {77, 1005}}),
    [](const ::testing::TestParamInfo<PresetCase>& info) { return std::string(info.param.name); });

// Windows that are zero, negative, below one or not finite, in width or centre, leave the panes
// and the record at 77/1005.
TEST_F(CLynmarDocViewCommands, WindowWidthsBelowOneAreIgnoredAndThePanesStillRender)
{
    MakeFrame(2);
    ASSERT_TRUE(OpenSets({3}));
    Settle();
    document->UpdateWindowing(77, 1005, true, true);
    Settle();
    // Not-a-number and infinity are sent as well, not only small widths.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // What the histogram and the status bar's width slider can send.
    for (const Window& sent : {Window(0, 40), Window(0.5, 1005), Window(-5, 40), Window(-1, 40), Window(nan, 40),
                               Window(inf, 40), Window(100, nan)})
    {
        // The trace shows which sent window failed.
        SCOPED_TRACE(testing::Message() << sent.first << " " << sent.second);
        document->UpdateWindowing(sent.first, sent.second, true, false);
        Settle();
        // After every ignored window the panes still hold the window set before the loop.
        EXPECT_EQ(ViewWindows(), (std::vector<Window>{{77, 1005}, {77, 1005}}));
        EXPECT_EQ(RecordWindow(0), Window(77, 1005));
        for (LxSliceView* view : SliceViews())
            EXPECT_TRUE(ShowsPicture(view));
    }
}

// ---------------------------------------------------------------------------------------------
// Colour schemes

TEST_F(CLynmarDocViewCommands, SchemeChangesThePanesOfTheImageSetAndItsRecordAndTheSeriesExportCarriesIt)
{
    // Four panes over two image sets of two slices each.
    MakeFrame(4);
    const boost::intrusive_ptr<LxProject> project = OpenSets({2, 2});
    ASSERT_TRUE(project);
    Settle();
    const std::vector<LxSliceView*> views = SliceViews();
    ASSERT_EQ(views.size(), 4u);
    // The two panes on the right show the second image set.
    for (const int pane : {2, 3})
    {
        // The item index equals the pane number here. Items 0 and 1 belong to set 0 and items 2
        // and 3 to set 1, so panes 2 and 3 move to the second set.
        LxSliceLoc location;
        ASSERT_TRUE(project->GetImageItemLoc(pane, location));
        document->SetViewSlice(location, views[std::size_t(pane)], true);
    }
    Settle();
    std::vector<int> sets;
    for (LxSliceView* view : views)
        sets.push_back(view->GetSlice().GetVolumeIndex());
    // Checks that the panes show sets 0, 0, 1 and 1 before the schemes are changed.
    ASSERT_EQ(sets, (std::vector<int>{0, 0, 1, 1}));
    // The scheme commands act on the set of the active pane, which is pane 0 on set 0.
    ASSERT_EQ(Active(), views[0]);
    const auto grey = [&views] {
        std::vector<bool> shown;
        for (LxSliceView* view : views)
            shown.push_back(ShowsGrey(view));
        return shown;
    };
    // All panes start black and white, so every pixel is grey.
    ASSERT_EQ(grey(), (std::vector<bool>{true, true, true, true}));

    // Only panes 0 and 1, on the active pane's set, lose their grey; set 1's record stays black
    // and white.
    LxPostCommand(frame, LX_ID_COLOR_SCHEME_LAST); // "X Rain"
    Settle();
    EXPECT_EQ(grey(), (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(RecordScheme(0), LxColorSchemeXRain);
    EXPECT_EQ(RecordScheme(1), LxColorSchemeBlackWhite);

    LxPostCommand(frame, LX_ID_COLOR_SCHEME_FIRST); // "Black White"
    Settle();
    EXPECT_EQ(grey(), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(RecordScheme(0), LxColorSchemeBlackWhite);

    // The gallery's fifth entry is "Flow".
    wxCommandEvent gallery(wxEVT_MENU, LX_ID_COLOR_SCHEME_GALLERY);
    // The gallery passes the chosen entry as the event's integer, counted from 0.
    gallery.SetInt(4);
    // ProcessEvent handles the gallery event at once, so no Settle is needed before the checks.
    frame->GetEventHandler()->ProcessEvent(gallery);
    EXPECT_EQ(RecordScheme(0), LxColorSchemeFlow);
    EXPECT_EQ(views[1]->GetViewParams()->GetColorScheme().GetType(), LxColorSchemeFlow);
    // An entry beyond the schemes changes nothing.
    gallery.SetInt(16);
    frame->GetEventHandler()->ProcessEvent(gallery);
    EXPECT_EQ(RecordScheme(0), LxColorSchemeFlow);

    // The export draws each image with its set's record: values 1000 + 10 · y + x
    // in a window of width 10 about 1000 leave row 0 inside it and rows 1 and 2 above it.
    LxPostCommand(frame, LX_ID_COLOR_SCHEME_LAST);
    // With width 10 about 1000 the window runs from 995 to 1005. Row 0 holds 1000 to 1003 and
    // falls inside it; rows 1 and 2 hold 1010 to 1023 and lie above it, so they share one top
    // colour.
    document->UpdateWindowing(10, 1000, true, true);
    // Toggles the metadata off, as it starts on, so no corner text covers the 4 × 3 bitmaps.
    LxPostCommand(frame, LX_ID_SHOW_METADATA); // no corners over the tiny bitmaps
    Settle();
    const fs::path out = OutFolder();
    AnswerExportDialog(out);
    LxPostCommand(frame, LX_ID_EXPORT_ALL);
    // The export runs on the document's export thread; the checks wait until it stops.
    ASSERT_TRUE(LxPumpUntil([this] { return !document->GetExportThread().IsRunning(); }));

    // Each bitmap is named after its image file plus ".bmp".
    const LxTestBitmap first(out / (LxPath(project->GetImageItemPath(0)).GetFileName().utf8_string() + ".bmp"));
    LxExpectBitmapHeader(first, 4, 3);
    // Row 1 lies above the window, so its colour is the scheme's top colour.
    const LxColor top = first.Pixel(0, 1);
    bool coloured = false;
    for (int x = 0; x < 4; ++x)
    {
        SCOPED_TRACE(x);
        EXPECT_EQ(first.Pixel(x, 1), top);
        EXPECT_EQ(first.Pixel(x, 2), top);
        // Row 0 lies inside the window and must differ from the top colour.
        EXPECT_NE(first.Pixel(x, 0), top);
        const LxColor c = first.Pixel(x, 0);
        coloured = coloured || c.r != c.g || c.g != c.b;
    }
    // At least one pixel of row 0 must be coloured, which shows the set's X Rain record was used
    // rather than grey.
    EXPECT_TRUE(coloured);
}

// ---------------------------------------------------------------------------------------------
// Quarter turns and flips

/// A square image whose top left quarter is bright, top right quarter mid grey
/// and bottom half dark, in a window that shows 0 black and 1000 white.
LxTestSeries Quarters()
{
    // A single 8 × 8 slice. The halves meet at 4, so the quarter centres sampled at 2 and 6 lie
    // well inside each quarter.
    LxTestSeries series;
    series.slices = 1;
    series.format.columns = 8;
    series.format.rows = 8;
    // Rows 4 to 7 are 0 (dark); in the upper rows, columns 0 to 3 are 1000 (bright) and columns 4
    // to 7 are 500 (mid).
    series.pixels = [](int, int x, int y, int) -> long { return y >= 4 ? 0 : x < 4 ? 1000 : 500; };
    series.edit = [](LxTestDicom& file, int) {
        // Centre 500 and width 1000 span 0 to 1000, so 500 shows about halfway between black and
        // white.
        file.Set(DCM_WindowCenter, "500");
        file.Set(DCM_WindowWidth, "1000");
    };
    return series;
}

struct TurnCase
{
    const char* name;
    int id;
    /// Bright (B), mid (M) or dark (D) in the quarters top left, top right, bottom left, bottom right.
    const char* quarters;
};

void PrintTo(const TurnCase& c, std::ostream* out)
{
    *out << c.name;
}

class CLynmarDocViewCommandsTurns : public CLynmarDocViewCommands, public ::testing::WithParamInterface<TurnCase>
{
protected:
    // Samples the centre of each 4 × 4 quarter of the scene, after the view's turn or flip.
    std::string Quarters(LxSliceView* view) const
    {
        const LxMemDC shown = Shown(view);
        std::string quarters;
        for (const auto& [x, y] : std::array<std::pair<double, double>, 4>{{{2, 2}, {6, 2}, {2, 6}, {6, 6}}})
        {
            const LxColor c = ScenePixel(view, shown, x, y);
            // The red channel decides: above 200 is bright, above 60 is mid, and the rest is dark;
            // mid grey at about half intensity falls between the thresholds.
            quarters += c.r > 200 ? 'B' : c.r > 60 ? 'M' : 'D';
        }
        return quarters;
    }
};

TEST_P(CLynmarDocViewCommandsTurns, ViewCommandTurnsOrMirrorsTheActivePaneInsideAViewEvent)
{
    MakeFrame(1);
    // The leading :: reaches the free function Quarters, which the fixture's member of the same
    // name hides.
    ASSERT_TRUE(OpenSeries({::Quarters()}));
    Settle();
    ASSERT_EQ(Quarters(Active()), "BMDD");

    // Notices records only EV_VIEW_CHANGED from here on.
    Notices notices({LxEvent::EV_VIEW_CHANGED});
    LxPostCommand(frame, GetParam().id);
    Settle();

    EXPECT_EQ(Quarters(Active()), GetParam().quarters);
    const LxView* pane = Active();
    // Exactly one begin/end pair for the active pane, so the turn happens inside one view event.
    EXPECT_EQ(notices.Get(), (std::vector<Notice>{Begin(LxEvent::EV_VIEW_CHANGED, pane), End(LxEvent::EV_VIEW_CHANGED, pane)}));
}

// Rotating right takes BMDD to DBDM. Bottom left moves to top left and top left to top right,
// giving DB; bottom right moves to bottom left and top right to bottom right, giving DM.
INSTANTIATE_TEST_SUITE_P(CLynmarDocViewCommands, CLynmarDocViewCommandsTurns,
                         ::testing::Values(TurnCase{"RotateRight", LX_ID_ROTATE_CW, "DBDM"},
                                           TurnCase{"RotateLeft", LX_ID_ROTATE_CCW, "MDBD"},
                                           TurnCase{"FlipHorizontal", LX_ID_FLIP_HORIZONTAL, "MBDD"},
                                           TurnCase{"FlipVertical", LX_ID_FLIP_VERTICAL, "DDBM"}),
                         [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

// With no project opened, no command may start a view event.
TEST_F(CLynmarDocViewCommands, TurnsWithoutImagesDoNothing)
{
    MakeFrame(1);
    Notices notices({LxEvent::EV_VIEW_CHANGED});
    for (const int id : {LX_ID_ROTATE_CW, LX_ID_ROTATE_CCW, LX_ID_FLIP_HORIZONTAL, LX_ID_FLIP_VERTICAL})
        LxPostCommand(frame, id);
    EXPECT_TRUE(notices.Get().empty());
}

// ---------------------------------------------------------------------------------------------
// Overlays and the window/level tool

TEST_F(CLynmarDocViewCommands, OverlayCommandsFlipTheirViewSettingsAndTheCornersGo)
{
    // The same layout the ThreePlaneLayout rules case uses, where the crosshair command is
    // enabled.
    MakeFrame(17);
    // A new document brings the standard corner texts that the yellow pixel check below looks for.
    ASSERT_TRUE(document->OnNewDocument()); // the standard corners
    ASSERT_TRUE(OpenSets({5}));
    Settle();
    ViewSettings& settings = document->GetViewSettings();
    struct Switch
    {
        int id;
        // A pointer to the ViewSettings getter of the switch each command flips, called through .*
        // below.
        bool (ViewSettings::*shown)() const;
    };
    for (const Switch& s : {Switch{LX_ID_SHOW_ANNOTATIONS, &ViewSettings::GetShowAnnotation},
                            Switch{LX_ID_SHOW_METADATA, &ViewSettings::GetShowMetadata},
                            Switch{LX_ID_SHOW_CROSSHAIR, &ViewSettings::GetShowCrosshair}})
    {
        SCOPED_TRACE(s.id);
        // Every overlay starts shown; each command must turn it off, and a second post must turn
        // it back on.
        ASSERT_TRUE((settings.*s.shown)());
        LxPostCommand(frame, s.id);
        EXPECT_FALSE((settings.*s.shown)());
        // While off, the command shows enabled and unticked.
        EXPECT_EQ(LxUpdateCommand(frame, s.id), (LxShownCommand{true, true, false}));
        LxPostCommand(frame, s.id);
        EXPECT_TRUE((settings.*s.shown)());
    }

    // The yellow corner texts show, and go with the metadata.
    const auto cornerPixels = [this] {
        const LxMemDC shown = Shown(Active());
        // Counts strongly yellow pixels over the whole captured pane, which the corner texts
        // produce.
        return LxPixelCount(shown, LxSurfaceRect(shown), [](LxColor c) { return c.r > 200 && c.g > 200 && c.b < 60; });
    };
    EXPECT_GT(cornerPixels(), 0);
    LxPostCommand(frame, LX_ID_SHOW_METADATA);
    // Hiding the metadata removes every yellow pixel, so all corner texts belong to the metadata.
    EXPECT_EQ(cornerPixels(), 0);
}

TEST_F(CLynmarDocViewCommands, WindowLevelCommandTogglesTheMouseToolBetweenWindowLevelAndNone)
{
    MakeFrame(1);
    ASSERT_TRUE(OpenSets({1}));
    ViewSettings& settings = document->GetViewSettings();
    // The command turns the window/level tool off only when it is the current mode; from any other
    // mode, including pan, it selects window/level.
    for (const auto& [before, after] : {std::pair{OP_NONE, OP_WINDOW_LEVEL}, std::pair{OP_WINDOW_LEVEL, OP_NONE},
                                        std::pair{OP_PAN, OP_WINDOW_LEVEL}})
    {
        SCOPED_TRACE(before);
        settings.SetMode(before);
        LxPostCommand(frame, LX_ID_WINDOW_LEVEL);
        EXPECT_EQ(settings.GetMode(), after);
        // The tick follows the mode, shown only for window/level.
        EXPECT_EQ(LxUpdateCommand(frame, LX_ID_WINDOW_LEVEL).ticked, after == OP_WINDOW_LEVEL);
    }
}

TEST_F(CLynmarDocViewCommands, OptionsShowTheOptionsSheetModally)
{
    MakeFrame(1);
    bool shown = false;
    // The predicate accepts the first OptionsDlg shown modally.
    LxActOnNextModal<OptionsDlg>([](OptionsDlg&) { return true; },
                                 [&shown](OptionsDlg& sheet) {
                                     shown = sheet.IsModal();
                                     // Ending the sheet with Cancel lets the posted command
                                     // return.
                                     sheet.EndModal(wxID_CANCEL);
                                 });
    LxPostCommand(frame, LX_ID_OPTIONS);
    EXPECT_TRUE(shown);
}

// ---------------------------------------------------------------------------------------------
// How the commands show

/// Every view command whose rules the tests read.
const std::vector<int> kViewIds = {LX_ID_ROTATE_CW,
                                   LX_ID_ROTATE_CCW,
                                   LX_ID_FLIP_HORIZONTAL,
                                   LX_ID_FLIP_VERTICAL,
                                   LX_ID_COLOR_SCHEME_FIRST,
                                   LX_ID_COLOR_SCHEME_FIRST + 7,
                                   LX_ID_COLOR_SCHEME_LAST,
                                   LX_ID_COLOR_SCHEME_GALLERY,
                                   LX_ID_SHOW_ANNOTATIONS,
                                   LX_ID_SHOW_METADATA,
                                   LX_ID_SHOW_CROSSHAIR,
                                   LX_ID_WINDOW_LEVEL,
                                   LX_ID_OPTIONS,
                                   LX_ID_EXPORT_VIEW,
                                   LX_ID_EXPORT_ALL,
                                   LX_ID_COPY_TO_CLIPBOARD,
                                   LX_ID_LUT_PRESETS,
                                   LX_ID_PRESET_FIRST,
                                   LX_ID_PRESET_RESET,
                                   LX_ID_TILE_LAYOUTS,
                                   LX_ID_3D_LAYOUTS};
/// Enabled whenever the active pane shows an image of the project.
const std::set<int> kOnImage = {LX_ID_ROTATE_CW,          LX_ID_ROTATE_CCW,     LX_ID_FLIP_HORIZONTAL,
                                LX_ID_FLIP_VERTICAL,      LX_ID_COLOR_SCHEME_FIRST, LX_ID_COLOR_SCHEME_FIRST + 7,
                                LX_ID_COLOR_SCHEME_LAST,  LX_ID_COLOR_SCHEME_GALLERY, LX_ID_SHOW_ANNOTATIONS,
                                LX_ID_SHOW_METADATA,      LX_ID_WINDOW_LEVEL,   LX_ID_OPTIONS,
                                LX_ID_EXPORT_VIEW,        LX_ID_EXPORT_ALL,     LX_ID_COPY_TO_CLIPBOARD,
                                LX_ID_LUT_PRESETS,        LX_ID_PRESET_FIRST,   LX_ID_PRESET_RESET,
                                LX_ID_TILE_LAYOUTS};

// The set is taken by value, so kOnImage stays unchanged.
std::set<int> With(std::set<int> ids, std::initializer_list<int> more)
{
    ids.insert(more);
    return ids;
}

struct RulesCase
{
    const char* name;
    // The layout number passed to MakeFrame.
    int layout;
    /// Slices of the one image set opened; 0 opens nothing.
    int slices;
    std::set<int> enabled;
    std::set<int> ticked;
};

void PrintTo(const RulesCase& c, std::ostream* out)
{
    *out << c.name;
}

class CLynmarDocViewCommandsRules : public CLynmarDocViewCommands, public ::testing::WithParamInterface<RulesCase>
{
};

TEST_P(CLynmarDocViewCommandsRules, ViewCommandsShowEnabledAndTickedAsThePaneStands)
{
    const RulesCase& c = GetParam();
    MakeFrame(c.layout);
    if (c.slices > 0)
    {
        ASSERT_TRUE(OpenSets({c.slices}));
    }
    for (const int id : kViewIds)
    {
        SCOPED_TRACE(id);
        // The expected LxShownCommand is {true, enabled, ticked}, with enabled and ticked looked
        // up in the case's sets for every id in kViewIds.
        EXPECT_EQ(LxUpdateCommand(frame, id), (LxShownCommand{true, c.enabled.count(id) != 0, c.ticked.count(id) != 0}));
    }
}

// The cases grow from no project, through one image and a volume, to a three-plane layout.
INSTANTIATE_TEST_SUITE_P(
    CLynmarDocViewCommands, CLynmarDocViewCommandsRules,
    ::testing::Values(
        // Without images only the options and the presets' menu items; the overlays still show ticked.
        RulesCase{"NoProject",
                  4,
                  0,
                  {LX_ID_OPTIONS, LX_ID_PRESET_FIRST, LX_ID_PRESET_RESET},
                  {LX_ID_SHOW_ANNOTATIONS, LX_ID_SHOW_METADATA}},
        // One image is not three-dimensional: no three-plane layouts.
        RulesCase{"OneImage", 1, 1, kOnImage, {LX_ID_SHOW_ANNOTATIONS, LX_ID_SHOW_METADATA}},
        RulesCase{"Volume", 4, 5, With(kOnImage, {LX_ID_3D_LAYOUTS}), {LX_ID_SHOW_ANNOTATIONS, LX_ID_SHOW_METADATA}},
        // The crosshairs only in a three-plane layout.
        RulesCase{"ThreePlaneLayout",
                  17,
                  5,
                  With(kOnImage, {LX_ID_3D_LAYOUTS, LX_ID_SHOW_CROSSHAIR}),
                  {LX_ID_SHOW_ANNOTATIONS, LX_ID_SHOW_METADATA, LX_ID_SHOW_CROSSHAIR}}),
    [](const ::testing::TestParamInfo<RulesCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Export of the view and the clipboard

struct NameCase
{
    // The name typed into the dialog, and the file name written for it.
    const char* typed;
    const char* written;
};

TEST_F(CLynmarDocViewCommands, ExportOfTheViewWritesABitmapOfItsClientAreaUnderTheNameTyped)
{
    // The odd width checks that the bitmap follows the client area exactly.
    MakeFrame(1, wxSize(321, 240));
    ASSERT_TRUE(OpenSets({3}));
    Settle();
    const fs::path out = OutFolder();
    // A name without an extension gets ".bmp"; an upper-case .BMP is kept; any other extension has
    // ".bmp" appended after it.
    for (const NameCase& c : {NameCase{"scan", "scan.bmp"}, NameCase{"x.BMP", "x.BMP"},
                              NameCase{"scan.png", "scan.png.bmp"}})
    {
        SCOPED_TRACE(c.typed);
        AnswerExportDialog(out, wxString::FromUTF8(c.typed));
        LxPostCommand(frame, LX_ID_EXPORT_VIEW);
        // The view export offers "Screen" and lets it be edited.
        EXPECT_EQ(offeredName, L"Screen");
        EXPECT_TRUE(nameEditable);
        ASSERT_TRUE(fs::exists(out / c.written));

        const LxTestBitmap bmp(out / c.written);
        const wxSize client = Active()->GetClientSize();
        LxExpectBitmapHeader(bmp, client.x, client.y);
        const LxMemDC shown = Shown(Active());
        // Every pixel of the bitmap must equal the pane's own painting, so the count must be zero.
        int differing = 0;
        for (int y = 0; y < client.y; ++y)
            for (int x = 0; x < client.x; ++x)
                differing += bmp.Pixel(x, y) != shown.GetPixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }
    // Exactly the three names written, with no stray or temporary files.
    EXPECT_EQ(LxFileNames(out), (std::set<std::string>{"scan.bmp", "x.BMP", "scan.png.bmp"}));
}

TEST_F(CLynmarDocViewCommands, ExportOfTheViewOverAnExistingFileWritesOnlyAfterYes)
{
    MakeFrame(1);
    ASSERT_TRUE(OpenSets({3}));
    Settle();
    const fs::path out = OutFolder();
    // A non-bitmap file stands in the way, so the overwrite question comes up.
    LxWriteFile(out / "scan.bmp", "old");
    // No is answered first, then Yes; each round asks exactly once.
    for (const int answer : {wxNO, wxYES})
    {
        SCOPED_TRACE(answer);
        LxMessageBoxAnswers answers({answer});
        AnswerExportDialog(out, L"scan");
        LxPostCommand(frame, LX_ID_EXPORT_VIEW);
        EXPECT_EQ(answers.Shown(),
                  (std::vector<wxString>{L"File scan.bmp already exists. Do you want to overwrite it?"}));
        // The old content stays only after No.
        EXPECT_EQ(LxReadFile(out / "scan.bmp") == "old", answer == wxNO);
    }
    // After Yes the file is a bitmap of the pane's width.
    EXPECT_EQ(LxTestBitmap(out / "scan.bmp").Width(), Active()->GetClientSize().x);
}

struct FailureCase
{
    const char* name;
    /// Makes the export fail in `out`; the path named in the message.
    std::function<fs::path(const fs::path& out)> prepare;
    // The text expected after the colon in the logged error.
    const char* reason;
    /// A file system failure that the write meets (LxSimulatedFileFailure); 0: none.
    int simulated = 0;
    // The number of bytes written before the simulated failure; -1 when none is simulated.
    std::int64_t afterBytes = -1;
    /// The content of an older file at the path, which stays; null: no file.
    const char* former = nullptr;
};

TEST_F(CLynmarDocViewCommands, ExportOfTheViewThatCannotBeWrittenSaysWhereAndWhy)
{
    MakeFrame(1);
    ASSERT_TRUE(OpenSets({3}));
    Settle();
    const std::vector<FailureCase> cases = {
        {"ReadOnlyFolder",
         [](const fs::path& out) {
             // Read and traverse rights only, so no file can be created in the folder.
             fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
             return out / "scan.bmp";
         },
         "Permission denied"},
        // Opening a pipe for writing would wait for a reader for ever.
        {"Pipe",
         [](const fs::path& out) {
             // The FIFO stands at the target path; the export must refuse it as not a regular
             // file.
             EXPECT_EQ(::mkfifo((out / "scan.bmp").c_str(), 0600), 0);
             return out / "scan.bmp";
         },
         "it is not a regular file"},
        {"Folder",
         [](const fs::path& out) {
             fs::create_directories(out / "scan.bmp");
             return out / "scan.bmp";
         },
         "it is not a regular file"},
        // A full disk left the bitmap cut short after its header.
        {"DiskFull", [](const fs::path& out) { return out / "scan.bmp"; }, "No space left on device", ENOSPC, 54},
        {"DiskFullOverAnOlderFile",
         [](const fs::path& out) {
             // An existing file, so Yes is asked; it must survive the failed write.
             LxWriteFile(out / "scan.bmp", "older");
             return out / "scan.bmp";
         },
         "No space left on device", ENOSPC, 100, "older"},
        {"ReadOnlyDisk", [](const fs::path& out) { return out / "scan.bmp"; }, "Read-only file system", EROFS},
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A folder per case, so one case's leftovers do not reach the next.
        const fs::path out = m_folder / c.name;
        fs::create_directories(out);
        const fs::path target = c.prepare(out);
        // The log is cleared so only this case's error is compared.
        log.Clear();
        LxMessageBoxAnswers answers({wxYES});
        {
            const LxFilePermissionsHold hold;
            // The simulated failure is only set up for cases that name one, and it ends with the
            // scope before the checks.
            std::optional<LxSimulatedFileFailure> failure;
            if (c.simulated != 0)
                failure.emplace(c.simulated, c.afterBytes);
            AnswerExportDialog(out, L"scan");
            LxPostCommand(frame, LX_ID_EXPORT_VIEW);
        }
        // The owner gets full rights back after the read-only folder case, so the files can be
        // listed.
        fs::permissions(out, fs::perms::owner_all);
        // Only an older file asks before it is replaced.
        EXPECT_EQ(answers.Shown().size(), c.former != nullptr ? 1u : 0u);
        // An error, as for the export of every image: the alert says "Error".
        EXPECT_EQ(Logged(LxLogger::LOG_ERROR), (std::vector<wxString>{wxString::Format(
                                                   L"The view could not be exported to \"%s\": %s.", LxPathText(target),
                                                   c.reason)}));
        // The error goes to the log only, with no message box besides the overwrite question.
        EXPECT_TRUE(UserMessages().empty());
        if (c.former != nullptr)
            EXPECT_EQ(LxReadFile(target), c.former);
        else
            EXPECT_FALSE(fs::is_regular_file(target));
        // The pipe and folder cases leave their target in place, giving one entry; a failed write
        // with no older file leaves nothing.
        EXPECT_EQ(LxFileNames(out).size(), c.former != nullptr ? 1u : fs::exists(target) ? 1u : 0u);
    }
}

TEST_F(CLynmarDocViewCommands, ClipboardHoldsABitmapOfTheView)
{
    MakeFrame(1, wxSize(300, 200));
    ASSERT_TRUE(OpenSets({3}));
    Settle();
    {
        // The clipboard must be open; !lock is true when it could not be opened.
        wxClipboardLocker lock;
        ASSERT_FALSE(!lock);
        // Text is placed first, so the copy must replace it with a bitmap.
        ASSERT_TRUE(wxTheClipboard->SetData(new wxTextDataObject("kept")));
    }
    LxPostCommand(frame, LX_ID_COPY_TO_CLIPBOARD);

    const wxImage image = LxClipboardImage();
    ASSERT_TRUE(image.IsOk());
    const wxSize client = Active()->GetClientSize();
    // The image has the pane's client size.
    EXPECT_EQ(image.GetSize(), client);
    const LxMemDC shown = Shown(Active());
    // Only the centre pixel is compared against what the pane paints.
    const LxColor centre = shown.GetPixel(client.x / 2, client.y / 2);
    EXPECT_EQ(LxColor(image.GetRed(client.x / 2, client.y / 2), image.GetGreen(client.x / 2, client.y / 2),
                      image.GetBlue(client.x / 2, client.y / 2)),
              centre);
}

// ---------------------------------------------------------------------------------------------
// Export of every image

TEST_F(CLynmarDocViewCommands, ExportOfAllImagesOffersTheFirstFilesNameAsksBeforeOverwritingAndIsOffWhileItRuns)
{
    MakeFrame(1);
    const boost::intrusive_ptr<LxProject> project = OpenSets({3});
    ASSERT_TRUE(project);
    // The export of every image offers the first image file's name, not "Screen".
    const wxString first = LxPath(project->GetImageItemPath(0)).GetFileName();
    const fs::path out = OutFolder();
    const fs::path firstBitmap = out / (first.utf8_string() + ".bmp");
    // A file at the first bitmap's path, so the overwrite question comes up.
    LxWriteFile(firstBitmap, "old");

    {
        // With No, no thread starts and the old file is kept.
        LxMessageBoxAnswers answers({wxNO});
        AnswerExportDialog(out);
        LxPostCommand(frame, LX_ID_EXPORT_ALL);
        EXPECT_EQ(offeredName, first);
        EXPECT_FALSE(nameEditable);
        EXPECT_EQ(answers.Shown(), (std::vector<wxString>{L"Files already exist. Do you want to overwrite them?"}));
        EXPECT_FALSE(document->GetExportThread().IsRunning());
        EXPECT_EQ(LxReadFile(firstBitmap), "old");
    }

    LxShownCommand whileRunning;
    bool running = false;
    // The hook runs when the progress starts, while the thread runs, and notes how the command
    // shows then.
    frame->onInitProgress = [&] {
        running = document->GetExportThread().IsRunning();
        whileRunning = LxUpdateCommand(frame, LX_ID_EXPORT_ALL);
    };
    LxMessageBoxAnswers answers({wxYES});
    AnswerExportDialog(out);
    LxPostCommand(frame, LX_ID_EXPORT_ALL);
    ASSERT_TRUE(LxPumpUntil([this] { return !document->GetExportThread().IsRunning(); }));
    // The hook is cleared so the frame no longer calls a lambda that captures this test's locals.
    frame->onInitProgress = nullptr;

    EXPECT_TRUE(running);
    // While the export runs, the command is disabled.
    EXPECT_EQ(whileRunning, (LxShownCommand{true, false, false}));
    EXPECT_EQ(LxUpdateCommand(frame, LX_ID_EXPORT_ALL), (LxShownCommand{true, true, false}));
    EXPECT_EQ(answers.Shown().size(), 1u);
    LxExpectBitmapHeader(LxTestBitmap(firstBitmap), 4, 3);
    // One bitmap for each of the three slices, with the old file overwritten.
    EXPECT_EQ(LxFileNames(out).size(), 3u);
}
} // namespace

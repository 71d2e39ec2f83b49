// The document's view commands: window presets, colour schemes, quarter
// turns and flips, overlay switches, the window/level tool, the options and
// the exports of the view and of every image.
#include "CLynmarDoc.h"

#include <cstdint>

#include <sys/stat.h>

#include <wx/event.h>
#include <wx/msgdlg.h>

#include "LxColorScheme.h"
#include "LxCommandIds.h"
#include "LxEvent.h"
#include "LxFileExportDlg.h"
#include "LxFileTools.h"
#include "LxFormat.h"
#include "LxFrameEx.h"
#include "LxImageHandler.h"
#include "LxLog.h"
#include "LxPath.h"
#include "LxProject.h"
#include "LxRenderView.h"
#include "LxScreenShot.h"
#include "LxSliceView.h"
#include "OptionsDlg.h"
#include "ViewParams.h"

namespace
{
constexpr const wchar_t* kViewCaption = L"Velmora";
/// The name the export of the view offers, and that of all images when item 0's file gives none.
constexpr const wchar_t* kOfferedName = L"Screen";
constexpr const wchar_t* kViewBitmapExtension = L"bmp";
constexpr double kQuarterTurn = 1.5707963267948966;

/// The window presets: width and centre; −1, −1 the image's own window.
struct Preset
{
    int id;
    double width;
    double centre;
};
// Entry 0 is the reset, whose −1, −1 reaches UpdateWindowing unchanged; the other nine ids run
// from LX_ID_PRESET_FIRST to LX_ID_PRESET_FIRST + 8.
constexpr Preset kPresets[] = {
    {LX_ID_PRESET_RESET, -1, -1},     {LX_ID_PRESET_FIRST, 400, 40},      {LX_ID_PRESET_FIRST + 1, 1500, -500},
    {LX_ID_PRESET_FIRST + 2, 3500, 750}, {LX_ID_PRESET_FIRST + 3, 80, 40},  {LX_ID_PRESET_FIRST + 4, 250, 50},
    {LX_ID_PRESET_FIRST + 5, 300, 50},   {LX_ID_PRESET_FIRST + 6, 250, 80}, {LX_ID_PRESET_FIRST + 7, 120, 40},
    {LX_ID_PRESET_FIRST + 8, 190, 80},
};
// Keeps the table's last id equal to LX_ID_PRESET_LAST, so a preset id added to the range without
// a table row fails to compile.
static_assert(LX_ID_PRESET_FIRST + 8 == LX_ID_PRESET_LAST);

/// Runs `body` between the routine's " START" and " DONE" traces.
template <class Body>
void Traced(const wchar_t* name, Body body)
{
    // Both traces use level 2; the body runs between them even when it returns early.
    LxLog::Instance()->Trace(2, L"%s START", name);
    body();
    LxLog::Instance()->Trace(2, L"%s DONE", name);
}

/// The path with ".bmp" appended unless its extension is "bmp" in any case.
wxString WithBitmapExtension(const wxString& path)
{
    // The extension test ignores case, so "Screen.BMP" is returned as it is, while "Screen.png"
    // becomes "Screen.png.bmp" and "Screen" becomes "Screen.bmp".
    if (LxPath(path).GetExt().CmpNoCase(kViewBitmapExtension) == 0)
        return path;
    return path + L"." + kViewBitmapExtension;
}

void ReportNotExported(const wxString& path, const wxString& reason)
{
    LxLog::Instance()->ReportError(L"The view could not be exported to \"%s\": %s.", path.wc_str(), reason.wc_str());
}
} // namespace

void CLynmarDoc::_RegisterViewCommands()
{
    // Both predicates are stored by value in every command that uses them and are evaluated each
    // time the command's state is asked for.
    const auto hasItems = [this] { return _HasImageItems(); };
    const auto showsImage = [this] { return _ShowsImage(); };

    // RotateView traces again inside, so one click writes the OnRotateCW pair around the
    // RotateView pair.
    m_commands.Add(LX_ID_ROTATE_CW, [this](wxCommandEvent&) { Traced(L"OnRotateCW", [this] { RotateView(kQuarterTurn); }); },
                   hasItems);
    m_commands.Add(
        LX_ID_ROTATE_CCW, [this](wxCommandEvent&) { Traced(L"OnRotateCCW", [this] { RotateView(-kQuarterTurn); }); },
        hasItems);
    m_commands.Add(
        LX_ID_FLIP_HORIZONTAL,
        [this](wxCommandEvent&) {
            // The first FlipView argument picks the axis: true here for horizontal, false in the
            // vertical command below.
            Traced(L"OnFlipH", [this] { _ChangeView([](LxSliceView& view) { view.FlipView(true, true, true); }); });
        },
        hasItems);
    m_commands.Add(
        LX_ID_FLIP_VERTICAL,
        [this](wxCommandEvent&) {
            Traced(L"OnFlipV", [this] { _ChangeView([](LxSliceView& view) { view.FlipView(false, true, true); }); });
        },
        hasItems);

    // Ids map to scheme numbers starting at 1: LX_ID_COLOR_SCHEME_FIRST gives scheme 1 and
    // LX_ID_COLOR_SCHEME_FIRST + 2 gives scheme 3.
    for (int id = LX_ID_COLOR_SCHEME_FIRST; id <= LX_ID_COLOR_SCHEME_LAST; ++id)
        m_commands.Add(id, [this, id](wxCommandEvent&) { _OnColorScheme(id - LX_ID_COLOR_SCHEME_FIRST + 1); },
                       showsImage);
    // The gallery's event carries the entry chosen; entry k is scheme k + 1.
    m_commands.Add(LX_ID_COLOR_SCHEME_GALLERY, [this](wxCommandEvent& event) { _OnColorScheme(event.GetInt() + 1); },
                   showsImage);

    // The preset is captured by value, so each handler keeps its own width and centre. No
    // predicate is passed here; _OnWindowPreset returns early when no slice view is active.
    for (const Preset& preset : kPresets)
        m_commands.Add(preset.id, [this, preset](wxCommandEvent&) { _OnWindowPreset(preset.width, preset.centre); });
    // The button only opens the presets' menu.
    m_commands.Add(LX_ID_LUT_PRESETS, [](wxCommandEvent&) {}, showsImage);

    // The last lambda reports the overlay setting as it is now, read from m_viewSettings.
    m_commands.Add(LX_ID_SHOW_ANNOTATIONS, [this](wxCommandEvent&) { _OnShowAnnotations(); }, hasItems,
                   [this] { return m_viewSettings.GetShowAnnotation(); });
    m_commands.Add(LX_ID_SHOW_METADATA, [this](wxCommandEvent&) { _OnShowMetadata(); }, hasItems,
                   [this] { return m_viewSettings.GetShowMetadata(); });
    const auto threePlane = [this] { return _InThreePlaneLayout(); };
    m_commands.Add(LX_ID_SHOW_CROSSHAIR, [this](wxCommandEvent&) { _OnShowCrosshair(); }, threePlane,
                   [this, threePlane] { return threePlane() && m_viewSettings.GetShowCrosshair(); });
    m_commands.Add(LX_ID_WINDOW_LEVEL, [this](wxCommandEvent&) { _OnWindowLevel(); }, hasItems,
                   [this] { return m_viewSettings.GetMode() == OP_WINDOW_LEVEL; });

    m_commands.Add(LX_ID_OPTIONS, [this](wxCommandEvent&) { _OnOptions(); });
    m_commands.Add(LX_ID_EXPORT_VIEW, [this](wxCommandEvent&) { _OnExportCurrentView(); }, showsImage);
    // Stays off while the export thread runs, so a second series export cannot be started over the
    // first; _OnExportSerie checks the same again.
    m_commands.Add(LX_ID_EXPORT_ALL, [this](wxCommandEvent&) { _OnExportSerie(); },
                   [this] { return _HasImageItems() && !m_exportThread->IsRunning(); });
    m_commands.Add(LX_ID_COPY_TO_CLIPBOARD, [this](wxCommandEvent&) { _OnExportCpb(); }, showsImage);

    // The main window switches the layouts; the document says when it may.
    m_commands.Add(LX_ID_TILE_LAYOUTS, [this](wxCommandEvent& event) { _PassToFrame(event); },
                   [this] { return bool(m_project); });
    // Allowed only when an active location exists and its image is present and 3D; a null image
    // gives false.
    m_commands.Add(LX_ID_3D_LAYOUTS, [this](wxCommandEvent& event) { _PassToFrame(event); }, [this] {
        LxSliceLoc location;
        if (!_ActiveLocation(location))
            return false;
        const boost::intrusive_ptr<const LxImageHandler> image = location.GetImage();
        return image && image->Is3D();
    });
}

bool CLynmarDoc::_HasImageItems() const
{
    return GetImageCount() > 0;
}

// The location is filled only to test that one exists; it is then dropped.
bool CLynmarDoc::_ShowsImage() const
{
    LxSliceLoc location;
    return _HasImageItems() && _ActiveLocation(location);
}

// Without a frame the event is dropped. ProcessEventLocally handles it in the frame's own handler,
// not in the handlers wx would pass it on to.
void CLynmarDoc::_PassToFrame(wxCommandEvent& event)
{
    // The routing guard holds the id, so the frame does not bring it back here.
    if (LxFrameEx* frame = GetFrame())
        frame->GetEventHandler()->ProcessEventLocally(event);
}

// ---------------------------------------------------------------------------------------------
// Window and colour scheme

void CLynmarDoc::_OnWindowPreset(double width, double centre)
{
    // Needs an active slice view; the preset is applied through UpdateWindowing, so the reset's
    // −1, −1 takes that path too.
    if (GetActiveSliceView() == nullptr)
        return;
    UpdateWindowing(width, centre, true, true);
    // The frame's window controls show the preset.
    _PaneStateChanged();
}

void CLynmarDoc::_OnColorScheme(int type)
{
    Traced(L"OnColorScheme", [this, type] { SetColorScheme(type); });
}

void CLynmarDoc::SetColorScheme(int type)
{
    Traced(L"Set color scheme", [this, type] {
        LxSliceView* active = GetActiveSliceView();
        // Only schemes 1 to kSchemesCount are applied; 0, a larger number, no active view or a
        // view without parameters does nothing.
        if (type < 1 || type > LxColorScheme::kSchemesCount || active == nullptr || active->GetViewParams() == nullptr)
            return;
        const LxColorScheme scheme(static_cast<LxColorSchemeType>(type));
        const LxSliceLoc shown = active->GetSlice();
        const int set = shown.GetVolumeIndex();
        // The project's record too: the series export and a pane coming back to the set show it.
        if (shown.IsValid() && shown.GetProject().get() == m_project.get())
            if (ViewParams* record = m_project->GetVolumeViewParams(set))
                record->SetColorScheme(scheme);
        // Every slice view showing the same volume index gets the scheme and is redrawn for a
        // windowing change; views without parameters are skipped.
        for (LxSliceView* view : _SliceViews())
        {
            ViewParams* params = view->GetViewParams();
            if (params == nullptr || view->GetSlice().GetVolumeIndex() != set)
                continue;
            params->SetColorScheme(scheme);
            view->UpdateView(HINT_WINDOWING_CHANGED);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Turns, flips, overlays and the mouse tool

template <class Change>
void CLynmarDoc::_ChangeView(Change change)
{
    // Applies the change to the active view only, and only when the document has image items.
    LxSliceView* view = GetActiveSliceView();
    if (view == nullptr || !_HasImageItems())
        return;
    const LxEvent event(LxEvent::EV_VIEW_CHANGED, nullptr,
                        reinterpret_cast<std::uintptr_t>(static_cast<LxView*>(view)), false);
    change(*view);
}

void CLynmarDoc::RotateView(double angle)
{
    Traced(L"RotateView", [this, angle] { _ChangeView([angle](LxSliceView& view) { view.RotateView(angle, true, true); }); });
}

void CLynmarDoc::_OnShowAnnotations()
{
    Traced(L"Show annotations", [this] {
        if (!_HasImageItems())
            return;
        // The annotations use UpdateAllViews with a hint, while metadata and the crosshair go
        // through _FlipOverlay, which redraws each slice view.
        m_viewSettings.SetShowAnnotation(!m_viewSettings.GetShowAnnotation());
        UpdateAllViews(nullptr, HINT_ANNOTATIONS_CHANGED);
    });
}

void CLynmarDoc::_OnShowMetadata()
{
    Traced(L"Show metadata", [this] { _FlipOverlay(&ViewSettings::GetShowMetadata, &ViewSettings::SetShowMetadata); });
}

void CLynmarDoc::_OnShowCrosshair()
{
    _FlipOverlay(&ViewSettings::GetShowCrosshair, &ViewSettings::SetShowCrosshair);
}

// Takes the setting's getter and setter as member pointers, so one routine toggles either overlay:
// the new value is the opposite of the one read.
void CLynmarDoc::_FlipOverlay(bool (ViewSettings::*shown)() const, void (ViewSettings::*show)(bool))
{
    if (!_HasImageItems())
        return;
    (m_viewSettings.*show)(!(m_viewSettings.*shown)());
    for (LxSliceView* view : _SliceViews())
        view->Redraw();
}

void CLynmarDoc::_OnWindowLevel()
{
    if (!_HasImageItems())
        return;
    // Any mode other than OP_WINDOW_LEVEL, not only OP_NONE, switches to window/level; pressing
    // again returns to OP_NONE.
    m_viewSettings.SetMode(m_viewSettings.GetMode() == OP_WINDOW_LEVEL ? OP_NONE : OP_WINDOW_LEVEL);
}

void CLynmarDoc::_OnOptions()
{
    // The dialog's result is not read here.
    OptionsDlg dialog;
    dialog.ShowModal();
}

// ---------------------------------------------------------------------------------------------
// Exports

void CLynmarDoc::_OnExportCurrentView()
{
    Traced(L"OnExportCurrentView", [this] {
        if (!_ShowsImage())
            return;
        LxFileExportDlg dialog(GetFrame(), false);
        dialog.SetFileName(kOfferedName);
        if (dialog.ShowModal() != wxID_OK)
            return;
        // The name typed in the dialog is joined to its folder and then given the .bmp extension,
        // which decides the file the overwrite check tests.
        const wxString path =
            WithBitmapExtension(LxFileTools::CombinePath(dialog.GetDirectory(), dialog.GetFileName()));
        // The pane as it is now, after the dialog.
        LxSliceView* view = GetActiveSliceView();
        LxBitmapInfo info;
        LxBuffer<unsigned char> pixels;
        if (view == nullptr || !LxScreenShot::MakeScreenShot(view, info, pixels))
        {
            ReportNotExported(path, L"the picture of the view could not be taken");
            return;
        }
        // Only the BMP format is written; for any other choice the picture is taken but nothing is
        // saved.
        if (dialog.GetImageFormat() == IMAGE_FORMAT_BMP)
            _WriteViewBitmap(path, info, pixels);
    });
}

void CLynmarDoc::_WriteViewBitmap(const wxString& path, const LxBitmapInfo& info, LxBuffer<unsigned char>& pixels)
{
    struct stat status = {};
    // A failed stat, as for a missing file, skips the checks below and writes directly.
    if (::stat(LxFileTools::ToFileSystem(path).c_str(), &status) == 0)
    {
        // Opening a pipe for writing would wait for a reader.
        if (!S_ISREG(status.st_mode))
        {
            ReportNotExported(path, L"it is not a regular file");
            return;
        }
        const wxString question =
            LxFormat(L"File %s already exists. Do you want to overwrite it?", LxPath(path).GetFile().wc_str());
        // Any answer other than Yes leaves the existing file in place.
        if (wxMessageBox(question, kViewCaption, wxYES_NO | wxICON_ERROR, GetFrame()) != wxYES)
            return;
    }
    int error = 0;
    // SaveBitmap's error code is turned into text for the report.
    if (!LxScreenShot::SaveBitmap(info, pixels, path, &error))
        ReportNotExported(path, LxFileTools::ReplaceErrorText(error));
}

void CLynmarDoc::_OnExportSerie()
{
    Traced(L"OnExportSerie", [this] {
        if (!_HasImageItems() || m_exportThread->IsRunning())
            return;
        // Without a path for item 0 the export stops without a message.
        const wxString item = m_project->GetImageItemPath(0);
        if (item.empty())
            return;
        // The dialog offers item 0's file name, and the same name, with .bmp, is the one tested
        // for an existing file.
        wxString name = LxPath(item).GetFileName();
        if (name.empty())
            name = kOfferedName;
        LxFileExportDlg dialog(GetFrame(), true);
        dialog.SetFileName(name);
        if (dialog.ShowModal() != wxID_OK)
            return;
        const wxString folder = dialog.GetDirectory();
        const wxString first = WithBitmapExtension(LxFileTools::CombinePath(folder, name));
        // Only that one file is tested before the question; other files in the folder are not
        // checked.
        if (LxFileTools::FileExists(first) &&
            wxMessageBox(L"Files already exist. Do you want to overwrite them?", kViewCaption, wxYES_NO | wxICON_ERROR,
                         GetFrame()) != wxYES)
            return;
        // The document, folder and progress are set before Start, so the thread has them when it
        // begins.
        m_exportThread->SetDocument(this);
        m_exportThread->SetFolder(folder);
        m_exportThread->SetProgress(_Progress());
        m_exportThread->Start();
    });
}

void CLynmarDoc::_OnExportCpb()
{
    Traced(L"OnExportCpb", [this] {
        if (!_ShowsImage())
            return;
        // A failed copy is reported as a user message, not through ReportError as the file export
        // does.
        if (!LxScreenShot::CopyScreenShotToClipboard(GetActiveSliceView()))
            LxLog::Instance()->ReportUserMessage(L"The view could not be copied to the clipboard.");
    });
}

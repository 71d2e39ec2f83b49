/*
 * Connects one loaded imaging project to the frame's views: it opens a file, a series, a list of
 * files or a folder, attaches the result and sets up the panes for a plain or a three-plane
 * layout. Each open's reading runs on a worker thread while the UI thread answers its messages; a
 * window close asked for meanwhile is held in m_closeAfterOpen and carried out once the open
 * returns. After an attach, the commands registered in m_commands move the active pane, or every
 * slice pane when pane or time sync is on, through slices, sets and time frames. A windowing
 * change reaches the panes showing the same set and the project's record for that set, and
 * m_openingWindows keeps each set's first window so that a reset can go back to it. A close stops
 * the export, detaches the views, then saves and drops the project. The two sync flags are read at
 * construction, and the main document writes them back at destruction.
 */
#include "CLynmarDoc.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>

#include <tinyxml.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "DlgOpenDir.h"
#include "DlgOpenFile.h"
#include "DlgOpenSerie.h"
#include "ILxNavigationControls.h"
#include "LxApp.h"
#include "LxCode.h"
#include "LxCommandIds.h"
#include "LxDICOMFile.h"
#include "LxEvent.h"
#include "LxEventContext.h"
#include "LxFileTools.h"
#include "LxFormat.h"
#include "LxFrameEx.h"
#include "LxImageHandler.h"
#include "LxImageProperties.h"
#include "LxLog.h"
#include "LxMessages.h"
#include "LxPath.h"
#include "LxProject.h"
#include "LxRenderView.h"
#include "LxRep.h"
#include "LxSerieParser.h"
#include "LxSettingsStore.h"
#include "LxSlice3DView.h"
#include "LxSliceView.h"
#include "LxThumbView.h"
#include "LxXmlFile.h"
#include "ViewParams.h"

namespace
{
// Settings section that holds the two sync flags; UpdateState builds the store's section name from
// it and from any section it is given.
constexpr const wchar_t* kSection = L"CLynmarDoc";
// Keys for m_bSyncPanes and m_bTimeSync, each stored as 1 or 0.
constexpr const wchar_t* kSyncPanesKey = L"m_bSyncPanes";
constexpr const wchar_t* kTimeSyncKey = L"m_bTimeSync";
// The file name is looked up first in the app-data folder, then in the program folder.
constexpr const wchar_t* kSettingsFile = L"Settings.xml";
// Asked by _MayAbortExport before an open or a close while the export thread runs; only a yes lets
// the caller go on.
constexpr const wchar_t* kExportQuestion =
    L"An export operation is still in process.\nIt will be aborted if you close the project.\n"
    L"Do you want to close the project?";
// Caption of the message boxes shown here.
constexpr const wchar_t* kCaption = L"Velmora";
/// Said when a number box's text is refused and the box shows the slice or frame on show again.
constexpr const wchar_t* kSliceRefused = L"Please enter a slice number from 1 to %d.";
// The same text for the time frame box; _RefuseBox picks one of the two by the box id and fills %d
// with the count, never less than 1.
constexpr const wchar_t* kTimeFrameRefused = L"Please enter a time frame number from 1 to %d.";
/// Layout ids above this one are the three-plane layouts.
constexpr int kLastPlainLayout = 11;
// The layout the frame is set to when it is in a three-plane layout but the image to show is not
// 3D.
constexpr int kPlainLayout = 1;
/// How long work beside the UI runs before the windows are painted meanwhile.
constexpr int kUnpaintedWorkMs = 60;

/// Runs `work` on a thread of its own: reading the headers of a large folder
/// takes seconds. Meanwhile this (the UI) thread answers the work's progress
/// messages and, once the work has run a short while, keeps the windows
/// painted; the user's input waits until the work is done, so no command runs
/// in between.
void RunBesideUi(const std::function<void()>& work)
{
    // Written by the worker as its last step, after error, so once the loop here reads true the
    // exception pointer is visible too.
    std::atomic<bool> done{false};
    std::exception_ptr error;
    // Everything is captured by reference; the loop and join below keep work, done and error alive
    // for as long as the thread runs.
    std::thread worker([&] {
        try
        {
            work();
        }
        catch (...)
        {
            // Any exception is kept and rethrown on this thread after the join, so a failing open
            // reaches the caller as if it had run inline.
            error = std::current_exception();
        }
        done = true;
    });
    // Before the main loop runs (the command line's folder) a loop of its own yields.
    std::unique_ptr<wxEventLoopBase> ownLoop;
    if (wxEventLoopBase::GetActive() == nullptr && wxTheApp != nullptr)
        ownLoop.reset(wxTheApp->GetTraits()->CreateEventLoop());
    // The activator makes the chosen loop the active one until this function returns, so the
    // pumping below has a loop in both cases.
    const wxEventLoopActivator activator(ownLoop ? ownLoop.get() : wxEventLoopBase::GetActive());
    // A short work ends before the windows are painted again: they are then
    // painted once, with its result, instead of once before and once after.
    // Until then only its messages are answered.
    const auto painted = std::chrono::steady_clock::now() + std::chrono::milliseconds(kUnpaintedWorkMs);
    // Each turn answers the messages the worker sent, after 60 ms also lets paint events through,
    // then waits up to 1 ms for more, so the loop does not spin and the worker's progress calls
    // are not left waiting.
    while (!done)
    {
        LxPumpSentMessages();
        if (std::chrono::steady_clock::now() >= painted)
            LxYieldForUiEvents();
        LxWaitForSentMessages(std::chrono::milliseconds(1));
    }
    // done is only set after work has returned, so the join just ends the thread before the error
    // is examined.
    worker.join();
    if (error)
        std::rethrow_exception(error);
}

// Event parameters carry the pointer value itself; a null project gives 0.
std::uintptr_t ParamOf(const LxProject* project)
{
    return reinterpret_cast<std::uintptr_t>(project);
}

std::uintptr_t ParamOf(const LxView* view)
{
    return reinterpret_cast<std::uintptr_t>(view);
}

/// `frame` held inside 0 .. count − 1 (0 without frames).
int ClampFrame(int frame, int count)
{
    // Example: with count 5, frame 7 gives 4 and −1 gives 0; with count 0 the upper bound max(−1,
    // 0) is 0, so any frame gives 0.
    return std::clamp(frame, 0, std::max(count - 1, 0));
}

/// The plane that pane `pane` shows in a three-plane layout; none when the
/// layout gives that pane none (it keeps the location before it).
EOrientation PlaneOf(int layout, int pane)
{
    // Rows are layouts 12 to 18 in order; columns are panes 0 to 2.
    static constexpr EOrientation N = LxNoOrientation;
    static constexpr EOrientation kPlanes[][3] = {
        {XZ, XZ, XZ}, // 12
        {YZ, YZ, YZ}, // 13
        {XY, XZ, N},  // 14
        {XY, YZ, N},  // 15
        {XZ, YZ, N},  // 16
        {XY, XZ, YZ}, // 17
        {XY, XZ, YZ}, // 18
    };
    constexpr int first = kLastPlainLayout + 1;
    // A plain layout (11 or below) or an id past the table, such as 19, gives no plane.
    if (layout < first || layout >= first + int(std::size(kPlanes)))
        return N;
    // Layouts 12 and 13 show one plane in every pane whatever its index: pane 5 of layout 12 still
    // gets XZ.
    if (layout == first || layout == first + 1)
        return kPlanes[layout - first][0]; // every pane
    // Else panes 0 to 2 take their column, so layouts 14 to 16 give pane 2 no plane; a pane beyond
    // 2 gets none either.
    return pane >= 0 && pane < 3 ? kPlanes[layout - first][pane] : N;
}

/// The image's centre (half its extent, rounded down, at frame 0) in patient coordinates.
bool CentreOf(const LxImageHandler& image, LxTuple4D<double>& centre)
{
    // Without properties there is neither an extent nor a matrix, and SetUpMriViews then sets up
    // nothing.
    const LxImageProperties* properties = image.GetImageProperties();
    if (properties == nullptr)
        return false;
    const LxTuple4D<int>& extent = properties->GetDimensionPX();
    // Integer halves, taken before the conversion: an extent of 5×4×3 gives pixel (2, 2, 1); the
    // homogeneous 1 lets the matrix's translation apply.
    const std::array<double, 4> world = properties->GetTransformationMatrix().Multiply(
        {double(extent.x / 2), double(extent.y / 2), double(extent.z / 2), 1.0});
    // The fourth component, the frame, is set to 0 rather than taken from the product.
    centre = LxTuple4D<double>(world[0], world[1], world[2], 0.0);
    return true;
}

/// Width and centre together, so that a render never reads one without the other.
void SetWindow(ViewParams& params, double width, double centre)
{
    // Both values are set on a copy and copied back in one step, so params never holds a new width
    // beside the old centre.
    ViewParams window(params);
    window.SetWL(centre);
    window.SetWW(width);
    params.Copy(window);
}

/// The event comes from the window or from inside it.
bool ComesFrom(const wxEvent& event, const wxWindow* window)
{
    // Walks from the event's source up its parents; a source that is not a window ends the walk at
    // once with false.
    for (auto* from = dynamic_cast<wxWindow*>(event.GetEventObject()); from != nullptr; from = from->GetParent())
        if (from == window)
            return true;
    return false;
}

/// Holds an id in the routing guard for its lifetime.
class Routing
{
public:
    // m_entered is true only when the id was not already in the set, so a nested entry for the
    // same id is refused and cannot erase the outer entry's id.
    Routing(std::set<int>& routing, int id) : m_routing(routing), m_id(id), m_entered(routing.insert(id).second) {}
    ~Routing()
    {
        if (m_entered)
            m_routing.erase(m_id);
    }
    Routing(const Routing&) = delete;
    Routing& operator=(const Routing&) = delete;
    bool Entered() const { return m_entered; }

private:
    std::set<int>& m_routing;
    int m_id;
    bool m_entered;
};
} // namespace

CLynmarDoc::CLynmarDoc()
{
    // The saved sync flags are read from the class's section before any command can look at them.
    UpdateState(false, LX_STATE_LOAD, nullptr);
    // Commands are registered once, here; OnCmdMsg dispatches every menu and update-UI event
    // through them.
    _RegisterCommands();
}

CLynmarDoc::~CLynmarDoc()
{
    // Only the main document writes the sync flags back.
    if (IsMain())
        UpdateState(true, LX_STATE_SAVE_LAYOUT, nullptr);
    // The window's close has closed the project as a rule: a second close would only repeat its trace.
    if (m_project)
        CloseProject();
}

void CLynmarDoc::UpdateState(bool save, unsigned long flags, const wchar_t* section)
{
    // The store's section name is built from the given section, possibly null, and kSection.
    LxSettingsStore store(LxSettingsStore::SectionName(section, kSection));
    if (save)
    {
        // A save without LX_STATE_SAVE_LAYOUT writes nothing.
        if ((flags & LX_STATE_SAVE_LAYOUT) == 0)
            return;
        store.Write(kSyncPanesKey, m_bSyncPanes ? 1 : 0);
        store.Write(kTimeSyncKey, m_bTimeSync ? 1 : 0);
        return;
    }
    int value = 0;
    // A missing key keeps the flag's current value; any non-zero value reads as true.
    if (store.Read(kSyncPanesKey, value))
        m_bSyncPanes = value != 0;
    if (store.Read(kTimeSyncKey, value))
        m_bTimeSync = value != 0;
}

// ---------------------------------------------------------------------------------------------
// The frame, the title, the overlay layout

LxFrameEx* CLynmarDoc::GetFrame() const
{
    const std::vector<LxView*>& views = GetViews();
    // The frame is the one holding the first view; a document with no views has none, so callers
    // here check for null.
    return views.empty() ? nullptr : dynamic_cast<LxFrameEx*>(views.front()->LxGetParentFrame());
}

LxSliceView* CLynmarDoc::GetActiveSliceView() const
{
    const LxFrameEx* frame = GetFrame();
    // Null when there is no frame or when the active pane is not a slice view, such as a thumbnail
    // strip.
    return frame != nullptr ? dynamic_cast<LxSliceView*>(frame->GetActivePane()) : nullptr;
}

ILxProgress* CLynmarDoc::_Progress() const
{
    // The frame serves as the open's progress sink; it is null when there is no frame.
    return GetFrame();
}

wxString CLynmarDoc::_ProjectFolder()
{
    const LxApp* app = LxApp::Get();
    // Empty when there is no app object.
    return app != nullptr ? app->GetAppDataDir() : wxString();
}

void CLynmarDoc::SetTitle(const wxString& title)
{
    // Kept even without a frame, so the title is stored before the frame exists.
    m_title = title;
    if (LxFrameEx* frame = GetFrame())
        frame->UpdateFrameTitle(m_title);
}

bool CLynmarDoc::OnNewDocument()
{
    // A failure of the base leaves the settings and the title as they were.
    if (!LxDocument::OnNewDocument())
        return false;
    _LoadSettings();
    SetTitle(wxString());
    return true;
}

void CLynmarDoc::_LoadSettings()
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"Load settings START");
    // A layout loaded before never shows through a later one.
    m_metadataConfig.CopyFrom(LxMetadataDisplay());
    const LxApp* app = LxApp::Get();
    // The app-data file wins; the program folder's is read only when the first is missing,
    // unreadable or gives no MetadataDisplay that FromXML accepts.
    const bool loaded =
        app != nullptr && (_LoadSettings(LxFileTools::CombinePath(app->GetAppDataDir(), kSettingsFile)) ||
                           _LoadSettings(LxFileTools::CombinePath(app->GetProgramDir(), kSettingsFile)));
    // With no file read, the standard metadata layout is built on top of the reset above.
    if (!loaded)
        m_metadataConfig.CreateStandard();
    log->Trace(2, L"Load settings DONE");
}

bool CLynmarDoc::_LoadSettings(const wxString& path)
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"Load settings %s START", path.wc_str());
    TiXmlDocument xml;
    bool loaded = false;
    // A failed read or a missing root element gives false, and the caller tries the next path.
    if (LxReadXmlFile(path, xml) == LxXmlRead::Ok && xml.RootElement() != nullptr)
        if (const TiXmlElement* display = xml.RootElement()->FirstChildElement("MetadataDisplay"))
            loaded = m_metadataConfig.FromXML(display);
    log->Trace(2, L"Load settings %s DONE", path.wc_str());
    return loaded;
}

// ---------------------------------------------------------------------------------------------
// Opening

namespace
{
/// Says as errors why the files given to an open opened nothing: each reason
/// that the reader has not shown itself, once for all the paths that share it.
void ReportRefusedFiles(const std::vector<wxString>& paths, const LxOpenRefusals& refusals)
{
    // The reasons in the order first met, each with its paths.
    std::vector<std::pair<wxString, std::vector<wxString>>> reasons;
    // Set once the reader has logged any refusal itself; then the fallback message below is not
    // given.
    bool told = false;
    for (const LxOpenRefusal& refusal : refusals)
    {
        told = told || refusal.logged;
        // Reasons the reader logged are not said again, and empty reasons have nothing to say.
        if (refusal.logged || refusal.reason.empty())
            continue;
        auto reason = std::find_if(reasons.begin(), reasons.end(),
                                   [&refusal](const auto& entry) { return entry.first == refusal.reason; });
        // A new reason is appended, so the report follows the order in which reasons were first
        // met.
        if (reason == reasons.end())
            reason = reasons.insert(reasons.end(), {refusal.reason, {}});
        // A path refused twice for one reason is named once for it.
        if (std::find(reason->second.begin(), reason->second.end(), refusal.path) == reason->second.end())
            reason->second.push_back(refusal.path);
    }
    // Nothing found to blame: the files opened, and yet gave no image.
    if (reasons.empty() && !told && !paths.empty())
        reasons.push_back({L"no valid DICOM files found", paths});
    for (const auto& [reason, named] : reasons)
    {
        // Several paths: the first is named with a count of the rest, so three paths read "nor 2
        // more".
        if (named.size() > 1)
            LxLog::Instance()->ReportError(L"Cannot open \"%s\" (nor %d more): %s", named.front().wc_str(),
                                           int(named.size()) - 1, reason.wc_str());
        else
            LxLog::Instance()->ReportError(L"Cannot open \"%s\": %s", named.front().wc_str(), reason.wc_str());
    }
}

/// Says as an error why the folder opened nothing, unless the reader has said
/// why about one of its files.
void ReportNothingInFolder(const wxString& folder, const LxOpenRefusals& refusals)
{
    // One logged refusal is enough, since the reader has already told the user about the folder.
    if (std::any_of(refusals.begin(), refusals.end(), [](const LxOpenRefusal& refusal) { return refusal.logged; }))
        return;
    // An error from reading the path comes first; without one, a directory is told apart by
    // whether any file matches *.*, and a path that is not a directory is called not a DICOM file.
    wxString why = LxFileTools::ReadError(folder);
    if (why.empty() && LxFileTools::IsDirectory(folder))
        why = LxFileTools::FileItr(folder, L"*.*").IsValid() ? L"no valid DICOM files found" : L"the folder is empty";
    else if (why.empty())
        why = L"not a DICOM file";
    LxLog::Instance()->ReportError(L"Cannot open \"%s\": %s", folder.wc_str(), why.wc_str());
}
} // namespace

bool CLynmarDoc::_MayAbortExport()
{
    // Without a running export there is nothing to ask.
    if (!m_exportThread->IsRunning())
        return true;
    // Yes lets the caller go on; the export is stopped later by CloseProject, which AttachProject
    // and _OnCloseProject both call.
    return wxMessageBox(kExportQuestion, kCaption, wxYES_NO | wxICON_ERROR, GetFrame()) == wxYES;
}

void CLynmarDoc::_RecordSeries(const wxString& path, int count)
{
    LxCode result;
    // The repository's message, if it gives one, goes to the user; a result without text shows
    // nothing here.
    LxRep::Instance()->AddSeries(path.wc_str(), count, &result);
    if (result.GetMessageText() != nullptr)
        LxLog::Instance()->ReportUserMessage(L"%s", result.GetMessageText());
}

bool CLynmarDoc::_OpenBesideUi(const std::function<void()>& work)
{
    // Reset before the work: CloseAfterOpen, called during this open, records its request in
    // m_closeAfterOpen and cancels reads through m_openCanceller.
    m_opening = true;
    m_closeAfterOpen.reset();
    m_openCanceller.cancelled = false;
    // The guard runs on every exit, including an exception rethrown by RunBesideUi, so m_opening
    // is never left set.
    struct Opening
    {
        CLynmarDoc& document;
        ~Opening()
        {
            document.m_opening = false;
            // The exchange clears the request, so a later open starts without it.
            const std::optional<bool> close = std::exchange(document.m_closeAfterOpen, std::nullopt);
            // Taken from the loop once the open has returned: its caller still uses the document and the frame.
            if (LxFrameEx* frame = document.GetFrame(); close && frame != nullptr)
                frame->CallAfter([frame, force = *close] { frame->Close(force); });
        }
    } opening{*this};
    RunBesideUi([&] {
        // The canceller applies to the file reads only while work runs on the worker.
        const LxDICOMFile::CancelScope cancel(&m_openCanceller);
        work();
    });
    // Evaluated before the guard's destructor clears the request: false tells the caller a close
    // was asked for, so it attaches nothing and reports nothing.
    return !m_closeAfterOpen;
}

void CLynmarDoc::CloseAfterOpen(bool force)
{
    // Outside an open the call does nothing and the caller closes the window as usual.
    if (!m_opening)
        return;
    LxLog::Instance()->Trace(2, L"Close waits for the open under way");
    // Once a forced close is asked for, a later unforced request leaves it forced.
    m_closeAfterOpen = force || m_closeAfterOpen.value_or(false);
    // A file being read for the open stops being read, however large it is.
    m_openCanceller.cancelled = true;
}

bool CLynmarDoc::OpenSerie(const wchar_t* path)
{
    // A null path is read as an empty one.
    const wxString file = path != nullptr ? path : L"";
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"Open Series %s START", file.wc_str());
    bool installed = false;
    if (_MayAbortExport())
    {
        log->Trace(3, L"Open Series %s", file.wc_str());
        // Each open loads into a new project; the one shown stays attached until AttachProject
        // closes it, so a failed open leaves it on show.
        const boost::intrusive_ptr<LxProject> project = LxProject::New();
        const wxString projectFolder = _ProjectFolder();
        ILxProgress* progress = _Progress();
        LxOpenRefusals refusals;
        bool loaded = false;
        // The lambda runs on the worker; the captured locals outlive it because _OpenBesideUi
        // waits for the work to end.
        const bool opened = _OpenBesideUi([&] {
            loaded = project->LoadProject(file.wc_str(), LxOpenRelated, projectFolder.wc_str(), progress, &refusals);
        });
        // The project is attached only when no close was asked for and the load succeeded; a load
        // that failed reports why, while a close asked for reports nothing.
        if (opened && loaded)
        {
            // The event lives to the end of the block, with its param set after AttachProject to
            // the project now held.
            LxEvent event(LxEvent::EV_OPEN_SERIES, nullptr, 0, false);
            installed = AttachProject(project, LxSliceLoc());
            if (installed)
                _RecordSeries(file, m_project->GetImageItemCount());
            event.SetParam(ParamOf(m_project.get()));
        }
        else if (opened)
            ReportRefusedFiles({file}, refusals);
    }
    log->Trace(2, L"Open Series %s DONE", file.wc_str());
    return installed;
}

void CLynmarDoc::OpenFile(const wxString& path)
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"Open file %s START", path.wc_str());
    if (_MayAbortExport())
    {
        const boost::intrusive_ptr<LxProject> project = LxProject::New();
        const wxString projectFolder = _ProjectFolder();
        ILxProgress* progress = _Progress();
        LxOpenRefusals refusals;
        bool loaded = false;
        const bool opened = _OpenBesideUi([&] {
            LxOpenRefusal refusal;
            // The file is opened on the worker as well; when it is refused, the refusal is kept
            // for the report.
            const std::unique_ptr<LxDICOMFile> file(LxDICOMFile::OpenFile(path.wc_str(), &refusal));
            if (!file)
            {
                refusals.push_back(refusal);
                return;
            }
            log->Trace(3, L"Open File %s", path.wc_str());
            // The project loads from the path that the opened file reports.
            loaded = project->LoadProject(file->GetPath().wc_str(), LxOpenFiles, projectFolder.wc_str(), progress,
                                          &refusals);
        });
        if (opened && loaded)
        {
            LxEvent event(LxEvent::EV_OPEN_FILES, nullptr, 0, false);
            if (AttachProject(project, LxSliceLoc()))
                _RecordSeries(path, m_project->GetImageItemCount());
            event.SetParam(ParamOf(m_project.get()));
        }
        else if (opened)
            ReportRefusedFiles({path}, refusals);
    }
    log->Trace(2, L"Open file %s DONE", path.wc_str());
}

void CLynmarDoc::OpenFiles(const std::vector<wxString>& paths)
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"Open files (%d files) START", int(paths.size()));
    if (_MayAbortExport())
    {
        const boost::intrusive_ptr<LxProject> project = LxProject::New();
        // The data master takes what it opens out of the list.
        std::vector<wxString> list = paths;
        const wxString projectFolder = _ProjectFolder();
        ILxProgress* progress = _Progress();
        LxOpenRefusals refusals;
        bool loaded = false;
        const bool opened = _OpenBesideUi(
            [&] { loaded = project->LoadProject(list, LxOpenFiles, projectFolder.wc_str(), progress, &refusals); });
        if (opened && loaded)
        {
            LxEvent event(LxEvent::EV_OPEN_FILES, nullptr, 0, false);
            AttachProject(project, LxSliceLoc());
            event.SetParam(ParamOf(m_project.get()));
        }
        else if (opened)
            ReportRefusedFiles(paths, refusals);
    }
    log->Trace(2, L"Open files DONE");
}

void CLynmarDoc::OpenDirectory(const wxString& folder)
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"Open directory %s START", folder.wc_str());
    if (_MayAbortExport())
    {
        log->Trace(3, L"Open Series %s", folder.wc_str());
        const wxString projectFolder = _ProjectFolder();
        ILxProgress* progress = _Progress();
        const boost::intrusive_ptr<LxProject> project = LxProject::New();
        LxOpenRefusals refusals;
        bool loaded = false;
        const bool opened = _OpenBesideUi([&] {
            // A null parser leaves loaded false, and the folder's report follows.
            std::unique_ptr<LxSerieParser> parser = LxSerieParser::OpenDir(folder.wc_str(), progress, &refusals);
            if (!parser)
                return;
            std::vector<wxString> list;
            // The paths are gathered before the parser hands its files over.
            for (int i = 0; i < parser->GetFileCount(); ++i)
                list.push_back(parser->GetFile(i)->GetPath());
            // The project takes the files read here instead of reading them again.
            const LxDICOMFile::Reuse reuse(parser->TakeFiles());
            // The parser is dropped before the load; the files it read stay held by reuse, which
            // lives until the lambda ends and so covers the load.
            parser.reset();
            loaded = project->LoadProject(list, LxOpenFiles, projectFolder.wc_str(), progress, &refusals);
        });
        if (opened && loaded)
        {
            LxEvent event(LxEvent::EV_OPEN_DIRECTORY, nullptr, 0, false);
            if (AttachProject(project, LxSliceLoc()))
                for (int volume = 0; volume < m_project->GetVolumeCount(); ++volume)
                {
                    const int first = m_project->GetVolumeFirstImageIndex(volume);
                    const boost::intrusive_ptr<const LxImageHandler> image =
                        first >= 0 && first < m_project->GetImageCount() ? m_project->GetImage(first) : nullptr;
                    // A count of 0 keeps the count the index has.
                    if (image)
                        _RecordSeries(image->GetSliceURI(0, 0), 0);
                }
            event.SetParam(ParamOf(m_project.get()));
        }
        // Else the window would stay as it was without a word.
        if (opened && !loaded)
            ReportNothingInFolder(folder, refusals);
    }
    log->Trace(2, L"Open directory %s DONE", folder.wc_str());
}

// ---------------------------------------------------------------------------------------------
// The project's lifetime

bool CLynmarDoc::AttachProject(boost::intrusive_ptr<LxProject> project, const LxSliceLoc& location)
{
    LxLog* log = LxLog::Instance();
    // The name only serves the traces.
    const wxString name = project ? project->GetTitle() : wxString(L"NULL");
    log->Trace(2, L"Load project %s START", name.wc_str());
    // The old project closes first, even for a null one, so attaching null just closes the
    // project.
    CloseProject();
    LxFrameEx* frame = GetFrame();
    // A three-plane layout stays only for a 3D image: the location's image, else the project's
    // first.
    if (frame != nullptr && frame->GetLayout() > kLastPlainLayout)
    {
        boost::intrusive_ptr<const LxImageHandler> image;
        if (location.IsValid())
            image = location.GetImage();
        else if (project && project->GetImageCount() > 0)
            image = project->GetImage(0);
        if (!image || !image->Is3D())
            frame->SetLayout(kPlainLayout);
    }
    if (!project)
    {
        log->Trace(2, L"Load project %s DONE", name.wc_str());
        return false;
    }
    {
        // The load event spans the install and the view set-up; its context holds this document
        // and the new project.
        const LxEvent event(LxEvent::EV_LOAD_PROJECT, new LxEventContext(this, project.get()), ParamOf(project.get()),
                            false);
        m_project = project;
        // Taken right after m_project is set and before UpdateWindowing, so the reset below finds
        // each set's opening window.
        _KeepOpeningWindows();
        const int volumes = m_project->GetVolumeCount();
        if (volumes > 1)
            log->ReportUserMessage(L"Opened %d image sets", volumes);
        log->Trace(3, L"Opened %d image set(s)", volumes);
        SetTitle(m_project->GetTitle());
        // The image's own window applies to the new project.
        UpdateWindowing(-1, -1, false, false);
        SetUpViews(HINT_PROJECT_CHANGED, location);
        // The image-sets pane opens only for the main document and only with more than one set.
        if (frame != nullptr && IsMain() && volumes > 1)
            frame->ShowImageSetsPane();
    }
    log->Trace(2, L"Load project %s DONE", name.wc_str());
    return true;
}

void CLynmarDoc::StopExport()
{
    LxExportThread::Stop(m_exportThread);
}

void CLynmarDoc::CloseProject()
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"Close project START");
    {
        const LxEvent event(LxEvent::EV_CLOSE_PROJECT, new LxEventContext(this, m_project.get()),
                            ParamOf(m_project.get()), false);
        // The export is stopped while the project it uses is still held.
        StopExport();
        for (LxView* view : GetViews())
        {
            // Pending renders are cancelled before the views lose the project they read from.
            view->CancelUpdate();
            // The views let the project go too, so that its images (and their
            // slice caches) close with it.
            view->SetProject(nullptr);
            if (auto* slice = dynamic_cast<LxSliceView*>(view))
                slice->SetSlice(LxSliceLoc(), false, true);
        }
        if (m_project)
        {
            log->Trace(2, L"Save project START");
            // The project is saved before release; with none attached there is nothing to save.
            m_project->SaveProject();
            log->Trace(2, L"Save project DONE");
            m_project.reset();
        }
        // The opening windows belonged to the project just closed.
        m_openingWindows.clear();
    }
    log->Trace(2, L"Close project DONE");
}

// ---------------------------------------------------------------------------------------------
// Setting up the views

bool CLynmarDoc::SetUpViews(LxLPARAM hint, const LxSliceLoc& location)
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"Set up views START");
    const LxFrameEx* frame = GetFrame();
    // No frame counts as layout 0, a plain layout.
    const int layout = frame != nullptr ? frame->GetLayout() : 0;
    boost::intrusive_ptr<const LxImageHandler> image;
    if (location.IsValid())
        image = location.GetImage();
    else if (m_project)
        image = m_project->GetImageByItemIndex(0, nullptr, nullptr);
    bool result = false;
    // No image: nothing is set up and false is returned. Otherwise layouts up to 11 get standard
    // panes and higher ones the three-plane set-up; note the two take their arguments in different
    // orders.
    if (image)
        result = layout <= kLastPlainLayout ? SetUpStandardPanes(hint, location) : SetUpMriViews(location, hint);
    log->Trace(2, L"Set up views DONE");
    return result;
}

bool CLynmarDoc::SetUpStandardPanes(LxLPARAM hint, const LxSliceLoc& location)
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"Set up standard views START");
    LxSliceLoc next = location;
    // Needs at least one item and a starting location: the given one, else the first item's.
    if (m_project && m_project->GetImageItemCount() > 0 && (location.IsValid() || m_project->GetImageItemLoc(0, next)))
        for (LxView* view : GetViews())
        {
            if (auto* slice = dynamic_cast<LxSliceView*>(view))
            {
                slice->SetProject(m_project);
                // The slice views take locations in turn: the first gets the start, the next the
                // location after it, and so on.
                slice->SetSlice(next, false, true);
                next.Next();
                slice->FitToWnd();
                slice->OnUpdate(nullptr, hint, nullptr);
            }
            else if (auto* strip = dynamic_cast<LxThumbView*>(view))
            {
                strip->SetProject(m_project);
                // The strip always starts at its first slice.
                strip->SetSlice(0);
                strip->FitToWnd();
                strip->OnUpdate(nullptr, hint, nullptr);
            }
        }
    log->Trace(2, L"Set up standard views DONE");
    // True even when nothing could be set up.
    return true;
}

bool CLynmarDoc::SetUpMriViews(const LxSliceLoc& location, LxLPARAM hint)
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"Set up MRI views START");
    LxSliceLoc pane = location;
    boost::intrusive_ptr<const LxImageHandler> image;
    // pane starts as the given location, else as the first item's; its image is the one all three
    // planes show.
    if (m_project && m_project->GetImageItemCount() > 0 && (location.IsValid() || m_project->GetImageItemLoc(0, pane)))
        image = pane.GetImage();
    LxTuple4D<double> centre;
    // With no image, or no properties to find its centre, nothing is set up.
    if (image && CentreOf(*image, centre))
    {
        const LxFrameEx* frame = GetFrame();
        const int layout = frame != nullptr ? frame->GetLayout() : 0;
        int k = 0;
        for (LxView* view : GetViews())
        {
            // k counts every view, slice or not, so it matches the pane index; a plane moves pane
            // to slice 0, frame 0 of that plane, and SetViewSlice ignores views that are not slice
            // views.
            if (const EOrientation plane = PlaneOf(layout, k++); plane != LxNoOrientation)
                m_project->GetSliceLoc(image, plane, 0, 0, pane);
            SetViewSlice(pane, dynamic_cast<LxSliceView*>(view), false);
        }
        for (LxView* view : GetViews())
        {
            view->SetProject(m_project);
            if (auto* slice = dynamic_cast<LxSliceView*>(view))
                slice->SetSlice(centre, false, true);
            if (auto* rendered = dynamic_cast<LxRenderView*>(view))
                rendered->FitToWnd();
            // Every view gets the hint, slice view or not.
            view->OnUpdate(nullptr, hint, nullptr);
        }
    }
    log->Trace(2, L"Set up MRI views DONE");
    return true;
}

void CLynmarDoc::SetViewSlice(const LxSliceLoc& location, LxSliceView* view, bool update)
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"SetViewSlice %s START", L"Async");
    // A null view or an invalid location does nothing.
    if (view != nullptr && location.IsValid())
    {
        const LxSliceLoc current = view->GetSlice();
        // The same location again: no zoom reset and no render.
        if (current != location)
        {
            const boost::intrusive_ptr<const LxImageHandler> image = location.GetImage();
            const bool otherSet =
                current.GetProject() != location.GetProject() || current.GetVolumeIndex() != location.GetVolumeIndex();
            // The zoom is kept only when moving inside a volume of the same project and set; an
            // image that is not a volume, or a change of project or set, resets it.
            if (!image || !image->IsVolume() || otherSet)
                view->ResetZoom();

            view->SetSlice(location, update, true);
        }
    }
    log->Trace(2, L"SetViewSlice %s DONE", L"Async");
}

// ---------------------------------------------------------------------------------------------
// Windowing and the three-plane views

void CLynmarDoc::UpdateWindowing(double width, double centre, bool update, bool sync)
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"UpdateWindowing START");
    // A width below 1 fails every render of the set, so only the reset goes below it.
    const bool reset = width == -1 && centre == -1;
    // NaN, infinity or a width such as 0.5 is ignored and changes nothing.
    const bool usable = std::isfinite(width) && std::isfinite(centre) && width >= 1;
    if (const LxSliceView* active = GetActiveSliceView(); active != nullptr && (reset || usable))
    {
        const LxSliceLoc shown = active->GetSlice();
        const int set = shown.GetVolumeIndex();
        // The record first: a view reset to −1 takes the record's window when it renders.
        if (shown.IsValid() && shown.GetProject().get() == m_project.get())
            _WriteWindow(set, width, centre);
        // Every slice view on the same set index follows, not only the active one.
        for (LxSliceView* slice : _SliceViews())
        {
            ViewParams* params = slice->GetViewParams();
            if (params == nullptr || slice->GetSlice().GetVolumeIndex() != set)
                continue;
            SetWindow(*params, width, centre);
            if (update)
                slice->UpdateView(sync ? HINT_WINDOWING_CHANGED | HINT_SYNCHRONOUS : HINT_WINDOWING_CHANGED);
        }
    }
    log->Trace(2, L"UpdateWindowing DONE");
}

void CLynmarDoc::_KeepOpeningWindows()
{
    m_openingWindows.clear();
    // One entry per set, at the set's index; without a project or sets the list stays empty.
    for (int set = 0; m_project && set < m_project->GetVolumeCount(); ++set)
    {
        // Not the record: another window on the project may have changed it already.
        const ViewParams window = m_project->GetVolumeOpeningViewParams(set);
        // Kept as the pair (width, centre).
        m_openingWindows.emplace_back(window.GetWW(), window.GetWL());
    }
}

void CLynmarDoc::_WriteWindow(int set, double width, double centre)
{
    // No project, or no record for the set: nothing is written.
    ViewParams* record = m_project ? m_project->GetVolumeViewParams(set) : nullptr;
    if (record == nullptr)
        return;
    // The record holds the image's own window, which the views go back to on a reset.
    if (width == -1 && centre == -1 && set >= 0 && set < int(m_openingWindows.size()))
        std::tie(width, centre) = m_openingWindows[std::size_t(set)];
    SetWindow(*record, width, centre);
}

void CLynmarDoc::SyncronizeMPRViews(LxView* source, const LxTuple4D<double>& position)
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"SyncronizeMPRViews START");
    for (LxView* view : GetViews())
        if (auto* other = dynamic_cast<LxSlice3DView*>(view); other != nullptr && view != source)
            other->SetSlice(position, true, true);
    log->Trace(2, L"SyncronizeMPRViews DONE");
}

void CLynmarDoc::UpdateCrossHairPosition(LxView* source, const LxTuple4D<double>& position)
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"UpdateCrossHairPosition START");
    for (LxView* view : GetViews())
        if (auto* other = dynamic_cast<LxSlice3DView*>(view); other != nullptr && view != source)
            other->UpdateCrossHairPosition(position);
    log->Trace(2, L"UpdateCrossHairPosition DONE");
}

// ---------------------------------------------------------------------------------------------
// Navigation

std::vector<LxSliceView*> CLynmarDoc::_SliceViews() const
{
    // Slice views in view order; thumbnail strips and other views are left out.
    std::vector<LxSliceView*> views;
    for (LxView* view : GetViews())
        if (auto* slice = dynamic_cast<LxSliceView*>(view))
            views.push_back(slice);
    return views;
}

bool CLynmarDoc::IsPaneSyncActive() const
{
    // Sync needs the flag, a project and at least two image items.
    if (!m_bSyncPanes || !m_project || m_project->GetImageItemCount() < 2)
        return false;
    // Never in a three-plane layout, and only with two or more slice panes.
    return !_InThreePlaneLayout() && _SliceViews().size() >= 2;
}

bool CLynmarDoc::_InThreePlaneLayout() const
{
    const LxFrameEx* frame = GetFrame();
    return frame != nullptr && frame->GetLayout() > kLastPlainLayout;
}

bool CLynmarDoc::_NavigationStart(LxSliceView*& active, LxSliceLoc& location) const
{
    // active is set even when false is returned.
    active = GetActiveSliceView();
    if (!m_project || active == nullptr)
        return false;
    location = active->GetSlice();
    // An empty pane starts at the project's first item.
    return location.IsValid() || m_project->GetImageItemLoc(0, location);
}

bool CLynmarDoc::_ActiveLocation(LxSliceLoc& location) const
{
    const LxSliceView* active = GetActiveSliceView();
    if (active == nullptr)
        return false;
    location = active->GetSlice();
    return location.IsValid();
}

void CLynmarDoc::_ShowInPane(const LxSliceLoc& location, LxSliceView* view, bool announce)
{
    // With announce the move is wrapped in a view-changed event for the pane.
    if (!announce)
    {
        SetViewSlice(location, view, true);
        return;
    }
    const LxEvent event(LxEvent::EV_VIEW_CHANGED, nullptr, ParamOf(view), false);
    SetViewSlice(location, view, true);
}

ILxNavigationControls* CLynmarDoc::_Controls() const
{
    LxFrameEx* frame = GetFrame();
    // Only the main document gets the frame's controls; others get null, and the box commands then
    // do nothing.
    return frame != nullptr && IsMain() ? frame->GetNavigationControls() : nullptr;
}

void CLynmarDoc::_PaneStateChanged()
{
    if (LxFrameEx* frame = GetFrame())
        frame->OnActivePaneStateChanged();
}

void CLynmarDoc::NavigateToSliceLocation(const LxSliceLoc& location, bool spread)
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"Navigate to slice location START");
    LxFrameEx* frame = GetFrame();
    if (const LxSliceView* active = GetActiveSliceView())
    {
        const LxSliceLoc shown = active->GetSlice();
        // The set left behind shows its image's own window when it comes back.
        if (shown.IsValid() && location.IsValid() && shown.GetVolumeIndex() != location.GetVolumeIndex())
            UpdateWindowing(-1, -1, false, false);
    }
    bool switched = false;
    bool otherSet = false;
    // In a three-plane layout a target that is not 3D switches to the plain layout, and a 3D
    // target in another set sets up all the planes anew.
    if (frame != nullptr && frame->GetLayout() > kLastPlainLayout)
    {
        const boost::intrusive_ptr<const LxImageHandler> image =
            location.IsValid() ? location.GetImage() : boost::intrusive_ptr<const LxImageHandler>();
        if (!image || !image->Is3D())
        {
            frame->SetLayout(kPlainLayout);
            switched = true;
        }
        else if (const LxSliceView* active = GetActiveSliceView())
        {
            // The three planes show one image set: another set sets them all up anew.
            const LxSliceLoc shown = active->GetSlice();
            otherSet = !shown.IsValid() || shown.GetProject() != location.GetProject() ||
                       shown.GetVolumeIndex() != location.GetVolumeIndex();
        }
    }
    // The pane is taken after any layout switch above.
    LxView* pane = frame != nullptr ? frame->GetActivePane() : nullptr;
    {
        const LxEvent event(LxEvent::EV_VIEW_CHANGED, nullptr, ParamOf(pane), false);
        if (switched || otherSet)
            SetUpViews(HINT_SLICE_CHANGED, location);
        else if (auto* active = dynamic_cast<LxSliceView*>(pane))
        {
            // AssignViewsToSlices steps back by the active pane's order, so the active pane lands
            // on location and the others on its neighbours.
            if (spread && IsPaneSyncActive())
                AssignViewsToSlices(location);
            else
                SetViewSlice(location, active, true);
        }
    }
    log->Trace(2, L"Navigate to slice location DONE");
}

void CLynmarDoc::NavigateToImageItem(int item, bool spread)
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"Navigate to slice %d START", item);
    const LxFrameEx* frame = GetFrame();
    if (m_project && frame != nullptr && frame->GetActivePane() != nullptr)
    {
        LxSliceLoc location;
        // With nothing shown, the move starts from the first item's location.
        if (!_ActiveLocation(location))
            m_project->GetImageItemLoc(0, location);
        // An item the location cannot move to ends the navigation without a word.
        if (location.MoveToImageItem(item))
            NavigateToSliceLocation(location, spread);
    }
    log->Trace(2, L"Navigate to slice %d DONE", item);
}

void CLynmarDoc::NavigateToVolumeSlice(int set, int slice, int frame, bool spread)
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"Navigate to volume %d slice %d frame %d START", set, slice, frame);
    const LxFrameEx* owner = GetFrame();
    // The slice is bounded by the plane shown, when the location moves: a side plane counts its rows or columns.
    if (m_project && owner != nullptr && owner->GetActivePane() != nullptr && set >= 0 &&
        set < m_project->GetVolumeCount() && slice >= 0)
    {
        // Frames typed or slid beyond the set's are held at its first or last.
        const int time = ClampFrame(frame, m_project->GetVolumeTimeFrameCount(set));
        LxSliceLoc location;
        if (const LxSliceView* active = GetActiveSliceView())
            location = active->GetSlice();
        // The plane shown is kept; XY when the pane shows nothing.
        const EOrientation plane = location.GetSliceType() != LxNoOrientation ? location.GetSliceType() : XY;
        const int firstIndex = m_project->GetVolumeFirstImageIndex(set);
        const boost::intrusive_ptr<const LxImageHandler> first =
            firstIndex >= 0 && firstIndex < m_project->GetImageCount() ? m_project->GetImage(firstIndex) : nullptr;
        if (first)
        {
            // Nothing shown: a location on the set's first image, in that plane.
            if (!location.IsValid())
                m_project->GetSliceLoc(first, plane, slice, time, location);
            else if (plane != XY && !first->Is3D())
                m_project->GetSliceLoc(first, XY, slice, time, location);
            if (location.MoveToVolume(set, slice, time))
                NavigateToSliceLocation(location, spread);
        }
    }
    log->Trace(2, L"Navigate to volume %d slice %d frame %d DONE", set, slice, frame);
}

void CLynmarDoc::AssignViewsToSlices(const LxSliceLoc& location)
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"Assign views to slices START");
    LxSliceLoc next = location;
    if (m_project && m_project->GetImageItemCount() > 0 && (location.IsValid() || m_project->GetImageItemLoc(0, next)))
    {
        if (const LxSliceView* active = GetActiveSliceView())
            for (int k = 0; k < active->GetViewOrder(); ++k)
                next.VolumePrev();
        for (LxSliceView* view : _SliceViews())
        {
            view->SetProject(m_project);
            SetViewSlice(next, view, true);
            next.Next();
        }
    }
    log->Trace(2, L"Assign views to slices DONE");
}

void CLynmarDoc::NavigateToTimeFrame(int frame)
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"NavigateToTimeFrame %d START", frame);
    LxSliceView* active = nullptr;
    LxSliceLoc location;
    // Needs a starting location and at least one frame.
    if (_NavigationStart(active, location) && location.GetTimeFrameCount() >= 1)
    {
        location.SetTimeFrameIndex(ClampFrame(frame, location.GetTimeFrameCount()));
        // The frame already shown does nothing and sends no event.
        if (active->GetSlice() != location)
        {
            const LxEvent event(LxEvent::EV_VIEW_CHANGED, nullptr, ParamOf(active), false);
            if (m_bTimeSync)
                for (LxSliceView* view : _SliceViews())
                {
                    // The other panes take the same frame number, not the same step.
                    LxSliceLoc own = view == active ? location : view->GetSlice();
                    if (!own.IsValid())
                        continue;
                    // Each image is held inside its own frames.
                    own.SetTimeFrameIndex(ClampFrame(frame, own.GetTimeFrameCount()));
                    SetViewSlice(own, view, true);
                }
            else
                SetViewSlice(location, active, true);
        }
    }
    log->Trace(2, L"NavigateToTimeFrame %d DONE", frame);
}

// ---------------------------------------------------------------------------------------------
// Commands

bool CLynmarDoc::OnCmdMsg(wxEvent& event)
{
    // The id stays in the guard for this call only.
    const Routing routing(m_routing, event.GetId());
    // The view may route the command back through the frame to here.
    if (!routing.Entered())
        return false;
    bool handled = false;
    // Menu events run a command and update-UI events set enabled and checked states; other event
    // types are not handled by the table.
    if (event.GetEventType() == wxEVT_MENU)
        handled = m_commands.Execute(static_cast<wxCommandEvent&>(event));
    else if (event.GetEventType() == wxEVT_UPDATE_UI)
        handled = m_commands.UpdateUI(static_cast<wxUpdateUIEvent&>(event));
    // Unhandled events go to the active slice view, unless they came from it or from inside it,
    // which would send them back.
    if (!handled)
        if (LxSliceView* view = GetActiveSliceView(); view != nullptr && !ComesFrom(event, view))
            handled = view->GetEventHandler()->ProcessEventLocally(event);
    return handled;
}

void CLynmarDoc::_RegisterCommands()
{
    m_commands.Add(LX_ID_OPEN_FILE, [this](wxCommandEvent&) { _OnOpenFile(); });
    m_commands.Add(LX_ID_OPEN_SERIES, [this](wxCommandEvent&) { _OnOpenSeries(); });
    m_commands.Add(LX_ID_OPEN_DIRECTORY, [this](wxCommandEvent&) { _OnOpenDirectory(); });
    // Close is enabled only while images are loaded.
    m_commands.Add(
        LX_ID_CLOSE_PROJECT, [this](wxCommandEvent&) { _OnCloseProject(); },
        [this] { return GetImageCount() > 0; });
    _RegisterNavigationCommands();
    _RegisterViewCommands();
}

void CLynmarDoc::_OnOpenFile()
{
    LxLog::Instance()->Trace(3, L"Initiate Open File operation");
    {
        const wxBusyCursor wait;
        DlgOpenFile dialog(GetFrame());
        // Cancel or an empty path opens nothing.
        if (dialog.ShowModal() == wxID_OK && !dialog.GetSelSeriePath().empty())
            OpenFile(dialog.GetSelSeriePath());
    }
    LxLog::Instance()->Trace(3, L"Open File operation completed");
}

void CLynmarDoc::_OnOpenSeries()
{
    LxLog::Instance()->Trace(3, L"Initiate Open Series operation");
    {
        const wxBusyCursor wait;
        DlgOpenSerie dialog(GetFrame());
        if (dialog.ShowModal() == wxID_OK && !dialog.GetSelSeriePath().empty())
            OpenSerie(dialog.GetSelSeriePath().wc_str());
    }
    LxLog::Instance()->Trace(3, L"Open Series operation completed");
}

void CLynmarDoc::_OnOpenDirectory()
{
    LxLog::Instance()->Trace(3, L"Initiate Open Directory operation");
    {
        const wxBusyCursor wait;
        DlgOpenDir dialog(GetFrame());
        // The dialog gives a DICOM file of the folder chosen.
        if (dialog.ShowModal() == wxID_OK && !dialog.GetSelSeriePath().empty())
        {
            const wxString path = dialog.GetSelSeriePath();
            // The file chosen must open; if it does not, nothing is opened and nothing is said
            // here.
            LxDICOMFile file;
            if (file.Open(path.wc_str()))
            {
                file.Close();
                // The file's folder is opened, not the file.
                OpenDirectory(LxPath(path).GetDir());
            }
        }
    }
    LxLog::Instance()->Trace(3, L"Open Directory operation completed");
}

void CLynmarDoc::_OnCloseProject()
{
    LxLog::Instance()->Trace(2, L"Process Project Close Start");
    if (_MayAbortExport())
    {
        CloseProject();
        // The views are told after the project is gone.
        UpdateAllViews(nullptr, HINT_PROJECT_CLOSED);
        SetTitle(wxString());
        // The frame's controls show the closed image's values no longer.
        _PaneStateChanged();
    }
    LxLog::Instance()->Trace(2, L"Process Project Close Stop");
}

// ---------------------------------------------------------------------------------------------
// Navigation commands

void CLynmarDoc::_RegisterNavigationCommands()
{
    // The slice the active pane shows, for the rules.
    const auto shown = [this](int& index, int& count) {
        // index and count are the shown set's slice index and slice count.
        LxSliceLoc location;
        if (!_ActiveLocation(location))
            return false;
        index = location.GetVolumeSliceIndex();
        count = location.GetVolumeSliceCount();
        return true;
    };
    const auto frames = [this](int& index, int& count) {
        const LxSliceView* active = GetActiveSliceView();
        if (active == nullptr)
            return false;
        const LxSliceLoc location = active->GetSlice();
        index = location.GetTimeFrameIndex();
        count = location.GetTimeFrameCount();
        return true;
    };
    const auto notAtFirst = [shown] {
        int index = 0;
        int count = 0;
        // For example, slice 0 of 10 disables first and previous.
        return shown(index, count) && count > 0 && index > 0;
    };
    const auto notAtLast = [shown] {
        int index = 0;
        int count = 0;
        // Slice 9 of 10 disables next and last; a negative index disables them too.
        return shown(index, count) && count > 0 && index >= 0 && index < count - 1;
    };
    const auto syncable = [this] {
        const LxFrameEx* frame = GetFrame();
        const LxView* pane = frame != nullptr ? frame->GetActivePane() : nullptr;
        // Both sync commands need a slice pane that is not a three-plane view, images loaded and
        // at least two slice views.
        return dynamic_cast<const LxSliceView*>(pane) != nullptr && dynamic_cast<const LxSlice3DView*>(pane) == nullptr &&
               GetImageCount() > 0 && _SliceViews().size() >= 2;
    };

    m_commands.Add(LX_ID_FIRST_SLICE, [this](wxCommandEvent&) { _OnEndSlice(false); }, notAtFirst);
    m_commands.Add(LX_ID_PREV_SLICE, [this](wxCommandEvent&) { _OnStepSlice(false); }, notAtFirst);
    m_commands.Add(LX_ID_GOTO_SLICE, [this](wxCommandEvent&) { _OnGotoSlice(); }, [shown] {
        int index = 0;
        int count = 0;
        return shown(index, count) && count > 1;
    });
    m_commands.Add(LX_ID_NEXT_SLICE, [this](wxCommandEvent&) { _OnStepSlice(true); }, notAtLast);
    m_commands.Add(LX_ID_LAST_SLICE, [this](wxCommandEvent&) { _OnEndSlice(true); }, notAtLast);
    m_commands.Add(
        LX_ID_SYNC_PANES,
        [this](wxCommandEvent&) {
            const LxFrameEx* frame = GetFrame();
            // The toggle needs the main document, an active pane and images.
            if (IsMain() && frame != nullptr && frame->GetActivePane() != nullptr && GetImageCount() > 0)
                m_bSyncPanes = !m_bSyncPanes;
        },
        syncable, [this] { return IsPaneSyncActive(); });
    m_commands.Add(
        LX_ID_SYNC_TIME,
        [this](wxCommandEvent&) {
            if (GetActiveSliceView() != nullptr)
                m_bTimeSync = !m_bTimeSync;
        },
        syncable, [this] { return m_bTimeSync; });

    // The first-frame command is enabled from the third frame on.
    m_commands.Add(LX_ID_FIRST_TIME, [this](wxCommandEvent&) { _OnTimeCommand(LX_ID_FIRST_TIME); }, [frames] {
        int index = 0;
        int count = 0;
        return frames(index, count) && index > 1;
    });
    m_commands.Add(LX_ID_PREV_TIME, [this](wxCommandEvent&) { _OnTimeCommand(LX_ID_PREV_TIME); }, [frames] {
        int index = 0;
        int count = 0;
        return frames(index, count) && index > 0;
    });
    const auto beforeLastFrame = [frames] {
        int index = 0;
        int count = 0;
        // Needs two or more frames and a frame before the last.
        return frames(index, count) && count >= 2 && index < count - 1;
    };
    m_commands.Add(LX_ID_NEXT_TIME, [this](wxCommandEvent&) { _OnTimeCommand(LX_ID_NEXT_TIME); }, beforeLastFrame);
    m_commands.Add(LX_ID_LAST_TIME, [this](wxCommandEvent&) { _OnTimeCommand(LX_ID_LAST_TIME); }, beforeLastFrame);
    m_commands.Add(LX_ID_GOTO_TIME, [this](wxCommandEvent&) { _OnGotoTime(); }, [frames] {
        int index = 0;
        int count = 0;
        return frames(index, count) && count > 1;
    });
}

void CLynmarDoc::_OnEndSlice(bool last)
{
    LxLog* log = LxLog::Instance();
    const wchar_t* name = last ? L"Go to the last record" : L"Go to the first record";
    log->Trace(2, L"%s START", name);
    LxSliceView* active = nullptr;
    LxSliceLoc location;
    if (_NavigationStart(active, location))
    {
        const int set = location.GetVolumeIndex();
        // count is the slice count of the active pane's set.
        const int count = location.GetVolumeSliceCount();
        if (IsPaneSyncActive() && count > 0)
        {
            const LxFrameEx* frame = GetFrame();
            const int panes = frame != nullptr ? frame->GetPaneCount() : int(_SliceViews().size());
            for (LxSliceView* view : _SliceViews())
            {
                // First: pane k shows slice k. Last: the last pane the last
                // slice, the panes before it the slices before.
                const int order = view->GetViewOrder();
                // For example, count 10 and 4 panes, last: order 3 gets 9 and order 0 gets 10 − 3
                // − 1 = 6. First: order k gets k mod count, so with count 2 order 3 gets 1.
                int slice = last ? count - (panes - order - 1) % count - 1 : order % count;
                // Out of range only when an order is at or beyond the pane count: (panes − order −
                // 1) is then negative, so −1 gives slice 10 of 10, held at 9.
                if (slice < 0 || slice >= count)
                    slice = count - 1;
                // An empty pane starts from the active location.
                LxSliceLoc target = view->GetSlice().IsValid() ? view->GetSlice() : location;
                // Each pane keeps its own frame, held inside the set's frames.
                const int frame = ClampFrame(target.GetTimeFrameIndex(), m_project->GetVolumeTimeFrameCount(set));
                if (target.MoveToVolume(set, slice, frame))
                    SetViewSlice(target, view, true);
            }
        }
        else if (count > 0 && location.MoveToVolume(set, last ? count - 1 : 0, location.GetTimeFrameIndex()) &&
                 location != active->GetSlice())
            _ShowInPane(location, active, true);
        // The controls are refreshed even when nothing moved.
        _PaneStateChanged();
    }
    log->Trace(2, L"%s DONE", name);
}

void CLynmarDoc::_OnStepSlice(bool forward)
{
    LxLog* log = LxLog::Instance();
    const wchar_t* name = forward ? L"Go to the next record" : L"Go to the prev record";
    log->Trace(2, L"%s START", name);
    LxSliceView* active = nullptr;
    LxSliceLoc location;
    if (_NavigationStart(active, location))
    {
        // The step returns false at the set's end, and the pane then stays.
        const auto step = [forward](LxSliceLoc& target) { return forward ? target.VolumeNext() : target.VolumePrev(); };
        if (IsPaneSyncActive())
        {
            for (LxSliceView* view : _SliceViews())
            {
                LxSliceLoc target = view->GetSlice();
                // Each pane steps from its own slice; a pane at the end stays while the others
                // move.
                if (target.IsValid() && step(target))
                    SetViewSlice(target, view, true);
            }
        }
        else if (step(location))
            _ShowInPane(location, active, true);
        _PaneStateChanged();
    }
    log->Trace(2, L"%s DONE", name);
}

void CLynmarDoc::_OnGotoSlice()
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"Go to record START");
    ILxNavigationControls* controls = _Controls();
    int slice = 0;
    int time = 0;
    int set = 0;
    LxSliceLoc shown;
    if (controls != nullptr && GetImageCount() > 0 && _ActiveLocation(shown))
    {
        const int slices = shown.GetVolumeSliceCount();
        // The set's box value is taken as read.
        LxReadNumberBox(*controls, LX_ID_CURRENT_IMAGE_SET, set);
        // The slice box is checked against the shown set's slice count.
        if (!LxReadNumberBox(*controls, LX_ID_GOTO_SLICE, slice) || slice < 0 || slice >= slices)
            _RefuseBox(*controls, LX_ID_GOTO_SLICE, shown.GetVolumeSliceIndex(), slices);
        else if (!LxReadNumberBox(*controls, LX_ID_GOTO_TIME, time))
            _RefuseBox(*controls, LX_ID_GOTO_TIME, shown.GetTimeFrameIndex(), shown.GetTimeFrameCount());
        else
        {
            // The frame box is only parsed here; NavigateToVolumeSlice holds its value inside the
            // set's frames.
            NavigateToVolumeSlice(set, slice, time, true);
            // The slider follows the slice shown.
            if (_ActiveLocation(shown))
                LxWriteNumberBox(*controls, LX_ID_GOTO_SLICE, shown.GetVolumeSliceIndex());
        }
    }
    log->Trace(2, L"Go to record DONE");
}

void CLynmarDoc::_RefuseBox(ILxNavigationControls& controls, int box, int shown, int count)
{
    // The box goes back to the shown value before the warning.
    LxWriteNumberBox(controls, box, shown);
    const wchar_t* format = box == LX_ID_GOTO_SLICE ? kSliceRefused : kTimeFrameRefused;
    // The count is at least 1, so an image without frames reads "from 1 to 1".
    wxMessageBox(LxFormat(format, std::max(count, 1)), kCaption, wxOK | wxICON_WARNING, GetFrame());
}

void CLynmarDoc::_OnTimeCommand(int id)
{
    const wchar_t* name = id == LX_ID_FIRST_TIME  ? L"OnFirstTime"
                          : id == LX_ID_LAST_TIME ? L"OnLastTime"
                          : id == LX_ID_PREV_TIME ? L"OnPrevTime"
                                                  : L"OnNextTime";
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"%s START", name);
    LxSliceLoc location;
    const bool valid = _ActiveLocation(location);
    const int frame = location.GetTimeFrameIndex();
    // First goes to frame 0 in every case; NavigateToTimeFrame does nothing without an active
    // location.
    if (id == LX_ID_FIRST_TIME)
        NavigateToTimeFrame(0);
    else if (id == LX_ID_LAST_TIME && valid)
        NavigateToTimeFrame(location.GetTimeFrameCount() - 1);
    else if (id == LX_ID_PREV_TIME && frame - 1 >= 0)
        NavigateToTimeFrame(frame - 1);
    else if (id == LX_ID_NEXT_TIME)
        NavigateToTimeFrame(frame + 1);
    if (m_project)
        _PaneStateChanged();
    log->Trace(2, L"%s DONE", name);
}

void CLynmarDoc::_OnGotoTime()
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"OnGotoTime START");
    ILxNavigationControls* controls = _Controls();
    int time = 0;
    LxSliceLoc before;
    if (controls != nullptr && m_project && GetActiveSliceView() != nullptr &&
        !LxReadNumberBox(*controls, LX_ID_GOTO_TIME, time))
    {
        // An unreadable box is set back to the shown frame, with the warning.
        if (_ActiveLocation(before))
            _RefuseBox(*controls, LX_ID_GOTO_TIME, before.GetTimeFrameIndex(), before.GetTimeFrameCount());
    }
    else if (controls != nullptr && m_project && GetActiveSliceView() != nullptr)
    {
        // The frame is held inside the image's frames by NavigateToTimeFrame.
        NavigateToTimeFrame(time);
        // The slider follows the frame shown, held inside the image's frames.
        LxSliceLoc shown;
        if (_ActiveLocation(shown))
            LxWriteNumberBox(*controls, LX_ID_GOTO_TIME, shown.GetTimeFrameIndex());
    }
    log->Trace(2, L"OnGotoTime DONE");
}

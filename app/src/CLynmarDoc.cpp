#include "CLynmarDoc.h"

#include <cstdint>
#include <memory>

#include <tinyxml.h>
#include <wx/event.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "DlgOpenDir.h"
#include "DlgOpenFile.h"
#include "DlgOpenSerie.h"
#include "LxApp.h"
#include "LxCode.h"
#include "LxCommandIds.h"
#include "LxDICOMFile.h"
#include "LxEvent.h"
#include "LxEventContext.h"
#include "LxFileTools.h"
#include "LxFrameEx.h"
#include "LxImageHandler.h"
#include "LxImageProperties.h"
#include "LxLog.h"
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
constexpr const wchar_t* kSection = L"CLynmarDoc";
constexpr const wchar_t* kSyncPanesKey = L"m_bSyncPanes";
constexpr const wchar_t* kTimeSyncKey = L"m_bTimeSync";
constexpr const wchar_t* kSettingsFile = L"Settings.xml";
constexpr const wchar_t* kExportQuestion =
    L"An export operation is still in process.\nIt will be aborted if you close the project.\n"
    L"Do you want to close the project?";
constexpr const wchar_t* kCaption = L"Velmora";
/// Layout ids above this one are the three-plane layouts.
constexpr int kLastPlainLayout = 11;
constexpr int kPlainLayout = 1;

std::uintptr_t ParamOf(const LxProject* project)
{
    return reinterpret_cast<std::uintptr_t>(project);
}

/// The plane that pane `pane` shows in a three-plane layout; none when the
/// layout gives that pane none (it keeps the location before it).
EOrientation PlaneOf(int layout, int pane)
{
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
    if (layout < first || layout >= first + int(std::size(kPlanes)))
        return N;
    if (layout == first || layout == first + 1)
        return kPlanes[layout - first][0]; // every pane
    return pane >= 0 && pane < 3 ? kPlanes[layout - first][pane] : N;
}

/// The image's centre (half its extent, rounded down, at frame 0) in patient coordinates.
bool CentreOf(const LxImageHandler& image, LxTuple4D<double>& centre)
{
    const LxImageProperties* properties = image.GetImageProperties();
    if (properties == nullptr)
        return false;
    const LxTuple4D<int>& extent = properties->GetDimensionPX();
    const std::array<double, 4> world = properties->GetTransformationMatrix().Multiply(
        {double(extent.x / 2), double(extent.y / 2), double(extent.z / 2), 1.0});
    centre = LxTuple4D<double>(world[0], world[1], world[2], 0.0);
    return true;
}

/// The event comes from the window or from inside it.
bool ComesFrom(const wxEvent& event, const wxWindow* window)
{
    for (auto* from = dynamic_cast<wxWindow*>(event.GetEventObject()); from != nullptr; from = from->GetParent())
        if (from == window)
            return true;
    return false;
}

/// Holds an id in the routing guard for its lifetime.
class Routing
{
public:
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
    UpdateState(false, LX_STATE_LOAD, nullptr);
    _RegisterCommands();
}

CLynmarDoc::~CLynmarDoc()
{
    if (IsMain())
        UpdateState(true, LX_STATE_SAVE_LAYOUT, nullptr);
    CloseProject();
}

void CLynmarDoc::UpdateState(bool save, unsigned long flags, const wchar_t* section)
{
    LxSettingsStore store(LxSettingsStore::SectionName(section, kSection));
    if (save)
    {
        if ((flags & LX_STATE_SAVE_LAYOUT) == 0)
            return;
        store.Write(kSyncPanesKey, m_bSyncPanes ? 1 : 0);
        store.Write(kTimeSyncKey, m_bTimeSync ? 1 : 0);
        return;
    }
    int value = 0;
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
    return views.empty() ? nullptr : dynamic_cast<LxFrameEx*>(views.front()->LxGetParentFrame());
}

LxSliceView* CLynmarDoc::GetActiveSliceView() const
{
    const LxFrameEx* frame = GetFrame();
    return frame != nullptr ? dynamic_cast<LxSliceView*>(frame->GetActivePane()) : nullptr;
}

ILxProgress* CLynmarDoc::_Progress() const
{
    return GetFrame();
}

wxString CLynmarDoc::_ProjectFolder()
{
    const LxApp* app = LxApp::Get();
    return app != nullptr ? app->GetAppDataDir() : wxString();
}

void CLynmarDoc::SetTitle(const wxString& title)
{
    m_title = title;
    if (LxFrameEx* frame = GetFrame())
        frame->UpdateFrameTitle(m_title);
}

bool CLynmarDoc::OnNewDocument()
{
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
    const bool loaded =
        app != nullptr && (_LoadSettings(LxFileTools::CombinePath(app->GetAppDataDir(), kSettingsFile)) ||
                           _LoadSettings(LxFileTools::CombinePath(app->GetProgramDir(), kSettingsFile)));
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
    if (LxReadXmlFile(path, xml) == LxXmlRead::Ok && xml.RootElement() != nullptr)
        if (const TiXmlElement* display = xml.RootElement()->FirstChildElement("MetadataDisplay"))
            loaded = m_metadataConfig.FromXML(display);
    log->Trace(2, L"Load settings %s DONE", path.wc_str());
    return loaded;
}

// ---------------------------------------------------------------------------------------------
// Opening

bool CLynmarDoc::_MayAbortExport()
{
    if (!m_exportThread.IsRunning())
        return true;
    return wxMessageBox(kExportQuestion, kCaption, wxYES_NO | wxICON_ERROR, GetFrame()) == wxYES;
}

void CLynmarDoc::_RecordSeries(const wxString& path, int count)
{
    LxCode result;
    LxRep::Instance()->AddSeries(path.wc_str(), count, &result);
    if (result.GetMessageText() != nullptr)
        LxLog::Instance()->ReportUserMessage(L"%s", result.GetMessageText());
}

bool CLynmarDoc::OpenSerie(const wchar_t* path)
{
    const wxString file = path != nullptr ? path : L"";
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"Open Series %s START", file.wc_str());
    bool installed = false;
    if (_MayAbortExport())
    {
        log->Trace(3, L"Open Series %s", file.wc_str());
        const boost::intrusive_ptr<LxProject> project = LxProject::New();
        if (project->LoadProject(file.wc_str(), LxOpenRelated, _ProjectFolder().wc_str(), _Progress()))
        {
            LxEvent event(LxEvent::EV_OPEN_SERIES, nullptr, 0, false);
            installed = AttachProject(project, LxSliceLoc());
            if (installed)
                _RecordSeries(file, m_project->GetImageItemCount());
            event.SetParam(ParamOf(m_project.get()));
        }
        else
            log->ReportUserMessage(L"No valid DICOM files found!");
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
        const std::unique_ptr<LxDICOMFile> file(LxDICOMFile::OpenFile(path.wc_str()));
        if (file)
        {
            log->Trace(3, L"Open File %s", path.wc_str());
            const boost::intrusive_ptr<LxProject> project = LxProject::New();
            if (project->LoadProject(file->GetPath().wc_str(), LxOpenFiles, _ProjectFolder().wc_str(), _Progress()))
            {
                LxEvent event(LxEvent::EV_OPEN_FILES, nullptr, 0, false);
                if (AttachProject(project, LxSliceLoc()))
                    _RecordSeries(path, m_project->GetImageItemCount());
                event.SetParam(ParamOf(m_project.get()));
            }
        }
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
        if (project->LoadProject(list, LxOpenFiles, _ProjectFolder().wc_str(), _Progress()))
        {
            LxEvent event(LxEvent::EV_OPEN_FILES, nullptr, 0, false);
            AttachProject(project, LxSliceLoc());
            event.SetParam(ParamOf(m_project.get()));
        }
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
        const std::unique_ptr<LxSerieParser> parser = LxSerieParser::OpenDir(folder.wc_str(), _Progress());
        if (parser)
        {
            std::vector<wxString> list;
            for (int i = 0; i < parser->GetFileCount(); ++i)
                list.push_back(parser->GetFile(i)->GetPath());
            const boost::intrusive_ptr<LxProject> project = LxProject::New();
            if (project->LoadProject(list, LxOpenFiles, _ProjectFolder().wc_str(), _Progress()))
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
        }
    }
    log->Trace(2, L"Open directory %s DONE", folder.wc_str());
}

// ---------------------------------------------------------------------------------------------
// The project's lifetime

bool CLynmarDoc::AttachProject(boost::intrusive_ptr<LxProject> project, const LxSliceLoc& location)
{
    LxLog* log = LxLog::Instance();
    const wxString name = project ? project->GetTitle() : wxString(L"NULL");
    log->Trace(2, L"Load project %s START", name.wc_str());
    CloseProject();
    LxFrameEx* frame = GetFrame();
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
        const LxEvent event(LxEvent::EV_LOAD_PROJECT, new LxEventContext(this, project.get()), ParamOf(project.get()),
                            false);
        m_project = project;
        const int volumes = m_project->GetVolumeCount();
        if (volumes > 1)
            log->ReportUserMessage(L"Opened %d image sets", volumes);
        log->Trace(3, L"Opened %d image set(s)", volumes);
        SetTitle(m_project->GetTitle());
        // The image's own window applies to the new project.
        UpdateWindowing(-1, -1, false, false);
        SetUpViews(HINT_PROJECT_CHANGED, location);
        if (frame != nullptr && IsMain() && volumes > 1)
            frame->ShowImageSetsPane();
    }
    log->Trace(2, L"Load project %s DONE", name.wc_str());
    return true;
}

void CLynmarDoc::CloseProject()
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"Close project START");
    {
        const LxEvent event(LxEvent::EV_CLOSE_PROJECT, new LxEventContext(this, m_project.get()),
                            ParamOf(m_project.get()), false);
        m_exportThread.Cancel(LX_INFINITE);
        for (LxView* view : GetViews())
        {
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
            m_project->SaveProject();
            log->Trace(2, L"Save project DONE");
            m_project.reset();
        }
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
    const int layout = frame != nullptr ? frame->GetLayout() : 0;
    boost::intrusive_ptr<const LxImageHandler> image;
    if (location.IsValid())
        image = location.GetImage();
    else if (m_project)
        image = m_project->GetImageByItemIndex(0, nullptr, nullptr);
    bool result = false;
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
    if (m_project && m_project->GetImageItemCount() > 0 && (location.IsValid() || m_project->GetImageItemLoc(0, next)))
        for (LxView* view : GetViews())
        {
            if (auto* slice = dynamic_cast<LxSliceView*>(view))
            {
                slice->SetProject(m_project);
                slice->SetSlice(next, false, true);
                next.Next();
                slice->FitToWnd();
                slice->OnUpdate(nullptr, hint, nullptr);
            }
            else if (auto* strip = dynamic_cast<LxThumbView*>(view))
            {
                strip->SetProject(m_project);
                strip->SetSlice(0);
                strip->FitToWnd();
                strip->OnUpdate(nullptr, hint, nullptr);
            }
        }
    log->Trace(2, L"Set up standard views DONE");
    return true;
}

bool CLynmarDoc::SetUpMriViews(const LxSliceLoc& location, LxLPARAM hint)
{
    LxLog* log = LxLog::Instance();
    log->Trace(2, L"Set up MRI views START");
    LxSliceLoc pane = location;
    boost::intrusive_ptr<const LxImageHandler> image;
    if (m_project && m_project->GetImageItemCount() > 0 && (location.IsValid() || m_project->GetImageItemLoc(0, pane)))
        image = pane.GetImage();
    LxTuple4D<double> centre;
    if (image && CentreOf(*image, centre))
    {
        const LxFrameEx* frame = GetFrame();
        const int layout = frame != nullptr ? frame->GetLayout() : 0;
        int k = 0;
        for (LxView* view : GetViews())
        {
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
    if (view != nullptr && location.IsValid())
    {
        const LxSliceLoc current = view->GetSlice();
        if (current != location)
        {
            const boost::intrusive_ptr<const LxImageHandler> image = location.GetImage();
            const bool otherSet =
                current.GetProject() != location.GetProject() || current.GetVolumeIndex() != location.GetVolumeIndex();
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
    if (const LxSliceView* active = GetActiveSliceView())
    {
        const int set = active->GetSlice().GetVolumeIndex();
        for (LxView* view : GetViews())
        {
            auto* slice = dynamic_cast<LxSliceView*>(view);
            ViewParams* params = slice != nullptr ? slice->GetViewParams() : nullptr;
            if (params == nullptr || slice->GetSlice().GetVolumeIndex() != set)
                continue;
            params->SetWL(centre);
            params->SetWW(width);
            if (update)
                slice->UpdateView(sync ? HINT_WINDOWING_CHANGED | HINT_SYNCHRONOUS : HINT_WINDOWING_CHANGED);
        }
    }
    log->Trace(2, L"UpdateWindowing DONE");
}

void CLynmarDoc::SyncronizeMPRViews(LxView*, const LxTuple4D<double>&)
{
}

void CLynmarDoc::UpdateCrossHairPosition(LxView*, const LxTuple4D<double>&)
{
}

// ---------------------------------------------------------------------------------------------
// Commands

bool CLynmarDoc::OnCmdMsg(wxEvent& event)
{
    const Routing routing(m_routing, event.GetId());
    // The view may route the command back through the frame to here.
    if (!routing.Entered())
        return false;
    bool handled = false;
    if (event.GetEventType() == wxEVT_MENU)
        handled = m_commands.Execute(static_cast<wxCommandEvent&>(event));
    else if (event.GetEventType() == wxEVT_UPDATE_UI)
        handled = m_commands.UpdateUI(static_cast<wxUpdateUIEvent&>(event));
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
    m_commands.Add(
        LX_ID_CLOSE_PROJECT, [this](wxCommandEvent&) { _OnCloseProject(); },
        [this] { return GetImageCount() > 0; });
}

void CLynmarDoc::_OnOpenFile()
{
    LxLog::Instance()->Trace(3, L"Initiate Open File operation");
    {
        const wxBusyCursor wait;
        DlgOpenFile dialog(GetFrame());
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
            LxDICOMFile file;
            if (file.Open(path.wc_str()))
            {
                file.Close();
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
        UpdateAllViews(nullptr, HINT_PROJECT_CLOSED);
        SetTitle(wxString());
    }
    LxLog::Instance()->Trace(2, L"Process Project Close Stop");
}

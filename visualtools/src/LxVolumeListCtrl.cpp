/*
 * Shows one thumbnail per volume of the loaded project, rendered on a worker thread. Each load or
 * close raises a generation number and hands the project, or null, to the worker, which keeps only
 * the newest request. A pass renders every volume into results tagged with its generation. When
 * the pass is complete and still current, it posts a message carrying that generation to the
 * window. The handler ignores stale generations and rebuilds the items from the results, with
 * captions that number image sets and each patient's volumes. The window handle reaches the worker
 * in Create and is released before the worker is cancelled on destruction.
 */
#include "LxVolumeListCtrl.h"

#include <exception>
#include <mutex>
#include <utility>

#include "LxDicomTag.h"
#include "LxException.h"
#include "LxFormat.h"
#include "LxImageHandler.h"
#include "LxLog.h"
#include "LxMetadataDoc.h"
#include "LxRenderer.h"
#include "LxScreenShot.h"
#include "LxSliceLoc.h"
#include "LxSliceRenderer.h"

// The wParam of this message carries the generation of the finished pass.
const unsigned WM_LX_VOLUME_ITEM_READY = LxRegisterWindowMessage(L"WM_LX_VOLUME_ITEM_READY");

// ---------------------------------------------------------------------------------------------
// The worker

LxVolumeListCtrl::Worker::Worker() = default;

LxVolumeListCtrl::Worker::~Worker()
{
    Cancel(LX_INFINITE);
}

// Stores the newest request under the lock and starts a thread only when no loop runs and the
// project is not null. A request made during a pass is picked up by _TakeRequest after that pass.
// Setting m_looping under the lock before starting keeps two callers from both starting threads.
// If Start fails, the flag is cleared so a later request can try again.
void LxVolumeListCtrl::Worker::Request(boost::intrusive_ptr<LxProject> project, int generation)
{
    const bool render = project != nullptr;
    {
        std::lock_guard lock(m_lock);
        m_request = std::move(project);
        m_requestGeneration = generation;
        // A running loop takes the request; a null one only replaces the last.
        if (m_looping || !render)
            return;
        m_looping = true;
    }
    // A thread that found no request has decided to end: it touches nothing
    // more, so waiting for it is short, and Start can begin a new one.
    Wait(LX_INFINITE);
    if (Start())
        return;
    std::lock_guard lock(m_lock);
    m_looping = false;
    LxLog::Instance()->ReportError(L"The thumbnails of the image sets cannot be rendered: no thread");
}

// Results go only to the generation they were rendered for, and are moved out, so a second call
// gets none. Example: results of generation 3 asked for with 4 give an empty vector.
std::vector<LxVolumeListCtrl::Worker::Result> LxVolumeListCtrl::Worker::TakeResults(int generation)
{
    std::lock_guard lock(m_lock);
    if (generation != m_resultGeneration)
        return {};
    return std::exchange(m_results, {});
}

// Loops while requests arrive. After each pass the results are dropped if the pass was cut short,
// no window is set, or the message cannot be posted, so no results wait for a notice that will not
// come.
void LxVolumeListCtrl::Worker::Run()
{
    SetThreadName("VolumeThumbs");
    boost::intrusive_ptr<LxProject> project;
    int generation = 0;
    while (_TakeRequest(project, generation))
    {
        const bool complete = _RenderAll(project, generation);
        // Released here, never after the loop has decided to end.
        project.reset();
        const LxHWND window = m_window.load();
        if (!complete || window == 0 || !LxPostMessage(window, WM_LX_VOLUME_ITEM_READY, LxWPARAM(generation), 0))
            _DropResults();
    }
}

// When cancelled or with no request waiting, it clears m_looping under the same lock that Request
// checks. A request stored after that point therefore starts a new thread. Otherwise it takes the
// request and its generation, and the old results are discarded, so the results now belong to that
// generation.
bool LxVolumeListCtrl::Worker::_TakeRequest(boost::intrusive_ptr<LxProject>& project, int& generation)
{
    // Declared before the lock, so the discarded bitmaps are destroyed after the lock is released.
    std::vector<Result> old;
    std::lock_guard lock(m_lock);
    if (IsCanceled() || !m_request)
    {
        m_looping = false;
        return false;
    }
    project = std::exchange(m_request, nullptr);
    generation = m_requestGeneration;
    old.swap(m_results);
    m_resultGeneration = generation;
    return true;
}

// True once any newer request has been made, including the null one from closing.
bool LxVolumeListCtrl::Worker::_IsReplaced(int generation) const
{
    std::lock_guard lock(m_lock);
    return generation != m_requestGeneration;
}

void LxVolumeListCtrl::Worker::_DropResults()
{
    std::vector<Result> old;
    std::lock_guard lock(m_lock);
    old.swap(m_results);
}

// Checks before each volume whether to stop. A volume whose rendering throws is logged, numbered
// from 1, and skipped; a volume that yields no bitmap is skipped silently. Either way the rest go
// on. Results are appended one by one under the lock. Returns true only if the pass is neither
// cancelled nor replaced at its end.
bool LxVolumeListCtrl::Worker::_RenderAll(const boost::intrusive_ptr<LxProject>& project, int generation)
{
    const int count = project->GetVolumeCount();
    for (int volume = 0; volume < count; ++volume)
    {
        if (IsCanceled() || _IsReplaced(generation))
            return false;
        std::unique_ptr<LxMemDC> bitmap;
        try
        {
            bitmap = RenderThumbnail(project, volume);
        }
        catch (const LxException& error)
        {
            wxString message;
            error.GetMessageW(message);
            LxLog::Instance()->ReportError(L"Thumbnail of image set %d failed: %s", volume + 1, message.wc_str());
        }
        catch (const std::exception& error)
        {
            LxLog::Instance()->ReportError(L"Thumbnail of image set %d failed: %s", volume + 1,
                                           wxString::FromUTF8(error.what()).wc_str());
        }
        if (!bitmap)
            continue;
        std::lock_guard lock(m_lock);
        m_results.push_back({volume, std::move(bitmap)});
    }
    return !IsCanceled() && !_IsReplaced(generation);
}

// Renders the XY slice at the volume's first image into a kThumbSize square, fitted to it, and
// copies the renderer's DC into a bitmap. Returns null when the volume has no first image, the
// slice location cannot be found, or the update fails.
std::unique_ptr<LxMemDC> LxVolumeListCtrl::Worker::RenderThumbnail(const boost::intrusive_ptr<LxProject>& project,
                                                                    int volume)
{
    const int first = project->GetVolumeFirstImageIndex(volume);
    if (first < 0)
        return nullptr;
    const boost::intrusive_ptr<const LxImageHandler> image = project->GetImage(first);
    LxSliceLoc location;
    if (!image || !project->GetSliceLoc(image, XY, 0, 0, location))
        return nullptr;
    LxSliceRenderer renderer;
    renderer.SetProject(project);
    renderer.SetWndSize(LxSize(kThumbSize, kThumbSize));
    renderer.SetSlice(location);
    renderer.FitToWnd();
    renderer.SetMargins(false);
    if (!renderer.Update(false, nullptr, UPDATE_SLICE) || !renderer.IsValid())
        return nullptr;
    // The DC mutex is held while the picture is copied.
    std::lock_guard lock(renderer.GetDCMutex());
    const LxSize size = renderer.GetWndSize();
    return LxScreenShot::MakeBitmap(&renderer.GetDC(), 0, 0, size.cx, size.cy);
}

// ---------------------------------------------------------------------------------------------
// The list

LxVolumeListCtrl::LxVolumeListCtrl() : LxVolumeListCtrl(std::make_unique<Worker>())
{
}

// Takes any Worker, so a different one can be passed in.
LxVolumeListCtrl::LxVolumeListCtrl(std::unique_ptr<Worker> worker) : m_handle(this), m_worker(std::move(worker))
{
    Bind(LX_EVT_MESSAGE, &LxVolumeListCtrl::OnItemReady, this, static_cast<int>(WM_LX_VOLUME_ITEM_READY));
}

LxVolumeListCtrl::~LxVolumeListCtrl()
{
    // No notice reaches the half-destroyed list, and no pass outlives it.
    m_handle.Release();
    m_worker->Cancel(LX_INFINITE);
}

bool LxVolumeListCtrl::Create(long style, const LxRect& rect, wxWindow* parent, wxWindowID id)
{
    if (!LxImageListCtrl::Create(style, rect, parent, id))
        return false;
    // The handle exists only after creation; until then Run finds no window and drops every pass's
    // results.
    m_worker->SetWindow(m_handle.GetHandle());
    return true;
}

// Releases the old project and clears the list and the active volume, then requests thumbnails
// under a new generation. Example: going from generation 4 to 5 makes a late notice carrying 4 do
// nothing.
void LxVolumeListCtrl::OnProjectLoaded(LxProject* project)
{
    m_project.reset();
    m_activeVolume = -1;
    SetActiveItem(-1);
    RemoveAllItems();
    m_project = project;
    ++m_generation;
    m_worker->Request(m_project, m_generation);
}

// The null request makes a running pass stop and lets the loop end once no request waits.
void LxVolumeListCtrl::OnProjectClosed(LxProject*)
{
    m_project.reset();
    m_activeVolume = -1;
    SetActiveItem(-1);
    // A pass still running belongs to the closed project: its notice is stale.
    ++m_generation;
    m_worker->Request(nullptr, m_generation);
    RemoveAllItems();
}

void LxVolumeListCtrl::OnImageActivated(int image)
{
    if (!m_project)
        return;
    if (const int volume = m_project->GetVolumeIndex(image); volume >= 0)
        _Activate(volume);
}

void LxVolumeListCtrl::OnVolumeActivated(int volume)
{
    _Activate(volume);
}

// The item may not exist yet; SetActiveItem then gets -1, and OnItemReady selects it again from
// m_activeVolume once the thumbnails arrive.
void LxVolumeListCtrl::_Activate(int volume)
{
    m_activeVolume = volume;
    SetActiveItem(_ItemOfVolume(volume));
    Update();
}

// Linear search over the items' stored volume numbers; returns -1 when none matches.
int LxVolumeListCtrl::_ItemOfVolume(int volume) const
{
    ITEM item;
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetItem(i, &item) && static_cast<int>(item.data) == volume)
            return i;
    return -1;
}

// The receiver is told only when a project is loaded, a receiver is set, and the stored volume
// lies within the project's volume count.
void LxVolumeListCtrl::OnItemClick(const ITEM& item)
{
    const int volume = static_cast<int>(item.data);
    if (m_project && volume >= 0 && volume < m_project->GetVolumeCount() && m_receiver != nullptr)
        m_receiver->OnVolumeSelected(volume);
}

// Answers the message with 0 and acts only for the current generation. The items are rebuilt in
// the order the volumes were rendered, with fresh counters for each rebuild, while redrawing is
// locked. Example: volumes 0 and 1 of patient "A" and a volume 2 whose first image is not a volume
// get the captions "Patient A (vol.1)", "Patient A (vol.2)" and "Image set 1".
void LxVolumeListCtrl::OnItemReady(LxMessageEvent& event)
{
    event.SetResult(0);
    if (event.GetWParam() != LxWPARAM(m_generation))
        return;
    std::vector<Worker::Result> results = m_worker->TakeResults(m_generation);
    LockUpdate();
    RemoveAllItems();
    std::map<wxString, int> patients;
    int imageSets = 0;
    for (Worker::Result& result : results)
    {
        if (!result.bitmap)
            continue;
        ITEM item;
        item.bitmap = std::move(result.bitmap);
        item.text = _Caption(result.volume, patients, imageSets);
        item.data = static_cast<std::uint32_t>(result.volume);
        InsertItem(GetItemCount(), &item);
    }
    SetActiveItem(_ItemOfVolume(m_activeVolume));
    UnlockUpdate(true);
}

// Returns an empty caption for a volume out of range, or one whose first image is missing. An
// image that is not a volume gets "Image set n" with the set's image count. A volume gets the
// patient name, or "Unknown", the acquisition date when present, and a running count for that
// patient. The caller owns the counters, so the numbering runs across one rebuild.
wxString LxVolumeListCtrl::_Caption(int volume, std::map<wxString, int>& patients, int& imageSets) const
{
    if (!m_project || volume < 0 || volume >= m_project->GetVolumeCount())
        return wxString();
    const int first = m_project->GetVolumeFirstImageIndex(volume);
    if (first < 0 || first >= m_project->GetImageCount())
        return wxString();
    const boost::intrusive_ptr<const LxImageHandler> image = m_project->GetImage(first);
    if (!image)
        return wxString();
    if (!image->IsVolume())
        return LxFormat(L"Image set %d\n(%d images)", ++imageSets, m_project->GetVolumeImageCount(volume));
    const boost::intrusive_ptr<const LxMetadataDoc> metadata = image->GetImageMetadata();
    wxString patient = metadata ? metadata->GetPatientName() : wxString();
    if (patient.empty())
        patient = L"Unknown";
    wxString date;
    if (metadata)
        if (const LxMetadataNode* node = metadata->FindNode(DCM_AcquisitionDate))
            date = node->GetValue();
    const int n = ++patients[patient];
    return date.empty() ? LxFormat(L"Patient %s\n(vol.%d)", patient.wc_str(), n)
                        : LxFormat(L"Patient %s\n%s\n(vol.%d)", patient.wc_str(), date.wc_str(), n);
}

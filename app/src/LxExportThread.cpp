/*
 * Exports every image item of a document's project as a bitmap file in one folder, on a worker
 * thread. Start copies what the export needs into m_job on the calling thread: document, folder,
 * writer, progress sink, project, metadata, view settings and clones of the annotations. Run works
 * from that job. Each item is rendered by one slice renderer sized to the image, captured with its
 * metadata corners and written under a unique name; per-item failures are logged and counted,
 * while a full or read-only file system ends the run. Progress calls go through _WithProgress,
 * whose call counter lets _CutProgress detach the sink and wait for calls under way, which Stop
 * uses to let go of a worker that does not end in time.
 */
#include "LxExportThread.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <mutex>
#include <utility>

#include "ILxProgress.h"
#include "LxBuffer.h"
#include "LxDocument.h"
#include "LxFileTools.h"
#include "LxFormat.h"
#include "LxImageHandler.h"
#include "LxImageProperties.h"
#include "LxLog.h"
#include "LxMetadataView.h"
#include "LxPath.h"
#include "LxProject.h"
#include "LxScreenShot.h"
#include "LxSliceLoc.h"
#include "LxSliceRenderer.h"
#include "LxSliceView.h"
#include "ViewParams.h"
#include "ViewSettings.h"

namespace
{
constexpr const wchar_t* kProgressText = L"Export";
constexpr const wchar_t* kBitmapExtension = L"bmp";

// How long _CutProgress waits on the condition before giving LxCallWaitTurnHook another turn.
constexpr std::chrono::milliseconds kProgressCallTurn{10};

// Rounds halves up toward positive infinity: 2.5 gives 3 and -2.5 gives -2, where std::round would
// give -3. The edges and size of the captured rectangle are rounded this way.
int RoundHalfUp(double value)
{
    return static_cast<int>(std::floor(value + 0.5));
}

/// A write error that every later bitmap in the folder would meet as well.
bool StopsEveryWrite(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EROFS;
}

// Guards g_writer, which SetBitmapWriter can replace on one thread while Start copies it on
// another.
std::mutex g_writerLock;
LxExportThread::BitmapWriter g_writer; // empty: LxScreenShot::SaveBitmap
} // namespace

LxExportThread::~LxExportThread()
{
    // Run uses this object to its end; a worker let go deletes itself when done.
    if (!IsAutoDelete())
        Cancel(LX_INFINITE);
}

// Returns true when there is no thread or it ended within timeout milliseconds. Returns false when
// it is still running, and in that case the caller's pointer now holds a fresh idle export object.
bool LxExportThread::Stop(std::unique_ptr<LxExportThread>& thread, std::uint32_t timeout)
{
    if (!thread)
        return true;
    thread->Cancel(timeout);
    if (!thread->IsRunning())
        return true;
    // The timeout is shown in whole seconds, rounded up: 1500 ms gives 2 and 200 ms gives 1.
    LxLog::Instance()->ReportWarning(L"Image export did not stop within %u seconds: its folder's file system does "
                                     L"not answer. The export is left to end by itself.",
                                     unsigned((timeout + 999) / 1000));
    // The sink is detached first, so the worker left running makes no further progress calls.
    thread->_CutProgress();
    // release ends the caller's ownership, so the unique_ptr no longer deletes the running object.
    // The replacement gives later Start calls an idle object to work on.
    thread.release()->DeleteWhenDone();
    thread = std::make_unique<LxExportThread>();
    return false;
}

// Takes effect at the next Start, which copies the writer into the job; a running export keeps the
// writer it started with.
void LxExportThread::SetBitmapWriter(BitmapWriter writer)
{
    std::lock_guard lock(g_writerLock);
    g_writer = std::move(writer);
}

// Calls `call` with the current sink outside m_progressLock, so a call that blocks does not hold
// the lock. m_progressCalls counts the call as under way until it returns, and with no sink `call`
// is skipped.
void LxExportThread::_WithProgress(const std::function<void(ILxProgress&)>& call)
{
    ILxProgress* progress = nullptr;
    {
        std::lock_guard lock(m_progressLock);
        progress = m_runProgress;
        if (progress == nullptr)
            return;
        ++m_progressCalls;
    }
    call(*progress);
    {
        std::lock_guard lock(m_progressLock);
        --m_progressCalls;
    }
    // Wakes _CutProgress, which may be waiting for the count to reach zero.
    m_progressCallEnded.notify_all();
}

// Detaches the sink, then returns only once every call already begun through _WithProgress has
// returned; calls begun later find no sink.
void LxExportThread::_CutProgress()
{
    std::unique_lock lock(m_progressLock);
    m_runProgress = nullptr;
    // A call under way may be a send that only this thread answers.
    while (m_progressCalls > 0)
    {
        // Each turn drops the lock and runs the wait hook, so this thread can answer what the
        // worker's call waits on. It then waits up to kProgressCallTurn for the count to reach
        // zero.
        lock.unlock();
        LxCallWaitTurnHook();
        lock.lock();
        m_progressCallEnded.wait_for(lock, kProgressCallTurn, [this] { return m_progressCalls == 0; });
    }
}

// Copies everything Run reads into m_job on the calling thread before the worker starts, so Run
// and its helpers read m_job alone, apart from testing job.document for null. The annotations are
// cloned, so edits made during the export do not reach it.
bool LxExportThread::Start()
{
    if (IsRunning())
        return LxWorkingThread::Start(); // refused; the running export keeps its job
    Job& job = m_job;
    job.document = m_document;
    job.folder = m_folder;
    {
        std::lock_guard lock(g_writerLock);
        job.writer = g_writer;
    }
    {
        std::lock_guard lock(m_progressLock);
        m_runProgress = m_progress;
    }
    // The project, annotations and metadata are cleared first, so a job without a document keeps
    // none of the last export's.
    job.project.reset();
    job.annotations.clear();
    job.metadata = LxMetadataDisplay();
    if (m_document != nullptr)
    {
        job.project = m_document->GetProject();
        job.metadata = m_document->GetMetadataConfig();
        job.settings = m_document->GetViewSettings();
    }
    // Null entries are passed over before cloning; _AnnotationsOf dereferences every entry of the
    // job's list.
    if (job.project)
        for (const boost::intrusive_ptr<LxAnnotation>& annotation : job.project->GetAnnotations())
            if (annotation)
                job.annotations.push_back(annotation->Clone());
    return LxWorkingThread::Start();
}

// Returns a path in folder for the item's file name that is unique among `taken`, and records it
// there; returns empty when the item path gives no file name. A name whose extension is bmp in any
// case keeps that extension, and any other name gets ".bmp" added.
wxString LxExportThread::MakeOutputPath(const wxString& folder, const wxString& itemPath, std::set<wxString>& taken)
{
    const wxString name = LxPath(itemPath).GetFileName();
    if (name.empty())
        return wxString();
    wxString stem = name;
    wxString extension = wxString(L".") + kBitmapExtension;
    if (LxPath(name).GetExt().CmpNoCase(kBitmapExtension) == 0)
    {
        stem = LxPath(name).GetFileName();
        // Mid takes whatever follows the stem, so the extension keeps its own case.
        extension = name.Mid(stem.length());
    }
    wxString path = LxFileTools::CombinePath(folder, stem + extension);
    // A clash inserts _2, _3 and so on before the extension: with stem "a" and with "a.bmp" and
    // "a_2.bmp" taken, the result is "a_3.bmp".
    for (int number = 2; taken.count(path) != 0; ++number)
        path = LxFileTools::CombinePath(folder, stem + wxString::Format(L"_%d", number) + extension);
    taken.insert(path);
    return path;
}

void LxExportThread::Run()
{
    _Export();
    // The project and its slice caches go with the document, not with the last export.
    m_job.project.reset();
    m_job.annotations.clear();
}

// Works through the items in order until all are tried, a write error that would stop every write
// sets stop, or the thread is cancelled. One renderer and one set of taken names serve every item
// of the run.
void LxExportThread::_Export()
{
    const Job& job = m_job;
    if (job.document == nullptr || !job.project)
        return;
    const int count = job.project->GetImageItemCount();
    if (count <= 0)
        return;
    ILxProgressId progress = 0;
    // The progress id stays 0 when there is no sink; the later progress calls are skipped then as
    // well.
    _WithProgress([&](ILxProgress& to) { progress = to.InitProgress(count, kProgressText, -1); });

    LxSliceRenderer renderer;
    renderer.SetProject(job.project);
    // The picture is the image alone, pixel for pixel: no margin around it.
    renderer.SetMargins(false);
    std::set<wxString> taken;
    wxString stop;
    int failed = 0;
    int written = 0;
    int item = 0;
    // When the loop ends, item is the count of items tried; it is below count only when a stop or
    // a cancel left the loop early.
    for (; item < count && stop.empty() && !IsCanceled(); ++item)
    {
        const Outcome outcome = _ExportItem(renderer, item, taken, stop);
        // Each comparison adds 0 or 1.
        failed += outcome == Outcome::Failed;
        written += outcome == Outcome::Written;
        _WithProgress([&](ILxProgress& to) { to.SetProgressCurrent(progress, item); });
    }
    _WithProgress([&](ILxProgress& to) { to.SetProgressStop(progress); });
    // Cancelled means the loop ended early with no stop. With 10 items and a cancel seen before
    // the fifth, item is left at 4; a cancel that comes after the last item counts as a finished
    // run.
    _ReportEnd(failed, written, count, stop.empty() && item < count, stop);
}

// Exports one item. It returns Written on success, Stopped with stop set for a write error that
// every later write would meet, and Failed otherwise, each such failure being logged here.
LxExportThread::Outcome LxExportThread::_ExportItem(LxSliceRenderer& renderer, int item, std::set<wxString>& taken,
                                                    wxString& stop)
{
    const Job& job = m_job;
    LxProject& project = *job.project;
    LxLog* log = LxLog::Instance();
    const wxString source = project.GetImageItemPath(item);
    LxSliceLoc location;
    const ViewParams* params =
        project.GetImageItemLoc(item, location) ? project.GetVolumeViewParams(location.GetVolumeIndex()) : nullptr;
    const boost::intrusive_ptr<const LxImageHandler> image = project.GetImageByItemIndex(item, nullptr, nullptr);
    const LxImageProperties* properties = image ? image->GetImageProperties() : nullptr;
    if (params == nullptr || properties == nullptr || source.empty())
    {
        log->ReportWarning(L"Image export: image %d has no file, image or window; it is skipped.", item + 1);
        return Outcome::Failed;
    }
    // The name is taken only once the item has its data, so a skipped item leaves its name free
    // for a later one.
    const wxString output = MakeOutputPath(job.folder, source, taken);
    if (output.empty())
    {
        log->ReportWarning(L"Image export: \"%s\" gives no file name; it is skipped.", source.wc_str());
        return Outcome::Failed;
    }

    // The renderer's window gets the image's own pixel size before the slice is set and fitted.
    // Annotations, settings and view parameters are set afresh for each item.
    const LxTuple4D<int>& extent = properties->GetDimensionPX();
    renderer.SetAnnotations(_AnnotationsOf(item));
    renderer.SetViewSettings(job.settings);
    renderer.GetViewParams() = *params;
    renderer.SetWndSize(LxSize(extent.x, extent.y));
    renderer.SetSlice(location);
    renderer.FitToWnd();
    if (!renderer.Update(false, nullptr, UPDATE_SLICE))
    {
        log->ReportError(L"Image export: \"%s\" could not be rendered.", source.wc_str());
        return Outcome::Failed;
    }
    // The corners show the window the picture was drawn with.
    const bool showMetadata = job.settings.GetShowMetadata();
    LxMetadataView corners;
    if (showMetadata)
        job.metadata.CreateRepresentation(location, renderer.GetViewParams(), corners);

    // The image's first and last pixels, mapped into the window, give the rectangle captured:
    // mapped corners at 10.0 and 521.0 give a width of 512 starting at 10.
    LxTuple2D<double> first;
    LxTuple2D<double> last;
    renderer.SceneToDC(LxTuple2D<double>(0, 0), first);
    renderer.SceneToDC(LxTuple2D<double>(extent.x - 1, extent.y - 1), last);
    const int width = RoundHalfUp(last.x - first.x + 1);
    const int height = RoundHalfUp(last.y - first.y + 1);
    LxBitmapInfo info;
    LxBuffer<unsigned char> pixels;
    bool captured = false;
    {
        // The corners are drawn onto the rendered picture, and the picture is then captured, both
        // under the renderer's DC lock.
        std::lock_guard lock(renderer.GetDCMutex());
        if (showMetadata)
            LxSliceView::DrawMetadata(&renderer.GetDC(), corners, &properties->GetOrientation(), width, height);
        captured = LxScreenShot::MakeScreenShot(&renderer.GetDC(), RoundHalfUp(first.x), RoundHalfUp(first.y), width,
                                                height, info, pixels);
    }
    if (!captured)
    {
        log->ReportError(L"Image export: the picture of \"%s\" could not be taken.", source.wc_str());
        return Outcome::Failed;
    }
    int error = 0;
    // The writer comes from Start, or SaveBitmap is used when none was set. Either reports an
    // error number, and 0 means the file was written.
    if (job.writer)
        error = job.writer(info, pixels, output);
    else
        LxScreenShot::SaveBitmap(info, pixels, output, &error);
    if (error == 0)
        return Outcome::Written;
    const wxString failure = LxFormat(L"\"%s\" could not be written: %s", output.wc_str(),
                                      LxFileTools::ReplaceErrorText(error).wc_str());
    // A full disk, an exhausted quota or a read-only file system ends the export: the error text
    // goes into the end report rather than into a log line per item.
    if (StopsEveryWrite(error))
    {
        stop = failure;
        return Outcome::Stopped;
    }
    log->ReportError(L"Image export: %s.", failure.wc_str());
    return Outcome::Failed;
}

// The job's cloned annotations whose slice equals the item's id; an item with none gets an empty
// list.
LxAnnotations LxExportThread::_AnnotationsOf(int item) const
{
    const wxString slice = m_job.project->GetImageItemId(item);
    LxAnnotations annotations;
    for (const boost::intrusive_ptr<LxAnnotation>& annotation : m_job.annotations)
        if (annotation->GetSlice() == slice)
            annotations.push_back(annotation);
    return annotations;
}

// A stop takes precedence over the failure count in the error line. A cancelled run with failures
// logs both the count and the cancel, and the done message appears only when nothing failed or
// stopped and the run was not cancelled.
void LxExportThread::_ReportEnd(int failed, int written, int count, bool cancelled, const wxString& stop)
{
    LxLog* log = LxLog::Instance();
    if (!stop.empty())
        log->ReportError(L"Image export stopped: %s. %d of %d images were exported.", stop.wc_str(), written, count);
    else if (failed > 0)
        log->ReportError(L"Image export: %d of %d images could not be exported.", failed, count);
    if (cancelled)
        log->ReportUserMessage(L"Image export was cancelled.");
    else if (failed == 0 && stop.empty())
        log->ReportUserMessage(L"Image export is done!");
}

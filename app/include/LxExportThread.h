#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "LxAnnotations.h"
#include "LxBuffer.h"
#include "LxMetadataDisplay.h"
#include "LxScreenShot.h"
#include "LxWorkingThread.h"
#include "ViewSettings.h"

class ILxProgress;
class LxDocument;
class LxProject;
class LxSliceRenderer;

/// Writes every image item of a document's project as a Windows bitmap into
/// one folder, on its own worker thread: each item rendered off-screen at the
/// image's own size with its image set's window and colour scheme, its
/// annotations and, while the document shows them, the metadata corners.
/// Progress ("Export", one step per item) goes to the frame's progress
/// interface. The end is told through the log: "Image export is done!", a
/// cancellation, or an error naming how many images were not written (each
/// of them logged with its path and why). A disk that is full or read-only
/// stops the export at its first such error, with one error naming it. A
/// bitmap that cannot be written leaves no file behind (nor an older one
/// changed).
///
/// Threads: the document's thread (the UI thread) sets the inputs and calls
/// Start, which takes the project and copies of its annotations, of the
/// document's overlay layout and of its view settings there, so the worker
/// never reads anything that the UI changes meanwhile. The run lets its
/// project go when it ends. An existing output that is not a regular file is
/// an error for its item, left as it is and never waited for. Cancel stops
/// the export before the next item. Owned by the document, not
/// auto-deleting; the destructor cancels it and waits for its end. A worker
/// blocked in a file system that does not answer is let go by Stop instead,
/// so that no close waits for it.
class LxExportThread : public LxWorkingThread
{
public:
    /// Writes one bitmap file: 0 when written, else the error of
    /// LxScreenShot::SaveBitmap.
    using BitmapWriter =
        std::function<int(const LxBitmapInfo& info, LxBuffer<unsigned char>& pixels, const wxString& path)>;

    LxExportThread() = default;
    ~LxExportThread() override;

    /// How long Stop waits for a cancelled export before letting it go.
    static constexpr std::uint32_t kStopWaitMs = 3000;

    /// Cancels the export of `thread` and waits up to `timeout` ms for its end.
    /// A worker still running then is let go: its progress is cut off, it
    /// deletes itself when its blocked call returns, the log says so, and
    /// `thread` gets a new idle export. UI thread. True when the export ended in time.
    static bool Stop(std::unique_ptr<LxExportThread>& thread, std::uint32_t timeout = kStopWaitMs);

    /// Replaces how the bitmaps of the exports started from now on are
    /// written (tests: a file system that does not answer); empty restores
    /// LxScreenShot::SaveBitmap.
    static void SetBitmapWriter(BitmapWriter writer);

    /// The inputs of the next Start. UI thread; a running export keeps the
    /// inputs it started with.
    void SetDocument(LxDocument* document) { m_document = document; }
    LxDocument* GetDocument() const { return m_document; }
    void SetFolder(const wxString& folder) { m_folder = folder; }
    const wxString& GetFolder() const { return m_folder; }
    /// Not owned; null reports no progress.
    void SetProgress(ILxProgress* progress) { m_progress = progress; }

    /// Takes the document's project and copies of its annotations, overlay
    /// layout and view settings, then starts the worker. UI thread. False, and nothing taken, while an
    /// export runs or when no thread could be made.
    bool Start();

    /// Where the bitmap of the image file `itemPath` goes: `folder` with the
    /// file's name without its extension, ".bmp" appended unless that name
    /// already ends in ".bmp" (any case). A name already in `taken` gets the
    /// first free number before its extension (a.bmp, a_2.bmp, a_3.bmp ...),
    /// so frames of one file and files of one name keep their own bitmaps;
    /// the result is added to `taken`. Empty when the name is empty.
    static wxString MakeOutputPath(const wxString& folder, const wxString& itemPath, std::set<wxString>& taken);

protected:
    void Run() override;

private:
    /// What one run works from, taken on the UI thread by Start; the run
    /// gives the project and the annotations back at its end.
    struct Job
    {
        LxDocument* document = nullptr;
        boost::intrusive_ptr<LxProject> project;
        LxAnnotations annotations; // clones, the worker's alone
        LxMetadataDisplay metadata;
        ViewSettings settings;
        wxString folder;
        BitmapWriter writer;
    };
    enum class Outcome
    {
        Written,
        Failed,
        /// Nothing more can be written into the folder; already reported.
        Stopped,
    };

    /// The items of the job, one after the other, and the end's message.
    void _Export();
    /// Renders, captures and writes one item; failures are logged, but a
    /// stop only gets its reason in `stop`, for the end's one message.
    Outcome _ExportItem(LxSliceRenderer& renderer, int item, std::set<wxString>& taken, wxString& stop);
    /// The run's annotations made on the item's slice, in list order.
    LxAnnotations _AnnotationsOf(int item) const;
    /// The end of a run: done, cancelled, how many of `count` failed, or
    /// why it stopped and how many were written before.
    static void _ReportEnd(int failed, int written, int count, bool cancelled, const wxString& stop);

    /// Calls `call` with the run's progress unless it has been cut off. Worker.
    void _WithProgress(const std::function<void(ILxProgress&)>& call);
    /// From now on the run reports no progress; returns once no call into
    /// the old progress is under way. UI thread.
    void _CutProgress();

    // Inputs of the next Start (UI thread).
    LxDocument* m_document = nullptr;
    wxString m_folder;
    ILxProgress* m_progress = nullptr;

    // Written by Start while no run is going, then read only by the run.
    Job m_job;

    // The run's progress; cut off when the run is let go (the frame may go first).
    std::mutex m_progressLock;
    std::condition_variable m_progressCallEnded;
    ILxProgress* m_runProgress = nullptr;
    int m_progressCalls = 0;
};

#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <boost/intrusive_ptr.hpp>

#include "LxBuffer.h"
#include "LxCriticalSection.h"
#include "LxGeometry.h"
#include "LxImageDimension.h"
#include "LxMemDC.h"
#include "LxPhotometric.h"
#include "LxProject.h"
#include "LxTuple.h"
#include "ViewSettings.h"

class ILxProgress;
class LxImageCache;
class LxStatistics;
class ViewParams;

/// Update flags: what changed since the last pass (bits of the pending flags
/// and of Update's flags).
constexpr unsigned long UPDATE_SLICE = 0x01;
constexpr unsigned long UPDATE_WND_SIZE = 0x04;
constexpr unsigned long UPDATE_DATA = 0x08;
constexpr unsigned long UPDATE_RESET = 0x10;
constexpr unsigned long UPDATE_WINDOWING = 0x20;
constexpr unsigned long UPDATE_OVERLAY = 0x80;

/// Told when an asynchronous pass has ended. Called on the renderer's pass
/// thread: implementations carry the news over to the UI thread themselves.
class LxRenderCallBack
{
public:
    virtual void OnUpdateFinished(bool success, unsigned long flags)
    {
        (void)success;
        (void)flags;
    }

protected:
    ~LxRenderCallBack() = default;
};

/// The off-screen renderer that every image view owns: it turns a project
/// into a picture on its drawing surface (the memory DC), synchronously on
/// the caller's thread or asynchronously on a pass thread of its own, and
/// lets the view copy the picture at any time under the DC mutex.
///
/// Threads: one owner thread (the UI thread) calls Update (async),
/// CancelUpdating and destroys the renderer. Asynchronous passes run one at a
/// time on one pass thread that lives as long as the renderer: a request made
/// while a pass runs waits for it, and the newest request takes the place of
/// one still waiting, so Update never waits. A synchronous Update may come
/// from another thread; the update lock keeps two passes apart. Every wait of
/// the owner thread (cancel, the cancellable lock) handles sent messages, so a
/// pass blocked in a send to the UI thread always finishes.
///
/// Locks: a pass holds the update lock for its whole run and takes the DC
/// mutex while it creates or draws the picture; the view copies the picture
/// under the DC mutex. Order: update lock before DC mutex. The input lock
/// (project, window size, and the inputs of subclasses) is taken alone and
/// only briefly.
///
/// A subclass destructor calls CancelUpdating first: a pass runs the
/// subclass's code.
class LxRenderer
{
public:
    /// A scoped lock that a pass takes on the update lock or the DC mutex: it
    /// tries the lock every few milliseconds, gives up when the renderer is
    /// cancelled, and handles sent messages between tries.
    class CancellableLock
    {
    public:
        CancellableLock(LxCriticalSection& mutex, const LxRenderer& renderer, bool lockNow = true);
        ~CancellableLock();
        CancellableLock(const CancellableLock&) = delete;
        CancellableLock& operator=(const CancellableLock&) = delete;

        /// True when locked; false when the renderer was cancelled first.
        bool Lock();
        void Unlock();
        bool IsLocked() const { return m_locked; }

    private:
        LxCriticalSection& m_mutex;
        const LxRenderer& m_renderer;
        bool m_locked = false;
    };

    virtual ~LxRenderer();
    LxRenderer(const LxRenderer&) = delete;
    LxRenderer& operator=(const LxRenderer&) = delete;

    /// The project rendered; shared ownership.
    void SetProject(boost::intrusive_ptr<LxProject> project);
    boost::intrusive_ptr<const LxProject> GetProject() const;
    /// Sets UPDATE_WND_SIZE only when the size changes.
    void SetWndSize(const LxSize& size);
    LxSize GetWndSize() const;
    /// The progress sink passed to plane reads; not owned, may be null.
    void SetProgress(ILxProgress* progress) { m_progress.store(progress); }
    /// Stored only: no rendering step reads them.
    void SetMargins(long x, long y);
    /// Copies the mode, the last mode and the display switches.
    void SetViewSettings(const ViewSettings& settings);
    const ViewSettings& GetViewSettings() const { return m_viewSettings; }
    ViewSettings& GetViewSettings() { return m_viewSettings; }

    /// The picture, its margins the background; read it only while holding GetDCMutex().
    LxMemDC& GetDC();
    LxCriticalSection& GetDCMutex() { return m_dcMutex; }

    /// ORs `flags` into the pending flags, then runs a pass: on the calling
    /// thread when `async` is false (no callback; the pass's result), else on
    /// the pass thread, which calls `callBack` at the pass's end (whether the
    /// request was made). An asynchronous request returns at once: a running
    /// pass ends first, and a request not yet started gives way to this one
    /// (its flags stay pending). False when called on the pass thread itself.
    bool Update(bool async, LxRenderCallBack* callBack, unsigned long flags);
    /// A pass runs or is asked for (counted from Update until after its callback).
    bool IsUpdating() const { return m_running.load() > 0; }
    /// Asks every running and waiting pass to stop and waits until none runs
    /// (handling sent messages, tracing "Wait for thread to stop." every
    /// 200 ms). On the pass thread itself it only asks.
    void CancelUpdating();
    /// The memory DC holds a finished picture.
    bool IsValid() const { return m_valid.load(); }
    /// A picture was finished since the last reset or failed pass; a pass
    /// redrawing it (IsValid false meanwhile) keeps it.
    bool HasPicture() const { return m_hasPicture.load(); }

    /// Copies the geometry of the window area (scene units); with `notify`,
    /// OnViewLocationUpdated follows.
    void SetViewLocation(const LxImageDimension& location, bool notify);
    void ResetViewLocation();
    LxImageDimension GetViewLocation() const;
    LxImageDimension GetCacheLocation() const;
    /// Window pixel (z = t = 0) through the view location's pixel-to-patient matrix.
    void WndToScene(const LxTuple2D<int>& wnd, LxTuple4D<double>& scene) const;
    void WndToScene(const LxTuple4D<int>& wnd, LxTuple4D<double>& scene) const;
    /// Through the inverse matrix; x and y floor(value + 1e-7).
    void SceneToWnd(const LxTuple4D<double>& scene, LxTuple2D<int>& wnd) const;

    /// Copies the window-sized block at (x, y) of the picture into `dc`; without
    /// a picture fills the window area with the background (nothing while a
    /// pass runs). UI thread.
    virtual void DrawROI(LxMemDC* dc, double x, double y);
    virtual void Draw(LxMemDC* dc);
    virtual void RefineViewSizeFromWnd() {}
    virtual void FitToWnd() {}
    /// No picture, image size 0 × 0, view and cache location reset.
    virtual void Reset();

    /// The background of every picture.
    static constexpr LxColor kBackground{64, 64, 64};

protected:
    LxRenderer();

    /// Counts a pass for its scope.
    class PassCount
    {
    public:
        explicit PassCount(LxRenderer& renderer);
        ~PassCount();
        PassCount(const PassCount&) = delete;
        PassCount& operator=(const PassCount&) = delete;

    private:
        LxRenderer& m_renderer;
    };
    /// Marks the renderer busy (a plane is read and scaled) for its scope.
    class BusyCount
    {
    public:
        explicit BusyCount(LxRenderer& renderer) : m_renderer(renderer) { ++m_renderer.m_busy; }
        ~BusyCount() { --m_renderer.m_busy; }
        BusyCount(const BusyCount&) = delete;
        BusyCount& operator=(const BusyCount&) = delete;

    private:
        LxRenderer& m_renderer;
    };

    /// The cache location becomes the view location doubled in x and y about its centre.
    virtual void OnViewLocationUpdated();
    /// The pass thread's name (at most 15 characters).
    virtual const char* GetThreadName() const { return "RenderThread"; }
    /// One pass: takes the pending flags and calls back at its end. False here.
    virtual bool UpdateRenderer() { return false; }
    /// Draws a picture of width × height pixels (blue, green, red; rows of
    /// exactly width × 3 bytes, top row first) at (x, y) of `dc`. True when `dc`
    /// holds pixels. Called under the DC mutex.
    virtual bool DrawToMemDc(LxMemDC* dc, int x, int y, const unsigned char* rgb, int width, int height,
                             const LxBuffer<unsigned char>& header) const;
    /// The same into the memory DC under the DC mutex; true without drawing
    /// when a cancel came first; false without a header. Sets the valid flag.
    virtual bool DrawToMemDc(int x, int y, const unsigned char* rgb, int width, int height,
                             const LxBuffer<unsigned char>& header);

    /// Runs `step`; a COM error, a class-library exception or a standard
    /// exception raised inside leaves as an LxException described by `text`,
    /// from `source` at line −1.
    static void RunTranslatingErrors(const std::function<void()>& step, const wchar_t* text, const char* source);

    /// No plane is being read and scaled.
    bool CanConvert() const { return m_busy.load() <= 0; }
    bool IsCanceled() const { return m_cancel.load(); }
    void _SetCacheLocation(const LxImageDimension& location);

    /// A background surface at least as large as the window; true for an empty window.
    bool CreateBkg();
    /// The 40 bytes of a Windows bitmap information header: 24 bits, rows top-down.
    static bool CreateBitmapHeader(int width, int height, LxBuffer<unsigned char>& header);
    /// Gives the memory DC at least the window size and width × height, filled
    /// with the background, under the DC mutex. A DC holding pixels stays as it is.
    bool CreateMemDC(int width, int height);
    bool CreateMemDC(LxMemDC& dc, int width, int height) const;
    /// Readies the memory DC for a picture that will cover `picture`: no picture
    /// until it is drawn; a surface of the size CreateMemDC gives is kept, any
    /// other is made anew. Only `picture` counts as drawn: the rest shows as the
    /// background without being filled (FillUndrawn fills it). The surface (and
    /// its fonts) stays from pass to pass.
    bool PrepareMemDC(int width, int height, const LxRect& picture);
    /// Fills what no pass drew of the memory DC with the background, for
    /// drawing that may reach beyond the picture. Under the DC mutex.
    void FillUndrawn();
    /// No picture: clears the valid flag and frees the pixels (not the surface).
    void DestroyMemDC();
    /// Copies width × height pixels at (sourceX, sourceY) of the picture to (0, 0)
    /// of `dc`, the background where that block lies beyond the picture; false
    /// for a window below 2 pixels in either direction.
    bool CopyFromMemDC(LxMemDC* dc, int sourceX, int sourceY, int width, int height);

    /// Turns the cache into 8-bit interleaved blue, green, red through the
    /// window and colour scheme of `params`; a MONOCHROME1 image has its grey
    /// ramp reversed. 16-bit and signed 8-bit data need a window and the
    /// plane's channel ranges; unsigned 8-bit data is shown as stored. False
    /// when nothing drawable came out of an 8- or 16-bit cache, with why in
    /// `why` when given.
    bool ApplyLUT(boost::intrusive_ptr<LxImageCache>& cache, const ViewParams* params, LxPhotometric photometric,
                  wxString* why = nullptr);
    bool ApplyLUT16(boost::intrusive_ptr<LxImageCache>& cache, const ViewParams* params);
    /// The cache holds exactly width × height pixels of blue, green, red bytes:
    /// what ApplyLUT makes and what may be drawn.
    static bool IsPicture(const LxImageCache& cache, int width, int height);

    /// Takes the pending flags and clears them.
    unsigned long TakePendingFlags() { return m_pendingFlags.exchange(0) & ~(kUpdateAsked | kUpdateWhole); }
    /// The same, but a request with flags 0 beside others comes out as UPDATE_SLICE;
    /// false when nothing was asked since the last take (a synchronous pass did
    /// the work of an asynchronous one started before it).
    bool TakePendingUpdate(unsigned long& flags)
    {
        const unsigned long pending = m_pendingFlags.exchange(0);
        flags = pending & ~(kUpdateAsked | kUpdateWhole);
        if ((pending & kUpdateWhole) != 0 && flags != 0)
            flags |= UPDATE_SLICE;
        return pending != 0;
    }
    /// Puts the flags of a cancelled pass back, so the next pass does their work.
    void RestorePendingFlags(unsigned long flags) { m_pendingFlags.fetch_or(_Requested(flags)); }
    /// Flags as the pending flags hold a request.
    static unsigned long _Requested(unsigned long flags) { return flags != 0 ? flags | kUpdateAsked : kUpdateWhole | kUpdateAsked; }
    /// The callback of the asynchronous pass on the calling thread; null on any other thread.
    LxRenderCallBack* GetCallBack() const;
    ILxProgress* GetProgress() const { return m_progress.load(); }

    LxCriticalSection& UpdateLock() { return m_updateLock; }
    /// Guards the inputs of the next pass (here the project and window size).
    std::mutex& InputLock() const { return m_inputLock; }
    /// The project and window size as one pass sees them; with the input lock held.
    boost::intrusive_ptr<LxProject> ProjectLocked() const { return m_project; }
    LxSize WndSizeLocked() const { return m_wndSize; }

    void SetImageSize(const LxSize& size) { m_imageSize.store(size); }
    LxSize GetImageSize() const { return m_imageSize.load(); }
    /// Minimum and maximum of each channel of the current plane (rescaled units).
    LxBuffer<double>& ChannelMinimums() { return m_channelMin; }
    LxBuffer<double>& ChannelMaximums() { return m_channelMax; }
    /// The channel ranges become those of the plane's `channels` channels in
    /// `statistics` (0 to 0 for a channel without statistics).
    void SetChannelRanges(const LxStatistics& statistics, int channels);
    /// Statistics of every channel of the plane, rescaled to modality values.
    static boost::intrusive_ptr<LxStatistics> MeasureChannels(const boost::intrusive_ptr<LxImageCache>& plane);
    /// For pictures that subclasses keep outside the memory DC.
    void SetValid(bool valid)
    {
        m_valid.store(valid);
        m_hasPicture.store(valid);
    }

private:
    /// The pass thread: runs the newest request until the renderer ends.
    void _PassThread();
    bool _IsPassThread() const { return std::this_thread::get_id() == m_passThreadId.load(); }
    /// The 8-bit path: the scheme over the whole stored range.
    bool _ApplyLUT8(boost::intrusive_ptr<LxImageCache>& cache, const ViewParams* params);

    // Inputs, under m_inputLock.
    mutable std::mutex m_inputLock;
    boost::intrusive_ptr<LxProject> m_project;
    LxSize m_wndSize;
    long m_marginX = 0;
    long m_marginY = 0;

    // Passes.
    std::atomic<int> m_running{0};
    std::atomic<int> m_busy{0};
    std::atomic<bool> m_cancel{false};
    /// In the pending flags from each request, so that one with flags 0 still counts.
    static constexpr unsigned long kUpdateAsked = 0x80000000UL;
    /// A request with flags 0: the whole update.
    static constexpr unsigned long kUpdateWhole = 0x40000000UL;
    std::atomic<unsigned long> m_pendingFlags{0};
    std::atomic<ILxProgress*> m_progress{nullptr};
    LxCriticalSection m_updateLock;
    std::mutex m_passMutex;              // with m_passEnded: a pass ended; guards the request below
    std::condition_variable m_passEnded;
    std::condition_variable m_requestMade;
    bool m_requested = false;            // an asynchronous request waits for the pass thread
    LxRenderCallBack* m_requestCallBack = nullptr;
    int m_cancelHolds = 0;               // CancelUpdating calls waiting: new passes start cancelled
    bool m_stop = false;                 // the pass thread ends
    std::thread m_thread;                // the pass thread, made by the first asynchronous Update
    std::atomic<std::thread::id> m_passThreadId{};
    LxRenderCallBack* m_callBack = nullptr; // the pass thread's own

    // The picture, under m_dcMutex.
    LxCriticalSection m_dcMutex;
    LxMemDC m_memDC;
    LxRect m_drawn; // of m_memDC; the rest shows as the background whatever it holds
    LxMemDC m_bkgDC;
    LxSize m_bkgSize;
    std::atomic<bool> m_valid{false};
    std::atomic<bool> m_hasPicture{false};
    std::atomic<LxSize> m_imageSize; // the pass's; Reset clears it on the UI thread while a pass may run

    ViewSettings m_viewSettings;
    LxBuffer<double> m_channelMin; // the pass's
    LxBuffer<double> m_channelMax;

    mutable std::mutex m_locationLock; // guards the two locations
    LxImageDimension m_viewLocation;
    LxImageDimension m_cacheLocation;
};

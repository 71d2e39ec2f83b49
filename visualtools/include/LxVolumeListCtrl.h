#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "LxCriticalSection.h"
#include "LxImageListCtrl.h"
#include "LxMessages.h"
#include "LxProject.h"
#include "LxWindowHandle.h"
#include "LxWorkingThread.h"

class LxMessageEvent;

/// "WM_LX_VOLUME_ITEM_READY": the thumbnail worker's notice that the
/// thumbnails of a request are ready (wParam the request's generation, lParam 0).
extern const unsigned WM_LX_VOLUME_ITEM_READY;

/// The image-set list: one captioned thumbnail per image set of a project,
/// rendered off the UI thread, the active image set framed in red. A click
/// on a thumbnail tells the receiver which image set was picked.
///
/// Each item's data is its image set's index. An image set whose thumbnail
/// cannot be rendered gets no item; the others keep their own index.
/// Captions: "Patient <name>\n<acquisition date>\n(vol.<n>)" for a volume
/// image (n counts the patient's volumes in the list), "Image set
/// <k>\n(<images> images)" for a set of single images.
///
/// Threads: everything on the UI thread; the worker renders on its own
/// thread and posts its notice to the list's handle. Each request (project
/// loaded or closed) raises the generation: a result of an older request is
/// never shown. The destructor leaves the message layer, then cancels the
/// worker and waits until it has ended.
class LxVolumeListCtrl : public LxImageListCtrl
{
public:
    /// Told of the image set the user picked. UI thread.
    class LxVolumeListCtrlEvent
    {
    public:
        virtual void OnVolumeSelected(int volume) = 0;

    protected:
        ~LxVolumeListCtrlEvent() = default;
    };

    /// The thumbnail worker: renders a 128 × 128 thumbnail of slice 0, frame
    /// 0 of every image set's first image with a slice renderer of its own,
    /// then posts WM_LX_VOLUME_ITEM_READY to its window.
    ///
    /// Request and TakeResults belong to the UI thread; Run and
    /// RenderThumbnail to the worker's thread, which touches nothing but its
    /// renderer, the shared project and what the lock guards. The lock
    /// guards the pending request, the results and whether the loop still
    /// runs; the loop decides to end under it, so a request is either taken
    /// by the running loop or starts a new one.
    class Worker : public LxWorkingThread
    {
    public:
        /// One thumbnail and its image set.
        struct Result
        {
            int volume = -1;
            std::unique_ptr<LxMemDC> bitmap;
        };
        /// The thumbnails' side in pixels.
        static constexpr int kThumbSize = 128;

        Worker();
        /// Cancels and waits for the thread.
        ~Worker() override;

        /// Where the notices go; 0: none (results are dropped). Any thread.
        void SetWindow(LxHWND window) { m_window.store(window); }
        /// Replaces the pending request: the running pass gives up and the
        /// next one renders `project`'s thumbnails (none for null). Waits
        /// for a thread that has decided to end before starting anew.
        void Request(boost::intrusive_ptr<LxProject> project, int generation);
        /// The thumbnails of `generation`'s pass in image-set order; empty
        /// for any other generation.
        std::vector<Result> TakeResults(int generation);

    protected:
        void Run() override;
        /// The thumbnail of one image set; null when any piece is missing or
        /// rendering fails. Worker thread.
        virtual std::unique_ptr<LxMemDC> RenderThumbnail(const boost::intrusive_ptr<LxProject>& project,
                                                         int volume);

    private:
        /// Takes the pending request; false, and the loop ends, without one
        /// or once cancelled.
        bool _TakeRequest(boost::intrusive_ptr<LxProject>& project, int& generation);
        /// Renders every image set; false when cancelled or replaced first.
        bool _RenderAll(const boost::intrusive_ptr<LxProject>& project, int generation);
        bool _IsReplaced(int generation) const;
        void _DropResults();

        std::atomic<LxHWND> m_window{0};
        mutable LxCriticalSection m_lock;
        // Under m_lock.
        boost::intrusive_ptr<LxProject> m_request;
        int m_requestGeneration = 0;
        bool m_looping = false;
        std::vector<Result> m_results;
        int m_resultGeneration = 0;
    };

    LxVolumeListCtrl();
    /// Leaves the message layer, cancels the worker and waits for it.
    ~LxVolumeListCtrl() override;

    /// Creates the window; the worker's notices go to it.
    bool Create(long style, const LxRect& rect, wxWindow* parent, wxWindowID id) override;

    /// Shows `project`'s image sets: the list empties and the worker renders them.
    void OnProjectLoaded(LxProject* project);
    /// Empties the list; thumbnails still being rendered are dropped.
    void OnProjectClosed(LxProject* project);
    /// The image set holding the image becomes the active one.
    void OnImageActivated(int image);
    void OnVolumeActivated(int volume);
    boost::intrusive_ptr<LxProject> GetProject() const { return m_project; }
    /// Not owned; null: clicks tell nobody.
    void SetReceiver(LxVolumeListCtrlEvent* receiver) { m_receiver = receiver; }
    /// The list's handle in the message layer. Any thread.
    LxHWND GetMessageHandle() const { return m_handle.GetHandle(); }

protected:
    /// For a list whose worker renders differently.
    explicit LxVolumeListCtrl(std::unique_ptr<Worker> worker);

    /// Tells the receiver the item's image set.
    void OnItemClick(const ITEM& item) override;

private:
    void OnItemReady(LxMessageEvent& event);
    /// The caption of image set `volume`; counts it into `patients` or `imageSets`.
    wxString _Caption(int volume, std::map<wxString, int>& patients, int& imageSets) const;
    /// The item showing the image set; −1 when none does.
    int _ItemOfVolume(int volume) const;
    /// Makes the image set the active item and redraws.
    void _Activate(int volume);

    LxWindowHandle m_handle;
    boost::intrusive_ptr<LxProject> m_project;
    std::unique_ptr<Worker> m_worker;
    int m_generation = 0;
    int m_activeVolume = -1;
    LxVolumeListCtrlEvent* m_receiver = nullptr;
};

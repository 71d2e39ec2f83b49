#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "ILxOperationCanceller.h"
#include "LxCommandTable.h"
#include "LxDocument.h"
#include "LxBuffer.h"
#include "LxExportThread.h"
#include "LxSliceLoc.h"
#include "ViewSettings.h"

class ILxNavigationControls;
class ILxProgress;
struct LxBitmapInfo;
class LxFrameEx;
class LxSliceView;
class wxEvent;

/// The program's document, one per main or secondary window: it opens a
/// file, a list of files, a folder or a series into a new project, installs
/// the project in its views (each pane's slice and, in the three-plane
/// layouts, its plane), closes and saves it, records opened series in the
/// patient index and loads the metadata overlay layout. Each opening is
/// announced as a nested begin/end event: begin 1, 2 or 3, then the close
/// (5) and the load (4) of the project inside it. Its commands live in its
/// command table, which its frame asks first.
///
/// Its frame is the LxFrameEx holding its first view; without views it has
/// none (no progress, no active pane). It never deletes itself when its
/// views go, since a switch of layouts destroys them: its owner deletes it.
/// "m_bSyncPanes" and "m_bTimeSync" are read from the section "CLynmarDoc"
/// of the saved window state when it is made; only the main document writes
/// them back when it goes, so a secondary window never brings back values
/// the user has changed since in the main window.
///
/// UI thread only; loading runs on it, with the frame's progress bar fed.
/// The export worker it owns is cancelled and waited for whenever the
/// project closes.
class CLynmarDoc : public LxDocument
{
public:
    /// Reads the two saved switches.
    CLynmarDoc();
    /// The main document writes the two switches; then the project closes (and is saved).
    ~CLynmarDoc() override;

    // LxDocument
    /// Opens the series that holds the file (the further files of its
    /// series in its folder); an error naming the file and why when nothing
    /// loads. True when a project was installed.
    bool OpenSerie(const wchar_t* path) override;
    const ViewSettings& GetViewSettings() const override { return m_viewSettings; }
    ViewSettings& GetViewSettings() override { return m_viewSettings; }
    /// Sets the window of the active pane's image set on every slice view
    /// showing that set and in the project's record of the set; with
    /// `update` they redraw (at once with `sync`). Only widths of 1 or more
    /// are taken, and the reset (−1, −1): the views then show the image's
    /// own window, the one the set had when the project was opened.
    void UpdateWindowing(double width, double centre, bool update, bool sync) override;
    /// Moves the active pane to the image item (a thumbnail's click); with
    /// `spread` and pane synchronisation the panes show the slices around it.
    /// Nothing for an item the project does not have.
    void NavigateToImageItem(int item, bool spread) override;
    /// Moves the active pane to a slice and time frame of an image set, as
    /// NavigateToImageItem. Nothing for a set or slice outside the project;
    /// the frame is held inside the set's time frames.
    void NavigateToVolumeSlice(int set, int slice, int frame, bool spread) override;
    /// Moves every three-plane view but the source to the world point.
    void SyncronizeMPRViews(LxView* source, const LxTuple4D<double>& position) override;
    /// Moves the crosshair of every three-plane view but the source to the world point.
    void UpdateCrossHairPosition(LxView* source, const LxTuple4D<double>& position) override;
    /// Loads the overlay layout and empties the title; the project stays.
    bool OnNewDocument() override;

    /// Opens one DICOM file; nothing happens when it is not one. Recorded in the patient index.
    void OpenFile(const wxString& path);
    /// Opens the files together (the command line); not recorded in the patient index.
    void OpenFiles(const std::vector<wxString>& paths);
    /// Opens every DICOM file of the folder (not its sub-folders); each image
    /// set is recorded in the patient index. Nothing happens without one.
    void OpenDirectory(const wxString& folder);

    /// Closes the current project and installs `project` at `location`
    /// (image item 0 when it is invalid); a frame in a three-plane layout
    /// whose image is not three-dimensional switches to layout 1 first.
    /// False for null (the old project is closed all the same).
    bool AttachProject(boost::intrusive_ptr<LxProject> project, const LxSliceLoc& location);
    /// Closes and saves the project, inside EV_CLOSE_PROJECT (also without
    /// one): the export is cancelled and waited for, the views stop
    /// rendering and let the project go.
    void CloseProject();

    /// Gives the views the project and their slices: the plain layouts
    /// through SetUpStandardPanes, the three-plane ones (ids above 11)
    /// through SetUpMriViews. False when there is no image to show.
    bool SetUpViews(LxLPARAM hint, const LxSliceLoc& location);
    /// Consecutive panes show consecutive slices from the location on (the
    /// first after the last); the strip shows the whole project.
    bool SetUpStandardPanes(LxLPARAM hint, const LxSliceLoc& location);
    /// Each pane shows its layout's plane of the location's image, all at the image's centre.
    bool SetUpMriViews(const LxSliceLoc& location, LxLPARAM hint);
    /// Moves the view to the location when it shows another one, fitting the
    /// picture anew when the image is no volume or belongs to another image set.
    void SetViewSlice(const LxSliceLoc& location, LxSliceView* view, bool update);

    /// Shows the location in the active pane inside EV_VIEW_CHANGED (its
    /// parameter the pane). Another image set first resets the window of the
    /// one shown before; a location a three-plane layout cannot show switches
    /// the frame to layout 1 and sets all panes up; with `spread` and pane
    /// synchronisation the panes show the slices around it (AssignViewsToSlices).
    void NavigateToSliceLocation(const LxSliceLoc& location, bool spread);
    /// The active pane shows the location, the panes before and after it the
    /// slices before and after it (by view order, wrapping in the image set).
    void AssignViewsToSlices(const LxSliceLoc& location);
    /// The active pane shows time frame `frame` of its image, held inside
    /// the image's frames, and with time synchronisation every slice view
    /// its own slice at that frame; inside EV_VIEW_CHANGED.
    void NavigateToTimeFrame(int frame);
    /// The colour scheme `type` (1 to 16) for the active pane's image set: on
    /// every slice view showing the set and in the project's record of the
    /// set. Nothing for another type.
    void SetColorScheme(int type);
    /// Turns the active pane's picture by the angle (radians), inside EV_VIEW_CHANGED.
    void RotateView(double angle);

    /// Slice navigation spreads over the panes: the switch is on, a plain
    /// layout, two image items and two slice views at least.
    bool IsPaneSyncActive() const;
    bool GetSyncPanes() const { return m_bSyncPanes; }
    bool GetTimeSync() const { return m_bTimeSync; }

    /// Saves (with bit 0 of `flags`) or loads the two switches under
    /// `section`, "CLynmarDoc" when empty.
    void UpdateState(bool save, unsigned long flags, const wchar_t* section);

    /// Routes a command or its update: the command table first, then the
    /// active slice view (unless the event comes from inside it). An id whose
    /// routing is already under way is not routed again. True when handled.
    bool OnCmdMsg(wxEvent& event);
    LxCommandTable& GetCommands() { return m_commands; }

    /// The patient's name of the project; the frame shows it in its title.
    const wxString& GetTitle() const { return m_title; }
    void SetTitle(const wxString& title);

    /// The frame of the first view; null without views.
    LxFrameEx* GetFrame() const;
    /// The frame's active pane when it is a slice view; else null.
    LxSliceView* GetActiveSliceView() const;
    LxExportThread& GetExportThread() { return *m_exportThread; }
    /// Cancels a running export and waits for it a bounded time; one blocked
    /// in a file system that does not answer is let go (LxExportThread::Stop).
    void StopExport();
    /// While an export runs, asks whether it may be aborted; true when it may.
    bool MayAbortExport() { return _MayAbortExport(); }
    /// A folder or series is being read beside the UI thread, which meanwhile
    /// handles the window system's events (a close request among them) and
    /// the termination signals.
    bool IsOpening() const { return m_opening; }
    /// Stops the open under way (the file being read stops being read at
    /// once, no further file is read) and closes the frame once it has
    /// returned (`force` as wxWindow::Close; a forced request wins); that
    /// open then installs nothing and says nothing. Call only while IsOpening.
    void CloseAfterOpen(bool force);

protected:
    /// A document of the program stays when its last view goes.
    void OnChangedViewList() override {}

private:
    /// What the files of an open ask whether to stop.
    class OpenCanceller : public ILxOperationCanceller
    {
    public:
        bool WasOperationCancelled() override { return cancelled.load(); }
        std::atomic<bool> cancelled{false};
    };

    /// While an export runs, asks whether it may be aborted; true when it may.
    bool _MayAbortExport();
    /// The per-user data folder where project files go; empty without the program's folders.
    static wxString _ProjectFolder();
    /// The frame's progress; null without a frame.
    ILxProgress* _Progress() const;
    /// Runs `work` beside the UI thread; false when a close of the frame came
    /// meanwhile: it is then posted to the frame, and the open installs nothing.
    bool _OpenBesideUi(const std::function<void()>& work);
    /// Files the DICOM file in the patient index, saying what the index has to say.
    static void _RecordSeries(const wxString& path, int count);
    /// Loads the overlay layout: "Settings.xml" in the data folder, else in
    /// the program folder, else the standard layout.
    void _LoadSettings();
    bool _LoadSettings(const wxString& path);
    void _RegisterCommands();
    void _RegisterNavigationCommands();
    /// The document's slice views, in its order.
    std::vector<LxSliceView*> _SliceViews() const;
    /// The active slice view and where the navigation starts: its location,
    /// or image item 0's when it has none. False without a project or an
    /// active slice view.
    bool _NavigationStart(LxSliceView*& active, LxSliceLoc& location) const;
    /// The active slice view's location when it is valid.
    bool _ActiveLocation(LxSliceLoc& location) const;
    /// Moves the view to the location, inside EV_VIEW_CHANGED when `announce`.
    void _ShowInPane(const LxSliceLoc& location, LxSliceView* view, bool announce);
    /// The frame refreshes its controls from the active pane.
    void _PaneStateChanged();
    /// The main window's navigation controls; null in a secondary window.
    ILxNavigationControls* _Controls() const;
    /// Go to the first or the `last` slice.
    void _OnEndSlice(bool last);
    /// One slice on (`forward`) or back, wrapping in the image set.
    void _OnStepSlice(bool forward);
    void _OnGotoSlice();
    /// The box shows `shown` (an index) again and a message says the numbers from 1 to `count` it takes.
    void _RefuseBox(ILxNavigationControls& controls, int box, int shown, int count);
    void _OnTimeCommand(int id);
    void _OnGotoTime();
    void _OnOpenFile();
    void _OnOpenSeries();
    void _OnOpenDirectory();
    void _OnCloseProject();

    void _RegisterViewCommands();
    /// The project has image items.
    bool _HasImageItems() const;
    /// The active slice view shows a slice of the project.
    bool _ShowsImage() const;
    /// Keeps each image set's window as the project brings it, for the reset.
    void _KeepOpeningWindows();
    /// Writes the window into the project's record of the image set; the
    /// reset writes the window the set was opened with.
    void _WriteWindow(int set, double width, double centre);
    /// Inside EV_VIEW_CHANGED, `change` turns or mirrors the active pane.
    template <class Change>
    void _ChangeView(Change change);
    /// The frame shows a three-plane layout.
    bool _InThreePlaneLayout() const;
    void _OnWindowPreset(double width, double centre);
    void _OnColorScheme(int type);
    void _OnShowAnnotations();
    void _OnShowMetadata();
    void _OnShowCrosshair();
    /// Shows or hides what the views draw over the picture, and they redraw.
    void _FlipOverlay(bool (ViewSettings::*shown)() const, void (ViewSettings::*show)(bool));
    void _OnWindowLevel();
    void _OnOptions();
    void _OnExportCurrentView();
    /// Writes the capture to `path` after asking before it replaces a file;
    /// failures are told to the user with the path and the reason.
    void _WriteViewBitmap(const wxString& path, const LxBitmapInfo& info, LxBuffer<unsigned char>& pixels);
    void _OnExportSerie();
    void _OnExportCpb();
    /// Runs the main window's own handler of a command whose rules the document gives.
    void _PassToFrame(wxCommandEvent& event);

    bool m_bSyncPanes = true;
    bool m_bTimeSync = true;
    bool m_opening = false;
    /// A close of the frame that came during the open, and whether it was forced.
    std::optional<bool> m_closeAfterOpen;
    ViewSettings m_viewSettings;
    std::unique_ptr<LxExportThread> m_exportThread = std::make_unique<LxExportThread>();
    /// Ids whose routing is under way.
    std::set<int> m_routing;
    LxCommandTable m_commands;
    wxString m_title;
    /// Width and centre of each image set when the project was installed.
    std::vector<std::pair<double, double>> m_openingWindows;
    OpenCanceller m_openCanceller;
};

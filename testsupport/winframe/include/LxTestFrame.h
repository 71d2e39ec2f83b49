#pragma once
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "LxFrameWnd.h"
#include "LxTuple.h"

class LxProject;
class LxTestDocument;
class LxView;
class wxClassInfo;

/// A frame for tests of the views, doing what the program's frames do with
/// their views and recording it: the activated view becomes the active pane,
/// and popup menus, mouse positions and view state changes are recorded
/// (no menu is shown). A top-level window of `size` client pixels, shown;
/// on request the application's main window (SetAsMainWindow). UI thread only.
class LxTestFrame : public LxFrameWnd
{
public:
    /// A popup menu as the frame was asked to show it.
    struct PopupCall
    {
        wxWindow* owner = nullptr;
        int x = 0;
        int y = 0;
        /// The menu's item labels, in order.
        std::vector<wxString> items;
    };

    explicit LxTestFrame(const wxSize& size = wxSize(512, 512));

    int LxShowPopupMenu(wxMenu* menu, wxWindow* owner, int x, int y, int, int) override;
    void OnViewMouseMove(const LxTuple4D<double>& position) override;
    LxView* GetActivePane() const override { return m_activePane; }
    void SetActivePane(LxView* view) override { m_activePane = view; }
    void OnActivateView(LxView* view) override;
    void OnViewStateChanged(LxView* view) override;

    const std::vector<PopupCall>& Popups() const { return m_popups; }
    const std::vector<LxTuple4D<double>>& MousePositions() const { return m_positions; }
    const std::vector<LxView*>& Activations() const { return m_activations; }
    int ViewStateChanges() const { return m_stateChanges; }
    void ClearRecords();

    /// Makes the frame the main window as the program's main frame is, until it goes: the
    /// top window (where views and LxClientUtils find the main frame) and the message
    /// layer's main window, relaying the begin and end events that workers send it.
    void SetAsMainWindow();

    /// Destroys every top-level window and waits until they are deleted.
    static void DestroyAll();
    /// A new frame of `size` client pixels filled by a view made from
    /// `viewClass` and created through LxView, as a document template does;
    /// `document` holds and the view shows `project`, and the frame has made
    /// its initial update. Null when the class makes no view.
    static LxView* MakeView(const wxClassInfo* viewClass, LxTestDocument& document,
                            const boost::intrusive_ptr<LxProject>& project, const wxSize& size);
    /// The same for a view made by the test (not yet created) and a frame of
    /// the test's own.
    static void PlaceView(LxView* view, LxTestFrame* frame, LxTestDocument& document,
                          const boost::intrusive_ptr<LxProject>& project);

private:
    LxView* m_activePane = nullptr;
    std::vector<PopupCall> m_popups;
    std::vector<LxTuple4D<double>> m_positions;
    std::vector<LxView*> m_activations;
    int m_stateChanges = 0;
    bool m_relaying = false;
};

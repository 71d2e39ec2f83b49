#pragma once
#include <map>
#include <memory>
#include <vector>

#include <wx/timer.h>

#include "LxFrameEx.h"

class LxSliceLoc;
class LxStatusBar;
class wxCloseEvent;
class wxCommandEvent;
class wxMenu;
class wxToolBar;

/// A secondary image window: the project of the main window in a tile
/// layout of its own (layout 1 at first), with a toolbar of the view
/// commands and a status bar like the main window's (the mouse position, the
/// window width and centre with their sliders). It has no menu, ribbon or
/// docking panes. Its commands reach its own document, which is never the
/// main one, through that document's command table; its sliders and window
/// presets change its own panes only.
///
/// Parentless, so that it goes only through its own close path: the project
/// closed (and its file saved), the window destroyed. It owns its document.
/// UI thread only.
class ImgFrameWnd : public LxFrameEx
{
public:
    /// The thumbnail strip switch, and the drop-down buttons of the colour
    /// schemes and of the window presets.
    static constexpr int ID_THUMBNAIL_STRIP = 221;
    static constexpr int ID_COLOR_SCHEME_BUTTON = 224;
    static constexpr int ID_LUT_PRESETS_BUTTON = 360;
    /// The status bar's elements that do nothing here (the main window's
    /// histogram opens on them).
    static constexpr int ID_STATUS_NOTHING_FIRST = 354;
    /// The toolbar's pictures, and the name it is found by.
    static constexpr int kToolArtSize = 32;
    static constexpr int kToolButtonSize = 36;
    static constexpr const wchar_t* kToolBarName = L"Toolbar Standard";

    /// The toolbar's commands, in order.
    static const std::vector<int>& ToolBarCommands();

    ImgFrameWnd();
    /// Deletes the document before the views go.
    ~ImgFrameWnd() override;

    /// Takes the document over, also when the window cannot be made, and
    /// creates the window for it; false when it could not be made (destroy
    /// the window then).
    bool Create(LxDocument* document);

    /// Shows the window once its active pane holds its picture, so that it never
    /// appears with empty panes; after its wait without one, shows it anyway.
    /// Until then the window stays hidden, also when its panes are laid out.
    void ShowWithPicture();
    static constexpr int kShowWaitMs = 2000;
    /// Sets the wait of ShowWithPicture for the windows opened from now on,
    /// kShowWaitMs until then: a test that must see the picture bring the
    /// window waits longer than any slow machine needs. UI thread only.
    static void SetShowWaitMs(int ms);

    // LxFrameWnd
    /// Views updated; the window is shown only once ShowWithPicture let it.
    void InitialUpdateFrame(LxDocument* document, bool visible) override;
    /// A pane's picture is ready: a window waiting for it is shown.
    void OnViewStateChanged(LxView* view) override;
    /// As the main window's: the menu at the screen point, its commands to `owner`.
    int LxShowPopupMenu(wxMenu* menu, wxWindow* owner, int x, int y, int, int) override;
    /// The position, "%.1f" each, in this window's coordinate panes.
    void OnViewMouseMove(const LxTuple4D<double>& position) override;

    // LxFrameEx
    /// This window's window controls follow the view (no histogram here).
    void OnSliceViewChanged(LxSliceView* view) override;

    LxStatusBar* GetLxStatusBar() const { return m_statusBar; }
    wxToolBar* GetStandardToolBar() const { return m_toolBar; }
    /// The drop-down menus of the colour-scheme and window-preset buttons.
    wxMenu* GetColorSchemeMenu() const;
    wxMenu* GetPresetMenu() const;
    /// The command a drop-down menu's item sends: the item's id, or for a
    /// window preset (whose id wx cannot take as a menu id) the preset's.
    int GetMenuItemCommand(int itemId) const;

private:
    bool _CreateToolBar();
    wxMenu* _MakePresetMenu();
    /// A preset's item sends its preset's command to this window; other items go on.
    void _OnMenuItem(wxCommandEvent& event);
    void _RegisterCommands();
    /// The active slice view's location when it is valid and in the XY plane.
    bool _StripLocation(LxSliceLoc& location) const;
    /// Shows the thumbnail strip beside the grid, or hides it.
    void _ToggleStrip();
    /// Drops the button's menu down at the mouse.
    void _DropDown(int buttonId);
    void _OnWindowSlider(wxCommandEvent& event);
    void _OnClose(wxCloseEvent& event);
    void _ShowWaiting();
    /// The pane whose picture the window waits for: the active one.
    LxView* _PictureView() const;

    std::unique_ptr<LxDocument> m_ownedDocument;
    bool m_showHeld = true;
    bool m_showWaiting = false;
    wxTimer m_showTimer;
    LxStatusBar* m_statusBar = nullptr;
    wxToolBar* m_toolBar = nullptr;
    /// Menu item id → the command it sends, where they differ.
    std::map<int, int> m_menuCommands;
};

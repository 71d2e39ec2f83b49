#pragma once
#include <map>
#include <memory>
#include <vector>

#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/toolbar.h>
#include <wx/weakref.h>

#include "LxCommandIds.h"
#include "LxRibbonKeyTips.h"
#include "LxRibbonParts.h"

class CMainFrame;
class CLynmarDoc;
class CRibbonListButton;
class wxMenu;
class wxPopupTransientWindow;
class wxCheckBox;
class wxSlider;
class wxTextCtrl;

/// A button bar that remembers what update-UI last made of its buttons, so
/// that the ribbon can say whether a button shows enabled and ticked. UI thread.
class LxRibbonButtons : public wxRibbonButtonBar
{
public:
    /// A compact bar asks for its smallest layout (a panel laid out by a sizer gives it no other).
    LxRibbonButtons(wxWindow* parent, wxWindowID id, bool compact = false)
        : wxRibbonButtonBar(parent, id), m_compact(compact)
    {
    }

    using wxRibbonButtonBar::InsertButton;
    wxRibbonButtonBarButtonBase* InsertButton(size_t pos, int id, const wxString& label, const wxBitmap& bitmap,
                                              const wxBitmap& smallBitmap, const wxBitmap& disabled,
                                              const wxBitmap& smallDisabled, wxRibbonButtonKind kind,
                                              const wxString& help) override;
    /// The label and kind a button was added with.
    wxString GetButtonLabel(int id) const;
    wxRibbonButtonKind GetButtonKind(int id) const;
    void EnableButton(int id, bool enable = true) override;
    void ToggleButton(int id, bool checked) override;
    /// Enabled until update-UI says otherwise; ticked once it says so.
    bool IsButtonEnabled(int id) const;
    bool IsButtonTicked(int id) const;

protected:
    wxSize DoGetBestSize() const override;

private:
    bool m_compact;
    std::map<int, bool> m_enabled;
    std::map<int, bool> m_ticked;
    std::map<int, std::pair<wxString, wxRibbonButtonKind>> m_labels;
};

/// The main window's ribbon: the application button "File" with its menu,
/// the quick-access tools, the pages "Home" and "Tools" with their panels,
/// a "Style" drop-down beside the tabs, the help button and the key tips. Buttons only post
/// their ids (wxEVT_MENU) to the frame; what they do, when they are enabled
/// and ticked comes from the document's command table through update-UI.
/// The drop-downs "LUT Presets", "Style" and help show menus whose items
/// post their ids; the layout galleries "Tile Layout" and "3D Layouts" show
/// pictures of the layouts, and a choice posts the gallery's id with the
/// picture as the event's integer; "Color Scheme" is a CRibbonListButton.
///
/// The navigation panels hold the slice and time-frame number boxes and
/// sliders, whose events reach the frame, which offers them to the document
/// as ILxNavigationControls. The ribbon handles the layout
/// galleries' choices that the document passes to the frame, and registers
/// the commands it brings: the layout switch, the colour-scheme gallery when
/// the document has none (passed on as the colour-scheme command of the row
/// chosen) and the help topics.
///
/// A child of its frame, destroyed with it after the frame's document. UI thread only.
class LxMainRibbon : public wxRibbonBar
{
public:
    /// Ids of the ribbon's own elements and commands.
    static constexpr int ID_TILE_LAYOUTS = LX_ID_TILE_LAYOUTS;
    static constexpr int ID_3D_LAYOUTS = LX_ID_3D_LAYOUTS;
    static constexpr int ID_LAYOUT_SWITCH = 57635;
    static constexpr int ID_STYLE = 170;
    static constexpr int ID_HELP_TOPICS = 57667;
    /// The application button's menu and the document and file commands in it.
    static constexpr int ID_APPLICATION_MENU = 148;
    static constexpr int ID_FILE_NEW_FRAME = 57613;
    static constexpr int ID_FILE_NEW = 57600;
    static constexpr int ID_FILE_OPEN = 57601;
    static constexpr int ID_FILE_CLOSE = 57602;
    static constexpr int ID_FILE_SAVE = 57603;
    static constexpr int ID_FILE_SAVE_AS = 57604;
    static constexpr int ID_FILE_PRINT_SETUP = 57606;
    static constexpr int ID_FILE_PRINT = 57607;
    static constexpr int ID_FILE_PRINT_DIRECT = 57608;
    static constexpr int ID_FILE_PRINT_PREVIEW = 57609;
    /// The print menu's label and the recent-document list's title.
    static constexpr int ID_PRINT_LABEL = 155;
    static constexpr int ID_RECENT_DOCUMENTS = 160;
    /// A layout gallery's pictures: their size, and how many per row.
    static constexpr int kPictureSize = 64;
    static constexpr int kTileColumns = 5;
    static constexpr int k3DColumns = 4;
    /// The navigation panels' number boxes (at least this, or as wide as four
    /// digits need in the theme) and sliders.
    static constexpr int kNumberBoxWidth = 40;
    static constexpr int kSliderWidth = 138;

    /// Builds the ribbon in the frame, registers its commands in the frame's
    /// document and takes the application's look.
    explicit LxMainRibbon(CMainFrame* frame);
    ~LxMainRibbon() override;

    /// The layout a gallery's picture stands for; 0 for none.
    static int LayoutOfPicture(int gallery, int picture);
    /// The three colours of the ribbon's art for a visual look (129 to 147);
    /// any other look keeps the last Office 2007 style.
    static void GetLookColours(int look, wxColour& primary, wxColour& secondary, wxColour& tertiary);
    /// The ribbon's colours follow the look.
    void ApplyLook(int look);
    int GetLook() const { return m_look; }

    /// The button bar holding the button with the id; null when none does.
    LxRibbonButtons* FindButtons(int id) const;
    /// The tool bar holding the tool with the id; null when none does.
    wxRibbonToolBar* FindTools(int id) const;
    /// How update-UI last left a button or a control of the ribbon.
    bool IsItemEnabled(int id) const;
    bool IsItemTicked(int id) const;
    /// The navigation panels' sliders and number boxes; null for another id.
    wxSlider* GetSlider(int id) const;
    wxTextCtrl* GetNumberBox(int id) const;
    /// A check box of the ribbon; null for another id.
    wxCheckBox* GetCheckBox(int id) const;
    CRibbonListButton* GetColorSchemeGallery() const { return m_colorSchemes; }
    /// The menu a drop-down shows: LX_ID_LUT_PRESETS, ID_STYLE, ID_HELP_TOPICS or ID_APPLICATION_MENU.
    wxMenu* GetDropDownMenu(int id) const;
    /// The command a drop-down menu's item posts: menu items take ids below
    /// kLargestMenuItemId only, so larger commands go under ids of their own.
    int GetMenuCommand(int item) const;
    static constexpr int kLargestMenuItemId = 0x7fff;
    /// The "Style" button beside the tabs.
    LxRibbonTabButton* GetStyleButton() const { return m_style; }
    /// The application button "File" at the left end of the tab row.
    LxRibbonTabButton* GetApplicationButton() const { return m_application; }
    LxQuickAccessBar* GetQuickAccessBar() const { return m_quickAccess; }
    LxKeyTips* GetKeyTips() const { return m_keyTips.get(); }
    /// The panel with the label on the page with the label; null when none.
    LxRibbonPanel* FindPanel(const wxString& page, const wxString& panel) const;
    /// The picture of a command: the desktop icon theme's where one fits, else drawn.
    static wxBitmap GetCommandArt(int id, const wxString& label, int size);
    /// The icon theme's name for a command's picture; empty where the ribbon draws its own.
    static wxString GetThemeIconName(int id);

    /// Drops a layout gallery down below its button; its pictures chosen by a
    /// click, or by the arrow keys and Return. The open drop-down, null while none is.
    wxPopupTransientWindow* ShowLayoutGallery(int gallery);
    wxPopupTransientWindow* GetLayoutGallery() const { return m_gallery.get(); }
    /// Where picture k lies in a layout gallery's drop-down.
    static wxRect GetPictureRect(int gallery, int picture);
    /// Picture k of the open drop-down's gallery, as a click chooses it.
    void ChoosePicture(int gallery, int picture);

protected:
    /// As wide as the tab row needs: the pages fold their panels to the width they get.
    wxSize DoGetBestSize() const override;

private:
    friend class LxRibbonKeyTipSource;

    void _BuildApplicationButton();
    void _BuildQuickAccess();
    /// Enables the application menu's items as their commands are.
    void _UpdateApplicationMenu();
    /// Enables the menu's items; whether any is enabled.
    bool _UpdateMenuItems(wxMenu& menu);
    void _OpenFiles();
    std::vector<LxKeyTips::Tip> _CollectKeyTips();
    void _BuildHome();
    void _BuildTools();
    void _BuildNavigationPanel(wxRibbonPage* page, const wxString& label, const int* ids, int slider, int sync,
                               const wxString& syncLabel);
    /// A check box posting its id when clicked.
    wxCheckBox* _AddCheckBox(wxWindow* parent, int id, const wxString& label);
    void _BuildStyleButton();
    void _BuildMenus();
    /// The menu item id of a command (see GetMenuCommand).
    int _MenuItemId(int command);
    void _RegisterCommands();
    /// Switches to the layout of a gallery's picture and sets the panes up.
    void _ChooseLayout(int gallery, int picture);
    void _OnLayoutGallery(wxCommandEvent& event);
    /// Places the application button, the quick-access tools and "Style" in the tab row.
    void _PlaceTabRow();
    void _OnClicked(wxRibbonButtonBarEvent& event);
    void _OnDropDown(wxRibbonButtonBarEvent& event);
    /// A tool bar's tool or a check box: its command.
    /// Queues the command to the frame.
    void _Post(int id, int value = 0);
    CLynmarDoc* _Document() const;

    CMainFrame* m_frame;
    CRibbonListButton* m_colorSchemes = nullptr;
    LxRibbonTabButton* m_style = nullptr;
    LxRibbonTabButton* m_application = nullptr;
    LxQuickAccessBar* m_quickAccess = nullptr;
    std::unique_ptr<LxKeyTips> m_keyTips;
    std::unique_ptr<LxFoldedDropDowns> m_foldedDropDowns;
    std::map<int, wxWindow*> m_controls;
    std::map<int, std::unique_ptr<wxMenu>> m_menus;
    std::map<int, int> m_menuCommands;
    wxWeakRef<wxPopupTransientWindow> m_gallery;
    int m_look = 0;
    int m_office2007Look = 144;
};

/*
 * Builds the main window's ribbon: the Home and Tools pages with their button bars, tool bars,
 * number boxes, sliders and check boxes; the application, help, style and LUT preset menus; the
 * quick-access bar; and the File and style buttons in the tab row. Clicks, tools, check boxes and
 * menu items are turned into wxEVT_MENU events queued to the frame, so the frame and the document
 * handle a command the same way whichever control sent it. The layout galleries drop down as
 * popups whose pictures come from the frame's own pane placing, and a choice comes back as a menu
 * event that carries the picture's index. Command pictures come from the icon theme when a name is
 * mapped and are drawn otherwise. The Find, Get and Is methods let other code reach controls by
 * command id, including controls that sit in a folded panel's drop-down.
 */
#include "LxMainRibbon.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

#include <gtk/gtk.h>
#include <wx/artprov.h>
#include <wx/checkbox.h>
#include <wx/dcgraph.h>
#include <wx/filedlg.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/menu.h>
#include <wx/ribbon/art.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include "CLynmarDoc.h"
#include "CMainFrame.h"
#include "CRibbonListButton.h"
#include "LxApp.h"
#include "LxCommandIds.h"
#include "LxDropDownPopup.h"
#include "LxImageHandler.h"
#include "LxLog.h"
#include "LxRenderView.h"
#include "LxRibbonParts.h"
#include "LxSliceView.h"
#include "LxVisualLook.h"

namespace
{
/// GTK places a scale's knob for a value set while the scale waits for its
/// allocation only when that allocation comes, and draws nothing if the
/// scale's size stayed: the knob stayed on the old slice after "Last" or a
/// layout switch.
void RedrawKnobWhenAllocated(wxSlider& slider)
{
    // Connected after the default handler, so the redraw follows GTK's placing of the knob; the
    // unary plus turns the capture-less lambda into a plain function pointer for G_CALLBACK.
    g_signal_connect_after(slider.GetHandle(), "size-allocate",
                           G_CALLBACK(+[](GtkWidget* widget, GdkRectangle*, gpointer) { gtk_widget_queue_draw(widget); }),
                           nullptr);
}

/// Lets the toolkit give the control its new size at once when its look
/// changes, instead of animating towards it: the ribbon measures its controls
/// once, as it lays itself out, and a button that had just taken its picture
/// measured anything between its sizes with and without it, so that which
/// panels folded at a width changed from one start to the next.
void SizeWithoutTransitions(wxWindow& control)
{
    // A provider for this one control only, at application priority, so it takes precedence over
    // the theme's transitions.
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "* { transition: none; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(control.GetHandle()), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The style context holds its own reference to the provider, so releasing this one does not
    // free it.
    g_object_unref(css);
}

// AddButtons maps these onto the ribbon's button kinds; AddTools makes a DropDown item a normal
// tool.
enum class Kind
{
    Button,
    Toggle,
    DropDown,
};

/// A button of a button bar: its command, label, description and kind.
struct Item
{
    int id;
    const wchar_t* label;
    Kind kind = Kind::Button;
};

// The sizes of a button's large and small pictures; tool bars, menus and panel icons use the small
// one.
constexpr int kLargeArt = 32;
constexpr int kSmallArt = 16;
/// The picture of layout 9 shows a grid of this many cells each way.
constexpr int kAutoGridCells = 3;
/// Draws the thumbnail strip of a layout picture about a quarter of its width.
constexpr int kPicturePixelsPerInch = 12;
// Pixels between gallery pictures and around them.
constexpr int kPictureGap = 4;
// The highest gallery row the colour-scheme command passes on, so rows run from 0 to 15.
constexpr int kLastSchemeRow = 15;
constexpr int kFirstRibbonLook = 129;
constexpr int kLastRibbonLook = 147;
// Looks from here to kLastRibbonLook, 144 to 147, are the Style menu's four radio items; ApplyLook
// remembers the last of them that was applied.
constexpr int kFirstOffice2007Look = 144;

// _BuildNavigationPanel reads these by position: first, previous, the number box, next and last.
constexpr int kSliceIds[] = {LX_ID_FIRST_SLICE, LX_ID_PREV_SLICE, LX_ID_GOTO_SLICE, LX_ID_NEXT_SLICE,
                             LX_ID_LAST_SLICE};
constexpr int kTimeIds[] = {LX_ID_FIRST_TIME, LX_ID_PREV_TIME, LX_ID_GOTO_TIME, LX_ID_NEXT_TIME, LX_ID_LAST_TIME};

/// The window presets of the "LUT Presets" drop-down.
struct RibbonPreset
{
    int id;
    const wchar_t* name;
};
// Reset comes first; each id passes through _MenuItemId when the menu is built.
constexpr RibbonPreset kRibbonPresets[] = {
    {LX_ID_PRESET_RESET, L"Reset"},          {32787, L"CT - Abdomen"},     {32788, L"CT - Lang"},
    {32789, L"CT - Bone"},                   {32790, L"CT - Brain"},       {32791, L"CT - Pelvis"},
    {32792, L"CT - Mediastinum"},            {32793, L"CT - Posterior fossa"}, {32794, L"CT - Cerebrum"},
    {32795, L"US - Low Contrast"},
};

/// A picture of `size` pixels drawn by `draw` on a transparent ground, so
/// that its antialiased edges blend into whatever the picture is shown on;
/// a mask colour would stay blended into them as a fringe.
wxBitmap DrawTransparent(int size, const std::function<void(wxDC&)>& draw)
{
    // Every pixel starts fully transparent; the graphics context then writes colour and alpha with
    // antialiasing.
    wxImage image(size, size);
    image.InitAlpha();
    std::fill_n(image.GetAlpha(), std::size_t(size) * std::size_t(size), 0);
    {
        wxGCDC dc(wxGraphicsContext::Create(image));
        draw(dc);
    }
    return wxBitmap(image);
}

/// A picture for a command no standard icon fits: a rounded square in a
/// colour of the command with the label's first letter, transparent around it.
wxBitmap DrawLetterArt(int id, const wxString& label, int size)
{
    return DrawTransparent(size, [&](wxDC& dc) {
        // The multiplication scatters neighbouring ids; bytes 1 to 3 of the product pick red,
        // green and blue, each kept between 60 and 199.
        const unsigned hash = unsigned(id) * 2654435761u;
        const wxColour fill(60 + (hash >> 8) % 140, 60 + (hash >> 16) % 140, 60 + (hash >> 24) % 140);
        dc.SetBrush(wxBrush(fill));
        // The outline is the fill darkened, since ChangeLightness below 100 darkens.
        dc.SetPen(wxPen(fill.ChangeLightness(70)));
        // The corner radius is a sixth of the size: about 5.3 at 32.
        dc.DrawRoundedRectangle(1, 1, size - 2, size - 2, size / 6.0);
        // An empty label shows a bullet.
        const wxString glyph = label.empty() ? wxString(L"\u2022") : label.Left(1).Upper();
        wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        // The letter is two thirds of the picture's height: 21 pixels at 32.
        font.SetPixelSize(wxSize(0, size * 2 / 3));
        font.MakeBold();
        dc.SetFont(font);
        dc.SetTextForeground(*wxWHITE);
        const wxSize extent = dc.GetTextExtent(glyph);
        // Centred by the glyph's measured extent.
        dc.DrawText(glyph, (size - extent.x) / 2, (size - extent.y) / 2);
    });
}

/// A layout's panes in a picture: the frame's own placing on a small area.
wxBitmap DrawLayout(int layout)
{
    // A 24-bit picture on a dark ground; a layout outside the table stays an empty square.
    wxBitmap bitmap(LxMainRibbon::kPictureSize, LxMainRibbon::kPictureSize, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(64, 64, 64)));
    dc.Clear();
    LxFrameEx::LayoutShape shape;
    if (!LxFrameEx::GetLayoutShape(layout, shape))
        return bitmap;
    // Layout 9 measures its grid from the panel, so its picture shows 3 by 3.
    const int rows = shape.rows > 0 ? shape.rows : kAutoGridCells;
    const int columns = shape.columns > 0 ? shape.columns : kAutoGridCells;
    // A 2-pixel margin on each side.
    const LxRect area(2, 2, LxMainRibbon::kPictureSize - 2, LxMainRibbon::kPictureSize - 2);
    const bool hasExtra = shape.extraClass != nullptr;
    const std::vector<LxFrameEx::PanePlace> places =
        LxFrameEx::PlacePanes(layout, rows, columns, area, kPicturePixelsPerInch);
    for (std::size_t k = 0; k < places.size(); ++k)
    {
        const LxRect& rect = places[k].rect;
        // PlacePanes lists the extra pane first.
        const bool extra = hasExtra && k == 0;
        dc.SetPen(wxPen(wxColour(20, 20, 20)));
        // The extra pane is blue; grid cells are green for layouts above 11 and grey for the rest.
        dc.SetBrush(wxBrush(extra ? wxColour(120, 160, 210) : layout > 11 ? wxColour(170, 210, 170)
                                                                        : wxColour(210, 210, 210)));
        // Drawn one pixel short on the right and bottom, and at least one pixel wide, so
        // neighbouring cells keep a dark line between them.
        dc.DrawRectangle(rect.left, rect.top, std::max(rect.right - rect.left - 1, 1),
                         std::max(rect.bottom - rect.top - 1, 1));
    }
    return bitmap;
}

/// The desktop icon theme's name for a command's picture; null where no standard icon fits.
const wchar_t* ThemeIconName(int id)
{
    switch (id)
    {
    case LX_ID_OPEN_FILE:
    case LxMainRibbon::ID_FILE_OPEN:
        return L"document-open";
    case LX_ID_OPEN_DIRECTORY:
        return L"folder-open";
    case LX_ID_OPEN_SERIES:
        return L"folder-pictures";
    case LX_ID_CLOSE_PROJECT:
    case LxMainRibbon::ID_FILE_CLOSE:
        return L"window-close";
    case LX_ID_APP_EXIT:
        return L"application-exit";
    case LxMainRibbon::ID_FILE_NEW_FRAME:
        return L"window-new";
    case LxMainRibbon::ID_FILE_NEW:
        return L"document-new";
    case LxMainRibbon::ID_FILE_SAVE:
    case LX_ID_EXPORT_VIEW:
        return L"document-save";
    case LxMainRibbon::ID_FILE_SAVE_AS:
    case LX_ID_EXPORT_ALL:
        return L"document-save-as";
    case LxMainRibbon::ID_FILE_PRINT:
    case LxMainRibbon::ID_FILE_PRINT_DIRECT:
        return L"document-print";
    case LxMainRibbon::ID_FILE_PRINT_PREVIEW:
        return L"document-print-preview";
    case LxMainRibbon::ID_FILE_PRINT_SETUP:
        return L"document-page-setup";
    case LX_ID_FIT_TO_WINDOW:
        return L"zoom-fit-best";
    case LX_ID_ZOOM_IN:
        return L"zoom-in";
    case LX_ID_ZOOM_OUT:
        return L"zoom-out";
    case LX_ID_FIRST_SLICE:
    case LX_ID_FIRST_TIME:
        return L"go-first";
    case LX_ID_PREV_SLICE:
    case LX_ID_PREV_TIME:
        return L"go-previous";
    case LX_ID_NEXT_SLICE:
    case LX_ID_NEXT_TIME:
        return L"go-next";
    case LX_ID_LAST_SLICE:
    case LX_ID_LAST_TIME:
        return L"go-last";
    case LX_ID_ROTATE_CW:
        return L"object-rotate-right";
    case LX_ID_ROTATE_CCW:
        return L"object-rotate-left";
    case LX_ID_FLIP_HORIZONTAL:
        return L"object-flip-horizontal";
    case LX_ID_FLIP_VERTICAL:
        return L"object-flip-vertical";
    case LX_ID_COPY_TO_CLIPBOARD:
        return L"edit-copy";
    case LX_ID_TEXT_ANN:
        return L"insert-text";
    case LX_ID_DEL_ANN:
        return L"edit-delete";
    case LX_ID_CLEAR_ANN:
        return L"edit-clear";
    case LX_ID_CLEAR_ALL_ANN:
        return L"edit-clear-all";
    case LX_ID_OPTIONS:
        return L"preferences-system";
    case LxMainRibbon::ID_STYLE:
        return L"preferences-desktop-theme";
    case LX_ID_APP_ABOUT:
        return L"help-about";
    case LxMainRibbon::ID_HELP_TOPICS:
        return L"help-browser";
    case LX_ID_VIEW_INFORMATION:
        return L"dialog-information";
    case LX_ID_VIEW_OUTPUT:
        return L"utilities-terminal";
    case LX_ID_VIEW_PATIENT_INDEX:
        return L"x-office-address-book";
    case LX_ID_VIEW_IMAGE_SETS:
        return L"image-x-generic";
    default:
        return nullptr;
    }
}

/// Pictures drawn where no standard icon fits, flat as the theme's: dark
/// strokes and one accent colour on a transparent ground.
wxBitmap DrawPicture(int id, const wxString& label, int size)
{
    // The gallery buttons show a layout's own picture scaled down: layout 4, two by two, for
    // tiles, and layout 12 for 3D.
    if (id == LxMainRibbon::ID_TILE_LAYOUTS || id == LxMainRibbon::ID_3D_LAYOUTS)
    {
        constexpr int kTwoByTwo = 4;
        constexpr int kThreePlanes = 12;
        const int layout = id == LxMainRibbon::ID_TILE_LAYOUTS ? kTwoByTwo : kThreePlanes;
        const wxImage picture = DrawLayout(layout).ConvertToImage();
        // Drawn at kPictureSize and scaled with high quality to 16 or 32.
        return wxBitmap(picture.Scale(size, size, wxIMAGE_QUALITY_HIGH));
    }
    // The default branch clears this, and the letter picture is used instead.
    bool drawn = true;
    const wxBitmap picture = DrawTransparent(size, [&](wxDC& dc) {
        const wxColour ink(60, 60, 60);
        const wxColour accent(52, 101, 164);
        // u is a sixteenth of the size, so coordinates are written on a 16 by 16 grid: at 32
        // pixels, at(8, 8) is (16, 16). Positive coordinates round half up.
        const double u = size / 16.0;
        const auto at = [u](double x, double y) { return wxPoint(int(x * u + 0.5), int(y * u + 0.5)); };
        // The stroke is 1.5 units wide and at least 1: 1 pixel at 16 and 3 at 32.
        const int pen = std::max(1, int(1.5 * u));
        dc.SetPen(wxPen(ink, pen));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        switch (id)
        {
        case LX_ID_ZOOM_RECT: // a dashed frame with a lens in it
            dc.SetPen(wxPen(accent, pen, wxPENSTYLE_SHORT_DASH));
            dc.DrawRectangle(wxRect(at(1, 1), at(15, 12)));
            dc.SetPen(wxPen(ink, pen));
            dc.DrawCircle(at(7, 7), int(3 * u));
            dc.DrawLine(at(9, 9), at(14, 14));
            break;
        case LX_ID_PAN: // four arrows out from the centre
            dc.DrawLine(at(8, 1), at(8, 15));
            dc.DrawLine(at(1, 8), at(15, 8));
            for (const auto& [tip, left, right] : {std::tuple{at(8, 1), at(5, 4), at(11, 4)},
                                                   std::tuple{at(8, 15), at(5, 12), at(11, 12)},
                                                   std::tuple{at(1, 8), at(4, 5), at(4, 11)},
                                                   std::tuple{at(15, 8), at(12, 5), at(12, 11)}})
            {
                dc.DrawLine(tip, left);
                dc.DrawLine(tip, right);
            }
            break;
        case LX_ID_WINDOW_LEVEL: // a disc half dark, half light
            dc.SetBrush(wxBrush(*wxWHITE));
            dc.DrawCircle(at(8, 8), int(6.5 * u));
            dc.SetBrush(wxBrush(ink));
            // The arc from 90 to 270 degrees fills the disc's left half dark.
            dc.DrawEllipticArc(at(1.5, 1.5).x, at(1.5, 1.5).y, int(13 * u), int(13 * u), 90, 270);
            break;
        case LX_ID_COLOR_SCHEME_GALLERY: // a colour ramp, dark to hot to white
        {
            const wxColour stops[] = {{0, 0, 0}, {200, 30, 20}, {250, 200, 40}, {255, 255, 255}};
            for (int x = 1; x < size - 1; ++x)
            {
                // t runs from 0 to 3 over the inner columns, k picks the pair of stops and f the
                // mix between them. k is capped at 2, so the last column gets stop 3 whole; at
                // size 16, column 1 is black and column 14 is white.
                const double t = 3.0 * (x - 1) / std::max(size - 3, 1);
                const int k = std::min(int(t), 2);
                const double f = t - k;
                const auto mix = [f](unsigned char a, unsigned char b) {
                    return static_cast<unsigned char>(a + (b - a) * f);
                };
                dc.SetPen(wxPen(wxColour(mix(stops[k].Red(), stops[k + 1].Red()),
                                         mix(stops[k].Green(), stops[k + 1].Green()),
                                         mix(stops[k].Blue(), stops[k + 1].Blue()))));
                dc.DrawLine(x, int(3 * u), x, int(13 * u));
            }
            dc.SetPen(wxPen(ink));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(wxRect(at(1, 3), at(15, 13)));
            break;
        }
        case LX_ID_LUT_PRESETS: // a grey ramp
            for (int x = 1; x < size - 1; ++x)
            {
                // Integer ramp: at size 16, column 1 is 0 and column 14 is 255.
                const unsigned char grey = static_cast<unsigned char>(255 * (x - 1) / std::max(size - 3, 1));
                dc.SetPen(wxPen(wxColour(grey, grey, grey)));
                dc.DrawLine(x, int(3 * u), x, int(13 * u));
            }
            dc.SetPen(wxPen(ink));
            dc.DrawRectangle(wxRect(at(1, 3), at(15, 13)));
            break;
        case LX_ID_MEASURE_DISTANCE: // a line with end marks
            dc.SetPen(wxPen(accent, pen));
            dc.DrawLine(at(2, 13), at(14, 3));
            dc.SetPen(wxPen(ink, pen));
            dc.DrawLine(at(0.5, 11), at(3.5, 15));
            dc.DrawLine(at(12.5, 1), at(15.5, 5));
            break;
        case LX_ID_MEASURE_ANGLE: // two arms and their arc
            dc.DrawLine(at(2, 14), at(15, 14));
            dc.DrawLine(at(2, 14), at(10, 2));
            dc.SetPen(wxPen(accent, pen));
            dc.DrawArc(at(9, 14), at(6, 8.5), at(2, 14));
            break;
        case LX_ID_ARROW_ANN: // an arrow
            dc.SetPen(wxPen(accent, pen));
            dc.DrawLine(at(2, 14), at(14, 2));
            dc.DrawLine(at(14, 2), at(8, 3));
            dc.DrawLine(at(14, 2), at(13, 8));
            break;
        case LX_ID_MODIFY_ANN: // a handle on a line
            dc.DrawLine(at(2, 14), at(14, 2));
            dc.SetBrush(wxBrush(accent));
            dc.SetPen(wxPen(accent));
            dc.DrawRectangle(wxRect(at(6, 6), at(10, 10)));
            break;
        case LX_ID_VIEW_HISTOGRAM: // bars
        {
            dc.SetBrush(wxBrush(accent));
            dc.SetPen(*wxTRANSPARENT_PEN);
            const double heights[] = {4, 9, 13, 7, 3};
            for (int k = 0; k < 5; ++k)
                dc.DrawRectangle(wxRect(at(1 + 3 * k, 15 - heights[k]), at(3.5 + 3 * k, 15)));
            break;
        }
        case LX_ID_VIEW_STATUS_BAR: // a window with its bottom line
            dc.DrawRectangle(wxRect(at(1, 2), at(15, 14)));
            dc.SetBrush(wxBrush(accent));
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(wxRect(at(2, 11), at(14, 13)));
            break;
        default:
            drawn = false;
            break;
        }
    });
    // Commands with no drawing of their own get the letter picture.
    return drawn ? picture : DrawLetterArt(id, label, size);
}

/// A command's picture: the icon theme's where one fits, else drawn.
wxBitmap CommandArt(int id, const wxString& label, int size)
{
    if (const wchar_t* name = ThemeIconName(id))
    {
        // Asked for at the wanted size; the theme may still return another.
        const wxBitmap icon = wxArtProvider::GetBitmap(name, wxART_TOOLBAR, wxSize(size, size));
        if (icon.IsOk() && icon.GetWidth() == size && icon.GetHeight() == size)
            return icon;
        if (icon.IsOk())
            return wxBitmap(icon.ConvertToImage().Scale(size, size, wxIMAGE_QUALITY_HIGH));
    }
    return DrawPicture(id, label, size);
}

// Walks picture indexes from 0 until LayoutOfPicture returns 0: the tile gallery gives layouts 1
// to 9, and the 3D gallery gives 1 and 12 to 18.
std::vector<int> GalleryLayouts(int gallery)
{
    std::vector<int> layouts;
    for (int picture = 0;; ++picture)
    {
        const int layout = LxMainRibbon::LayoutOfPicture(gallery, picture);
        if (layout == 0)
            return layouts;
        layouts.push_back(layout);
    }
}

/// The standard file dialog for one existing file.
class LxOpenFileDialog : public wxFileDialog
{
public:
    explicit LxOpenFileDialog(wxWindow* parent)
        : wxFileDialog(parent, L"Open", wxString(), wxString(), L"All Files (*.*)|*", wxFD_OPEN | wxFD_FILE_MUST_EXIST)
    {
    }
    /// GTK's chooser reports a path given to it only once it has read the path's folder.
    wxString GetChosenPath() const
    {
        const wxString path = GetPath();
        // Falls back to the dialog's stored path when GTK reports none.
        return path.empty() ? m_path : path;
    }
};

/// A layout gallery dropped down: its pictures in rows, the one under the
/// pointer framed; a click chooses it.
class LxLayoutGalleryPopup : public LxDropDownPopup
{
public:
    /// Dropped down from `buttons`, the bar of its button.
    LxLayoutGalleryPopup(LxMainRibbon* owner, wxWindow* buttons, int gallery)
        : LxDropDownPopup(buttons), m_owner(owner), m_gallery(gallery)
    {
        // One picture per gallery layout, in gallery order, so a picture's index is the one
        // ChoosePicture passes on.
        for (int layout : GalleryLayouts(gallery))
            m_pictures.push_back(DrawLayout(layout));
        // The width comes from the last picture of the first row and the height from the last
        // picture, each with a gap after it.
        const wxRect last = LxMainRibbon::GetPictureRect(gallery, int(m_pictures.size()) - 1);
        const wxRect top = LxMainRibbon::GetPictureRect(gallery, Columns(gallery) - 1);
        SetClientSize(top.GetRight() + 1 + kPictureGap, last.GetBottom() + 1 + kPictureGap);
    }

    static int Columns(int gallery)
    {
        return gallery == LxMainRibbon::ID_TILE_LAYOUTS ? LxMainRibbon::kTileColumns : LxMainRibbon::k3DColumns;
    }

private:
    wxRect PictureRect(int picture) const { return LxMainRibbon::GetPictureRect(m_gallery, picture); }
    // The first picture whose rectangle holds the point; −1 over the gaps between pictures.
    int ItemAt(const wxPoint& point) const override
    {
        for (int picture = 0; picture < int(m_pictures.size()); ++picture)
            if (PictureRect(picture).Contains(point))
                return picture;
        return -1;
    }
    int GetItemCount() const override { return int(m_pictures.size()); }
    int GetColumns() const override { return Columns(m_gallery); }
    // The owner dismisses the popup and posts the choice.
    void Choose(int picture) override { m_owner->ChoosePicture(m_gallery, picture); }
    void Paint(wxDC& dc) const override
    {
        dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU)));
        dc.Clear();
        for (int picture = 0; picture < int(m_pictures.size()); ++picture)
        {
            const wxRect rect = PictureRect(picture);
            dc.DrawBitmap(m_pictures[std::size_t(picture)], rect.GetTopLeft());
            if (picture == GetHot())
            {
                dc.SetBrush(*wxTRANSPARENT_BRUSH);
                dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), 2));
                // The highlight frame lies one pixel outside the picture.
                dc.DrawRectangle(wxRect(rect).Inflate(1));
            }
        }
    }

    LxMainRibbon* m_owner;
    int m_gallery;
    std::vector<wxBitmap> m_pictures;
};

/// A bar of buttons in a panel, each with its large and small art; `compact`
/// for a panel laid out by a sizer.
LxRibbonButtons* AddButtons(wxWindow* parent, std::initializer_list<Item> items, bool compact = false)
{
    auto* bar = new LxRibbonButtons(parent, wxID_ANY, compact);
    for (const Item& item : items)
    {
        const wxString label = item.label;
        const wxBitmap large = CommandArt(item.id, label, kLargeArt);
        const wxBitmap little = CommandArt(item.id, label, kSmallArt);
        const wxRibbonButtonKind kind = item.kind == Kind::Toggle     ? wxRIBBON_BUTTON_TOGGLE
                                        : item.kind == Kind::DropDown ? wxRIBBON_BUTTON_DROPDOWN
                                                                      : wxRIBBON_BUTTON_NORMAL;
        bar->AddButton(item.id, label, large, little, wxNullBitmap, wxNullBitmap, kind, label);
    }
    return bar;
}

/// A tool bar of icons in a panel, in `rows` rows.
wxRibbonToolBar* AddTools(wxWindow* parent, std::initializer_list<Item> items, int rows)
{
    // Only Toggle items become toggle tools; SetRows sets both the minimum and the maximum row
    // count to `rows`.
    auto* tools = new wxRibbonToolBar(parent, wxID_ANY);
    for (const Item& item : items)
    {
        tools->AddTool(item.id, CommandArt(item.id, item.label, kSmallArt), item.label,
                       item.kind == Kind::Toggle ? wxRIBBON_BUTTON_TOGGLE : wxRIBBON_BUTTON_NORMAL);
    }
    tools->SetRows(rows, rows);
    return tools;
}

// The panel's icon is the given command's picture at the small size.
wxRibbonPanel* AddPanel(wxRibbonPage* page, const wxString& label, int id)
{
    return new LxRibbonPanel(page, label, CommandArt(id, label, kSmallArt));
}

/// The commands of the application menu that nothing handles: shown, never enabled
/// (Print's item opens its sub-menu all the same).
constexpr int kUnhandledCommands[] = {LxMainRibbon::ID_FILE_NEW_FRAME,   LxMainRibbon::ID_FILE_SAVE,
                                      LxMainRibbon::ID_FILE_SAVE_AS,     LxMainRibbon::ID_FILE_CLOSE,
                                      LxMainRibbon::ID_FILE_PRINT,       LxMainRibbon::ID_FILE_PRINT_DIRECT,
                                      LxMainRibbon::ID_FILE_PRINT_PREVIEW};

/// The quick-access commands.
constexpr int kQuickAccess[] = {LX_ID_ZOOM_RECT, LX_ID_PAN, LX_ID_FIT_TO_WINDOW, LX_ID_ZOOM_IN, LX_ID_ZOOM_OUT};

/// The number boxes are 40 pixels wide where that holds a four-digit number
/// and the cursor. GTK's entries keep wide margins, in which 40 pixels showed
/// slice 300 as "30".
int NumberBoxWidth(const wxTextCtrl& box)
{
    return std::max(LxMainRibbon::kNumberBoxWidth, box.GetSizeFromTextSize(box.GetTextExtent(L"0000 ").x).x);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Button bars

void LxRibbonButtons::EnableButton(int id, bool enable)
{
    // Kept in m_enabled because IsButtonEnabled answers from it; a button never set counts as
    // enabled.
    m_enabled[id] = enable;
    wxRibbonButtonBar::EnableButton(id, enable);
}

void LxRibbonButtons::ToggleButton(int id, bool checked)
{
    // Kept in m_ticked for IsButtonTicked; a button never set counts as not ticked.
    m_ticked[id] = checked;
    wxRibbonButtonBar::ToggleButton(id, checked);
}

wxSize LxRibbonButtons::DoGetBestSize() const
{
    // A compact bar asks for no more than its minimum size.
    return m_compact ? GetMinSize() : wxRibbonButtonBar::DoGetBestSize();
}

bool LxRibbonButtons::IsButtonEnabled(int id) const
{
    const auto found = m_enabled.find(id);
    return found == m_enabled.end() || found->second;
}

bool LxRibbonButtons::IsButtonTicked(int id) const
{
    const auto found = m_ticked.find(id);
    return found != m_ticked.end() && found->second;
}

// ---------------------------------------------------------------------------------------------
// Building

LxMainRibbon::LxMainRibbon(CMainFrame* frame)
    : wxRibbonBar(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                  wxRIBBON_BAR_SHOW_PAGE_LABELS | wxRIBBON_BAR_SHOW_PANEL_EXT_BUTTONS |
                      wxRIBBON_BAR_SHOW_HELP_BUTTON),
      m_frame(frame)
{
    // Pages and their panels exist before Realize lays them out, and the tab row's buttons come
    // after it; _PlaceTabRow does nothing until all three of its controls exist.
    _BuildMenus();
    _BuildHome();
    _BuildTools();
    Realize();
    _BuildApplicationButton();
    _BuildQuickAccess();
    _BuildStyleButton();
    Bind(wxEVT_RIBBONBUTTONBAR_CLICKED, &LxMainRibbon::_OnClicked, this);
    Bind(wxEVT_RIBBONBUTTONBAR_DROPDOWN_CLICKED, &LxMainRibbon::_OnDropDown, this);
    // A tool's click posts its id as a command.
    Bind(wxEVT_RIBBONTOOLBAR_CLICKED, [this](wxRibbonToolBarEvent& event) { _Post(event.GetId()); });
    Bind(wxEVT_RIBBONBAR_HELP_CLICK, [this](wxRibbonBarEvent&) { PopupMenu(GetDropDownMenu(ID_HELP_TOPICS)); });
    // Skipped so the ribbon's own layout still runs; the tab row is then placed for the new width.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        _PlaceTabRow();
    });
    // The colour-scheme gallery's choice and a drop-down menu's item reach the ribbon on their way to the frame.
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
        event.Skip();
        m_foldedDropDowns->Close();
    });
    m_foldedDropDowns = std::make_unique<LxFoldedDropDowns>(this);
    // Needs the frame's document: without one, no command is registered.
    _RegisterCommands();
    ApplyLook(LxGetApplicationLook());
    // LxKeyTips gathers the key tips through _CollectKeyTips when it asks for them.
    m_keyTips = std::make_unique<LxKeyTips>(frame, [this] { return _CollectKeyTips(); });
}

LxMainRibbon::~LxMainRibbon()
{
    // Undoes the two bindings that _RegisterCommands made on the frame.
    m_frame->Unbind(wxEVT_MENU, &LxMainRibbon::_OnLayoutGallery, this, ID_TILE_LAYOUTS);
    m_frame->Unbind(wxEVT_MENU, &LxMainRibbon::_OnLayoutGallery, this, ID_3D_LAYOUTS);
}

void LxMainRibbon::_OnLayoutGallery(wxCommandEvent& event)
{
    // The event's int carries the picture's index, as _Post set it.
    _ChooseLayout(event.GetId(), event.GetInt());
}

void LxMainRibbon::_BuildMenus()
{
    // The menus live in m_menus, owned by the ribbon, and GetDropDownMenu looks them up there.
    auto presets = std::make_unique<wxMenu>();
    for (const RibbonPreset& preset : kRibbonPresets)
        presets->Append(_MenuItemId(preset.id), preset.name);
    m_menus[LX_ID_LUT_PRESETS] = std::move(presets);

    auto styles = std::make_unique<wxMenu>();
    // The radio items' ids are the look numbers 144 to 147, which the style button compares with
    // m_look.
    styles->AppendRadioItem(144, L"&Blue Style");
    styles->AppendRadioItem(145, L"Blac&k Style");
    styles->AppendRadioItem(146, L"&Silver Style");
    styles->AppendRadioItem(147, L"&Aqua Style");
    m_menus[ID_STYLE] = std::move(styles);

    // The application menu; the recent-document list stays empty, as the program keeps none.
    auto application = std::make_unique<wxMenu>();
    // Each item's id goes through _MenuItemId, and the item takes its command's picture.
    const auto add = [this](wxMenu& menu, int command, const wxString& label) {
        auto* item = new wxMenuItem(&menu, _MenuItemId(command), label);
        item->SetBitmap(CommandArt(command, label, kSmallArt));
        menu.Append(item);
    };
    add(*application, ID_FILE_NEW_FRAME, L"New &Frame");
    add(*application, ID_FILE_NEW, L"&New\tCtrl+N");
    add(*application, ID_FILE_OPEN, L"&Open...");
    add(*application, LX_ID_OPEN_DIRECTORY, L"Open &Directory");
    add(*application, ID_FILE_SAVE, L"&Save");
    add(*application, ID_FILE_SAVE_AS, L"Save &As...");
    auto* print = new wxMenu;
    // A disabled title line, which _UpdateMenuItems leaves alone.
    print->Append(ID_PRINT_LABEL, L"Preview and print the document")->Enable(false);
    print->AppendSeparator();
    add(*print, ID_FILE_PRINT_DIRECT, L"&Quick Print");
    add(*print, ID_FILE_PRINT_PREVIEW, L"Print Pre&view");
    add(*print, ID_FILE_PRINT_SETUP, L"Print Set&up");
    // The sub-menu's item has an id of its own, mapped to ID_FILE_PRINT so GetMenuCommand names
    // its command.
    auto* printItem = new wxMenuItem(application.get(), wxID_ANY, L"&Print", wxString(), wxITEM_NORMAL, print);
    printItem->SetBitmap(CommandArt(ID_FILE_PRINT, L"Print", kSmallArt));
    application->Append(printItem);
    m_menuCommands[printItem->GetId()] = ID_FILE_PRINT;
    // Key tips "p" (its mnemonic) and "w" (its sub-menu).
    LxAddSubMenuKey(*application, *printItem, L'w');
    application->AppendSeparator();
    add(*application, ID_FILE_CLOSE, L"&Close");
    application->AppendSeparator();
    // Disabled, and left alone by _UpdateMenuItems.
    application->Append(ID_RECENT_DOCUMENTS, L"Recent Documents")->Enable(false);
    application->AppendSeparator();
    add(*application, LX_ID_APP_EXIT, L"E&xit");
    m_menus[ID_APPLICATION_MENU] = std::move(application);

    auto help = std::make_unique<wxMenu>();
    help->Append(_MenuItemId(ID_HELP_TOPICS), L"&Help Topics");
    help->Append(_MenuItemId(LX_ID_APP_ABOUT), L"&About Velmora DICOM Viewer...");
    m_menus[ID_HELP_TOPICS] = std::move(help);
}

// Ids below kLargestMenuItemId serve as menu item ids as they are. A larger one gets a fresh
// control id, which is recorded in m_menuCommands and bound on the ribbon so that choosing the
// item posts the command.
int LxMainRibbon::_MenuItemId(int command)
{
    if (command < kLargestMenuItemId)
        return command;
    const int item = wxWindow::NewControlId();
    m_menuCommands[item] = command;
    Bind(wxEVT_MENU, [this, command](wxCommandEvent&) { _Post(command); }, item);
    return item;
}

int LxMainRibbon::GetMenuCommand(int item) const
{
    const auto found = m_menuCommands.find(item);
    // An id with no mapping is its own command.
    return found != m_menuCommands.end() ? found->second : item;
}

void LxMainRibbon::_BuildHome()
{
    auto* home = new LxRibbonPage(this, L"Home");
    home->SetFoldOrder({L"Time Frame Navigation", L"Window", L"Layout", L"View", L"File", L"Slice Navigation"});

    AddButtons(AddPanel(home, L"File", LX_ID_OPEN_FILE), {{LX_ID_OPEN_FILE, L"Open File"},
                                                          {LX_ID_OPEN_DIRECTORY, L"Open Directory"},
                                                          {LX_ID_OPEN_SERIES, L"Open Series"},
                                                          {LX_ID_CLOSE_PROJECT, L"Close"}},
               true);

    wxRibbonPanel* view = AddPanel(home, L"View", LX_ID_ZOOM_RECT);
    auto* viewSizer = new wxBoxSizer(wxHORIZONTAL);
    // Three rows of two tools: a tool bar's group never splits over rows.
    auto* viewTools = new wxBoxSizer(wxVERTICAL);
    viewTools->Add(AddTools(view, {{LX_ID_ZOOM_RECT, L"Zoom Window"}, {LX_ID_PAN, L"Pan"}}, 1));
    viewTools->Add(AddTools(view, {{LX_ID_FIT_TO_WINDOW, L"Fit to Window"}, {LX_ID_ZOOM_IN, L"Zoom In"}}, 1));
    viewTools->Add(
        AddTools(view, {{LX_ID_ZOOM_OUT, L"Zoom Out"}, {LX_ID_WINDOW_LEVEL, L"Window level", Kind::Toggle}}, 1));
    viewSizer->Add(viewTools, 0, wxALIGN_CENTER_VERTICAL);
    m_colorSchemes = CRibbonListButton::CreateColorSchemeGallery(view);
    // Registered under the gallery's command, so IsItemEnabled finds it.
    m_controls[CRibbonListButton::kColorSchemeCommand] = m_colorSchemes;
    SizeWithoutTransitions(*m_colorSchemes);
    // The picture stands above the label.
    m_colorSchemes->SetBitmap(CommandArt(LX_ID_COLOR_SCHEME_GALLERY, L"Color Scheme", kSmallArt), wxTOP);
    viewSizer->Add(m_colorSchemes, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    // Compact, since the sizer lays it out.
    viewSizer->Add(AddButtons(view, {{LX_ID_LUT_PRESETS, L"LUT Presets", Kind::DropDown}}, true), 0, wxEXPAND);
    viewSizer->AddSpacer(6);
    auto* switches = new wxBoxSizer(wxVERTICAL);
    switches->Add(_AddCheckBox(view, LX_ID_SHOW_METADATA, L"Metadata"));
    switches->Add(_AddCheckBox(view, LX_ID_SHOW_ANNOTATIONS, L"Annotation"));
    switches->Add(_AddCheckBox(view, LX_ID_SHOW_CROSSHAIR, L"Crosshairs"));
    viewSizer->Add(switches, 0, wxALIGN_CENTER_VERTICAL);
    view->SetSizer(viewSizer);

    // Both navigation panels are built the same way from their id lists.
    _BuildNavigationPanel(home, L"Slice Navigation", kSliceIds, LX_ID_SLICE_SLIDER, LX_ID_SYNC_PANES,
                          L"Synchronize Panes");
    _BuildNavigationPanel(home, L"Time Frame Navigation", kTimeIds, LX_ID_TIME_SLIDER, LX_ID_SYNC_TIME,
                          L"Synchronize Time Frames");

    AddButtons(AddPanel(home, L"Layout", ID_TILE_LAYOUTS),
               {{ID_TILE_LAYOUTS, L"Tile Layout", Kind::DropDown}, {ID_3D_LAYOUTS, L"3D Layouts", Kind::DropDown}});

    // Compact: its toggles stand in columns of three.
    AddButtons(AddPanel(home, L"Window", LX_ID_VIEW_STATUS_BAR),
               {{LX_ID_VIEW_STATUS_BAR, L"Status Bar", Kind::Toggle},
                {LX_ID_VIEW_INFORMATION, L"Information", Kind::Toggle},
                {LX_ID_VIEW_OUTPUT, L"Message Console", Kind::Toggle},
                {LX_ID_VIEW_PATIENT_INDEX, L"Patient Index", Kind::Toggle},
                {LX_ID_VIEW_IMAGE_SETS, L"Image Sets", Kind::Toggle},
                {LX_ID_VIEW_HISTOGRAM, L"Histogram", Kind::Toggle}},
               true);
}

void LxMainRibbon::_BuildNavigationPanel(wxRibbonPage* page, const wxString& label, const int* ids, int slider,
                                         int sync, const wxString& syncLabel)
{
    // The panel's icon is the picture of the first id, First.
    wxRibbonPanel* panel = AddPanel(page, label, ids[0]);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(AddTools(panel, {{ids[0], L"First"}, {ids[1], L"Previous"}}, 1), 0, wxALIGN_CENTER_VERTICAL);
    // Enter reaches the box's handlers and the number sits at the right; the box's id is the go-to
    // command.
    auto* box = new wxTextCtrl(panel, ids[2], wxString(), wxDefaultPosition, wxDefaultSize,
                               wxTE_PROCESS_ENTER | wxTE_RIGHT);
    box->SetInitialSize(wxSize(NumberBoxWidth(*box), -1));
    // Registered so that GetNumberBox finds it.
    m_controls[ids[2]] = box;
    buttons->Add(box, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 2);
    buttons->Add(AddTools(panel, {{ids[3], L"Next"}, {ids[4], L"Last"}}, 1), 0, wxALIGN_CENTER_VERTICAL);
    column->Add(buttons, 0);
    auto* bar = new wxSlider(panel, slider, 50, 0, 100, wxDefaultPosition, wxSize(kSliderWidth, -1));
    RedrawKnobWhenAllocated(*bar);
    // Registered so that GetSlider finds it.
    m_controls[slider] = bar;
    column->Add(bar, 0);
    column->Add(_AddCheckBox(panel, sync, syncLabel), 0, wxTOP, 2);
    panel->SetSizer(column);
}

// Each check box posts its own id as a command when clicked, and is registered so that GetCheckBox
// and IsItemTicked find it.
wxCheckBox* LxMainRibbon::_AddCheckBox(wxWindow* parent, int id, const wxString& label)
{
    auto* box = new wxCheckBox(parent, id, label);
    box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) { _Post(event.GetId()); });
    m_controls[id] = box;
    return box;
}

void LxMainRibbon::_BuildTools()
{
    auto* tools = new LxRibbonPage(this, L"Tools");
    tools->SetFoldOrder({L"Options", L"Export", L"Transformations", L"Measurement and Annotations"});
    AddButtons(AddPanel(tools, L"Export", LX_ID_EXPORT_VIEW), {{LX_ID_EXPORT_VIEW, L"Current View"},
                                                               {LX_ID_COPY_TO_CLIPBOARD, L"Copy to Clipboard"},
                                                               {LX_ID_EXPORT_ALL, L"All Frames"}});
    AddButtons(AddPanel(tools, L"Transformations", LX_ID_ROTATE_CW),
               {{LX_ID_ROTATE_CW, L"Rotate Right 90\u00BA"},
                {LX_ID_ROTATE_CCW, L"Rotate Left 90\u00BA"},
                {LX_ID_FLIP_HORIZONTAL, L"Flip Horizontal"},
                {LX_ID_FLIP_VERTICAL, L"Flip Vertical"}});
    AddButtons(AddPanel(tools, L"Measurement and Annotations", LX_ID_MEASURE_DISTANCE),
               {{LX_ID_MEASURE_DISTANCE, L"Distance"},
                {LX_ID_MEASURE_ANGLE, L"Angle"},
                {LX_ID_TEXT_ANN, L"Text"},
                {LX_ID_ARROW_ANN, L"Arrow"},
                {LX_ID_DEL_ANN, L"Delete"},
                {LX_ID_MODIFY_ANN, L"Modify"},
                {LX_ID_CLEAR_ANN, L"Clear"},
                {LX_ID_CLEAR_ALL_ANN, L"Clear All"}});
    AddButtons(AddPanel(tools, L"Options", LX_ID_OPTIONS), {{LX_ID_OPTIONS, L"Options"}});
}

void LxMainRibbon::_BuildStyleButton()
{
    // The style button drops down the Style menu; before the menu shows, the radio item whose id
    // equals m_look is checked.
    m_style = new LxRibbonTabButton(this, ID_STYLE, L"Style", GetDropDownMenu(ID_STYLE), false);
    m_style->SetToolTip(L"Modify Visual Style\nChoose one of the Office 2007 themes");
    m_style->SetBeforeShow([this] {
        for (wxMenuItem* item : GetDropDownMenu(ID_STYLE)->GetMenuItems())
            item->Check(item->GetId() == m_look);
    });
    _PlaceTabRow();
}

void LxMainRibbon::_BuildApplicationButton()
{
    m_application =
        new LxRibbonTabButton(this, ID_APPLICATION_MENU, L"File", GetDropDownMenu(ID_APPLICATION_MENU), true);
    // The application menu's items are enabled afresh each time before it shows.
    m_application->SetBeforeShow([this] { _UpdateApplicationMenu(); });
}

// The quick-access tools take their labels from the Home page's tools with the same ids. A tool
// not found there gives an empty label, whose letter picture is a bullet, and a click posts the
// id.
void LxMainRibbon::_BuildQuickAccess()
{
    std::vector<LxQuickAccessBar::Tool> tools;
    for (int id : kQuickAccess)
    {
        wxString label;
        if (const wxRibbonToolBar* bar = FindTools(id))
            label = bar->GetToolHelpString(id);
        tools.push_back({id, label, CommandArt(id, label, kSmallArt)});
    }
    m_quickAccess = new LxQuickAccessBar(this, std::move(tools), [this](int id) { _Post(id); });
}

void LxMainRibbon::_UpdateApplicationMenu()
{
    _UpdateMenuItems(*GetDropDownMenu(ID_APPLICATION_MENU));
}

// Enables each item by asking the frame through an update-UI probe, and returns whether any item
// came out enabled. Separators, the recent-documents line and the print label are left as they
// are.
bool LxMainRibbon::_UpdateMenuItems(wxMenu& menu)
{
    bool anyEnabled = false;
    for (wxMenuItem* item : menu.GetMenuItems())
    {
        if (item->IsSeparator() || item->GetId() == ID_RECENT_DOCUMENTS || item->GetId() == ID_PRINT_LABEL)
            continue;
        bool enabled = false;
        const int command = GetMenuCommand(item->GetId());
        // A sub-menu's item opens while any of its items can run, as the sub-menu is reached through it.
        if (item->IsSubMenu())
            enabled = _UpdateMenuItems(*item->GetSubMenu());
        else if (std::find(std::begin(kUnhandledCommands), std::end(kUnhandledCommands), command) ==
                 std::end(kUnhandledCommands))
        {
            // The probe goes through the frame's handlers; an item that no handler sets counts as
            // enabled.
            wxUpdateUIEvent probe(command);
            probe.SetEventObject(m_frame);
            m_frame->GetEventHandler()->ProcessEvent(probe);
            enabled = !probe.GetSetEnabled() || probe.GetEnabled();
        }
        item->Enable(enabled);
        anyEnabled = anyEnabled || enabled;
    }
    return anyEnabled;
}

// Places the File button, the quick-access bar and the style button in the tab row, then sets the
// tab margins between them. With a File button 60 wide and a bar 80 wide, the bar starts at 68 and
// the tabs at 152; nothing happens until all three controls exist.
void LxMainRibbon::_PlaceTabRow()
{
    if (m_style == nullptr || m_application == nullptr || m_quickAccess == nullptr)
        return;
    // The tab row's height, at least 1, so controls still get a size before the ribbon has laid
    // out its tabs.
    const int tabs = std::max(m_tab_height, 1);
    constexpr int kGap = 4;
    const wxSize application = m_application->GetBestSize();
    m_application->SetSize(kGap, 0, application.x, tabs);
    const wxSize quick = m_quickAccess->GetBestSize();
    const int quickLeft = kGap + application.x + kGap;
    m_quickAccess->SetSize(quickLeft, 0, quick.x, tabs);
    // Beside the tabs, left of the help button.
    const wxSize style = m_style->GetBestSize();
    // The help button's area when the art provider gives one; otherwise the client's right edge is
    // used.
    const wxRect help = GetArtProvider()->GetRibbonHelpButtonArea(GetSize());
    const int right = (help.IsEmpty() ? GetClientSize().x : help.x) - kGap;
    // The style button ends kGap to the left of the help button, clamped at the ribbon's left edge
    // when the ribbon is narrower than the button.
    m_style->SetSize(std::max(right - style.x, 0), 0, style.x, tabs);
    const int left = quickLeft + quick.x + kGap;
    // The right margin runs from the style button's left edge to the client's right edge, plus a
    // gap.
    const int rightMargin = GetClientSize().x - m_style->GetPosition().x + kGap;
    // Margins are set, and the ribbon refreshed, only when they change.
    if (left != m_tab_margin_left || rightMargin != m_tab_margin_right)
    {
        SetTabCtrlMargins(left, rightMargin);
        Refresh();
    }
}

// Caps the best width at the tab row's minimum, its margins plus the tabs' minimum width, so the
// frame can be narrower than the ribbon's panels at full size.
wxSize LxMainRibbon::DoGetBestSize() const
{
    wxSize best = wxRibbonBar::DoGetBestSize();
    int row = m_tab_margin_left + m_tab_margin_right + m_tabs_total_width_minimum;
    best.x = std::min(best.x, row);
    return best;
}

// The panel with this label on the page with this label; null when either is absent.
LxRibbonPanel* LxMainRibbon::FindPanel(const wxString& page, const wxString& panel) const
{
    for (std::size_t k = 0; k < m_pages.GetCount(); ++k)
    {
        if (m_pages.Item(k).page->GetLabel() != page)
            continue;
        for (wxWindow* child : m_pages.Item(k).page->GetChildren())
            if (auto* found = dynamic_cast<LxRibbonPanel*>(child); found != nullptr && found->GetLabel() == panel)
                return found;
    }
    return nullptr;
}

wxBitmap LxMainRibbon::GetCommandArt(int id, const wxString& label, int size)
{
    return CommandArt(id, label, size);
}

wxString LxMainRibbon::GetThemeIconName(int id)
{
    const wchar_t* name = ThemeIconName(id);
    return name != nullptr ? wxString(name) : wxString();
}

// ---------------------------------------------------------------------------------------------
// Looks

void LxMainRibbon::GetLookColours(int look, wxColour& primary, wxColour& secondary, wxColour& tertiary)
{
    secondary = wxColour(255, 223, 114);
    tertiary = wxColour(0, 0, 0);
    switch (look)
    {
    case 129: // basic
        primary = wxColour(212, 208, 200);
        secondary = wxColour(49, 106, 197);
        break;
    case 140: // Office XP
        primary = wxColour(219, 216, 209);
        secondary = wxColour(182, 189, 210);
        break;
    case 141: // Windows XP
        primary = wxColour(236, 233, 216);
        secondary = wxColour(49, 106, 197);
        break;
    case 142: // Office 2003
        primary = wxColour(158, 190, 245);
        secondary = wxColour(255, 191, 113);
        break;
    case 143: // Visual Studio 2005
        primary = wxColour(228, 226, 213);
        secondary = wxColour(193, 210, 238);
        break;
    case 145: // black
        primary = wxColour(83, 83, 83);
        tertiary = wxColour(255, 255, 255);
        break;
    case 146: // silver
        primary = wxColour(208, 212, 221);
        break;
    case 147: // aqua
        primary = wxColour(165, 217, 233);
        break;
    default: // blue
        primary = wxColour(194, 216, 241);
        break;
    }
}

// m_look keeps the look asked for, and a look from 144 to 147 is remembered as the style. A look
// outside 129 and 140 to 147 is drawn with the remembered style, so after 146, look 200 draws
// silver.
void LxMainRibbon::ApplyLook(int look)
{
    m_look = look;
    const bool known = look == 129 || (look >= 140 && look <= kLastRibbonLook);
    if (look >= kFirstOffice2007Look && look <= kLastRibbonLook)
        m_office2007Look = look;
    wxColour primary, secondary, tertiary;
    GetLookColours(known ? look : m_office2007Look, primary, secondary, tertiary);
    // The art provider takes the three colours, and Refresh asks for a repaint.
    GetArtProvider()->SetColourScheme(primary, secondary, tertiary);
    Refresh();
}

// ---------------------------------------------------------------------------------------------
// Commands

CLynmarDoc* LxMainRibbon::_Document() const
{
    return dynamic_cast<CLynmarDoc*>(m_frame->GetDocument());
}

// Tile picture p is layout p+1 for p from 0 to 8. 3D picture 0 is layout 1, and 3D picture p from
// 1 to 7 is layout 11+p, so picture 3 is 14; anything else gives 0.
int LxMainRibbon::LayoutOfPicture(int gallery, int picture)
{
    constexpr int kTileLayouts = 9;
    constexpr int k3DLayouts = 8;
    constexpr int kFirst3DLayout = 12;
    if (gallery == ID_TILE_LAYOUTS && picture >= 0 && picture < kTileLayouts)
        return picture + 1;
    if (gallery == ID_3D_LAYOUTS && picture >= 0 && picture < k3DLayouts)
        return picture == 0 ? 1 : kFirst3DLayout + picture - 1;
    return 0;
}

// Without a document nothing is registered, the frame bindings included.
void LxMainRibbon::_RegisterCommands()
{
    CLynmarDoc* document = _Document();
    if (document == nullptr)
        return;
    LxCommandTable& commands = document->GetCommands();
    // The document enables the galleries and passes their choices to the frame.
    m_frame->Bind(wxEVT_MENU, &LxMainRibbon::_OnLayoutGallery, this, ID_TILE_LAYOUTS);
    m_frame->Bind(wxEVT_MENU, &LxMainRibbon::_OnLayoutGallery, this, ID_3D_LAYOUTS);
    // Done as a choice in the tile-layout gallery.
    commands.Add(ID_LAYOUT_SWITCH, [this](wxCommandEvent&) {
        constexpr int kAutomaticGridPicture = 8;
        // From layout 1 this chooses picture 8, layout 9's measured grid; from any other layout it
        // chooses picture 0, layout 1.
        _ChooseLayout(ID_TILE_LAYOUTS, m_frame->GetLayout() == 1 ? kAutomaticGridPicture : 0);
    });
    commands.Add(ID_FILE_OPEN, [this](wxCommandEvent&) { _OpenFiles(); });

    // The gallery's row k is colour scheme command k, with its enabling.
    if (!commands.Has(CRibbonListButton::kColorSchemeCommand))
        commands.Add(
            CRibbonListButton::kColorSchemeCommand,
            [document](wxCommandEvent& event) {
                // Rows outside 0 to 15 are dropped.
                if (event.GetInt() < 0 || event.GetInt() > kLastSchemeRow)
                    return;
                // Row k becomes the document's colour-scheme command LX_ID_COLOR_SCHEME_FIRST plus
                // k.
                wxCommandEvent scheme(wxEVT_MENU, LX_ID_COLOR_SCHEME_FIRST + event.GetInt());
                document->OnCmdMsg(scheme);
            },
            [document] {
                wxUpdateUIEvent probe(LX_ID_COLOR_SCHEME_FIRST);
                // Enabled unless the table handles the first scheme's id and disables it.
                return !document->GetCommands().UpdateUI(probe) || !probe.GetSetEnabled() || probe.GetEnabled();
            });
}

// Switches the frame to the chosen picture's layout, keeping the slice the active slice view
// showed; an unknown picture, or the layout already shown, does nothing.
void LxMainRibbon::_ChooseLayout(int gallery, int picture)
{
    const int layout = LayoutOfPicture(gallery, picture);
    if (layout == 0 || layout == m_frame->GetLayout())
        return;
    CLynmarDoc* document = _Document();
    LxSliceLoc location;
    constexpr int kFirst3DLayout = 12;
    // The slice is kept, except when a tile layout is chosen while the frame shows layout 12 or
    // above.
    if (const LxSliceView* view = document != nullptr ? document->GetActiveSliceView() : nullptr;
        view != nullptr && (gallery != ID_TILE_LAYOUTS || m_frame->GetLayout() < kFirst3DLayout))
        location = view->GetSlice();
    // The active pane is cleared before the switch can destroy its pane.
    m_frame->SetActivePane(nullptr);
    m_frame->SetLayout(layout);
    // A 3D layout is set up only when there is a valid slice to show; other layouts are set up
    // even without one.
    if (document != nullptr && (gallery != ID_3D_LAYOUTS || location.IsValid()))
        document->SetUpViews(HINT_PROJECT_CHANGED, location);
    if (auto* pane = dynamic_cast<LxView*>(m_frame->GetPane(LxFrameEx::kGridPaneId)))
    {
        m_frame->SetActivePane(pane);
        m_frame->UpdatePaneState(pane);
        // The pane that held the keyboard is gone with the old layout; keys must still reach the frame.
        const wxWindow* focus = wxWindow::FindFocus();
        if (focus == nullptr || focus == m_frame || wxGetTopLevelParent(const_cast<wxWindow*>(focus)) != m_frame)
            pane->SetFocus();
    }
}

void LxMainRibbon::_OpenFiles()
{
    CLynmarDoc* document = _Document();
    if (document == nullptr)
        return;
    LxOpenFileDialog dialog(m_frame);
    // An empty chosen path opens nothing.
    if (dialog.ShowModal() == wxID_OK && !dialog.GetChosenPath().empty())
        document->OpenFile(dialog.GetChosenPath());
}

// Queued rather than processed at once, so the frame handles the command after the current handler
// returns; value travels as the event's int.
void LxMainRibbon::_Post(int id, int value)
{
    // A command chosen in a folded panel's drop-down closes it, as a menu closes.
    m_foldedDropDowns->Close();
    auto* command = new wxCommandEvent(wxEVT_MENU, id);
    command->SetInt(value);
    // wxQueueEvent takes ownership of the event.
    wxQueueEvent(m_frame->GetEventHandler(), command);
}

void LxMainRibbon::_OnClicked(wxRibbonButtonBarEvent& event)
{
    _Post(event.GetId());
}

void LxMainRibbon::_OnDropDown(wxRibbonButtonBarEvent& event)
{
    const int id = event.GetId();
    // Not from inside the bar's handler: a folded panel's drop-down that holds
    // the bar may close while the gallery takes the pointer.
    if (id == ID_TILE_LAYOUTS || id == ID_3D_LAYOUTS)
        CallAfter([this, id] { ShowLayoutGallery(id); });
    else if (wxMenu* menu = GetDropDownMenu(id))
        event.PopupMenu(menu);
}

// ---------------------------------------------------------------------------------------------
// Galleries

wxPopupTransientWindow* LxMainRibbon::ShowLayoutGallery(int gallery)
{
    // Dropped down below its own button in the bar that holds it; returns null when no bar holds
    // the gallery's button.
    LxRibbonButtons* buttons = FindButtons(gallery);
    if (buttons == nullptr)
        return nullptr;
    // One gallery at a time: the open one is dismissed first.
    if (m_gallery)
        m_gallery->Dismiss();
    auto* popup = new LxLayoutGalleryPopup(this, buttons, gallery);
    m_gallery = popup;
    const wxRect button = buttons->GetItemRect(gallery);
    // Positioned at the button's bottom-left corner in screen coordinates.
    popup->Position(buttons->ClientToScreen(button.GetBottomLeft()), wxSize(0, 0));
    popup->Popup();
    return popup;
}

// Picture p sits at column p % columns and row p / columns, each cell being kPictureSize plus
// kPictureGap, after a first gap: picture 5 in 3 columns is at column 2, row 1.
wxRect LxMainRibbon::GetPictureRect(int gallery, int picture)
{
    const int columns = gallery == ID_TILE_LAYOUTS ? kTileColumns : k3DColumns;
    const int cell = kPictureSize + kPictureGap;
    return wxRect(kPictureGap + picture % columns * cell, kPictureGap + picture / columns * cell, kPictureSize,
                  kPictureSize);
}

// The gallery id goes out as the command and the picture as the event's int, which
// _OnLayoutGallery hands to _ChooseLayout.
void LxMainRibbon::ChoosePicture(int gallery, int picture)
{
    if (m_gallery)
        m_gallery->Dismiss();
    _Post(gallery, picture);
}

// ---------------------------------------------------------------------------------------------
// Finding elements

namespace
{
/// The first window of type T among the ribbon's, the drop-downs of its folded
/// panels included, for which `has` holds; null when none.
template <typename T, typename Has> T* FindElement(const wxRibbonBar* ribbon, Has has)
{
    // pending is a stack, so the search goes depth first, last child first, and returns the first
    // match.
    std::vector<wxWindow*> pending{const_cast<wxRibbonBar*>(ribbon)};
    while (!pending.empty())
    {
        wxWindow* window = pending.back();
        pending.pop_back();
        if (auto* found = dynamic_cast<T*>(window); found != nullptr && has(*found))
            return found;
        // A folded panel's controls move to its drop-down while it is open.
        if (auto* panel = dynamic_cast<wxRibbonPanel*>(window); panel != nullptr && panel->GetExpandedPanel() != nullptr)
            pending.push_back(panel->GetExpandedPanel());
        for (wxWindow* child : window->GetChildren())
            pending.push_back(child);
    }
    return nullptr;
}
} // namespace

LxRibbonButtons* LxMainRibbon::FindButtons(int id) const
{
    // The bar that holds a button with this id.
    return FindElement<LxRibbonButtons>(this, [id](const LxRibbonButtons& buttons) {
        return buttons.GetItemById(id) != nullptr;
    });
}

wxRibbonToolBar* LxMainRibbon::FindTools(int id) const
{
    return FindElement<wxRibbonToolBar>(this, [id](const wxRibbonToolBar& tools) {
        return tools.FindById(id) != nullptr;
    });
}

// Asks the button bars, then the tool bars, then the registered controls; an id found nowhere
// counts as disabled.
bool LxMainRibbon::IsItemEnabled(int id) const
{
    if (const LxRibbonButtons* buttons = FindButtons(id))
        return buttons->IsButtonEnabled(id);
    if (const wxRibbonToolBar* tools = FindTools(id))
        return tools->GetToolEnabled(id);
    const auto control = m_controls.find(id);
    return control != m_controls.end() && control->second->IsThisEnabled();
}

// A registered control that is not a check box counts as not ticked.
bool LxMainRibbon::IsItemTicked(int id) const
{
    if (const LxRibbonButtons* buttons = FindButtons(id))
        return buttons->IsButtonTicked(id);
    if (const wxRibbonToolBar* tools = FindTools(id))
        return tools->GetToolState(id);
    const wxCheckBox* box = GetCheckBox(id);
    return box != nullptr && box->IsChecked();
}

wxSlider* LxMainRibbon::GetSlider(int id) const
{
    const auto control = m_controls.find(id);
    // Null when the id is not registered or its control is of another type.
    return control != m_controls.end() ? dynamic_cast<wxSlider*>(control->second) : nullptr;
}

wxTextCtrl* LxMainRibbon::GetNumberBox(int id) const
{
    const auto control = m_controls.find(id);
    return control != m_controls.end() ? dynamic_cast<wxTextCtrl*>(control->second) : nullptr;
}

wxCheckBox* LxMainRibbon::GetCheckBox(int id) const
{
    const auto control = m_controls.find(id);
    return control != m_controls.end() ? dynamic_cast<wxCheckBox*>(control->second) : nullptr;
}

wxMenu* LxMainRibbon::GetDropDownMenu(int id) const
{
    const auto menu = m_menus.find(id);
    // The menu stays owned by the ribbon.
    return menu != m_menus.end() ? menu->second.get() : nullptr;
}

/*
 * Builds an options page with one row per mouse gesture, each row holding a label, a drawn
 * picture, a key list and a mouse button list, and moves the chosen key and button between those
 * lists and LxOptions::MouseOpSettings. LoadSettings fills the lists from LxOptions and
 * UpdateSettngsCache copies them into m_cache. Every list change runs SynchronizeOps before the
 * cache is refreshed, so during that call the cache still holds the choices as they stood before
 * the change. When a new choice equals another row's, that row takes the changed row's old choice,
 * so the two swap. OnApply writes back each row whose two lists both have a selection.
 */
#include "GesturesOptions.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace
{
// The layout in dialog units.
const wxSize kGesturesPageSize(276, 132);
constexpr int kLabelX = 7;
constexpr int kPictureX = 58;
// Square, as high as a row's lists and a little more.
constexpr int kPictureSide = 16;
constexpr int kKeyX = 99;
constexpr int kKeyWidth = 63;
constexpr int kButtonX = 184;
constexpr int kButtonWidth = 85;
// Top of each row's lists; the picture sits one unit higher and the label kLabelDrop units lower.
constexpr int kRowY[GesturesOptions::ROWS] = {7, 32, 57, 82, 107};
// Labels stand level with the text of their lists.
constexpr int kLabelDrop = 2;

// Indexed by row, in the same order as the gestures that follow OP_GESTURE_PAN.
const wchar_t* const kGestureLabels[GesturesOptions::ROWS] = {L"Pan", L"Smooth Zoom", L"Region Zoom", L"Window/Level",
                                                               L"Scroll slices"};

/// An entry of a list and the value it stands for in LxOptions::MouseOpSettings.
struct Entry
{
    const wchar_t* text;
    int value;
};
// The value fields are stored into and compared with MouseOpSettings.key and .button as they
// stand; a list shows its entries in table order, so a selection index is also an index into the
// table.
const Entry kKeys[] = {{L"Shift", 16}, {L"Ctrl", 17}, {L"Alt", 18}};
const Entry kButtons[] = {{L"Left mouse button", 0}, {L"Right mouse button", 1}, {L"Middle mouse button", 2}};

OP_MODE RowGesture(int row)
{
    // Row 0 is OP_GESTURE_PAN and each later row the next OP_MODE, so the order of kGestureLabels
    // must match the enum's.
    return OP_MODE(OP_GESTURE_PAN + row);
}

wxChoice* MakeList(wxWindow* page, int id, int x, int y, int width, const Entry* begin, const Entry* end)
{
    // Only the width is converted from dialog units; -1 for the height keeps the control's natural
    // height.
    auto* list = new wxChoice(page, id, page->ConvertDialogToPixels(wxPoint(x, y)),
                              wxSize(page->ConvertDialogToPixels(wxSize(width, 0)).x, -1));
    for (const Entry* entry = begin; entry != end; ++entry)
        list->Append(entry->text);
    return list;
}

/// An arrow from `from` to `to` with a head of `head` pixels.
void DrawArrow(wxDC& dc, wxPoint from, wxPoint to, int head)
{
    dc.DrawLine(from, to);
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    // Clamped to 1 so an arrow whose ends meet divides by 1 rather than 0.
    const double length = std::max(1.0, std::hypot(dx, dy));
    const double ux = dx / length;
    const double uy = dy / length;
    // The head's two back corners lie `head` pixels back along the line and 0.6 * head to either
    // side; from (12,12) to (12,1) with head 4 the unit vector is (0,-1) and the triangle is
    // (12,1), (10,5), (14,5).
    const wxPoint tip[] = {to,
                           wxPoint(int(std::lround(to.x - head * ux + head * 0.6 * uy)),
                                   int(std::lround(to.y - head * uy - head * 0.6 * ux))),
                           wxPoint(int(std::lround(to.x - head * ux - head * 0.6 * uy)),
                                   int(std::lround(to.y - head * uy + head * 0.6 * ux)))};
    dc.DrawPolygon(3, tip);
}

/// A magnifier whose glass has its centre at `centre` and radius `r`; a plus inside when `plus`.
void DrawMagnifier(wxDC& dc, wxPoint centre, int r, bool plus)
{
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawCircle(centre, r);
    // 0.7 of r along both axes lands close to the glass's rim, where the handle starts and runs r
    // further out.
    const int handle = r * 7 / 10;
    dc.DrawLine(centre + wxPoint(handle, handle), centre + wxPoint(handle + r, handle + r));
    if (plus)
    {
        // The +1 lets each arm, which a line draws without its last pixel, still reach r/2 on both
        // sides of the centre.
        dc.DrawLine(centre - wxPoint(r / 2, 0), centre + wxPoint(r / 2 + 1, 0));
        dc.DrawLine(centre - wxPoint(0, r / 2), centre + wxPoint(0, r / 2 + 1));
    }
}

/// Selects the first entry standing for `value`; none leaves the selection.
void SelectValue(wxChoice* list, const Entry* begin, const Entry* end, int value)
{
    for (const Entry* entry = begin; entry != end; ++entry)
        if (entry->value == value)
        {
            // The entry's offset from `begin` is its list index, as MakeList appended the entries
            // in table order.
            list->SetSelection(int(entry - begin));
            return;
        }
}

/// The value of the selected entry; `value` stays without a selection.
void SelectedValue(const wxChoice* list, const Entry* begin, const Entry* end, int& value)
{
    const int selected = list->GetSelection();
    // GetSelection gives a negative value when nothing is selected; that, and an index beyond the
    // table, leave `value` as it was.
    if (selected >= 0 && selected < end - begin)
        value = begin[selected].value;
}
} // namespace

wxBitmap GesturesOptions::GesturePicture(int row, int side, const wxColour& background)
{
    // Pictures are at least 8 pixels wide; for side 24 the pen is 2 pixels wide, m is 12 and the
    // arrow heads are 4 pixels.
    const int n = std::max(side, 8);
    wxBitmap picture(n, n, 24);
    wxMemoryDC dc(picture);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    const wxColour ink(32, 64, 128);
    dc.SetPen(wxPen(ink, std::max(1, n / 12)));
    dc.SetBrush(wxBrush(ink));
    const int m = n / 2;
    const int head = std::max(2, n / 6);
    // A row past the four named gestures falls to the default branch.
    switch (OP_MODE(OP_GESTURE_PAN + row))
    {
    case OP_GESTURE_PAN:
        // Four arrows from the centre to points one pixel in from each edge.
        for (const wxPoint to : {wxPoint(m, 1), wxPoint(m, n - 2), wxPoint(1, m), wxPoint(n - 2, m)})
            DrawArrow(dc, wxPoint(m, m), to, head);
        break;
    case OP_GESTURE_SMOOTH_ZOOM:
        DrawMagnifier(dc, wxPoint(n * 2 / 5, n * 2 / 5), n / 3, true);
        break;
    case OP_GESTURE_REGION_ZOOM:
        dc.SetPen(wxPen(ink, 1, wxPENSTYLE_SHORT_DASH));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        // A dashed square over three quarters of the picture, with a smaller plain magnifier at
        // its lower right.
        dc.DrawRectangle(1, 1, n * 3 / 4, n * 3 / 4);
        dc.SetPen(wxPen(ink, std::max(1, n / 12)));
        DrawMagnifier(dc, wxPoint(n * 3 / 5, n * 3 / 5), n / 5, false);
        break;
    case OP_GESTURE_WINDOW_LEVEL:
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawCircle(m, m, m - 2);
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.SetPen(*wxTRANSPARENT_PEN);
        // Angles in degrees counter-clockwise from three o'clock, so 90 to 270 fills the left half
        // black over the white disc; the outline is drawn again afterwards because the arc was
        // filled with no pen.
        dc.DrawEllipticArc(2, 2, n - 4, n - 4, 90, 270);
        dc.SetPen(wxPen(ink, 1));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawCircle(m, m, m - 2);
        break;
    default: // scroll slices
        dc.SetBrush(wxBrush(background));
        // Drawn from the back (slice 2) to the front, each filled with the background so it hides
        // the outline of the one behind.
        for (int slice = 2; slice >= 0; --slice)
            dc.DrawRectangle(1 + slice * n / 10, n / 4 + slice * n / 10, n / 2, n / 2);
        DrawArrow(dc, wxPoint(n * 5 / 6, m), wxPoint(n * 5 / 6, 1), head);
        DrawArrow(dc, wxPoint(n * 5 / 6, m), wxPoint(n * 5 / 6, n - 2), head);
        break;
    }
    // Taking the bitmap out of the DC finishes the drawing before the bitmap is handed out.
    dc.SelectObject(wxNullBitmap);
    return picture;
}

GesturesOptions::GesturesOptions(wxWindow* book) : LxPropertyPage(book, kGesturesPageSize)
{
    for (int row = 0; row < ROWS; ++row)
    {
        new wxStaticText(this, wxID_ANY, kGestureLabels[row],
                         ConvertDialogToPixels(wxPoint(kLabelX, kRowY[row] + kLabelDrop)));
        // The same for every row; pictures are square.
        const int side = ConvertDialogToPixels(wxSize(0, kPictureSide)).y;
        m_pictures.push_back(new wxStaticBitmap(this, wxID_ANY,
                                                GesturePicture(row, side, GetBackgroundColour()),
                                                ConvertDialogToPixels(wxPoint(kPictureX, kRowY[row] - 1)),
                                                wxSize(side, side)));
        m_keyCombos.push_back(MakeList(this, ID_FIRST_KEY + row, kKeyX, kRowY[row], kKeyWidth, std::begin(kKeys),
                                       std::end(kKeys)));
        m_buttonCombos.push_back(MakeList(this, ID_FIRST_BUTTON + row, kButtonX, kRowY[row], kButtonWidth,
                                          std::begin(kButtons), std::end(kButtons)));
    }
    // One handler for every key and button list, reached through the id range from the first key
    // list to the last button list.
    Bind(wxEVT_CHOICE, &GesturesOptions::_OnSelChanged, this, ID_FIRST_KEY, ID_FIRST_BUTTON + ROWS - 1);
}

bool GesturesOptions::OnInitDialog()
{
    // The cache is filled right after loading so SynchronizeOps compares later changes with what
    // was loaded.
    LoadSettings();
    UpdateSettngsCache();
    return LxPropertyPage::OnInitDialog();
}

bool GesturesOptions::LoadSettings()
{
    for (int row = 0; row < ROWS; ++row)
    {
        LxOptions::MouseOpSettings settings;
        // A gesture LxOptions reports no settings for keeps its lists unselected.
        if (LxOptions::Instance()->GetMouseOpSettings(RowGesture(row), settings))
            SetOperation(m_keyCombos[size_t(row)], m_buttonCombos[size_t(row)], settings);
    }
    return false;
}

void GesturesOptions::SetOperation(wxChoice* keyCombo, wxChoice* buttonCombo,
                                   const LxOptions::MouseOpSettings& settings)
{
    // A value found in neither table leaves that list's selection unchanged.
    SelectValue(keyCombo, std::begin(kKeys), std::end(kKeys), settings.key);
    SelectValue(buttonCombo, std::begin(kButtons), std::end(kButtons), settings.button);
}

void GesturesOptions::GetOperation(const wxChoice* keyCombo, const wxChoice* buttonCombo,
                                   LxOptions::MouseOpSettings& settings) const
{
    // An unselected list leaves that field of `settings` untouched.
    SelectedValue(keyCombo, std::begin(kKeys), std::end(kKeys), settings.key);
    SelectedValue(buttonCombo, std::begin(kButtons), std::end(kButtons), settings.button);
}

void GesturesOptions::UpdateSettngsCache()
{
    // resize keeps existing entries, and GetOperation then overwrites only the fields each row has
    // a selection for.
    m_cache.resize(ROWS);
    for (int row = 0; row < ROWS; ++row)
        GetOperation(m_keyCombos[size_t(row)], m_buttonCombos[size_t(row)], m_cache[size_t(row)]);
}

void GesturesOptions::SynchronizeOps(const wxChoice* keyCombo, const wxChoice* buttonCombo)
{
    size_t changed = 0;
    // Finds the row whose two lists are the pair passed in; when none is found the call ends.
    while (changed < m_keyCombos.size() &&
           (m_keyCombos[changed] != keyCombo || m_buttonCombos[changed] != buttonCombo))
        ++changed;
    if (changed == m_keyCombos.size())
        return;
    const auto selection = [this](size_t row) {
        return std::make_pair(m_keyCombos[row]->GetSelection(), m_buttonCombos[row]->GetSelection());
    };
    // Only the first other row with the same key and button pair is changed; it takes the changed
    // row's cached choice, its selection before this change, so the two rows swap.
    for (size_t row = 0; row < m_keyCombos.size(); ++row)
        if (row != changed && selection(row) == selection(changed))
        {
            SetOperation(m_keyCombos[row], m_buttonCombos[row], m_cache[changed]);
            return;
        }
}

void GesturesOptions::_OnSelChanged(wxCommandEvent& event)
{
    // The modulo folds a key or a button id onto its row; with ROWS rows, an id ROWS + 2 past
    // ID_FIRST_KEY gives row 2.
    const int row = (event.GetId() - ID_FIRST_KEY) % ROWS;
    SynchronizeOps(m_keyCombos[size_t(row)], m_buttonCombos[size_t(row)]);
    // Runs after SynchronizeOps, which needs the cache still holding the old choices.
    UpdateSettngsCache();
    SetModified();
}

bool GesturesOptions::OnApply()
{
    for (int row = 0; row < ROWS; ++row)
    {
        const wxChoice* key = m_keyCombos[size_t(row)];
        const wxChoice* button = m_buttonCombos[size_t(row)];
        // A row with either list unselected is not written, so LxOptions keeps what it had for
        // that gesture.
        if (key->GetSelection() < 0 || button->GetSelection() < 0)
            continue;
        LxOptions::MouseOpSettings settings;
        GetOperation(key, button, settings);
        LxOptions::Instance()->SetMouseOpSettings(RowGesture(row), settings);
    }
    return LxPropertyPage::OnApply();
}

/*
 * Makes a gallery button whose click opens a drop-down with one row per entry, each a picture cut
 * from a strip plus a label; choosing a row sends a wxEVT_MENU carrying the entry's index.
 * AddGroup slices strips into pictures and appends labels, and any change clears the measured
 * label size. OnShowPopupMenu measures the labels again when that size is empty, before the
 * drop-down takes its size from GetIconSize. The color scheme gallery gets its strip from
 * LxColorSchemeStrip, which samples each scheme's lookup table across a ramp and pastes the ramps
 * side by side.
 */
#include "CRibbonListButton.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/control.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "LxDropDownPopup.h"
#include "LxLookUp.h"
#include "LxMemDC.h"
#include "LxWindowCapture.h"

namespace
{
/// An entry without a picture width: its text, the margins and this much more.
constexpr int kNoPictureExtra = 26;
/// Outside the drop-down an entry with its text beside the picture loses
/// this much at its left, top and bottom, and twice as much at its right.
constexpr int kRibbonInset = 2;
/// Outside the drop-down an entry with its text below the picture loses this much on every side.
constexpr int kRibbonInsetBelow = 4;

/// The drop-down of a gallery: one row per entry. Paints itself into a
/// surface for captures (LxPrintClient).
class CRibbonListDropDown : public LxDropDownPopup, public LxPrintClient
{
public:
    explicit CRibbonListDropDown(CRibbonListButton* owner)
        : LxDropDownPopup(owner), m_owner(owner), m_entry(owner->GetIconSize())
    {
        // One entry wide and one entry high per row: entries of 120x24 with 5 entries give a
        // client area of 120x120.
        SetClientSize(m_entry.x, m_entry.y * owner->GetCount());
    }

    bool PrintClient(LxMemDC& surface) override
    {
        const wxSize size = GetClientSize();
        // The drop-down is painted off screen, then its RGB pixels are reordered to BGR, one row
        // of size.x*3 bytes after another. The result is true only when SetDIBitsToDevice returns
        // the full height.
        wxBitmap bitmap(size, 24);
        {
            wxMemoryDC dc(bitmap);
            Paint(dc);
        }
        const wxImage image = bitmap.ConvertToImage();
        if (!image.IsOk())
            return false;
        std::vector<unsigned char> bgr(std::size_t(size.x) * std::size_t(size.y) * 3);
        const unsigned char* rgb = image.GetData();
        for (std::size_t i = 0; i < bgr.size(); i += 3)
        {
            bgr[i] = rgb[i + 2];
            bgr[i + 1] = rgb[i + 1];
            bgr[i + 2] = rgb[i];
        }
        return surface.SetDIBitsToDevice(0, 0, size.x, size.y, bgr.data(), size.x * 3, 24) == size.y;
    }

private:
    int ItemAt(const wxPoint& point) const override
    {
        // Gives -1 outside the single column, above the top, or when entries have no height, which
        // also keeps the division below from dividing by zero. With entries 24 high, y = 50 gives
        // row 2.
        if (m_entry.y <= 0 || point.x < 0 || point.x >= m_entry.x || point.y < 0)
            return -1;
        const int row = point.y / m_entry.y;
        return row < m_owner->GetCount() ? row : -1;
    }
    int GetItemCount() const override { return m_owner->GetCount(); }
    void Choose(int row) override { m_owner->ChooseEntry(row); }
    void Paint(wxDC& dc) const override
    {
        dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU)));
        dc.Clear();
        const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_MENUTEXT);
        for (int row = 0; row < m_owner->GetCount(); ++row)
            m_owner->DrawEntry(dc, wxRect(0, row * m_entry.y, m_entry.x, m_entry.y), row, text, row == GetHot(), true);
    }

    CRibbonListButton* m_owner;
    wxSize m_entry;
};

unsigned char ToByte(double value)
{
    // Maps 0..1 to 0..255, rounding halves up and clamping: 0.5 gives floor(128.0) = 128, and 1.2
    // gives 306, clamped to 255.
    return static_cast<unsigned char>(std::clamp(std::floor(value * 255.0 + 0.5), 0.0, 255.0));
}
} // namespace

CRibbonListButton::CRibbonListButton(wxWindow* parent, wxWindowID id, const wxString& label)
{
    Create(parent, id, label);
}

bool CRibbonListButton::Create(wxWindow* parent, wxWindowID id, const wxString& label)
{
    if (!wxButton::Create(parent, id, label))
        return false;
    Bind(wxEVT_BUTTON, &CRibbonListButton::OnClick, this);
    return true;
}

CRibbonListButton::~CRibbonListButton() = default;

CRibbonListButton* CRibbonListButton::CreateColorSchemeGallery(wxWindow* parent)
{
    auto* gallery = new CRibbonListButton(parent, kColorSchemeCommand, wxS("Color Scheme"));
    gallery->SetTextBesidePicture(true);
    wxArrayString labels;
    // Scheme types run from 1 to kSchemesCount. The labels follow that order, which matches the
    // slot order LxColorSchemeStrip pastes the ramps in.
    for (int type = 1; type <= LxColorScheme::kSchemesCount; ++type)
        labels.Add(LxColorScheme::GetName(static_cast<LxColorSchemeType>(type)));
    gallery->AddGroup(wxS("Color Schemes"), LxColorSchemeStrip(kRampHeight), kRampWidth, labels);
    return gallery;
}

void CRibbonListButton::AddGroup(const wxString& name, const wxBitmap& pictures, int pictureWidth,
                                 const wxArrayString& labels)
{
    if (pictures.IsOk() && pictureWidth > 0)
    {
        // The first group with pictures fixes the picture size, and later strips are cut at that
        // width. A strip 100 wide cut at 30 gives pictures at x = 0, 30 and 60, and the last 10
        // columns are dropped.
        if (m_pictures.empty())
            m_pictureSize = wxSize(pictureWidth, pictures.GetHeight());
        for (int x = 0; x + m_pictureSize.x <= pictures.GetWidth(); x += m_pictureSize.x)
            m_pictures.push_back(
                pictures.GetSubBitmap(wxRect(x, 0, m_pictureSize.x, std::min(m_pictureSize.y, pictures.GetHeight()))));
    }
    for (const wxString& label : labels)
        m_labels.Add(label);
    m_groups.push_back(name);
    // Clearing the size makes the next OnShowPopupMenu measure the labels again, new ones
    // included.
    m_textSize = wxSize();
}

void CRibbonListButton::RemoveAll()
{
    m_pictures.clear();
    m_pictureSize = wxSize();
    m_labels.Clear();
    m_groups.clear();
    m_textSize = wxSize();
    m_textFont = wxFont();
}

void CRibbonListButton::CopyFrom(const CRibbonListButton& other)
{
    m_pictures = other.m_pictures;
    m_pictureSize = other.m_pictureSize;
    m_labels = other.m_labels;
    m_groups = other.m_groups;
    m_marginX = other.m_marginX;
    m_marginY = other.m_marginY;
    m_textBeside = other.m_textBeside;
    m_textSize = other.m_textSize;
    m_textFont = other.m_textFont;
}

wxBitmap CRibbonListButton::GetPicture(int index) const
{
    // An index without a picture (more labels than pictures) gets an invalid bitmap, which
    // DrawEntry skips.
    return index >= 0 && index < static_cast<int>(m_pictures.size()) ? m_pictures[std::size_t(index)] : wxBitmap();
}

void CRibbonListButton::SetMargins(int horizontal, int vertical)
{
    m_marginX = horizontal;
    m_marginY = vertical;
}

wxSize CRibbonListButton::EntrySize(const wxSize& picture, const wxSize& text, int marginX, int marginY,
                                    bool textBeside)
{
    // With the text below, the entry is as wide as the picture and 2 px taller than picture plus
    // text: a 48x32 picture and text 15 high give 48x49.
    if (!textBeside)
        return wxSize(picture.x, text.y + picture.y + 2);
    // With the text beside, the width adds the picture, the text, both horizontal margins and
    // kTextGap. Without a picture, it adds the text, twice marginY and kNoPictureExtra instead.
    const int width = picture.x > 0 ? picture.x + text.x + 2 * marginX + kTextGap : text.x + 2 * marginY + kNoPictureExtra;
    const int height = picture.y > 0 ? picture.y + 2 * marginY - 4 : text.y + 2 * marginY;
    return wxSize(width, height);
}

wxSize CRibbonListButton::GetIconSize() const
{
    return EntrySize(m_pictureSize, m_textSize, m_marginX, m_marginY, m_textBeside);
}

void CRibbonListButton::MeasureLabels(const wxWindow& host)
{
    m_textFont = host.GetFont();
    wxSize largest;
    for (const wxString& label : m_labels)
    {
        const wxSize size = host.GetTextExtent(label);
        largest.x = std::max(largest.x, size.x);
        largest.y = std::max(largest.y, size.y);
    }
    m_textSize = largest;
}

void CRibbonListButton::DrawEntry(wxDC& dc, const wxRect& rect, int index, const wxColour& textColour,
                                  bool highlighted, bool inDropDown) const
{
    if (index < 0 || index >= GetCount())
        return;
    // Both changers restore the DC's font and text colour when DrawEntry returns. An invalid
    // textColour keeps the DC's own colour.
    wxDCFontChanger font(dc, m_textFont.IsOk() ? m_textFont : dc.GetFont());
    wxDCTextColourChanger colour(dc);
    if (textColour.IsOk())
        colour.Set(textColour);
    const wxBitmap picture = GetPicture(index);
    const wxString& label = m_labels[std::size_t(index)];
    wxRect area = rect;
    if (m_textBeside)
    {
        if (!inDropDown)
        {
            // A rect of 100x30 at (0,0) becomes 94x26 at (2,2): 2 px off the left, 4 px off the
            // right.
            area.x += kRibbonInset;
            area.y += kRibbonInset;
            area.width -= 3 * kRibbonInset;
            area.height -= 2 * kRibbonInset;
        }
        // The picture column is the picture plus a margin on each side, at full height. The
        // highlight fills only this column, not the text.
        const wxRect pictureArea(area.x, area.y, 2 * m_marginX + m_pictureSize.x, area.height);
        if (highlighted)
        {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
            dc.DrawRectangle(pictureArea);
        }
        if (picture.IsOk())
            dc.DrawBitmap(picture, pictureArea.x + m_marginX,
                          pictureArea.y + (pictureArea.height - picture.GetHeight()) / 2);
        else if (highlighted)
        {
            // The placeholder of a missing picture.
            dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT)));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(wxRect(pictureArea).Deflate(m_marginX, m_marginY));
        }
        // The text starts kTextGap past the column. Clipping keeps a long label inside the entry,
        // and the width never drops below zero.
        const int textLeft = pictureArea.GetRight() + 1 + kTextGap;
        const wxRect textArea(textLeft, area.y, std::max(0, area.GetRight() + 1 - textLeft), area.height);
        wxDCClipper clip(dc, textArea);
        dc.DrawLabel(label, textArea, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
        return;
    }
    // Below-text entries lose 4 px on every side outside the drop-down. The picture is centered at
    // the top.
    if (!inDropDown)
        area.Deflate(kRibbonInsetBelow);
    if (picture.IsOk())
        dc.DrawBitmap(picture, area.x + (area.width - picture.GetWidth()) / 2, area.y);
    // The text starts 2 px below the picture height shared by all entries, not this entry's
    // bitmap, so labels line up even where a picture is missing.
    const int textTop = area.y + m_pictureSize.y + 2;
    const wxRect textArea(area.x, textTop, area.width, std::max(0, area.GetBottom() + 1 - textTop));
    wxDCClipper clip(dc, textArea);
    dc.DrawLabel(wxControl::Ellipsize(label, dc, wxELLIPSIZE_END, textArea.width), textArea,
                 wxALIGN_CENTER_HORIZONTAL | wxALIGN_TOP);
}

bool CRibbonListButton::OnShowPopupMenu()
{
    if (GetCount() == 0)
        return false;
    // The drop-down's size comes from m_textSize, so the labels are measured in this button's font
    // before it is built.
    if (m_textSize == wxSize())
        MeasureLabels(*this);
    // Only one drop-down is open at a time: an open one is dismissed before the new one replaces
    // it.
    if (m_dropDown)
        m_dropDown->Dismiss();
    auto* dropDown = new CRibbonListDropDown(this);
    m_dropDown = dropDown;
    dropDown->Position(ClientToScreen(wxPoint(0, 0)), wxSize(0, GetSize().y));
    dropDown->Popup();
    return true;
}

void CRibbonListButton::ChooseEntry(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    // The index is stored and the drop-down dismissed before the event is processed synchronously,
    // with the index in its int and the button's id.
    m_lastSelected = index;
    if (m_dropDown)
        m_dropDown->Dismiss();
    wxCommandEvent command(wxEVT_MENU, GetId());
    command.SetInt(index);
    command.SetEventObject(this);
    ProcessWindowEvent(command);
}

void CRibbonListButton::OnClick(wxCommandEvent&)
{
    OnShowPopupMenu();
}

wxImage LxColorSchemeRamp(LxColorSchemeType type, int width, int height)
{
    // Non-positive sizes give an empty image.
    if (width < 1 || height < 1)
        return wxImage();
    LxLUTDefinitionTyped<double, LxColor_RGB> definition(LxLUTType::LxLUTRGB);
    LxColorScheme(type).FillLUT(definition);
    const int keys = static_cast<int>(definition.GetKeysCount());
    std::vector<double> levels(static_cast<std::size_t>(keys));
    std::vector<std::vector<double>> values(3, std::vector<double>(static_cast<std::size_t>(keys)));
    for (int k = 0; k < keys; ++k)
    {
        levels[std::size_t(k)] = definition.GetKey(unsigned(k));
        for (int c = 0; c < 3; ++c)
            values[std::size_t(c)][std::size_t(k)] = definition.GetValue(unsigned(k), unsigned(c));
    }
    wxImage ramp(width, height, false);
    for (int x = 0; x < width; ++x)
    {
        // Keys run from 0 at the left column to 1 at the right: width 5 puts x = 2 at 0.5. A
        // single column samples 0.
        const double key = width > 1 ? double(x) / double(width - 1) : 0.0;
        unsigned char rgb[3] = {0, 0, 0};
        for (int c = 0; c < 3; ++c)
        {
            const LxLookUp lookUp(keys, levels.data(), values[std::size_t(c)].data());
            // When the lookup fails its check, the channel takes its value at the first key for
            // the whole column.
            rgb[c] = ToByte(lookUp.Check() ? lookUp.Convert(key) : values[std::size_t(c)].front());
        }
        for (int y = 0; y < height; ++y)
            ramp.SetRGB(x, y, rgb[0], rgb[1], rgb[2]);
    }
    return ramp;
}

wxBitmap LxColorSchemeStrip(int height)
{
    // Each scheme owns a kRampWidth-wide slot, type 1 at x = 0, giving the strip AddGroup slices
    // at kRampWidth.
    wxImage strip(CRibbonListButton::kRampWidth * LxColorScheme::kSchemesCount, height, false);
    for (int type = 1; type <= LxColorScheme::kSchemesCount; ++type)
        strip.Paste(LxColorSchemeRamp(static_cast<LxColorSchemeType>(type), CRibbonListButton::kRampWidth, height),
                    CRibbonListButton::kRampWidth * (type - 1), 0);
    return wxBitmap(strip, 24);
}

#pragma once
#include <vector>

#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/weakref.h>

#include "LxColorScheme.h"

class wxDC;
class wxPopupTransientWindow;

/// A drop-down gallery of entries that show a picture with a text: a button
/// that drops down one row per entry; choosing row k sends the button's
/// command (wxEVT_MENU with its id) with k as the event's integer, and k
/// becomes the last selected entry. The colour-scheme gallery
/// (CreateColorSchemeGallery) offers the sixteen colour schemes with their ramps.
///
/// The entry size and the drawing of an entry take no window, so that a
/// ribbon can host the same gallery: EntrySize is a plain function of the
/// picture size and the measured text, and DrawEntry draws on any device
/// context. The texts are measured once, at the first drop-down, in the
/// host's font. UI thread only.
class CRibbonListButton : public wxButton
{
public:
    /// The colour-scheme gallery: its command, and the size of each ramp.
    static constexpr int kColorSchemeCommand = 368;
    static constexpr int kRampWidth = 75;
    static constexpr int kRampHeight = 20;
    /// Between the picture area and the text of an entry whose text is beside it.
    static constexpr int kTextGap = 11;

    CRibbonListButton() = default;
    CRibbonListButton(wxWindow* parent, wxWindowID id, const wxString& label);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& label);
    ~CRibbonListButton() override;

    /// The colour-scheme gallery: command 368, "Color Scheme", texts beside
    /// the ramps, group "Color Schemes" with the sixteen schemes in type order.
    static CRibbonListButton* CreateColorSchemeGallery(wxWindow* parent);

    /// Adds a group of entries, one per label. The first pictures set the
    /// picture size: `pictureWidth` × the strip's height; the strip is cut
    /// into pictures of that width, appended to those loaded. The measured
    /// text size is cleared.
    void AddGroup(const wxString& name, const wxBitmap& pictures, int pictureWidth, const wxArrayString& labels);
    /// No groups, entries, pictures or labels; the measured size cleared.
    void RemoveAll();
    /// Takes the other gallery's pictures, labels, groups, margins, text
    /// position and measured size.
    void CopyFrom(const CRibbonListButton& other);

    int GetCount() const { return static_cast<int>(m_labels.size()); }
    const wxArrayString& GetLabels() const { return m_labels; }
    const std::vector<wxString>& GetGroups() const { return m_groups; }
    /// The picture of an entry; an invalid bitmap outside the pictures.
    wxBitmap GetPicture(int index) const;
    const wxSize& GetPictureSize() const { return m_pictureSize; }

    /// Text margins in pixels (2 and 2 by default).
    void SetMargins(int horizontal, int vertical);
    int GetHorizontalMargin() const { return m_marginX; }
    int GetVerticalMargin() const { return m_marginY; }
    /// Text to the right of the picture (true) or below it.
    void SetTextBesidePicture(bool beside) { m_textBeside = beside; }
    bool IsTextBesidePicture() const { return m_textBeside; }

    /// The size of one entry: for a picture of `picture` (0 where there is
    /// none) and the largest text `text`. Text beside: width picture +
    /// text + 2 · horizontal margin + kTextGap, or text + 2 · vertical
    /// margin + 26 without a picture width; height picture + 2 · vertical
    /// margin − 4, or text + 2 · vertical margin without a picture height.
    /// Text below: the picture's width, height text + picture + 2.
    static wxSize EntrySize(const wxSize& picture, const wxSize& text, int marginX, int marginY, bool textBeside);
    /// EntrySize of this gallery with its measured text.
    wxSize GetIconSize() const;

    /// Measures the labels in the host's font once: the largest width and
    /// height of all of them; kept until the entries change. The entries
    /// are drawn in that font.
    void MeasureLabels(const wxWindow& host);
    const wxSize& GetTextSize() const { return m_textSize; }

    /// Draws entry `index` into `rect`: the picture area (highlighted when
    /// asked), the picture, the label in `textColour` (when valid). Outside
    /// the drop-down (`inDropDown` false) the rectangle first shrinks as a
    /// ribbon shows it. An index outside the labels draws nothing.
    void DrawEntry(wxDC& dc, const wxRect& rect, int index, const wxColour& textColour, bool highlighted,
                   bool inDropDown) const;

    /// Measures the labels when not yet done, then drops the entries down
    /// below the button. False without entries.
    bool OnShowPopupMenu();
    /// The open drop-down; null while closed.
    wxPopupTransientWindow* GetDropDown() const { return m_dropDown.get(); }
    /// The entry chosen last; −1 before the first choice.
    int GetLastSelectedItem() const { return m_lastSelected; }
    /// Chooses entry k as a click on its row does: closes the drop-down,
    /// remembers k and sends the command with k.
    void ChooseEntry(int index);

private:
    void OnClick(wxCommandEvent& event);

    std::vector<wxBitmap> m_pictures;
    wxSize m_pictureSize;
    wxArrayString m_labels;
    std::vector<wxString> m_groups;
    int m_marginX = 2;
    int m_marginY = 2;
    bool m_textBeside = true;
    wxSize m_textSize;
    wxFont m_textFont;
    int m_lastSelected = -1;
    wxWeakRef<wxPopupTransientWindow> m_dropDown;
};

/// Scheme `type`'s colour ramp: its first key colour in column 0, its last in
/// the last column, linear between the key points.
wxImage LxColorSchemeRamp(LxColorSchemeType type, int width, int height);
/// The sixteen ramps side by side in type order, each kRampWidth × `height`.
wxBitmap LxColorSchemeStrip(int height);

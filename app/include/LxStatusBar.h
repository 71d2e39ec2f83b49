#pragma once
#include <vector>

#include <wx/statusbr.h>

class wxMouseEvent;
class wxSizeEvent;

/// The main window's status bar as a row of elements named by id: text panes
/// and controls (sliders, progress bars) placed over fields of their own
/// width, in order. One text pane stretches over what the others leave: that
/// is the bar's free space. Clicking a pane marked clickable posts its id as
/// a command to the frame. After adding or removing elements, RecalcLayout
/// places them. UI thread.
class LxStatusBar : public wxStatusBar
{
public:
    LxStatusBar(wxWindow* parent, wxWindowID id);

    /// A text pane `width` pixels wide; a negative width stretches. Inserted
    /// before the element `before`, at the end when there is none.
    void AddPane(int id, const wxString& text, int width, bool clickable = false, int before = 0);
    /// A control of this bar, `width` pixels wide, centred upright in its field.
    void AddControl(int id, wxWindow* control, int width, int before = 0);
    /// Removes the element and destroys its control; false when there is none.
    bool RemoveElement(int id);
    bool HasElement(int id) const;
    /// The element's control; null for a text pane or a missing element.
    wxWindow* GetControl(int id) const;
    /// Sets the pane's text; false when there is no such pane.
    bool SetPaneText(int id, const wxString& text);
    /// The pane's text; empty when there is no such pane.
    wxString GetPaneText(int id) const;
    /// Where the element lies in the bar; false when it has no field.
    bool GetElementRect(int id, wxRect& rect) const;
    /// The width a text needs in a pane of this bar.
    int PaneWidthFor(const wxString& text) const;

    /// What the stretching pane gets: the bar's width less every other field.
    int GetFreeSpace() const;
    /// Makes the fields and places the controls.
    void RecalcLayout();

protected:
    /// Redraws only a field with room on screen: before the bar's first layout
    /// a field can be narrower than nothing, a rectangle that GDK refuses loudly.
    void DoUpdateStatusText(int field) override;

private:
    struct Element
    {
        int id = 0;
        int width = 0;
        wxString text;
        wxWindow* control = nullptr;
        bool clickable = false;
    };

    std::vector<Element>::iterator _Insert(const Element& element, int before);
    const Element* _Find(int id) const;
    void _PlaceControls();
    void OnSize(wxSizeEvent& event);
    void OnLeftUp(wxMouseEvent& event);

    std::vector<Element> m_elements;
};

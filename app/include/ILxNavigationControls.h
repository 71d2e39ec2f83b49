#pragma once
#include <wx/string.h>

/// The main window's slice and time-frame controls as the document and the
/// main window read and write them: the number boxes LX_ID_GOTO_SLICE and
/// LX_ID_GOTO_TIME, their sliders LX_ID_SLICE_SLIDER and LX_ID_TIME_SLIDER,
/// and the image set the controls are for. The main window implements it
/// over its ribbon's controls; secondary windows have none. Reading and
/// writing numbers goes through LxReadNumberBox and LxWriteNumberBox. UI thread.
class ILxNavigationControls
{
public:
    /// The text of a number box as the user left it.
    virtual wxString GetBoxText(int box) const = 0;
    virtual void SetBoxText(int box, const wxString& text) = 0;
    /// Moves a slider.
    virtual void SetSliderPos(int slider, int position) = 0;
    /// The image set of the active slice view, kept for the slice controls.
    virtual int GetCurrentImageSet() const = 0;

protected:
    ~ILxNavigationControls() = default;
};

/// Reads a control: a number box gives its number less one (the boxes count
/// from 1), LX_ID_CURRENT_IMAGE_SET the current image set. False, `value`
/// untouched, when the box's text is not a whole number (spaces around it
/// are allowed; numbers beyond int are held at its ends) or the id is none
/// of these.
bool LxReadNumberBox(const ILxNavigationControls& controls, int id, int& value);
/// Writes a number box: its slider takes `value` and the box shows value + 1.
/// Nothing for another id.
void LxWriteNumberBox(ILxNavigationControls& controls, int box, int value);

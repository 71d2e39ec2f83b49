#pragma once
#include <vector>

#include "LxOptions.h"
#include "LxPropertyPage.h"

class wxBitmap;
class wxChoice;
class wxStaticBitmap;

/// The "Gestures settings" page of the options sheet: the mouse button and
/// the modifier key that start each of the five mouse gestures of the slice
/// views (LxOptions), one row of two drop-down lists per gesture. Two
/// gestures never share a combination: choosing the combination of another
/// gesture gives that gesture the chosen one's former combination. Each row
/// starts with the gesture's name and its picture. UI thread.
class GesturesOptions : public LxPropertyPage
{
public:
    /// The rows' key lists are 4009-4013 and their button lists 4014-4018,
    /// for the gestures 1001-1005 in order.
    static constexpr int ID_FIRST_KEY = 4009;
    static constexpr int ID_FIRST_BUTTON = 4014;
    static constexpr int ROWS = 5;

    explicit GesturesOptions(wxWindow* book);

    /// Shows the options' bindings.
    bool OnInitDialog() override;
    /// Stores the binding of each row in LxOptions; a row without a choice keeps its binding.
    bool OnApply() override;

    /// Shows each gesture's binding in its row. False.
    bool LoadSettings();
    /// Selects the key and the button of `settings`; a value without an entry
    /// leaves that list's selection.
    void SetOperation(wxChoice* keyCombo, wxChoice* buttonCombo, const LxOptions::MouseOpSettings& settings);
    /// The key and the button selected; a list without a selection leaves its value in `settings`.
    void GetOperation(const wxChoice* keyCombo, const wxChoice* buttonCombo,
                      LxOptions::MouseOpSettings& settings) const;
    /// After the row of these lists changed: the first other row with the
    /// same combination gets the changed row's former one.
    void SynchronizeOps(const wxChoice* keyCombo, const wxChoice* buttonCombo);
    /// Remembers each row's combination as its former one.
    void UpdateSettngsCache();

    wxChoice* GetKeyCombo(int row) const { return m_keyCombos[size_t(row)]; }
    wxChoice* GetButtonCombo(int row) const { return m_buttonCombos[size_t(row)]; }
    wxStaticBitmap* GetPicture(int row) const { return m_pictures[size_t(row)]; }

    /// The picture of the row's gesture, `side` pixels square, on `background`:
    /// arrows to all sides (pan), a magnifier with a plus (smooth zoom), a
    /// magnifier over a dashed frame (region zoom), a disc half dark, half
    /// light (window and level), a stack of slices with arrows up and down (scroll).
    static wxBitmap GesturePicture(int row, int side, const wxColour& background);

private:
    void _OnSelChanged(wxCommandEvent& event);

    std::vector<wxChoice*> m_keyCombos;
    std::vector<wxChoice*> m_buttonCombos;
    std::vector<wxStaticBitmap*> m_pictures;
    std::vector<LxOptions::MouseOpSettings> m_cache;
};

#pragma once
#include "LxDialog.h"

class LxButton;
class wxHyperlinkCtrl;
class wxStaticBitmap;

/// The About box: the program's icon, name and version, a link to its web site,
/// and the notice that it is not certified as a medical device. Laid out in
/// dialog units, 169 × 122; it keeps no state of its own. UI thread.
class AboutDlg : public LxDialog
{
public:
    /// The link control.
    static constexpr int ID_LINK = 1000;

    explicit AboutDlg(wxWindow* parent = nullptr);

    LxButton* GetOkButton() const { return m_ok; }
    wxHyperlinkCtrl* GetLink() const { return m_link; }
    wxStaticBitmap* GetIcon() const { return m_icon; }

private:
    wxStaticBitmap* m_icon = nullptr;
    LxButton* m_ok = nullptr;
    wxHyperlinkCtrl* m_link = nullptr;
};

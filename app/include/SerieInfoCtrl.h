#pragma once
#include <boost/intrusive_ptr.hpp>
#include <wx/listctrl.h>

#include "LxEventSender.h"
#include "LxImageHandler.h"

class LxView;

/// The "Info" tab: eleven fixed rows of patient and series attributes
/// ("Patients Name" (0010,0010) to "Modality" (0008,0060)) of the image in
/// the active slice pane, refilled at the end of an opening when the image
/// differs from the one shown. At the beginning of the main document's
/// project closing the values empty and the image is let go. A refill that
/// fails is reported (source "SerieInfoCtrl", line −1) and the values stay.
/// UI thread only.
class SerieInfoCtrl : public wxListCtrl, public LxEventReceiver
{
public:
    static constexpr int kRows = 11;

    SerieInfoCtrl() = default;
    /// Creates the report list with its two columns and the labelled rows.
    bool Create(wxWindow* parent, wxWindowID id);

    void OnBegin(LxEvent* event) override;
    void OnEnd(LxEvent* event) override;

    /// Refills from the active pane, reporting a failure.
    void Refill();
    /// The image shown last; null when none.
    const LxImageHandler* GetShownImage() const { return m_image.get(); }

protected:
    /// Refills from `pane` (null: none); may throw.
    virtual void DoRefill(LxView* pane);

private:
    void Clear();

    boost::intrusive_ptr<const LxImageHandler> m_image;
};

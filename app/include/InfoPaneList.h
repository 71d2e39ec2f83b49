#pragma once
#include <boost/intrusive_ptr.hpp>
#include <wx/listctrl.h>

#include "LxEvent.h"
#include "LxEventSender.h"
#include "LxImageHandler.h"
#include "LxSliceLoc.h"

class LxView;

/// What the three lists of the information pane share: the image shown
/// last, let go (and the list emptied) at the beginning of the main
/// document's project closing; a refill from the active pane at the end of
/// the events the list follows; and a refill that fails reported under the
/// list's source name with line −1. UI thread only.
class InfoPaneList : public wxListCtrl, public LxEventReceiver
{
public:
    void OnBegin(LxEvent* event) override;
    void OnEnd(LxEvent* event) override;

    /// Refills from the active pane, when there is one; a failure is reported.
    void Refill();
    /// The image shown last; null when none.
    const LxImageHandler* GetShownImage() const { return m_image.get(); }

protected:
    /// `source` names the list in its error reports (a literal).
    explicit InfoPaneList(const wchar_t* source) : m_source(source) {}

    /// Whether the end of an event of this type refills: openings (1, 2, 3), a
    /// change of the active pane (6) or of its view (7) here.
    virtual bool IsRefillEvent(LxEvent::Type type) const;
    /// Refills from `pane`; may throw.
    virtual void DoRefill(LxView* pane) = 0;
    /// After a refill failed; nothing here (the list keeps what it had).
    virtual void OnRefillFailed() {}
    /// Lets the image go and empties what the list shows of it.
    virtual void Clear() = 0;

    /// The location of `pane` when it is a slice view of a document; false otherwise.
    static bool GetPaneLocation(LxView* pane, LxSliceLoc& location);
    /// Creates a report list of two untitled columns and one row per label.
    bool CreateLabelList(wxWindow* parent, wxWindowID id, const wchar_t* const* labels, int count, int labelWidth,
                         int valueWidth);
    /// Empties the second column of every row.
    void ClearValues();

    boost::intrusive_ptr<const LxImageHandler> m_image;

private:
    const wchar_t* m_source;
};

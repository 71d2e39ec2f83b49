/*
 * A list-control base for the information pane. OnEnd refills from the active pane after an
 * opening, an active-pane change or a view change, and OnBegin clears the list when the main
 * document's project closes. Refill runs the DoRefill hook and turns any error into an
 * LxException. It then calls OnRefillFailed and reports the error unless it was a cancel. The
 * class also holds helpers to build a two-column label list and empty its values.
 */
#include "InfoPaneList.h"

#include <exception>
#include <string>

#include "LxClientUtils.h"
#include "LxComError.h"
#include "LxDocument.h"
#include "LxEventContext.h"
#include "LxException.h"
#include "LxPlatformException.h"
#include "LxSliceView.h"

void InfoPaneList::OnBegin(LxEvent* event)
{
    if (event->GetType() != LxEvent::EV_CLOSE_PROJECT)
        return;
    // Cleared only when LxEventContext::OfMainDocument finds a document for the event.
    if (LxEventContext::OfMainDocument(event) != nullptr)
        Clear();
}

void InfoPaneList::OnEnd(LxEvent* event)
{
    if (IsRefillEvent(event->GetType()))
        Refill();
}

bool InfoPaneList::IsRefillEvent(LxEvent::Type type) const
{
    // The shown image changes with the active pane and with a view's navigation too (another image set).
    return type == LxEvent::EV_OPEN_SERIES || type == LxEvent::EV_OPEN_FILES || type == LxEvent::EV_OPEN_DIRECTORY ||
           type == LxEvent::EV_ACTIVE_PANE_CHANGED || type == LxEvent::EV_VIEW_CHANGED;
}

void InfoPaneList::Refill()
{
    LxView* pane = LxClientUtils::GetActivePane();
    if (pane == nullptr)
        return;
    // Converted once before the try, so its c_str stays valid in every handler.
    const std::string source = wxString(m_source).utf8_string();
    try
    {
        // Each caught kind goes to LxException::RaiseError with m_source as the file and line -1.
        // An LxException that reaches the outer catch is handled there.
        try
        {
            DoRefill(pane);
            return;
        }
        catch (const LxComError& error)
        {
            LxException::RaiseError(error, nullptr, source.c_str(), -1);
        }
        catch (const std::exception& error)
        {
            LxException::RaiseError(error, nullptr, source.c_str(), -1);
        }
        catch (const LxPlatformException& error)
        {
            LxException::RaiseError(error.GetErrorMessage().wc_str(), nullptr, source.c_str(), -1);
        }
    }
    catch (const LxException& error)
    {
        // Called for a cancel too, before the report check.
        OnRefillFailed();
        if (error.GetType() != LXEX_CANCELED)
            error.ReportError();
    }
}

bool InfoPaneList::GetPaneLocation(LxView* pane, LxSliceLoc& location)
{
    auto* view = dynamic_cast<LxSliceView*>(pane);
    // Only a slice view that has a document yields a location.
    if (view == nullptr || view->GetDocument() == nullptr)
        return false;
    location = view->GetSlice();
    return true;
}

bool InfoPaneList::CreateLabelList(wxWindow* parent, wxWindowID id, const wchar_t* const* labels, int count,
                                   int labelWidth, int valueWidth)
{
    if (!wxListCtrl::Create(parent, id, wxDefaultPosition, wxDefaultSize,
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER | wxLC_HRULES | wxLC_VRULES))
        return false;
    AppendColumn(wxEmptyString, wxLIST_FORMAT_LEFT, labelWidth);
    AppendColumn(wxEmptyString, wxLIST_FORMAT_LEFT, valueWidth);
    // labels must hold count entries. Each label goes to column 0, and column 1 starts empty.
    for (int row = 0; row < count; ++row)
        InsertItem(row, labels[row]);
    return true;
}

void InfoPaneList::ClearValues()
{
    // Only column 1 is emptied, so the labels stay.
    for (long row = 0; row < GetItemCount(); ++row)
        SetItem(row, 1, wxEmptyString);
}

/*
 * Shared steps of the information lists as free functions on any wxListCtrl. They read a slice
 * view's location, classify events, run a refill with error reporting, and build or empty a
 * two-column label list.
 */
#include "InfoRefill.h"

#include <exception>

#include <wx/listctrl.h>

#include "LxComError.h"
#include "LxDocument.h"
#include "LxEvent.h"
#include "LxEventContext.h"
#include "LxException.h"
#include "LxPlatformException.h"
#include "LxSliceView.h"

namespace InfoRefill
{
bool GetPaneLocation(LxView* pane, LxSliceLoc& location)
{
    auto* view = dynamic_cast<LxSliceView*>(pane);
    if (view == nullptr || view->GetDocument() == nullptr)
        return false;
    location = view->GetSlice();
    return true;
}

bool IsMainProjectClosing(const LxEvent* event)
{
    if (event->GetType() != LxEvent::EV_CLOSE_PROJECT)
        return false;
    // An event whose object is not an LxEventContext, or whose context has no document, does not
    // count.
    const auto* context = dynamic_cast<const LxEventContext*>(event->GetObj());
    return context != nullptr && context->GetDocument() != nullptr && context->GetDocument()->IsMain();
}

bool IsOpening(const LxEvent* event)
{
    const LxEvent::Type type = event->GetType();
    return type == LxEvent::EV_OPEN_SERIES || type == LxEvent::EV_OPEN_FILES || type == LxEvent::EV_OPEN_DIRECTORY;
}

bool Guarded(const wchar_t* source, const std::function<void()>& refill)
{
    // Converted before the try, so the pointer from c_str stays valid in every handler.
    const std::string file = wxString(source).utf8_string();
    try
    {
        // Each caught kind goes to LxException::RaiseError with the source as the file. An
        // LxException that reaches the outer catch is reported unless it was a cancel.
        try
        {
            refill();
            return true;
        }
        catch (const LxComError& error)
        {
            LxException::RaiseError(error, nullptr, file.c_str(), -1);
        }
        catch (const std::exception& error)
        {
            LxException::RaiseError(error, nullptr, file.c_str(), -1);
        }
        catch (const LxPlatformException& error)
        {
            LxException::RaiseError(error.GetErrorMessage().wc_str(), nullptr, file.c_str(), -1);
        }
    }
    catch (const LxException& error)
    {
        if (error.GetType() != LXEX_CANCELED)
            error.ReportError();
    }
    // Reached only when the refill did not return normally.
    return false;
}

bool CreateLabelList(wxListCtrl& list, wxWindow* parent, int id, const wchar_t* const* labels, int count,
                     int labelWidth, int valueWidth)
{
    if (!list.Create(parent, id, wxDefaultPosition, wxDefaultSize,
                     wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER | wxLC_HRULES | wxLC_VRULES))
        return false;
    list.AppendColumn(wxEmptyString, wxLIST_FORMAT_LEFT, labelWidth);
    list.AppendColumn(wxEmptyString, wxLIST_FORMAT_LEFT, valueWidth);
    // labels must hold count entries. Each goes to column 0, and column 1 starts empty.
    for (int row = 0; row < count; ++row)
        list.InsertItem(row, labels[row]);
    return true;
}

void ClearValues(wxListCtrl& list)
{
    // The item count is read on each pass, so the loop follows the list's current size.
    for (long row = 0; row < list.GetItemCount(); ++row)
        list.SetItem(row, 1, wxEmptyString);
}
} // namespace InfoRefill

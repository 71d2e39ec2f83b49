#pragma once
#include <functional>

#include "LxSliceLoc.h"

class LxEvent;
class LxView;
class wxListCtrl;
class wxWindow;

/// What the three lists of the information pane share. UI thread only.
namespace InfoRefill
{
/// The location of `pane` when it is a slice view of a document; false otherwise.
bool GetPaneLocation(LxView* pane, LxSliceLoc& location);
/// The event is the beginning of the main document's project closing.
bool IsMainProjectClosing(const LxEvent* event);
/// The event is the end of an opening (1, 2 or 3).
bool IsOpening(const LxEvent* event);
/// Runs the refill; an error of any kind is reported with `source` and line
/// −1. False when it failed.
bool Guarded(const wchar_t* source, const std::function<void()>& refill);
/// A report list of two untitled columns and one row per label.
bool CreateLabelList(wxListCtrl& list, wxWindow* parent, int id, const wchar_t* const* labels, int count,
                     int labelWidth, int valueWidth);
/// Empties the second column of every row.
void ClearValues(wxListCtrl& list);
} // namespace InfoRefill

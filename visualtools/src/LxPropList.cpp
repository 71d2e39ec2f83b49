/*
 * Registers LxPropList with the wxWidgets run-time type system as a kind of wxListCtrl.
 */
#include "LxPropList.h"

wxIMPLEMENT_DYNAMIC_CLASS(LxPropList, wxListCtrl);

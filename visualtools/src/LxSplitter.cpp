/*
 * Constructs the wxSplitterWindow base with the given parent, id, position, size and style.
 */
#include "LxSplitter.h"

LxSplitter::LxSplitter(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxSplitterWindow(parent, id, pos, size, style)
{
}

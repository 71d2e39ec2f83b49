/*
 * Keeps one text per area location and checks every index: a negative location throws
 * invalid_argument, and a location at or past AREA_COUNT makes GetArea return false and SetArea do
 * nothing.
 */
#include "LxMetadataView.h"

#include <stdexcept>

namespace
{
void CheckNotNegative(LxMetadataView::AreaLocation location)
{
    if (location < 0)
        throw std::invalid_argument("LxMetadataView: negative area location");
}
} // namespace

void LxMetadataView::Clear()
{
    for (wxString& text : m_texts)
        text.clear();
}

bool LxMetadataView::GetArea(AreaLocation location, wxString& text) const
{
    CheckNotNegative(location);
    if (location >= AREA_COUNT)
        return false;
    text = m_texts[size_t(location)];
    return true;
}

void LxMetadataView::SetArea(AreaLocation location, const wxString& text)
{
    CheckNotNegative(location);
    if (location < AREA_COUNT)
        m_texts[size_t(location)] = text;
}

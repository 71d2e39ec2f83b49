/*
 * Document base whose series, navigation and windowing calls do nothing here; the image count and
 * image handles come from m_project, and without a project the count is 0 and each handle null.
 */
#include "LxDocument.h"

#include "LxImageHandler.h"

LxDocument::LxDocument() = default;

LxDocument::~LxDocument() = default;

bool LxDocument::OpenSerie(const wchar_t*)
{
    return false;
}

void LxDocument::NavigateToImageItem(int, bool)
{
}

void LxDocument::NavigateToVolumeSlice(int, int, int, bool)
{
}

void LxDocument::UpdateWindowing(double, double, bool, bool)
{
}

bool LxDocument::OnNewDocument()
{
    return true;
}

int LxDocument::GetImageCount() const
{
    return m_project ? m_project->GetImageItemCount() : 0;
}

boost::intrusive_ptr<const LxImageHandler> LxDocument::GetImageHandle(int item) const
{
    return m_project ? m_project->GetImageByItemIndex(item, nullptr, nullptr) : nullptr;
}

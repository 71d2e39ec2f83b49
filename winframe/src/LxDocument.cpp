#include "LxDocument.h"

#include <algorithm>

#include "LxImageHandler.h"
#include "LxView.h"

LxDocument::LxDocument() = default;

LxDocument::~LxDocument()
{
    for (LxView* view : m_views)
        view->m_document = nullptr;
}

void LxDocument::AddView(LxView* view)
{
    if (view == nullptr || view->m_document == this)
        return;
    if (view->m_document != nullptr)
        view->m_document->RemoveView(view);
    m_views.push_back(view);
    view->m_document = this;
    OnChangedViewList();
}

void LxDocument::RemoveView(LxView* view)
{
    const auto found = std::find(m_views.begin(), m_views.end(), view);
    if (found == m_views.end())
        return;
    m_views.erase(found);
    view->m_document = nullptr;
    OnChangedViewList();
}

void LxDocument::OnChangedViewList()
{
    if (m_autoDelete && m_views.empty())
        delete this;
}

void LxDocument::UpdateAllViews(LxView* sender, LxLPARAM hint, wxObject* object)
{
    // A view may close another one while it handles the hint.
    const std::vector<LxView*> views = m_views;
    for (LxView* view : views)
    {
        if (view != sender && std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            view->OnUpdate(sender, hint, object);
    }
}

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

/*
 * Keeps three maker functions and uses them in turn: a new document is marked for auto-deletion, a
 * new frame gets a view created in it when a view maker is set, the view is added to the document,
 * and InitialUpdateFrame passes the frame its first update.
 */
#include "LxDocTemplate.h"

#include <utility>

#include "LxDocument.h"
#include "LxFrameWnd.h"
#include "LxView.h"

LxDocTemplate::LxDocTemplate(DocumentMaker document, FrameMaker frame, ViewMaker view) :
    m_document(std::move(document)), m_frame(std::move(frame)), m_view(std::move(view))
{
}

LxDocument* LxDocTemplate::CreateNewDocument() const
{
    LxDocument* document = m_document ? m_document() : nullptr;
    if (document != nullptr)
        document->SetAutoDelete(true);
    return document;
}

LxFrameWnd* LxDocTemplate::CreateNewFrame(LxDocument* document) const
{
    LxFrameWnd* frame = m_frame ? m_frame(document) : nullptr;
    if (frame == nullptr || !m_view)
        return frame;
    LxView* view = m_view();
    // A view that is not made or not created takes the frame with it, and the caller gets null.
    if (view == nullptr || !view->Create(frame))
    {
        delete view;
        frame->Destroy();
        return nullptr;
    }
    if (document != nullptr)
        document->AddView(view);
    return frame;
}

void LxDocTemplate::InitialUpdateFrame(LxFrameWnd* frame, LxDocument* document, bool visible) const
{
    if (frame != nullptr)
        frame->InitialUpdateFrame(document, visible);
}

#pragma once
#include "LxDocument.h"
#include "LxEvent.h"

class LxProject;

/// The payload of the load-project and close-project events: the document
/// that raises them and the project it installs or closes (null when it
/// closes none). Neither is counted nor owned; the event deletes the context
/// at its end. Receivers find it with a dynamic cast of the event's payload
/// and tell the main document's events by LxDocument::IsMain.
class LxEventContext : public LxEvObj
{
public:
    LxEventContext(LxDocument* document, LxProject* project) : m_document(document), m_project(project) {}

    LxDocument* GetDocument() const { return m_document; }
    LxProject* GetProject() const { return m_project; }

    /// The event's context when the main document raised it, else null.
    static const LxEventContext* OfMainDocument(const LxEvent* event)
    {
        const auto* context = dynamic_cast<const LxEventContext*>(event->GetObj());
        return context != nullptr && context->m_document != nullptr && context->m_document->IsMain() ? context
                                                                                                  : nullptr;
    }

private:
    LxDocument* m_document;
    LxProject* m_project;
};

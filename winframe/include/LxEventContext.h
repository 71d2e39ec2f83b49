#pragma once
#include "LxEvent.h"

class LxDocument;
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

private:
    LxDocument* m_document;
    LxProject* m_project;
};

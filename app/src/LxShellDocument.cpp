/*
 * Keeps what the document is asked to do instead of doing it. Open requests are stored in
 * m_requested, new-document calls are counted before the base class handles them, and a project is
 * held until it is closed.
 */
#include "LxShellDocument.h"

#include <utility>

void LxShellDocument::SyncronizeMPRViews(LxView*, const LxTuple4D<double>&)
{
}

void LxShellDocument::UpdateCrossHairPosition(LxView*, const LxTuple4D<double>&)
{
}

bool LxShellDocument::OnNewDocument()
{
    ++m_newDocumentCount;
    return LxDocument::OnNewDocument();
}

void LxShellDocument::OpenDirectory(const wxString& folder)
{
    // Replaces any earlier request. A directory request carries its one folder as the only path.
    m_requested = {LxCommandLine::OPEN_DIRECTORY, {folder}};
}

void LxShellDocument::OpenFiles(const std::vector<wxString>& files)
{
    m_requested = {LxCommandLine::OPEN_FILES, files};
}

bool LxShellDocument::AttachProject(boost::intrusive_ptr<LxProject> project)
{
    // A null project is refused, and any project already attached stays in place.
    if (!project)
        return false;
    m_project = std::move(project);
    return true;
}

void LxShellDocument::CloseProject()
{
    m_project.reset();
}

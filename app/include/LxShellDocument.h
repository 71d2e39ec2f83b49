#pragma once
#include <boost/intrusive_ptr.hpp>

#include "LxCommandLine.h"
#include "LxDocument.h"
#include "ViewSettings.h"

/// The program's document until the one with every user command takes its
/// place: the view settings its views share, the project installed in it,
/// and the opening that the command line asked of it (kept, not carried out).
/// It never deletes itself when its views go, since a switch of layouts
/// destroys them: its frame deletes it. UI thread.
class LxShellDocument : public LxDocument
{
public:
    const ViewSettings& GetViewSettings() const override { return m_viewSettings; }
    ViewSettings& GetViewSettings() override { return m_viewSettings; }
    /// No three-plane view is synchronised here.
    void SyncronizeMPRViews(LxView* source, const LxTuple4D<double>& position) override;
    void UpdateCrossHairPosition(LxView* source, const LxTuple4D<double>& position) override;
    /// Counts the call; the project stays. True.
    bool OnNewDocument() override;

    /// The command line's folder, or its files.
    void OpenDirectory(const wxString& folder);
    void OpenFiles(const std::vector<wxString>& files);
    /// What the command line asked to open; OPEN_NOTHING when it asked nothing.
    const LxCommandLine& GetRequestedOpening() const { return m_requested; }

    /// The document holds the project from now on (the former one is released); false for none.
    bool AttachProject(boost::intrusive_ptr<LxProject> project);
    /// Releases the project.
    void CloseProject();
    /// How often OnNewDocument ran.
    int GetNewDocumentCount() const { return m_newDocumentCount; }

protected:
    void OnChangedViewList() override {}

private:
    ViewSettings m_viewSettings;
    LxCommandLine m_requested;
    int m_newDocumentCount = 0;
};

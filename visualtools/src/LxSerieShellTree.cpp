/*
 * Extends the shell tree with one more top item for the application's Recent Series folder. The
 * folder is created if needed, the item is not expandable, and its id is kept until the tree
 * deletes that item. GetSerieName follows a link file to its target and reads that file's series
 * UID. It returns an empty string when the link, its target or the file cannot be read.
 */
#include "LxSerieShellTree.h"

#include <memory>

#include "LxApp.h"
#include "LxDICOMFile.h"
#include "LxFileTools.h"

LxSerieShellTree::LxSerieShellTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                   long style)
{
    Create(parent, id, pos, size, style);
}

void LxSerieShellTree::AddExtraRootItems()
{
    AddRecentSeriesFolder();
}

void LxSerieShellTree::AddRecentSeriesFolder()
{
    const LxApp* app = LxApp::Get();
    if (app == nullptr)
        return;
    const wxString folder = app->GetAppDataSubDir(L"Recent Series");
    if (!LxFileTools::MakeDir(folder) || !LxFileTools::IsDirectory(folder))
        return;
    // The links inside are listed by the Open dialog, not expanded here.
    m_recentSeries = AppendTopFolder(folder, L"Recent Series", false);
}

void LxSerieShellTree::OnItemDeleting(const wxTreeItemId& item)
{
    // Unset, so that IsRecentSeriesItem never compares against a deleted id.
    if (m_recentSeries.IsOk() && item == m_recentSeries)
        m_recentSeries.Unset();
}

bool LxSerieShellTree::IsRecentSeriesItem(const wxTreeItemId& item) const
{
    return m_recentSeries.IsOk() && item == m_recentSeries;
}

wxString LxSerieShellTree::GetSerieName(const wxString& path)
{
    wxString target;
    wxString description;
    if (!LxFileTools::GetShellLinkInfo(path, target, description) || target.empty())
        return {};
    const std::unique_ptr<LxDICOMFile> file(LxDICOMFile::OpenFile(target.wc_str()));
    return file ? file->GetSeriesUID() : wxString();
}

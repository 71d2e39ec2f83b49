#pragma once
#include "LxShellTree.h"

/// The folder tree of the Open dialogs: after "/" it shows the per-user
/// "Recent Series" folder (the links to the series opened so far) as a top
/// item without expand button. Without an LxApp application, or when the
/// folder cannot be made, the item is left out. UI thread.
class LxSerieShellTree : public LxShellTree
{
public:
    /// For two-step creation.
    LxSerieShellTree() = default;
    LxSerieShellTree(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = DEFAULT_STYLE);

    /// Adds the "Recent Series" item.
    void AddExtraRootItems() override;
    /// Forgets the "Recent Series" item when it is the one deleted.
    void OnItemDeleting(const wxTreeItemId& item) override;

    /// True for the "Recent Series" item while it exists.
    bool IsRecentSeriesItem(const wxTreeItemId& item) const;
    /// The Series Instance UID of the DICOM file that the link at `path`
    /// points to; empty when `path` is no link, points nowhere or at no
    /// DICOM file. Any thread.
    static wxString GetSerieName(const wxString& path);

protected:
    /// Makes the "Recent Series" folder in the program's data folder and adds its item.
    void AddRecentSeriesFolder();

private:
    wxTreeItemId m_recentSeries;
};

#pragma once
#include <boost/intrusive_ptr.hpp>

#include "LxMetadataDisplay.h"
#include "LxProject.h"
#include "LxTuple.h"

class LxImageHandler;
class LxView;
class ViewSettings;

/// Base of Velmora's documents: the open project, the metadata overlay
/// layout and the main flag, and the navigation, windowing and view-settings
/// operations that the program's document implements. The lower user-interface
/// libraries reach the document through it without knowing the program.
/// A document belongs to the UI thread; its ViewSettings carry their own lock.
class LxDocument
{
public:
    LxDocument();
    /// Releases the project.
    virtual ~LxDocument();
    LxDocument(const LxDocument&) = delete;
    LxDocument& operator=(const LxDocument&) = delete;

    /// Opens the series at the path; false here.
    virtual bool OpenSerie(const wchar_t* path);
    /// Shows an image item; nothing here.
    virtual void NavigateToImageItem(int item, bool async);
    /// Shows a slice and time frame of an image set; nothing here.
    virtual void NavigateToVolumeSlice(int volume, int slice, int frame, bool async);
    /// The view settings shared by the document's views (mouse tool, overlay switches).
    virtual const ViewSettings& GetViewSettings() const = 0;
    virtual ViewSettings& GetViewSettings() = 0;
    /// Applies a window to the views; nothing here.
    virtual void UpdateWindowing(double width, double centre, bool update, bool sync);
    /// Moves every other three-plane view to the world point.
    virtual void SyncronizeMPRViews(LxView* source, const LxTuple4D<double>& position) = 0;
    /// Moves the crosshairs of the other three-plane views to the world point.
    virtual void UpdateCrossHairPosition(LxView* source, const LxTuple4D<double>& position) = 0;
    /// Prepares a new, empty document; true here.
    virtual bool OnNewDocument();

    /// The held project (a new reference); empty when none is open.
    boost::intrusive_ptr<LxProject> GetProject() { return m_project; }
    /// Image items of the project; 0 without one.
    int GetImageCount() const;
    /// The image handler of the image item; empty without a project or for a bad item.
    boost::intrusive_ptr<const LxImageHandler> GetImageHandle(int item) const;
    const LxMetadataDisplay& GetMetadataConfig() const { return m_metadataConfig; }
    /// The document whose window is the main frame's.
    bool IsMain() const { return m_isMain; }
    void SetMain(bool main) { m_isMain = main; }

protected:
    /// The open project; the program's document installs and closes it.
    boost::intrusive_ptr<LxProject> m_project;
    /// Filled once when the document starts, read by the slice views.
    LxMetadataDisplay m_metadataConfig;
    bool m_isMain = false;
};

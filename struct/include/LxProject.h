#pragma once
#include <map>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "EOrientation.h"
#include "LxAnnotations.h"
#include "LxCriticalSection.h"
#include "LxImageHandler.h"
#include "LxObject.h"
#include "LxOpenMode.h"
#include "LxOpenRefusal.h"
#include "LxTuple.h"
#include "LxTypes.h"
#include "ViewParams.h"

class ILxProgress;
class LxRasterStats;
class LxSliceLoc;
class TiXmlDocument;
class TiXmlElement;

/// The window of an image set whose files give none, from the complete
/// statistics of its first image's channel 0, whose elements are of `type`:
/// 99 % of the value range about its middle; a 16-bit image of a single value
/// gets width 32000 about 0 (signed) or 32000 (unsigned). False for 8-bit
/// elements, whose image sets keep no window. The project and the slice
/// renderers take the same window this way, whichever comes first.
bool LxWindowOfStatistics(LxTypesEnum type, const LxRasterStats& stats, double& level, double& width);

/// The window the image's first slice gives (Window Center and Width; of a
/// multi-valued one the first); false when it gives none.
bool LxFileWindow(const LxImageHandler& image, double& level, double& width);

/// The content of one open document: the images opened together (one image
/// handler each), flattened into image items (one per 2-D frame) and grouped
/// into image sets ("volumes"), each with its view parameters; the annotation
/// list; and the project file that keeps the annotations between openings.
///
/// Loaded once on the UI thread, then shared by intrusive pointer and read
/// from any thread. The project lock guards the image array, the item table
/// and the first-item map. The volume table is written only while loading,
/// before the project is shared. Each ViewParams has its own lock. The
/// annotation list belongs to the UI thread.
class LxProject : public LxObject
{
    LX_DECLARE_OBJECT(LxProject)

public:
    using Handlers = std::vector<boost::intrusive_ptr<LxImageHandler>>;

    /// Opens one path; false for null.
    bool LoadProject(const wchar_t* path, LxOpenMode mode, const wchar_t* folder, ILxProgress* progress,
                     LxOpenRefusals* refusals = nullptr);
    /// Opens the paths through the data master (which removes what it took
    /// in LxOpenFiles mode); false when nothing opened. `refusals`, when
    /// given, gets why each path that gave no image was refused, and why the
    /// project could not be built (already logged as an error).
    bool LoadProject(std::vector<wxString>& paths, LxOpenMode mode, const wchar_t* folder, ILxProgress* progress,
                     LxOpenRefusals* refusals = nullptr);
    /// Builds items and image sets from the handlers, then reads the
    /// annotations of the project file in `folder`, named after the first
    /// image's Series Instance UID. A project file that cannot be read is
    /// logged; a damaged one is renamed aside (LxKeepFileAside), so that no
    /// save overwrites it. True when there is at least one item. A failure to
    /// build the project is logged as an error and, when `refusals` is
    /// given, added to them under the first image's file.
    bool LoadProject(const Handlers& handlers, const wchar_t* folder, LxOpenRefusals* refusals = nullptr);
    /// Writes the annotations into the project file, keeping everything else
    /// an existing file holds. Another project of the same series may have
    /// saved since this one last read or wrote the file: the annotations it
    /// holds stay, less those this project removed and with those it added
    /// since. False when there is no project file (see LoadProject), it
    /// cannot be written, or an existing one cannot be read nor renamed aside
    /// (it is left as it is).
    bool SaveProject();

    /// Drops the images, items and image sets; annotations and the project file path stay.
    void Reset();
    void ResetVolumes();

    int GetImageCount() const;
    /// Null for a negative index; throws std::out_of_range at or above the count.
    boost::intrusive_ptr<const LxImageHandler> GetImage(int image) const;
    /// -1 when the handler is not in the project.
    int GetImageIndex(boost::intrusive_ptr<const LxImageHandler> handler) const;
    /// -1 when the handler is not in the project.
    int GetImgFirstItem(boost::intrusive_ptr<const LxImageHandler> handler) const;
    /// x, y, z, t extent of the image.
    bool GetImageSize(int image, LxTuple4D<int>& size) const;
    /// x, y extent of the item's image, z and t 1.
    bool GetSliceSize(int item, LxTuple4D<int>& size) const;

    int GetImageItemCount() const;
    /// -1 for a bad item; slice and frame through the optional pointers.
    int GetImageIndexByItemIndex(int item, int* slice, int* frame) const;
    boost::intrusive_ptr<const LxImageHandler> GetImageByItemIndex(int item, int* slice, int* frame) const;
    /// -1 when the image or that slice of it is absent.
    int GetImageItemIndex(int image, int slice, int frame) const;
    /// SOP Instance UID of the slice (what annotations store); empty when
    /// missing. Throws std::out_of_range for an image at or above the count.
    wxString GetSliceId(int image, int slice, int frame) const;
    wxString GetImageItemId(int item) const;
    /// The file that holds the item; empty for a bad item.
    wxString GetImageItemPath(int item) const;
    /// An XY location on the item; false (location untouched) for a bad item.
    bool GetImageItemLoc(int item, LxSliceLoc& loc) const;
    /// A location on slice `slice` (z on XY, y on XZ, x on YZ) and frame
    /// `frame` of the handler's image; false, location untouched, for anything
    /// outside the image.
    bool GetSliceLoc(boost::intrusive_ptr<const LxImageHandler> handler, EOrientation orientation, int slice,
                     int frame, LxSliceLoc& loc) const;
    /// The patient's name of the first item's image; empty when unknown.
    wxString GetTitle() const;

    int GetVolumeCount() const;
    /// -1 for a bad index.
    int GetVolumeFirstImageIndex(int volume) const;
    /// 0 for a bad index.
    int GetVolumeImageCount(int volume) const;
    /// The image set holding the image; -1 when none.
    int GetVolumeIndex(int image) const;
    /// z extent of a volume image, else the number of merged images; 1 when unknown.
    int GetVolumeSliceCount(int volume) const;
    /// t extent of a volume image, else 1.
    int GetVolumeTimeFrameCount(int volume) const;
    /// The set's record inside the project, valid until the sets are built
    /// again or reset; null for a bad index.
    const ViewParams* GetVolumeViewParams(int volume) const;
    ViewParams* GetVolumeViewParams(int volume);
    /// Copies the record in; nothing for null or a bad index.
    void SetVolumeViewParams(int volume, const ViewParams* params);
    /// The set's window as the sets were built (the files' window, else
    /// none), whatever the record holds since; an empty one for a bad index.
    ViewParams GetVolumeOpeningViewParams(int volume) const;

    LxAnnotations& GetAnnotations() { return m_annotations; }
    const LxAnnotations& GetAnnotations() const { return m_annotations; }

protected:
    bool Init(const Handlers& handlers);
    bool InitSlices();
    bool InitVolumes();
    bool LoadAnnotations(const TiXmlElement* element);
    bool SaveAnnotations(TiXmlElement* element) const;

private:
    /// One 2-D frame of an image.
    struct ImageItem
    {
        int image = -1;
        int slice = 0;
        int frame = 0;
    };
    /// Consecutive images that form one image set.
    struct Volume
    {
        int firstImage = -1;
        int imageCount = 0;
    };

    LxProject();
    ~LxProject() override;

    boost::intrusive_ptr<LxImageHandler> _Handler(int image) const;
    const ImageItem* _Item(int item) const;
    void _AddItems(int image, const LxImageHandler& handler);
    void _SetProjectFilePath(const wchar_t* folder);
    void _ReadProjectFile();
    /// Reads the project file. True when it was read, or when a new document
    /// may take its place (it was empty, or damaged and is renamed aside);
    /// every failure is logged.
    bool _ReadProjectDocument(TiXmlDocument& doc) const;
    void _SetInitialWindow(int volume);
    /// The annotations to write over those the file's element holds now.
    LxAnnotations _MergedAnnotations(const TiXmlElement* inFile) const;

    Handlers m_images;
    mutable LxCriticalSection m_lock;
    LxAnnotations m_annotations;
    wxString m_projectFilePath;
    // The file form of each annotation the project file held when this project last read or wrote it.
    std::vector<std::string> m_filedAnnotations;
    std::vector<ImageItem> m_items;
    std::vector<Volume> m_volumes;
    std::vector<ViewParams> m_viewParams;
    /// m_viewParams as the sets were built: what a reset goes back to in every window on the project.
    std::vector<ViewParams> m_openingViewParams;
    std::map<const LxImageHandler*, int> m_firstItems;
};

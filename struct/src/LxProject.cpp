/*
 * Builds a project from image handlers and maps its items and image sets. LoadProject opens files
 * through the data master and then runs Init, InitSlices, InitVolumes and the project-file steps
 * in that order. Init stores the handlers. InitSlices flattens every handler's items into one list
 * of (image, slice, frame) records and remembers each handler's first item. InitVolumes groups the
 * images into sets, each with an initial window. SaveProject merges the current annotations into
 * the file named after the series UID, using m_filedAnnotations, the printed form of the
 * annotations last read or written, to tell removed annotations from added ones.
 */
#include "LxProject.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <set>
#include <stdexcept>

#include <tinyxml.h>

#include "LxDataMaster.h"
#include "LxDicomTag.h"
#include "LxException.h"
#include "LxFileTools.h"
#include "LxImageProperties.h"
#include "LxLog.h"
#include "LxMetadataDoc.h"
#include "LxMetadataNode.h"
#include "LxRasterStats.h"
#include "LxSliceLoc.h"
#include "LxXmlFile.h"

namespace
{
// Appended to the Series Instance UID to name the project file inside the given folder.
constexpr const wchar_t* kProjectExtension = L".qors";
constexpr const char* kRootName = "Project";
constexpr const char* kAnnotationsName = "Annotations";

// A window that shows every value of a 16-bit image whose statistics found a single value.
constexpr double kFlatWindowWidth = 32000.0;
// For a flat unsigned 16-bit image the window is centred here; a flat signed image is centred at 0
// instead.
constexpr double kFlatUnsignedLevel = 32000.0;
// The window spans this share of the value range.
constexpr double kRangeShare = 0.99;

/// The value text of the first node with the tag in the document; false when absent.
bool FindValue(const LxMetadataDoc& doc, const DcmTagKey& tag, double& value)
{
    const LxMetadataNode* node = doc.FindNode(tag);
    if (node == nullptr)
        return false;
    value = node->ToDouble();
    return true;
}

/// The annotation as the project file holds it, which tells annotations apart.
std::string FileForm(const boost::intrusive_ptr<LxAnnotation>& annotation)
{
    // A null annotation, or one that gives no element, prints as the empty string, so all such
    // annotations compare equal during a merge.
    const std::unique_ptr<TiXmlElement> element = annotation ? annotation->ToXML() : nullptr;
    if (!element)
        return {};
    TiXmlPrinter printer;
    // Stream printing writes the element without indentation or line breaks, so equal annotations
    // print to equal text and the strings can be compared as keys.
    printer.SetStreamPrinting();
    element->Accept(&printer);
    return printer.Str();
}
} // namespace

LxProject::LxProject()
{
    LxLog::Instance()->Trace(2, L"Project created");
}

LxProject::~LxProject()
{
    LxLog::Instance()->Trace(2, L"Project destroyed");
    // Reset takes m_lock and empties the handlers, the items and the image sets.
    Reset();
}

// ---------------------------------------------------------------------------------------------
// Loading

bool LxProject::LoadProject(const wchar_t* path, LxOpenMode mode, const wchar_t* folder, ILxProgress* progress,
                            LxOpenRefusals* refusals)
{
    // A null path fails at once, and no refusal is recorded.
    if (path == nullptr)
        return false;
    std::vector<wxString> paths{wxString(path)};
    return LoadProject(paths, mode, folder, progress, refusals);
}

bool LxProject::LoadProject(std::vector<wxString>& paths, LxOpenMode mode, const wchar_t* folder,
                            ILxProgress* progress, LxOpenRefusals* refusals)
{
    Handlers handlers;
    LxDataMaster::Instance()->TryAndOpenFiles(paths, handlers, mode, progress, refusals);
    // Only when no file could be opened does the load stop here; then nothing has been built yet
    // and nothing needs resetting.
    if (handlers.empty())
        return false;
    return LoadProject(handlers, folder, refusals);
}

bool LxProject::LoadProject(const Handlers& handlers, const wchar_t* folder, LxOpenRefusals* refusals)
{
    // What the images of a damaged file still throw ends this load, never the program.
    wxString why;
    try
    {
        // The order matters: InitSlices reads m_images, _SetProjectFilePath needs item 0, and
        // _ReadProjectFile needs the path that step sets.
        Init(handlers);
        if (handlers.empty())
            return false;
        InitSlices();
        InitVolumes();
        _SetProjectFilePath(folder);
        _ReadProjectFile();
        // Success needs at least one item, so handlers that report no items give false without a
        // logged error or a refusal.
        return GetImageItemCount() > 0;
    }
    catch (const std::exception& error)
    {
        why = wxString::FromUTF8(error.what());
    }
    catch (const LxException& error)
    {
        error.GetMessageW(why);
    }
    // The refusal names the URI of slice 0, frame 0 of the first handler, or empty text when there
    // is no first handler.
    const wxString first = !handlers.empty() && handlers.front() ? handlers.front()->GetSliceURI(0, 0) : wxString();
    LxLog::Instance()->ReportError(L"Cannot load the project of \"%s\": %s", first.wc_str(), why.wc_str());
    if (refusals != nullptr)
        refusals->push_back(LxOpenRefusal{first, why, true});
    // Drops whatever part of the project was already built, so a failed load leaves an empty
    // project.
    Reset();
    return false;
}

bool LxProject::Init(const Handlers& handlers)
{
    std::lock_guard lock(m_lock);
    // Copies the handler list as given, null entries included; returns true in every case.
    m_images = handlers;
    return true;
}

bool LxProject::InitSlices()
{
    std::lock_guard lock(m_lock);
    // A first pass counts the items so that m_items is reserved only once; a negative count adds
    // nothing.
    int total = 0;
    for (const auto& handler : m_images)
        if (handler)
            total += std::max(0, handler->GetImageItemCount());
    m_firstItems.clear();
    m_items.clear();
    m_items.reserve(size_t(total));
    for (int image = 0; image < int(m_images.size()); ++image)
    {
        const boost::intrusive_ptr<LxImageHandler>& handler = m_images[size_t(image)];
        if (!handler)
            continue;
        // The key is the raw handler pointer, so a handler listed twice keeps the first item of
        // its later copy.
        m_firstItems[handler.get()] = int(m_items.size());
        _AddItems(image, *handler);
    }
    return true;
}

void LxProject::_AddItems(int image, const LxImageHandler& handler)
{
    // One item per item of the handler, in the driver's order, so that the handler's
    // item j is the project's item first + j.
    const int count = std::max(0, handler.GetImageItemCount());
    for (int j = 0; j < count; ++j)
    {
        LxTuple4D<int> origin;
        // Only z and t of the origin are kept, as the item's slice and frame. Example: a handler
        // with three items at z = 0, 1, 2 and t = 0, whose first item is 5, gives project items 5,
        // 6 and 7 with slices 0, 1 and 2.
        handler.GetImageItemOriginPX(j, origin);
        m_items.push_back({image, origin.z, origin.t});
    }
}

bool LxProject::InitVolumes()
{
    ResetVolumes();
    // The flag starts true and is set again after each volume image, so the next other image opens
    // a new set. Example: images [2D, 2D, volume, 2D, 2D] give the sets {first 0, count 2}, {2, 1}
    // and {3, 2}.
    bool newVolume = true;
    for (int image = 0; image < int(m_images.size()); ++image)
    {
        const boost::intrusive_ptr<LxImageHandler>& handler = m_images[size_t(image)];
        if (!handler)
            continue;
        // A volume image is a set by itself; consecutive other images form one set.
        if (handler->IsVolume())
        {
            m_volumes.push_back({image, 1});
            newVolume = true;
            continue;
        }
        if (m_volumes.empty() || newVolume)
            m_volumes.push_back({image, 1});
        else
            ++m_volumes.back().imageCount;
        newVolume = false;
    }
    // One ViewParams per set, starting from defaults before each gets its initial window.
    m_viewParams.assign(m_volumes.size(), ViewParams());
    for (int volume = 0; volume < int(m_volumes.size()); ++volume)
        _SetInitialWindow(volume);
    // The opening copy keeps the initial windows, so GetVolumeOpeningViewParams still returns them
    // after the current ones change.
    m_openingViewParams = m_viewParams;
    return true;
}

void LxProject::_SetInitialWindow(int volume)
{
    // A set's window comes from its first image only.
    const boost::intrusive_ptr<LxImageHandler> handler = _Handler(m_volumes[size_t(volume)].firstImage);
    if (!handler)
        return;
    ViewParams& params = m_viewParams[size_t(volume)];

    double level = 0.0;
    double width = 0.0;
    // The window stored in the file wins over one computed from statistics.
    if (LxFileWindow(*handler, level, width))
    {
        params.SetWL(level);
        params.SetWW(width);
        return;
    }

    // Otherwise the range of a 16-bit image whose statistics are complete already.
    const LxImageProperties* properties = handler->GetImageProperties();
    LxRasterStats stats;
    // Statistics are used only when histogram 0 is ready and statistics 0 can be read; otherwise
    // the set keeps the default ViewParams.
    if (properties == nullptr || !handler->IsHistogramReady(0) || !handler->GetStatistics(0, stats) ||
        !LxWindowOfStatistics(properties->GetFormat().GetDataType(), stats, level, width))
        return;
    params.SetWL(level);
    params.SetWW(width);
}

bool LxFileWindow(const LxImageHandler& image, double& level, double& width)
{
    // Of a multi-valued one ("40\400") the first.
    const boost::intrusive_ptr<const LxMetadataDoc> slice = image.GetSliceMetadata(0, 0);
    // Window Center and Window Width must both be present in the metadata of slice 0, frame 0;
    // level may already be written when width is missing, so callers use the outputs only when the
    // result is true.
    return slice && FindValue(*slice, DCM_WindowCenter, level) && FindValue(*slice, DCM_WindowWidth, width);
}

bool LxWindowOfStatistics(LxTypesEnum type, const LxRasterStats& stats, double& level, double& width)
{
    // This relies on the order of the enum: any type ordered before Lxint16Type gets no window.
    if (type < Lxint16Type)
        return false;
    // Example: min 0 and max 1000 give width 990 and level 500.
    width = (stats.Max() - stats.Min()) * kRangeShare;
    level = (stats.Max() + stats.Min()) / 2.0;
    // A flat 16-bit image gets a fixed wide window. Example: a signed image whose every value is
    // 100 gets width 32000 at level 0. A flat image of another type keeps width 0 and still
    // returns true.
    if (width == 0.0 && type == Lxint16Type)
    {
        width = kFlatWindowWidth;
        level = 0.0;
    }
    else if (width == 0.0 && type == Lxuint16Type)
    {
        width = kFlatWindowWidth;
        level = kFlatUnsignedLevel;
    }
    return true;
}

void LxProject::Reset()
{
    // The lock is held for the whole reset; ResetVolumes takes no lock of its own.
    std::lock_guard lock(m_lock);
    LxLog::Instance()->Trace(3, L"Project reset");
    m_images.clear();
    m_firstItems.clear();
    m_items.clear();
    ResetVolumes();
}

void LxProject::ResetVolumes()
{
    // Sets, current windows and opening windows are cleared together, so their sizes stay equal.
    m_volumes.clear();
    m_viewParams.clear();
    m_openingViewParams.clear();
}

// ---------------------------------------------------------------------------------------------
// Project file

void LxProject::_SetProjectFilePath(const wchar_t* folder)
{
    // The file is named after the series ID of item 0's image; with no item or no metadata the
    // path stays empty, which turns off both reading and saving annotations.
    const boost::intrusive_ptr<const LxImageHandler> first = GetImageByItemIndex(0, nullptr, nullptr);
    const boost::intrusive_ptr<const LxMetadataDoc> metadata = first ? first->GetImageMetadata() : nullptr;
    if (!metadata)
        return;
    // The UID comes from the file: it names a file only when it cannot climb out of the folder.
    const wxString id = metadata->GetSeriesId();
    if (!LxIsSafeFileNamePart(id))
    {
        LxLog::Instance()->ReportWarning(
            L"The Series Instance UID \"%s\" cannot name a project file: annotations are neither read nor saved",
            id.wc_str());
        return;
    }
    // A null folder is combined as an empty one. Example: the UID "1.2.3" gives the file name
    // "1.2.3.qors" inside the folder.
    m_projectFilePath = LxFileTools::CombinePath(folder != nullptr ? folder : L"", id + kProjectExtension);
}

void LxProject::_ReadProjectFile()
{
    TiXmlDocument doc;
    // Nothing is read without a path, without an existing file, or when the file cannot be read; a
    // damaged file kept aside counts as read, but its document has no root and stops at the next
    // check.
    if (m_projectFilePath.empty() || !LxFileTools::FileExists(m_projectFilePath) || !_ReadProjectDocument(doc))
        return;
    const TiXmlElement* root = doc.RootElement();
    if (root == nullptr)
        return;
    // Only the annotations past the count held before this read have their printed form recorded
    // as filed.
    const std::size_t before = m_annotations.size();
    LoadAnnotations(root->FirstChildElement(kAnnotationsName));
    for (auto read = std::next(m_annotations.begin(), std::ptrdiff_t(before)); read != m_annotations.end(); ++read)
        m_filedAnnotations.push_back(FileForm(*read));
}

bool LxProject::_ReadProjectDocument(TiXmlDocument& doc) const
{
    wxString why;
    const LxXmlRead read = LxReadXmlFile(m_projectFilePath, doc, &why);
    // An empty file counts as read: the document has no root, so a save starts a new one.
    if (read == LxXmlRead::Ok || read == LxXmlRead::Empty)
        return true;
    // The next save would write the current annotations over what it holds.
    const wxString kept = LxXmlIsDamaged(read) ? LxKeepFileAside(m_projectFilePath) : wxString();
    if (!kept.empty())
    {
        LxLog::Instance()->ReportWarning(L"The project file %s cannot be read (%s): its annotations are not loaded; "
                                         L"the file is kept as %s",
                                         m_projectFilePath.wc_str(), why.wc_str(), kept.wc_str());
        return true;
    }
    LxLog::Instance()->ReportError(L"The project file %s cannot be read (%s): its annotations are not loaded",
                                   m_projectFilePath.wc_str(), why.wc_str());
    return false;
}

LxAnnotations LxProject::_MergedAnnotations(const TiXmlElement* inFile) const
{
    // A multiset, so each filed copy of a duplicate annotation is matched only once.
    std::multiset<std::string> removed(m_filedAnnotations.begin(), m_filedAnnotations.end());
    LxAnnotations added;
    // Each current annotation that matches a filed form uses up that form; one without a match was
    // added since. Example: filed {a, b} and current {a, c} leave removed {b} and added {c}.
    for (const boost::intrusive_ptr<LxAnnotation>& annotation : m_annotations)
    {
        const auto filed = removed.find(FileForm(annotation));
        if (filed != removed.end())
            removed.erase(filed);
        else
            added.push_back(annotation);
    }
    LxAnnotations merged;
    // The file's annotations are kept except those that match a removed form, and each match drops
    // only one of them. Continuing the example: a file holding {a, b, d} becomes {a, d, c}.
    merged.FromXML(inFile);
    for (auto kept = merged.begin(); kept != merged.end();)
    {
        const auto gone = removed.find(FileForm(*kept));
        if (gone != removed.end())
        {
            removed.erase(gone);
            // erase returns the next element, so the iterator is not advanced on this branch.
            kept = merged.erase(kept);
        }
        else
            ++kept;
    }
    merged.insert(merged.end(), added.begin(), added.end());
    return merged;
}

bool LxProject::LoadAnnotations(const TiXmlElement* element)
{
    // False for a missing element or when the annotations cannot be read from it.
    return element != nullptr && m_annotations.FromXML(element);
}

bool LxProject::SaveAnnotations(TiXmlElement* element) const
{
    if (element == nullptr)
        return false;
    m_annotations.WriteInto(element);
    return true;
}

bool LxProject::SaveProject()
{
    // No path means no item, no metadata or an unusable UID: nothing is saved.
    if (m_projectFilePath.empty())
        return false;
    TiXmlDocument doc;
    // An existing file is read first, so the other children of its root survive the save.
    if (LxFileTools::FileExists(m_projectFilePath) && !_ReadProjectDocument(doc))
    {
        LxLog::Instance()->ReportError(L"The project file %s is left as it is: the annotations are not saved",
                                       m_projectFilePath.wc_str());
        return false;
    }
    TiXmlElement* root = doc.RootElement();
    if (root == nullptr)
    {
        // No file, an empty one, or a damaged one now kept aside: a new document.
        doc.Clear();
        doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
        root = new TiXmlElement(kRootName);
        doc.LinkEndChild(root);
    }
    TiXmlElement* annotations = root->FirstChildElement(kAnnotationsName);
    if (annotations == nullptr)
        SaveAnnotations(root->LinkEndChild(new TiXmlElement(kAnnotationsName))->ToElement());
    else
        _MergedAnnotations(annotations).WriteInto(annotations);
    const int error = LxWriteXmlFile(m_projectFilePath, doc);
    if (error == 0)
    {
        // The forms of the current annotations become the filed baseline for the next merge.
        m_filedAnnotations.clear();
        for (const boost::intrusive_ptr<LxAnnotation>& annotation : m_annotations)
            m_filedAnnotations.push_back(FileForm(annotation));
        return true;
    }
    LxLog::Instance()->ReportError(L"Cannot write the project file %s: %s", m_projectFilePath.wc_str(),
                                   LxFileTools::ReplaceErrorText(error).wc_str());
    return false;
}

// ---------------------------------------------------------------------------------------------
// Images and items

boost::intrusive_ptr<LxImageHandler> LxProject::_Handler(int image) const
{
    // A negative or out-of-range index gives null.
    std::lock_guard lock(m_lock);
    return image >= 0 && image < int(m_images.size()) ? m_images[size_t(image)] : nullptr;
}

const LxProject::ImageItem* LxProject::_Item(int item) const
{
    // No lock here: every caller already holds m_lock.
    return item >= 0 && item < int(m_items.size()) ? &m_items[size_t(item)] : nullptr;
}

int LxProject::GetImageCount() const
{
    std::lock_guard lock(m_lock);
    return int(m_images.size());
}

boost::intrusive_ptr<const LxImageHandler> LxProject::GetImage(int image) const
{
    std::lock_guard lock(m_lock);
    // A negative index or an empty project gives null, but an index past the end of a non-empty
    // list throws out_of_range.
    if (image < 0 || m_images.empty())
        return nullptr;
    if (image >= int(m_images.size()))
        throw std::out_of_range("LxProject::GetImage: image index out of range");
    return m_images[size_t(image)];
}

int LxProject::GetImageIndex(boost::intrusive_ptr<const LxImageHandler> handler) const
{
    std::lock_guard lock(m_lock);
    // Handlers are matched by pointer, not by content.
    const auto found = std::find(m_images.begin(), m_images.end(), handler);
    return found != m_images.end() ? int(found - m_images.begin()) : -1;
}

int LxProject::GetImgFirstItem(boost::intrusive_ptr<const LxImageHandler> handler) const
{
    std::lock_guard lock(m_lock);
    const auto found = m_firstItems.find(handler.get());
    // -1 for a handler that is not in the project.
    return found != m_firstItems.end() ? found->second : -1;
}

bool LxProject::GetImageSize(int image, LxTuple4D<int>& size) const
{
    const boost::intrusive_ptr<LxImageHandler> handler = _Handler(image);
    const LxImageProperties* properties = handler ? handler->GetImageProperties() : nullptr;
    if (properties == nullptr)
        return false;
    size = properties->GetDimensionPX();
    return true;
}

bool LxProject::GetSliceSize(int item, LxTuple4D<int>& size) const
{
    LxTuple4D<int> extent;
    // An unknown item gives the image index -1, so GetImageSize fails.
    if (!GetImageSize(GetImageIndexByItemIndex(item, nullptr, nullptr), extent))
        return false;
    // The width and height of the item's image, with depth and frames 1, so every item of one
    // image has the same size.
    size = LxTuple4D<int>(extent.x, extent.y, 1, 1);
    return true;
}

int LxProject::GetImageItemCount() const
{
    std::lock_guard lock(m_lock);
    return int(m_items.size());
}

int LxProject::GetImageIndexByItemIndex(int item, int* slice, int* frame) const
{
    std::lock_guard lock(m_lock);
    const ImageItem* record = _Item(item);
    // -1 for an unknown item; slice and frame are then left as they were.
    if (record == nullptr)
        return -1;
    if (slice != nullptr)
        *slice = record->slice;
    if (frame != nullptr)
        *frame = record->frame;
    return record->image;
}

boost::intrusive_ptr<const LxImageHandler> LxProject::GetImageByItemIndex(int item, int* slice, int* frame) const
{
    std::lock_guard lock(m_lock);
    return _Handler(GetImageIndexByItemIndex(item, slice, frame));
}

int LxProject::GetImageItemIndex(int image, int slice, int frame) const
{
    std::lock_guard lock(m_lock);
    const boost::intrusive_ptr<LxImageHandler> handler = _Handler(image);
    const auto first = handler ? m_firstItems.find(handler.get()) : m_firstItems.end();
    if (first == m_firstItems.end())
        return -1;
    // The scan starts at the handler's first item and stops when the records belong to another
    // image. Example: if image 2 owns items 5 to 7 with slices 0 to 2 and frame 0, then (2, 1, 0)
    // gives 6.
    for (int item = first->second; item < int(m_items.size()) && m_items[size_t(item)].image == image; ++item)
        if (m_items[size_t(item)].slice == slice && m_items[size_t(item)].frame == frame)
            return item;
    return -1;
}

wxString LxProject::GetSliceId(int image, int slice, int frame) const
{
    const boost::intrusive_ptr<const LxImageHandler> handler = GetImage(image);
    const boost::intrusive_ptr<const LxMetadataDoc> metadata =
        handler ? handler->GetSliceMetadata(slice, frame) : nullptr;
    const LxMetadataNode* node = metadata ? metadata->FindNode(DCM_SOPInstanceUID) : nullptr;
    // The slice's SOP Instance UID, or empty text when the image, its metadata or the tag is
    // missing.
    return node != nullptr ? node->GetValue() : wxString();
}

wxString LxProject::GetImageItemId(int item) const
{
    std::lock_guard lock(m_lock);
    const ImageItem* record = _Item(item);
    return record != nullptr ? GetSliceId(record->image, record->slice, record->frame) : wxString();
}

wxString LxProject::GetImageItemPath(int item) const
{
    std::lock_guard lock(m_lock);
    const ImageItem* record = _Item(item);
    const boost::intrusive_ptr<LxImageHandler> handler = record != nullptr ? _Handler(record->image) : nullptr;
    // Empty text for an unknown item or a null handler.
    return handler ? handler->GetSliceURI(record->slice, record->frame) : wxString();
}

bool LxProject::GetImageItemLoc(int item, LxSliceLoc& loc) const
{
    int slice = 0;
    int frame = 0;
    const int image = GetImageIndexByItemIndex(item, &slice, &frame);
    if (image < 0)
        return false;
    // Every item is placed in the XY orientation.
    loc._Place(this, XY, image, slice, frame);
    return true;
}

bool LxProject::GetSliceLoc(boost::intrusive_ptr<const LxImageHandler> handler, EOrientation orientation, int slice,
                            int frame, LxSliceLoc& loc) const
{
    std::lock_guard lock(m_lock);
    const int image = handler ? GetImageIndex(handler) : -1;
    LxTuple4D<int> extent;
    if (image < 0 || !GetImageSize(image, extent))
        return false;
    // The slice runs along the plane's own viewing direction.
    if (slice < 0 || slice >= LxSliceLoc::_SlicesAlong(orientation, extent) || frame < 0 || frame >= extent.t)
        return false;
    loc._Place(this, orientation, image, slice, frame);
    return true;
}

wxString LxProject::GetTitle() const
{
    const boost::intrusive_ptr<const LxImageHandler> first = GetImageByItemIndex(0, nullptr, nullptr);
    const boost::intrusive_ptr<const LxMetadataDoc> metadata = first ? first->GetImageMetadata() : nullptr;
    // The title is the patient name in item 0's image metadata.
    return metadata ? metadata->GetPatientName() : wxString();
}

// ---------------------------------------------------------------------------------------------
// Image sets

int LxProject::GetVolumeCount() const
{
    return int(m_volumes.size());
}

int LxProject::GetVolumeFirstImageIndex(int volume) const
{
    return volume >= 0 && volume < GetVolumeCount() ? m_volumes[size_t(volume)].firstImage : -1;
}

int LxProject::GetVolumeImageCount(int volume) const
{
    return volume >= 0 && volume < GetVolumeCount() ? m_volumes[size_t(volume)].imageCount : 0;
}

int LxProject::GetVolumeIndex(int image) const
{
    for (int volume = 0; volume < GetVolumeCount(); ++volume)
    {
        const Volume& v = m_volumes[size_t(volume)];
        // Each set covers a run of consecutive image indexes. Example: the set {first 3, count 2}
        // holds images 3 and 4.
        if (image >= v.firstImage && image < v.firstImage + v.imageCount)
            return volume;
    }
    return -1;
}

int LxProject::GetVolumeSliceCount(int volume) const
{
    const int firstImage = GetVolumeFirstImageIndex(volume);
    const boost::intrusive_ptr<LxImageHandler> handler = _Handler(firstImage);
    // Without a handler the set counts as one slice.
    if (!handler)
        return 1;
    const LxImageProperties* properties = handler->GetImageProperties();
    // A volume image gives its own depth; for any other set each image counts as one slice.
    if (handler->IsVolume() && properties != nullptr)
        return properties->GetDimensionPX().z;
    return GetVolumeImageCount(volume);
}

int LxProject::GetVolumeTimeFrameCount(int volume) const
{
    const boost::intrusive_ptr<LxImageHandler> handler = _Handler(GetVolumeFirstImageIndex(volume));
    const LxImageProperties* properties = handler ? handler->GetImageProperties() : nullptr;
    // Only a volume image with properties has more than one frame; every other case gives 1.
    return handler && handler->IsVolume() && properties != nullptr ? properties->GetDimensionPX().t : 1;
}

const ViewParams* LxProject::GetVolumeViewParams(int volume) const
{
    return volume >= 0 && volume < int(m_viewParams.size()) ? &m_viewParams[size_t(volume)] : nullptr;
}

ViewParams* LxProject::GetVolumeViewParams(int volume)
{
    return volume >= 0 && volume < int(m_viewParams.size()) ? &m_viewParams[size_t(volume)] : nullptr;
}

ViewParams LxProject::GetVolumeOpeningViewParams(int volume) const
{
    // An out-of-range set gives default ViewParams.
    return volume >= 0 && volume < int(m_openingViewParams.size()) ? m_openingViewParams[size_t(volume)]
                                                                   : ViewParams();
}

void LxProject::SetVolumeViewParams(int volume, const ViewParams* params)
{
    // A null params pointer or an out-of-range set changes nothing.
    if (ViewParams* target = GetVolumeViewParams(volume); target != nullptr && params != nullptr)
        *target = *params;
}

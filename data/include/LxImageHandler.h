#pragma once
#include <map>
#include <mutex>

#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "EOrientation.h"
#include "LxDriverInstance.h"
#include "LxImageCache.h"
#include "LxObject.h"
#include "LxStatistics.h"
#include "LxTuple.h"

class ILxOperationCanceller;
class ILxProgress;
class LxHistogram;
class LxImageProperties;
class LxMetadataDoc;
class LxRasterStats;
class LxSlide;

/// One opened image: its driver instance, its slide (the slice cache with its
/// caching thread) and its metadata, and the plane reader that renderers use.
/// Created by the driver manager; shared by intrusive_ptr. ReadPlane and the
/// getters may run on any thread; the slice metadata cache has its own lock.
class LxImageHandler : public LxObject
{
    LX_DECLARE_OBJECT(LxImageHandler)

public:
    /// Creates the slide and starts caching; once. A slide whose cache cannot
    /// be set up stays and serves reads from the driver instance.
    void Initialize();

    /// The instance's properties; null without an instance. Written only while
    /// the image is opened, so any thread may read them afterwards.
    const LxImageProperties* GetImageProperties() const;
    void* GetMetaContainer(MetaContainerTypes type, LxTuple4D<int> position);
    /// The document of slice (z, t), loaded once (z < 0: the image-level one).
    boost::intrusive_ptr<const LxMetadataDoc> GetSliceMetadata(int z, int t) const;
    boost::intrusive_ptr<const LxMetadataDoc> GetImageMetadata() const { return GetSliceMetadata(-1, -1); }
    wxString GetSliceURI(int z, int t) const;
    int GetImageItemCount() const;
    bool GetImageItemOrigin(int item, LxTuple4D<double>& position) const;
    bool GetImageItemOriginPX(int item, LxTuple4D<int>& position) const;
    int GetImageItemIndex(int z, int t) const;
    bool IsVolume() const;
    bool Is3D() const;
    wxString GetCompressionDescription() const;
    /// Why the image's slices cannot be read (the instance's words); empty
    /// while nothing is known, and without an instance.
    wxString GetUnreadableReason() const;
    /// The instance's photometric interpretation (MONOCHROME1 shows its lowest
    /// stored value as white); unknown without an instance.
    LxPhotometric GetPhotometric() const;

    /// From the slide's statistics set; false before the first slice is cached.
    bool GetHistogram(int channel, LxHistogram& histogram) const;
    bool GetStatistics(int channel, LxRasterStats& stats) const;
    bool IsHistogramReady(int channel) const;
    /// There is a slide and its cache file is open.
    bool IsHistogramAvailable() const;

    /// The plane at `position` into a new cache (replacing `cache`): XY a slice,
    /// XZ and YZ rows from the last slice at the top to the first at the bottom.
    /// The cache is planar and unsigned (a signed 16-bit plane is shifted and its
    /// intercept lowered); with `squarePixels` an anisotropic plane is resampled
    /// to the smaller spacing. False when the read failed or was cancelled.
    bool ReadPlane(EOrientation orientation, LxTuple4D<int> position, boost::intrusive_ptr<LxImageCache>& cache,
                   boost::intrusive_ptr<const LxStatistics>& statistics, ILxOperationCanceller* canceller,
                   ILxProgress* progress, bool squarePixels) const;

protected:
    boost::intrusive_ptr<LxDriverInstance> GetDriverInstance() const { return m_instance; }
    void SetDriverInstance(boost::intrusive_ptr<LxDriverInstance> instance) { m_instance = std::move(instance); }

    /// The slide's ReadPlane; true when it succeeded.
    virtual bool ReadPlaneToBuf(EOrientation orientation, LxTuple4D<int> position, void* buffer,
                                boost::intrusive_ptr<const LxStatistics>& statistics,
                                ILxOperationCanceller* canceller, ILxProgress* progress) const;

private:
    friend class LxDriverManager;
    friend class LxImageHandlerTestAccess;

    LxImageHandler();
    ~LxImageHandler() override;

    boost::intrusive_ptr<LxDriverInstance> m_instance;
    mutable std::map<int, boost::intrusive_ptr<const LxMetadataDoc>> m_sliceMetadata;
    mutable std::mutex m_metadataLock; // guards m_sliceMetadata; held while a document is loaded
    boost::intrusive_ptr<LxSlide> m_slide;
};

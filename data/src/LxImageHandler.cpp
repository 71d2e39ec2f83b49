/*
 * Fronts an image instance and the slide built over it. Most queries forward to the instance, or
 * to the slide for histograms, statistics and plane reads, and return false, null, empty or -1
 * when the target is absent. Initialize must run before any slide-backed call can succeed. Slice
 * metadata is fetched once per key and kept in a map guarded by a mutex. ReadPlane builds a plane
 * cache with the slice's geometry, fills it through the slide, converts it to planar unsigned form
 * and can resample it so both pixel spacings match.
 */
#include "LxImageHandler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ILxOperationCanceller.h"
#include "LxGeometry.h"
#include "LxImageProperties.h"
#include "LxImageTools.h"
#include "LxImaging.h"
#include "LxLog.h"
#include "LxMetadataDoc.h"
#include "LxPath.h"
#include "LxSlide.h"

namespace
{
int MetadataKey(int z, int t)
{
    // Packs t above bit 16 and the low 16 bits of z below it; for example, z 3 and t 2 give
    // 0x20003. Only the low 16 bits of z take part.
    return (t << 16) | (z & 0xFFFF);
}

/// Resizes one plane of `source` into the same channel of `target` by the factors.
bool ResizePlane(const LxImageCache& source, LxImageCache& target, int channel, double fx, double fy)
{
    // Each cache is treated as one plane whose channel starts at voxel (0,0,0); row steps are
    // width times element size in bytes.
    const LxTuple4D<int>& from = source.GetDimensionPX();
    const LxTuple4D<int>& to = target.GetDimensionPX();
    const LxTypesEnum type = source.GetFormat().GetDataType();
    const unsigned size = source.GetFormat().GetVoxelSize();
    const auto* src = static_cast<const uint8_t*>(source.GetVoxelAddrPX(LxTuple4D<int>(0, 0, 0, 0), channel));
    auto* dst = static_cast<uint8_t*>(target.GetVoxelAddrPX(LxTuple4D<int>(0, 0, 0, 0), channel));
    if (src == nullptr || dst == nullptr)
        return false;
    const LxRect roi(0, 0, from.x, from.y);
    // Unsigned 16-bit planes use cubic interpolation; apart from those, only one-byte elements are
    // resized, and any other type fails.
    if (type == Lxuint16Type)
        return LxResize16u(reinterpret_cast<const uint16_t*>(src), LxSize(from.x, from.y), int(from.x * size), roi,
                           reinterpret_cast<uint16_t*>(dst), int(to.x * size), LxSize(to.x, to.y), fx, fy,
                           LxInterpolation::Cubic);
    if (size != 1)
        return false;
    // Cubic interpolation would read signed bytes as unsigned ones.
    return LxResize8u(src, LxSize(from.x, from.y), from.x, roi, dst, to.x, LxSize(to.x, to.y), fx, fy,
                      type == Lxint8Type ? LxInterpolation::Nearest : LxInterpolation::Cubic);
}
} // namespace

LxImageHandler::LxImageHandler() = default;

LxImageHandler::~LxImageHandler()
{
    // The slide stops its caching thread before the instance goes.
    m_slide.reset();
    m_instance.reset();
}

void LxImageHandler::Initialize()
{
    // Runs only once: after a slide is stored, later calls return at once. Status codes above 1
    // count as failure, so a slide whose Init fails is dropped and the next call tries again.
    if (m_slide)
        return;
    boost::intrusive_ptr<LxSlide> slide = LxSlide::New();
    if (slide->Init(m_instance).GetCode() > 1)
        return;
    m_slide = slide;
    // A failed cache setup is only logged; the slide is kept.
    if (m_slide->InitCache().GetCode() > 1)
        LxLog::Instance()->LogMessage(LxLogger::LOG_ERROR, 0, L"Cache initialization FAILED. Raster caching is disabled.");
}

const LxImageProperties* LxImageHandler::GetImageProperties() const
{
    return m_instance ? m_instance->GetProperties() : nullptr;
}

void* LxImageHandler::GetMetaContainer(MetaContainerTypes type, LxTuple4D<int> position)
{
    return m_instance ? m_instance->GetMetaContainer(type, position) : nullptr;
}

boost::intrusive_ptr<const LxMetadataDoc> LxImageHandler::GetSliceMetadata(int z, int t) const
{
    // Fetched documents are stored even when null, so each key reaches the instance only once.
    // Without an instance, nothing is stored.
    std::lock_guard lock(m_metadataLock);
    const int key = MetadataKey(z, t);
    const auto found = m_sliceMetadata.find(key);
    if (found != m_sliceMetadata.end())
        return found->second;
    if (!m_instance)
        return nullptr;
    boost::intrusive_ptr<const LxMetadataDoc> document = m_instance->GetSliceMetadata(z, t);
    m_sliceMetadata[key] = document;
    return document;
}

wxString LxImageHandler::GetSliceURI(int z, int t) const
{
    return m_instance ? m_instance->GetSliceURI(z, t) : wxString();
}

int LxImageHandler::GetImageItemCount() const
{
    return m_instance ? m_instance->GetImageItemCount() : 0;
}

bool LxImageHandler::GetImageItemOrigin(int item, LxTuple4D<double>& position) const
{
    return m_instance && m_instance->GetImageItemOrigin(item, position);
}

bool LxImageHandler::GetImageItemOriginPX(int item, LxTuple4D<int>& position) const
{
    return m_instance && m_instance->GetImageItemOriginPX(item, position);
}

int LxImageHandler::GetImageItemIndex(int z, int t) const
{
    return m_instance ? m_instance->GetImageItemIndex(z, t) : -1;
}

bool LxImageHandler::IsVolume() const
{
    return m_instance && m_instance->IsVolume();
}

bool LxImageHandler::Is3D() const
{
    return m_instance && m_instance->Is3D();
}

wxString LxImageHandler::GetCompressionDescription() const
{
    return m_instance ? m_instance->GetCompressionDescription() : wxString();
}

wxString LxImageHandler::GetUnreadableReason() const
{
    return m_instance ? m_instance->GetUnreadableReason() : wxString();
}

LxPhotometric LxImageHandler::GetPhotometric() const
{
    return m_instance ? m_instance->GetPhotometric() : LxPhotometricUnknown;
}

bool LxImageHandler::GetHistogram(int channel, LxHistogram& histogram) const
{
    return m_slide && m_slide->GetHistogram(channel, histogram);
}

bool LxImageHandler::GetStatistics(int channel, LxRasterStats& stats) const
{
    return m_slide && m_slide->GetStatistics(channel, stats);
}

bool LxImageHandler::IsHistogramReady(int channel) const
{
    return m_slide && m_slide->IsHistogramReady(channel);
}

bool LxImageHandler::IsHistogramAvailable() const
{
    return m_slide && m_slide->IsCacheValid();
}

bool LxImageHandler::ReadPlaneToBuf(EOrientation orientation, LxTuple4D<int> position, void* buffer,
                                    boost::intrusive_ptr<const LxStatistics>& statistics,
                                    ILxOperationCanceller* canceller, ILxProgress* progress) const
{
    // As in Initialize, status codes of 1 or less count as success.
    return m_slide &&
           m_slide->ReadPlane(orientation, position, buffer, statistics, canceller, progress).GetCode() <= 1;
}

bool LxImageHandler::ReadPlane(EOrientation orientation, LxTuple4D<int> position,
                               boost::intrusive_ptr<LxImageCache>& cache,
                               boost::intrusive_ptr<const LxStatistics>& statistics, ILxOperationCanceller* canceller,
                               ILxProgress* progress, bool squarePixels) const
{
    // Only the three axis-aligned planes are supported; position picks the slice (z for XY, y for
    // XZ, x for YZ) and the frame t.
    if (orientation != XY && orientation != XZ && orientation != YZ)
        return false;
    const LxImageProperties* shared = GetImageProperties();
    if (shared == nullptr)
        return false;
    const LxImageProperties& properties = *shared;
    const LxTuple4D<int> extent = properties.GetDimensionPX();
    const LxTuple4D<double> spacing = properties.GetResolutionMM();
    const LxImageOrientation& own = properties.GetOrientation();
    const LxTuple4D<double> xd = own.GetOrientationVectorX();
    const LxTuple4D<double> yd = own.GetOrientationVectorY();
    const LxTuple4D<double> zd = own.GetOrientationVectorZ();
    // Plane rows of XZ and YZ run along −Z, so those planes start at slice extent.z and step
    // downward.
    const LxTuple4D<double> minusZ(-zd.x, -zd.y, -zd.z, -zd.t);

    boost::intrusive_ptr<LxImageCache> plane = LxImageCache::New();
    LxImageOrientation planeOrientation;
    // The image's origin is a voxel corner; a plane lies through the middle of its slice.
    switch (orientation)
    {
    case XY:
        plane->SetDimensionPX(LxTuple4D<int>(extent.x, extent.y, 1, 1));
        plane->SetResolutionMM(spacing);
        plane->SetOriginMM(properties.PXtoMM(LxTuple4D<double>(0, 0, position.z + 0.5, position.t)));
        planeOrientation = own;
        break;
    case XZ:
        // For example, an extent of 256×256×40 read as XZ at y 10 gives a 256×40 plane whose
        // origin is voxel (0, 10.5, 40) mapped to mm, with spacings (x, z).
        plane->SetDimensionPX(LxTuple4D<int>(extent.x, extent.z, 1, 1));
        plane->SetResolutionMM(LxTuple4D<double>(spacing.x, spacing.z, 1.0, 1.0));
        plane->SetOriginMM(properties.PXtoMM(LxTuple4D<double>(0, position.y + 0.5, extent.z, position.t)));
        planeOrientation.SetOrientationVectors(xd, minusZ);
        break;
    default:
        plane->SetDimensionPX(LxTuple4D<int>(extent.y, extent.z, 1, 1));
        plane->SetResolutionMM(LxTuple4D<double>(spacing.y, spacing.z, 1.0, 1.0));
        plane->SetOriginMM(properties.PXtoMM(LxTuple4D<double>(position.x + 0.5, 0, extent.z, position.t)));
        planeOrientation.SetOrientationVectors(yd, minusZ);
        break;
    }
    plane->SetOrientation(planeOrientation);
    plane->GetFormat().CopyFormatFrom(properties.GetFormat());
    cache = plane;

    bool result = false;
    // If allocation fails, result stays false but the cache is still handed out with its geometry;
    // strides are computed either way.
    if (cache->Allocate())
        result = ReadPlaneToBuf(orientation, position, cache->GetRawDataPtr(), statistics, canceller, progress);
    cache->ComputeStrides();
    // A plane that was not read holds nothing worth converting.
    if (result && cache->GetFormat().GetChannelFormat() == LxInterleavedChannels)
        LxImageTools::ConvertCacheToPlanar(cache);
    if (result)
        LxImageTools::ConvertToUnsigned(cache, true);

    // Resampling scales the coarser axis up to the finer spacing. Spacings 0.5 and 1.0 give
    // factors 1 and 2, so a 100×50 plane becomes 100×100 at 0.5 mm. Differences under 1e-7 count
    // as already square.
    if (result && squarePixels)
    {
        const LxTuple4D<double> planeSpacing = cache->GetResolutionMM();
        const double a = planeSpacing.x;
        const double b = planeSpacing.y;
        if (std::fabs(a - b) >= 1e-7 && a > 0.0 && b > 0.0)
        {
            const double m = std::min(a, b);
            const double fx = a / m;
            const double fy = b / m;
            const LxTuple4D<int> size = cache->GetDimensionPX();
            const double width = std::floor(fx * size.x);
            const double height = std::floor(fy * size.y);
            // Sizes are checked as doubles before the int cast, because a large spacing ratio can
            // push them past the int range.
            constexpr double kLargestSide = std::numeric_limits<int>::max();
            if (!(width <= kLargestSide && height <= kLargestSide))
            {
                LxLog::Instance()->ReportError(L"The plane of %s cannot have square pixels: its spacings %g and %g mm "
                                               L"are too far apart",
                                               LxPath(GetSliceURI(0, 0)).GetFile().wc_str(), a, b);
                return false;
            }
            boost::intrusive_ptr<LxImageCache> square = LxImageCache::New();
            square->CopyPropertiesFrom(*cache);
            square->SetResolutionMM(LxTuple4D<double>(m, m, 1.0, 1.0));
            square->SetDimensionPX(LxTuple4D<int>(int(width), int(height), 1, 1));
            if (!square->Allocate())
                result = false;
            const int channels = cache->GetFormat().GetChannelCount();
            // Resizing works plane by plane, so it runs only for a planar or single-channel
            // layout.
            if (result &&
                (cache->GetFormat().GetChannelFormat() != LxInterleavedChannels || channels == 1))
            {
                for (int c = 0; c < channels; ++c)
                {
                    // Cancellation is polled before each channel and ends the loop with result
                    // false.
                    if (canceller != nullptr)
                        result = !canceller->WasOperationCancelled();
                    if (!result)
                        break;
                    result = ResizePlane(*cache, *square, c, fx, fy);
                    if (!result)
                        break;
                }
            }
            // The resampled cache replaces the output only on success; otherwise the caller keeps
            // the unsquared plane.
            if (result)
                cache = square;
        }
    }
    return result;
}

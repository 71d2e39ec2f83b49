#pragma once
#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "LxImageProperties.h"
#include "LxObject.h"
#include "LxTuple.h"

class LxFormatConvertor;

/// One image raster in memory together with its description. The cache owns its
/// pixel memory; raster views only point into it and must not outlive it.
///
/// Layout: planar caches hold one plane per channel, one after the other (several
/// channels only with Z = T = 1); interleaved caches keep the channels of a voxel side
/// by side, voxel (x, y, z, t) at element C × (x + X·y + X·Y·z + X·Y·Z·t). The strides
/// are element strides with the channel count applied once; Allocate recomputes them
/// for the current layout.
///
/// Not thread-safe: one thread at a time. Created only by New, shared by intrusive_ptr.
class LxImageCache : public LxObject, public LxImageProperties
{
    LX_DECLARE_OBJECT(LxImageCache)

public:
    /// Largest number of elements (X·Y·Z·T·C) a cache holds.
    static constexpr std::int64_t kMaxElements = (std::int64_t(1) << 30) - 1;

    /// Sizes the pixel memory for the current properties: nothing changes when an extent
    /// is not positive or the element count lies outside 1 … kMaxElements. Memory is
    /// kept when large enough (contents stay), else replaced (contents lost); running
    /// out of memory throws std::bad_alloc and leaves the cache without memory.
    /// Answers whether the cache has been allocated.
    bool Allocate();
    /// True when the cache holds pixel memory.
    bool IsValid() const { return m_data != nullptr; }
    void* GetRawDataPtr() const { return m_data.get(); }
    /// Bytes in use and bytes held (0 before allocation).
    std::uint64_t GetBufferSize() const { return m_size; }
    std::uint64_t GetBufferCapacity() const { return m_capacity; }

    /// Address of a voxel's element of `channel`; for interleaved caches the voxel's
    /// first channel (channel c lies c elements further). Null before Allocate and
    /// after FlagForReallocate. Coordinates are not checked.
    void* GetVoxelAddrPX(LxTuple4D<int> voxel, int channel) const;
    /// Each coordinate truncated toward zero; null for coordinates outside int.
    void* GetVoxelAddrPX(LxTuple4D<double> voxel, int channel) const;

    /// Zeroes the bytes in use.
    void FillWithZero();
    /// False without memory, without a convertor or for a format it rejects; else Apply's result.
    bool ConvertData(const LxFormatConvertor* convertor);

    /// Copies voxels into `target` over the overlap of the two millimetre regions,
    /// resampling in x and y. False (nothing done) unless both hold memory and share
    /// voxel type, channel count and, for several channels, channel format. An empty
    /// overlap is logged and answers true.
    bool CopyTo(boost::intrusive_ptr<LxImageCache> target);
    /// Cuts the rectangle out of a single-slice, single-frame cache in place; false
    /// (nothing changed) for a rectangle that is empty or not inside the image.
    bool Crop(int x, int y, int width, int height);
    /// Writes each slice of the first frame as 24-bit bitmaps named after `prefix`, for inspection.
    void WriteToFile(wxString prefix);
    /// Does nothing: the memory goes with the cache.
    void Free() {}

protected:
    /// Makes GetVoxelAddrPX answer null until the next successful Allocate.
    void FlagForReallocate() { m_addressable = false; }

private:
    friend class LxImageCacheTestAccess;

    LxImageCache() = default;
    ~LxImageCache() override = default;

    /// Element offset of a voxel's plane origin or element, with the channel's plane.
    std::int64_t _ElementOffset(const LxTuple4D<int>& voxel, int channel) const;
    void _CopyPlane(LxImageCache& target, LxTuple4D<int> a0, LxTuple4D<int> a1, LxTuple4D<int> b0,
                    LxTuple4D<int> b1, int z, int t, int zTarget, int tTarget) const;

    std::unique_ptr<unsigned char[]> m_data;
    std::uint64_t m_capacity = 0;
    std::uint64_t m_size = 0;
    bool m_allocated = false;
    bool m_addressable = false;
};

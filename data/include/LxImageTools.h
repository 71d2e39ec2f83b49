#pragma once
#include <boost/intrusive_ptr.hpp>

#include "LxBuffer.h"
#include "LxImageCache.h"
#include "LxImageRaster.h"
#include "LxMatrix.h"
#include "LxROIT.h"

/// Static operations on image caches: warp, scale, minimum and maximum, raster views,
/// sign shifts, planar conversion. They work on the first plane of each channel of a
/// planar (or single-channel) cache and give single-plane targets. A null target is
/// created; an existing one is reused with its properties replaced. Failures answer
/// false; nothing throws except running out of memory.
class LxImageTools
{
public:
    LxImageTools() = delete;

    /// Warps the source by `transform` (x' = m00·x + m01·y + m02, y' = m10·x + m11·y + m12)
    /// into a target covering the warped image from (0, 0); the target's row and column
    /// directions record the in-plane transform. Unsigned 8- and 16-bit data are
    /// interpolated cubically, signed ones sampled nearest. False, target untouched,
    /// when the warped image has no area.
    static bool ApplyTransformations(boost::intrusive_ptr<const LxImageCache> source, const LxMatrix<3>& transform,
                                     boost::intrusive_ptr<LxImageCache>& target);
    /// Resizes the region `roi` of the source (rounded to whole pixels and clamped to the
    /// image) into a target of round(factor × size) pixels with `interpolation` (1 nearest,
    /// 4 cubic; signed data always nearest). Parts of the region outside the image are 0.
    /// False, target untouched, for an empty region or target. `roi` is only read.
    static bool ScaleRoi(boost::intrusive_ptr<const LxImageCache> source, LxROIT<double>& roi, double factorX,
                         double factorY, boost::intrusive_ptr<LxImageCache>& target, int interpolation);
    /// Smallest and largest value of each channel's first plane (planar caches, types
    /// 1 to 7); true when a channel was measured.
    static bool ComputeStatistics(boost::intrusive_ptr<const LxImageCache> source, LxBuffer<double>& minimums,
                                  LxBuffer<double>& maximums);

    /// A view of `data` laid out as `properties` say; the channel is the fifth dimension.
    static LxImageRaster CreateRasterObj(const LxImageProperties& properties, void* data);
    /// A view of the cache's memory; it does not hold the cache, which must outlive it.
    static LxImageRaster CreateRasterObj(boost::intrusive_ptr<const LxImageCache> cache);

    /// Shifts a signed 16-bit cache into unsigned 16-bit; with `keepValues` the rescale
    /// intercept absorbs the shift. Other caches are left alone.
    static void ConvertToUnsigned(boost::intrusive_ptr<LxImageCache>& cache, bool keepValues);
    /// The mirror image for unsigned 16-bit caches.
    static void ConvertToSigned(boost::intrusive_ptr<LxImageCache>& cache, bool keepValues);
    /// Replaces the cache by a planar copy; false (cache kept) when that fails.
    static bool ConvertCacheToPlanar(boost::intrusive_ptr<LxImageCache>& cache);

    /// One pixel, ITU-R BT.601 studio range; results saturated, else truncated.
    static void YCbCrToRGB(unsigned char y, unsigned char cb, unsigned char cr, unsigned char& r, unsigned char& g,
                           unsigned char& b);
};

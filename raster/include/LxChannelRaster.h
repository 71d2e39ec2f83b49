#pragma once
#include "LxRaster.h"

class LxRasterStats;
class LxLookUp;

/// The view of one channel: x, y, z, t. Its operations touch every element
/// through one typed loop per element type; the memory stays the caller's.
class LxChannelRaster : public LxRaster<LxTuple4D<int>>
{
public:
    using Base = LxRaster<LxTuple4D<int>>;

    LxChannelRaster() = default;
    LxChannelRaster(void* data, const LxTuple4D<int>& dims, const LxTuple4D<int>& strides, LxTypesEnum type)
        : Base(data, dims, strides, type)
    {
    }
    explicit LxChannelRaster(const Base& view) : Base(view) {}
    LxChannelRaster(const LxChannelRaster&) = default;
    LxChannelRaster& operator=(const LxChannelRaster&) = default;
    virtual ~LxChannelRaster();

    /// The view of a box of this channel; it keeps this view's strides.
    LxChannelRaster GetSubImage(const LxTuple4D<int>& origin, const LxTuple4D<int>& extent) const
    {
        return LxChannelRaster(Base::GetSubImage(origin, extent));
    }

    /// Adds the moments of every element into stats; false for an empty raster or an unknown type.
    bool ComputeStatistics(LxRasterStats& stats) const;
    /// Adds one count per element into counts[bins]: bin floor((v - min) / width), values
    /// outside [min, max) land in the first or last bin. counts is not cleared first.
    bool ComputeHistogram(double min, double max, int bins, std::uint64_t* counts) const;
    /// Shifts signed elements into the unsigned range in place; returns the offset added
    /// (128, 32768 or 2147483648), 0 when the type is not int8, int16 or int32.
    double ConvertToUnsigned();
    /// Shifts unsigned elements into the signed range in place; returns the (negative)
    /// offset added, 0 when the type is not uint8, uint16 or uint32.
    double ConvertToSigned();

    /// Copies every element to the same coordinate of destination; false when the
    /// element types or the dims differ.
    static bool CopyRaster(const LxChannelRaster& source, LxChannelRaster& destination);
    /// Writes lookUp(source element) into every destination element, saturated to the
    /// destination's range; false for unequal dims, a look-up failing Check() or a type
    /// outside 1 to 8. The destination is untouched on failure.
    static bool ConvertRaster(const LxChannelRaster& source, LxChannelRaster& destination, const LxLookUp& lookUp);
};

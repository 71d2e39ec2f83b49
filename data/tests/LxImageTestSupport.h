/*
 * Helpers for image tests. MakeCache builds and allocates an LxImageCache with an identity
 * orientation from a data type, extent, channel count and layout. Voxel returns a writable
 * reference to one element in either channel layout, and Fill writes a generated value into every
 * element through Voxel. The caller picks the element type T to match the cache's data type,
 * because Voxel casts the address without checking.
 */
#pragma once
#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include "LxImageCache.h"

/// An allocated cache with identity orientation, spacing and origin as given.
inline boost::intrusive_ptr<LxImageCache> MakeCache(LxTypesEnum type, LxTuple4D<int> extent, int channels = 1,
                                                    LxChannelFormatEnum layout = LxPlanarChannels,
                                                    LxTuple4D<double> spacing = LxTuple4D<double>(1, 1, 1, 1),
                                                    LxTuple4D<double> origin = LxTuple4D<double>(0, 0, 0, 0))
{
    boost::intrusive_ptr<LxImageCache> cache = LxImageCache::New();
    cache->GetFormat().SetDataType(type);
    cache->GetFormat().SetChannelFormat(layout);
    cache->GetFormat().SetChannelCount(channels);
    cache->SetResolutionMM(spacing);
    cache->SetOriginMM(origin);
    cache->SetOrientation(LxImageOrientation(LxTuple4D<double>(1, 0, 0, 0), LxTuple4D<double>(0, 1, 0, 0)));
    // Allocate is called only after type, layout, channel count and extent are all set.
    // EXPECT_TRUE does not abort the test, so a cache whose allocation failed is still returned
    // and later checks report the damage.
    cache->SetDimensionPX(extent);
    EXPECT_TRUE(cache->Allocate());
    return cache;
}

/// Element of channel c of a voxel, in either layout.
template <class T>
T& Voxel(const LxImageCache& cache, int x, int y, int c = 0, int z = 0, int t = 0)
{
    T* first = static_cast<T*>(cache.GetVoxelAddrPX(LxTuple4D<int>(x, y, z, t), c));
    // In the interleaved layout the channel is added as an element offset to the returned address.
    // In the planar layout the returned address is used as it is.
    return cache.GetFormat().GetChannelFormat() == LxInterleavedChannels ? first[c] : first[0];
}

/// Fills every voxel of every channel with f(x, y, z, t, c).
template <class T, class F>
void Fill(const LxImageCache& cache, F f)
{
    const LxTuple4D<int>& d = cache.GetDimensionPX();
    // Channels are the outermost loop and x the innermost, so f is called once per element. f's
    // result is converted to T, so values outside T's range wrap or truncate.
    for (int c = 0; c < cache.GetFormat().GetChannelCount(); ++c)
        for (int t = 0; t < d.t; ++t)
            for (int z = 0; z < d.z; ++z)
                for (int y = 0; y < d.y; ++y)
                    for (int x = 0; x < d.x; ++x)
                        Voxel<T>(cache, x, y, c, z, t) = static_cast<T>(f(x, y, z, t, c));
}

/*
 * Pairs an image's geometry with its voxel format, so strides count elements and follow the
 * channel layout.
 */
#include "LxImageProperties.h"

#include <cstdint>

#include "LxFormat.h"

LxImageProperties& LxImageProperties::operator=(const LxImageProperties& other)
{
    CopyPropertiesFrom(other);
    return *this;
}

void LxImageProperties::CopyPropertiesFrom(const LxImageProperties& other)
{
    // The format is copied first because copying the dimension recomputes strides, and that reads
    // the channel layout.
    m_format.CopyFormatFrom(other.m_format);
    CopyDimensionFrom(other);
}

void LxImageProperties::ComputeStrides()
{
    const LxTuple4D<int>& d = GetDimensionPX();
    // Interleaved channels multiply every stride by the channel count: three channels at 10×20×5
    // give (3, 30, 600, 3000).
    const std::int64_t channels = m_format.GetChannelFormat() == LxInterleavedChannels ? m_format.GetChannelCount() : 1;
    const std::int64_t x = d.x, y = d.y, z = d.z;
    GetStridePXIntrnl() = LxTuple4D<int>(int(channels), int(x * channels), int(x * y * channels),
                                         int(x * y * z * channels));
}

void LxImageProperties::OnDimensionUpdated()
{
    // The base hook sets voxel strides and matrices first; the channel-aware strides then
    // overwrite the strides.
    LxImageDimension::OnDimensionUpdated();
    ComputeStrides();
}

wxString LxImageProperties::ToString() const
{
    return LxFormat(L"dimension %s, format %s", LxImageDimension::ToString().wc_str(), m_format.ToString().wc_str());
}

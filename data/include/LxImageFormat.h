#pragma once
#include <vector>

#include <wx/string.h>

#include "LxTypes.h"

/// How the channels of an image lie in memory.
enum LxChannelFormatEnum
{
    LxPlanarChannels = 1,     ///< one plane per channel
    LxInterleavedChannels = 2 ///< the channels of a pixel side by side
};

/// Element type, channel layout and count, rescale slope and intercept and channel
/// names of an image. A plain value.
class LxImageFormat
{
public:
    LxImageFormat() = default;
    /// Sets the three; slope 1, intercept 0, no channel names.
    LxImageFormat(LxTypesEnum type, LxChannelFormatEnum channelFormat, int channelCount);
    LxImageFormat(const LxImageFormat&) = default;
    LxImageFormat& operator=(const LxImageFormat&) = default;

    LxTypesEnum GetDataType() const { return m_voxelType; }
    void SetDataType(LxTypesEnum type) { m_voxelType = type; }
    LxChannelFormatEnum GetChannelFormat() const { return m_channelFormat; }
    void SetChannelFormat(LxChannelFormatEnum format) { m_channelFormat = format; }
    int GetChannelCount() const { return m_channelCount; }
    /// When n differs from the number of names, every channel is renamed "Channel 1" …
    /// "Channel n"; otherwise the names stay. A negative n changes nothing.
    void SetChannelCount(int n);
    double GetSlope() const { return m_slope; }
    void SetSlope(double slope) { m_slope = slope; }
    double GetIntercept() const { return m_intercept; }
    void SetIntercept(double intercept) { m_intercept = intercept; }

    unsigned GetVoxelSize() const { return LxGetTypeSizeFromType(m_voxelType); }
    /// Only for an existing name (0 ≤ i < number of names).
    void SetChannelName(int i, const wxString& name);
    /// Empty outside the names.
    wxString GetChannelName(int i) const;

    void CopyFormatFrom(const LxImageFormat& other) { *this = other; }
    /// Same voxel type, channel format and channel count (slope, intercept and names aside).
    bool Equal(const LxImageFormat& other) const;
    bool operator!=(const LxImageFormat& other) const { return !Equal(other); }

    /// "type %s, %d bytes/voxel, %d chnl".
    wxString ToString() const;

private:
    LxTypesEnum m_voxelType = LxundefType;
    LxChannelFormatEnum m_channelFormat = LxPlanarChannels;
    int m_channelCount = 0;
    double m_slope = 1.0;
    double m_intercept = 0.0;
    std::vector<wxString> m_channelNames;
};

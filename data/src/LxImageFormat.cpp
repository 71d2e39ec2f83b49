/*
 * Describes voxel storage as a data type, a channel layout and a channel count, with one name per
 * channel; Equal compares only the type, layout and count.
 */
#include "LxImageFormat.h"

#include "LxFormat.h"

LxImageFormat::LxImageFormat(LxTypesEnum type, LxChannelFormatEnum channelFormat, int channelCount)
    : m_voxelType(type), m_channelFormat(channelFormat), m_channelCount(channelCount)
{
}

void LxImageFormat::SetChannelCount(int n)
{
    if (n < 0)
        return;
    m_channelCount = n;
    // Names are kept when the count is unchanged; any other count renames every channel, so 3
    // gives "Channel 1" to "Channel 3" and custom names are dropped. Negative counts are ignored.
    if (std::size_t(n) == m_channelNames.size())
        return;
    m_channelNames.resize(std::size_t(n));
    for (int i = 0; i < n; ++i)
        m_channelNames[std::size_t(i)] = LxFormat(L"Channel %d", i + 1);
}

void LxImageFormat::SetChannelName(int i, const wxString& name)
{
    if (i >= 0 && std::size_t(i) < m_channelNames.size())
        m_channelNames[std::size_t(i)] = name;
}

wxString LxImageFormat::GetChannelName(int i) const
{
    // An index out of range returns an empty string.
    return i >= 0 && std::size_t(i) < m_channelNames.size() ? m_channelNames[std::size_t(i)] : wxString();
}

bool LxImageFormat::Equal(const LxImageFormat& other) const
{
    return m_voxelType == other.m_voxelType && m_channelFormat == other.m_channelFormat &&
           m_channelCount == other.m_channelCount;
}

wxString LxImageFormat::ToString() const
{
    return LxFormat(L"type %s, %d bytes/voxel, %d chnl", LxGetTypeNameFromType(m_voxelType), int(GetVoxelSize()),
                    m_channelCount);
}

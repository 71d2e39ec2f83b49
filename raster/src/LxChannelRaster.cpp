#include "LxChannelRaster.h"

#include <cstring>

#include "LxRasterLoops.h"

using namespace LxRasterLoops;

namespace
{
template <class T>
bool CopyTyped(const LxChannelRaster& source, LxChannelRaster& destination)
{
    if (!(source.Dims() == destination.Dims()))
        return false;
    ForEachRowPair<T, T>(source, destination,
                         [](const T* s, auto sourceStep, T* d, auto destinationStep, std::ptrdiff_t count) {
                             if constexpr (std::is_same_v<decltype(sourceStep), Unit>)
                                 std::memmove(d, s, count * sizeof(T));
                             else
                                 for (std::ptrdiff_t i = 0; i < count; ++i)
                                     d[i * destinationStep] = s[i * sourceStep];
                         });
    return true;
}
} // namespace

LxChannelRaster::~LxChannelRaster() = default;

std::int64_t LxChannelRaster::GetElementCount() const
{
    if (m_dims.x <= 0 || m_dims.y <= 0 || m_dims.z <= 0 || m_dims.t <= 0)
        return 0;
    return std::int64_t(m_dims.x) * m_dims.y * m_dims.z * m_dims.t;
}

bool LxChannelRaster::CopyRaster(const LxChannelRaster& source, LxChannelRaster& destination)
{
    if (source.DataType() != destination.DataType())
        return false;
    switch (source.DataType())
    {
    case Lxint8Type:
    case Lxuint8Type:
        return CopyTyped<std::uint8_t>(source, destination);
    case Lxint16Type:
    case Lxuint16Type:
        return CopyTyped<std::uint16_t>(source, destination);
    case Lxint32Type:
    case Lxuint32Type:
    case LxfloatType:
        return CopyTyped<std::uint32_t>(source, destination);
    case LxdoubleType:
    case Lxint64Type:
        return CopyTyped<std::uint64_t>(source, destination);
    default:
        return false;
    }
}

#pragma once
#include <cstddef>
#include <cstdint>

#include "LxTuple.h"
#include "LxTypes.h"

/// A non-owning view of a four- or five-dimensional array of one element type.
/// Strides count elements, not bytes, and may describe any layout. The memory
/// belongs to the caller and must outlive the view. No operation checks bounds.
template <class D>
class LxRaster
{
public:
    LxRaster() = default;
    LxRaster(void* data, const D& dims, const D& strides, LxTypesEnum type)
        : m_data(static_cast<std::uint8_t*>(data)), m_dims(dims), m_strides(strides), m_type(type)
    {
    }
    LxRaster(const LxRaster&) = default;
    LxRaster& operator=(const LxRaster&) = default;
    ~LxRaster() = default;

    /// Takes the other view's fields; the memory is shared, not copied.
    void Copy(const LxRaster& other) { *this = other; }

    static constexpr std::uint16_t kDimCount = sizeof(D) / sizeof(int);
    std::uint16_t GetDimCount() const { return kDimCount; }
    int GetDataSize() const { return static_cast<int>(LxGetTypeSizeFromType(m_type)); }
    std::uint8_t* GetFirstPixel() const { return m_data; }
    const D& Dims() const { return m_dims; }
    const D& Strides() const { return m_strides; }
    LxTypesEnum DataType() const { return m_type; }

    std::uint8_t* GetPixel(const D& coordinate) const
    {
        std::ptrdiff_t offset = 0;
        for (int i = 0; i < kDimCount; ++i)
            offset += static_cast<std::ptrdiff_t>(m_strides[i]) * coordinate[i];
        return m_data + offset * GetDataSize();
    }

    /// The view of the box at origin with the given extent; it keeps this view's strides.
    LxRaster GetSubImage(const D& origin, const D& extent) const
    {
        return LxRaster(GetPixel(origin), extent, m_strides, m_type);
    }

protected:
    std::uint8_t* m_data = nullptr;
    D m_dims{};
    D m_strides{};
    LxTypesEnum m_type = LxundefType;
};

using LxRaster4D = LxRaster<LxTuple4D<int>>;
using LxRaster5D = LxRaster<LxTuple5D<int>>;

#pragma once
#include "LxImageDimension.h"
#include "LxImageFormat.h"

/// An image described without its pixels: its geometry and its format. Strides follow
/// the channel layout. A value; not thread-safe (see LxImageDimension).
class LxImageProperties : public LxImageDimension
{
public:
    LxImageProperties() = default;
    LxImageProperties(const LxImageProperties&) = default;
    /// As CopyPropertiesFrom.
    LxImageProperties& operator=(const LxImageProperties& other);

    LxImageFormat& GetFormat() { return m_format; }
    const LxImageFormat& GetFormat() const { return m_format; }

    /// The format, names included, then the dimension by CopyDimensionFrom.
    void CopyPropertiesFrom(const LxImageProperties& other);
    /// Strides (1, X, X·Y, X·Y·Z), each times the channel count when interleaved.
    void ComputeStrides();
    /// "dimension %s, format %s".
    wxString ToString() const;

protected:
    void OnDimensionUpdated() override;

private:
    LxImageFormat m_format;
};

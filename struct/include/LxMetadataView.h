#pragma once
#include <array>

#include <wx/string.h>

/// The four corner texts of one slice, as the metadata overlay layout renders
/// them (LxMetadataDisplay::CreateRepresentation). Belongs to a slice view:
/// its render thread writes it, the UI thread reads it after the completion.
class LxMetadataView
{
public:
    /// One of the four texts; where the slice view prints it.
    enum AreaLocation : int
    {
        AREA_TOP_LEFT = 0,
        AREA_TOP_RIGHT = 1,
        AREA_BOTTOM_RIGHT = 2,
        AREA_BOTTOM_LEFT = 3,
    };
    static constexpr int AREA_COUNT = 4;

    /// Four empty texts.
    LxMetadataView() = default;

    /// Every text empty.
    void Clear();
    /// Copies the text; false at or above AREA_COUNT. Throws std::invalid_argument for a negative location.
    bool GetArea(AreaLocation location, wxString& text) const;
    /// Ignored at or above AREA_COUNT. Throws std::invalid_argument for a negative location.
    void SetArea(AreaLocation location, const wxString& text);

private:
    std::array<wxString, AREA_COUNT> m_texts;
};

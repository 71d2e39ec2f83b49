#pragma once
#include <wx/string.h>

#include "LxRegionTemplate.h"
#include "LxTuple.h"

/// Kinds of look-up definitions.
struct LxLUTType
{
    enum LxLUTTypeEnum : int
    {
        LxLUTGrey = 1,      ///< one channel
        LxLUTGreyAlpha = 2, ///< two channels, the second is alpha
        LxLUTRGB = 3,       ///< red, green, blue
        LxLUTRGBA = 4       ///< red, green, blue, alpha
    };

    /// Channels of a kind; 0 for an unknown kind.
    static int GetChannelsCount(LxLUTTypeEnum kind);
    /// Index of the alpha channel of a kind; −1 when it has none or is unknown.
    static int GetAlphaIndex(LxLUTTypeEnum kind);
};

/// A colour or value ramp given by key points: keys (doubles) paired with values of one
/// to four channels. The region encloses every key and channel value added so far; it
/// starts as (0, 0)–(1, 1) and only grows, so it never has a zero extent.
/// A value; not thread-safe.
class LxLUTDefinitionBase
{
public:
    explicit LxLUTDefinitionBase(LxLUTType::LxLUTTypeEnum kind);
    LxLUTDefinitionBase(const LxLUTDefinitionBase&) = default;
    LxLUTDefinitionBase& operator=(const LxLUTDefinitionBase&) = default;
    virtual ~LxLUTDefinitionBase() = default;

    LxLUTType::LxLUTTypeEnum GetLUTType() const { return m_kind; }
    /// First corner (smallest key, smallest channel value), second corner (largest key, largest value).
    LxRegionTemplate<LxTuple2D<double>>& LUTRegion() { return m_region; }
    const LxRegionTemplate<LxTuple2D<double>>& LUTRegion() const { return m_region; }

    /// All bits set when the definition has no alpha channel.
    virtual unsigned GetAlphaIndex() const = 0;
    virtual unsigned GetChannelsCount() const = 0;
    virtual unsigned GetKeysCount() const = 0;
    /// Appends (key, all channels 0); returns its index.
    virtual unsigned AddKey(double key) = 0;
    /// Inserts (key, all channels 0) before point `index`, or appends when `index` is
    /// past the end; returns the new point's index.
    virtual unsigned InsertKeyAt(unsigned index, double key) = 0;
    /// 0.0 outside the points.
    virtual double GetKey(unsigned index) const = 0;
    /// 1.0 when the point was removed, 0.0 outside the points. The region stays.
    virtual double DeleteKey(unsigned index) = 0;
    /// 0.0 outside the points or channels.
    virtual double GetValue(unsigned index, unsigned channel) const = 0;
    /// False outside the points or channels.
    virtual bool SetValue(unsigned index, unsigned channel, double value) = 0;
    /// Always empty: definitions have no text form.
    virtual wxString GetAsString() const = 0;
    /// Always false; the definition is unchanged.
    virtual bool SetAsString(wxString& text) = 0;

protected:
    /// Widens the region to include (key, channel value).
    void ExtendRegionWith(double key, double value);

private:
    LxRegionTemplate<LxTuple2D<double>> m_region;
    LxLUTType::LxLUTTypeEnum m_kind;
};

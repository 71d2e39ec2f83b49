#pragma once
#include "LxTypes.h"

/// A look-up definition placed on concrete source and target ranges, rendered into a
/// table of keys and per-channel values for a piecewise-linear look-up.
class LxLUTPositionBase
{
public:
    LxLUTPositionBase() = default;
    LxLUTPositionBase(const LxLUTPositionBase&) = delete;
    LxLUTPositionBase& operator=(const LxLUTPositionBase&) = delete;
    virtual ~LxLUTPositionBase() = default;

    /// A rendered table exists.
    virtual bool IsRendered() const = 0;
    /// Replaces the table by one rendered from the definition; false without a definition.
    virtual bool Render() = 0;
    /// The definition's; 0 without a definition.
    virtual unsigned GetChannelsCount() const = 0;
    virtual unsigned GetAlphaIndex() const = 0;
    /// The table's keys (the definition's points plus two end keys); 0 when not rendered.
    virtual unsigned GetKeysCount() const = 0;
    virtual LxTypesEnum GetSrcType() const = 0;
    virtual LxTypesEnum GetTrgType() const = 0;
    /// The table's keys as doubles; null when not rendered.
    virtual const void* GetKeys() const = 0;
    /// One channel's values as doubles; null when not rendered or past the channels.
    virtual const void* GetChannelValues(unsigned channel) const = 0;
};

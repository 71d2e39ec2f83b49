/*
 * Maps each LUT kind to its channel count and alpha channel position through a small constant
 * table. It also keeps the key/value extent that a definition covers. The extent starts as the
 * unit square from (0,0) to (1,1) and only ever grows as ExtendRegionWith takes points in.
 */
#include "LxLUTDefinitionBase.h"

#include <algorithm>

namespace
{
struct KindRow
{
    int kind;
    int channels;
    int alpha;
};

// Alpha is -1 for a kind without an alpha channel; otherwise it is the index of the last channel,
// e.g. 3 of RGBA's 4.
constexpr KindRow kKinds[] = {
    {LxLUTType::LxLUTGrey, 1, -1},
    {LxLUTType::LxLUTGreyAlpha, 2, 1},
    {LxLUTType::LxLUTRGB, 3, -1},
    {LxLUTType::LxLUTRGBA, 4, 3},
};

const KindRow* FindKind(LxLUTType::LxLUTTypeEnum kind)
{
    for (const KindRow& row : kKinds)
        if (row.kind == kind)
            return &row;
    return nullptr;
}
} // namespace

int LxLUTType::GetChannelsCount(LxLUTTypeEnum kind)
{
    const KindRow* row = FindKind(kind);
    // A kind missing from the table gives 0 channels here and -1 from GetAlphaIndex, so it reads
    // the same as a kind with no alpha.
    return row ? row->channels : 0;
}

int LxLUTType::GetAlphaIndex(LxLUTTypeEnum kind)
{
    const KindRow* row = FindKind(kind);
    return row ? row->alpha : -1;
}

LxLUTDefinitionBase::LxLUTDefinitionBase(LxLUTType::LxLUTTypeEnum kind)
    : m_region(LxTuple2D<double>(0.0, 0.0), LxTuple2D<double>(1.0, 1.0)), m_kind(kind)
{
}

// The key widens the x range and the value widens the y range. For example, the point (2.0, -0.5)
// on the starting region gives x from 0 to 2 and y from -0.5 to 1.
void LxLUTDefinitionBase::ExtendRegionWith(double key, double value)
{
    m_region.first.x = std::min(m_region.first.x, key);
    m_region.second.x = std::max(m_region.second.x, key);
    m_region.first.y = std::min(m_region.first.y, value);
    m_region.second.y = std::max(m_region.second.y, value);
}

/*
 * Piecewise linear look-up over level and value arrays held by pointer, which must outlive it.
 * Init precomputes one slope per segment.
 */
#include "LxLookUp.h"

#include <cmath>

LxLookUp::LxLookUp(int count, const double* levels, const double* values)
    : m_count(count), m_levels(levels), m_values(values)
{
    Init();
}

void LxLookUp::Init()
{
    // With fewer than two points or a null array, no slopes are built and Check fails.
    if (m_count <= 1 || m_levels == nullptr || m_values == nullptr)
        return;
    m_segments = m_count - 1;
    m_slopes.assign(std::size_t(m_segments), 0.0);
    for (int i = 0; i < m_segments; ++i)
    {
        const double d = m_levels[i + 1] - m_levels[i];
        // A segment of (almost) no width keeps its start value.
        if (std::fabs(d) > 1e-6)
            m_slopes[std::size_t(i)] = (m_values[i + 1] - m_values[i]) / d;
    }
}

bool LxLookUp::Check() const
{
    return m_count > 1 && m_levels != nullptr && m_values != nullptr && m_segments != 0 &&
           m_slopes.size() == std::size_t(m_segments);
}

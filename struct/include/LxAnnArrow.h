#pragma once
#include "LxAnnShape.h"

/// An arrow: its head at the first point (the tip), its tail at the second.
class LxAnnArrow : public LxAnnShape
{
    LX_DECLARE_OBJECT(LxAnnArrow)

public:
    void SetData(const LxTuple4D<double>& tip, const LxTuple4D<double>& tail);

    void Draw(LxMemDC* dc, const LxCoordinateConverter& conv, int part, int dx, int dy) const override;
    boost::intrusive_ptr<LxAnnotation> Clone() const override;

    /// The line, a filled head at the tip and a handle circle at the tail.
    static void DrawArrow(LxMemDC* dc, const LxPoint& tip, const LxPoint& tail);

private:
    LxAnnArrow();
    ~LxAnnArrow() override = default;
};

#pragma once
#include "LxAnnShape.h"

/// An angle between two legs that meet at the vertex (the second point),
/// labelled in whole degrees ("%d°", at most 180).
class LxAnnAngle : public LxAnnShape
{
    LX_DECLARE_OBJECT(LxAnnAngle)

public:
    void SetData(const LxTuple4D<double>& first, const LxTuple4D<double>& vertex, const LxTuple4D<double>& third);

    void Draw(LxMemDC* dc, const LxCoordinateConverter& conv, int part, int dx, int dy) const override;
    boost::intrusive_ptr<LxAnnotation> Clone() const override;

    /// The first leg while the angle is being placed, with handle circles at both ends.
    static void DrawLine(LxMemDC* dc, const LxPoint& p1, const LxPoint& p2);
    /// Both legs, the arc over the smaller angle between them, the label on
    /// the side of the vertex away from the legs, and handle circles.
    static void DrawAngle(LxMemDC* dc, const LxPoint& p1, const LxPoint& vertex, const LxPoint& p3);

private:
    LxAnnAngle();
    ~LxAnnAngle() override = default;
};

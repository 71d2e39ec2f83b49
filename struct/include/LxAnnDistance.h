#pragma once
#include "LxAnnShape.h"

/// A measured distance between two points, labelled "%.1f mm".
class LxAnnDistance : public LxAnnShape
{
    LX_DECLARE_OBJECT(LxAnnDistance)

public:
    void SetData(const LxTuple4D<double>& first, const LxTuple4D<double>& second);
    /// Euclidean distance of the two points over x, y, z and t.
    double GetLength() const;

    void Draw(LxMemDC* dc, const LxCoordinateConverter& conv, int part, int dx, int dy) const override;
    boost::intrusive_ptr<LxAnnotation> Clone() const override;

    /// The line from p1 to p2 with handle circles at both ends and the label
    /// along it: in a gap in the middle when the line is long enough, else
    /// beside it. Never upside down.
    static void DrawDistance(LxMemDC* dc, const LxPoint& p1, const LxPoint& p2, double length);

private:
    LxAnnDistance();
    ~LxAnnDistance() override = default;
};

#pragma once
#include <utility>
#include <vector>

#include "LxAnnotation.h"

/// What the four annotation kinds share: a fixed number of world points,
/// each stored in the project file under its own attribute name, and the legs
/// (pairs of points) along which the shape is hit.
class LxAnnShape : public LxAnnotation
{
public:
    int GetPointCount() const { return int(m_points.size()); }
    /// Point n from 0; (0, 0, 0, 0) outside the range.
    LxTuple4D<double> GetPoint(int n) const;

    bool IsOnPlane(const LxCoordinateConverter& conv) const override;
    bool IsOnSlice(const LxSliceLoc& loc) const override;
    /// LX_ANN_POINT | n for the first point within the tolerance, else
    /// LX_ANN_WHOLE within the tolerance of a leg, else 0.
    int QualifyPnt(const LxPoint& wnd, const LxCoordinateConverter& conv) const override;
    void Move(const LxTuple4D<double>& delta, int part) override;
    std::unique_ptr<TiXmlElement> ToXML() const override;
    /// Every point attribute must be there and read as four numbers.
    bool FromXML(const TiXmlElement* element) override;

protected:
    using Leg = std::pair<int, int>;

    LxAnnShape(Type type, std::vector<const char*> attributes, std::vector<Leg> legs);
    LxAnnShape(const LxAnnShape& other) = default;
    LxAnnShape& operator=(const LxAnnShape& other) = default;
    ~LxAnnShape() override = default;

    void SetPoint(int n, const LxTuple4D<double>& point);
    /// The points in window pixels, rounded half up, those named by `part`
    /// displaced by (dx, dy); false when a point cannot be mapped.
    bool MapPoints(const LxCoordinateConverter& conv, int part, int dx, int dy, std::vector<LxPoint>& wnd) const;

private:
    std::vector<LxTuple4D<double>> m_points;
    std::vector<const char*> m_attributes;
    std::vector<Leg> m_legs;
};

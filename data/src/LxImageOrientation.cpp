/*
 * Stores an image's x and y axis directions and derives z as their cross product; the T vector is
 * also reachable by index. Comparison, validation and the text description all walk the four
 * vectors through operator[], so the derived vectors take part in every check.
 */
#include "LxImageOrientation.h"

#include <array>
#include <cmath>

#include "LxFormat.h"
#include "LxRegionTemplate.h"
#include "LxTools.h"

namespace
{
double Dot(const LxTuple4D<double>& a, const LxTuple4D<double>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.t * b.t;
}

double Length(const LxTuple4D<double>& v) { return std::sqrt(Dot(v, v)); }

LxTuple4D<double> Transform(const LxMatrix<4>& m, const LxTuple4D<double>& v)
{
    const std::array<double, 4> r = m.Multiply({v.x, v.y, v.z, v.t});
    return LxTuple4D<double>(r[0], r[1], r[2], r[3]);
}
} // namespace

LxTuple4D<double> LxImageOrientation::GetOrientationVectorZ() const
{
    // This is the cross product of x and y with t set to 0; x (1,0,0) and y (0,1,0) give (0,0,1).
    return LxTuple4D<double>(m_x.y * m_y.z - m_x.z * m_y.y, m_x.z * m_y.x - m_x.x * m_y.z,
                             m_x.x * m_y.y - m_x.y * m_y.x, 0.0);
}

LxTuple4D<double> LxImageOrientation::operator[](int i) const
{
    switch (i)
    {
    case 0: return m_x;
    case 1: return m_y;
    case 2: return GetOrientationVectorZ();
    case 3: return GetOrientationVectorT();
    // Indices outside 0–3 return a zero vector.
    default: return LxTuple4D<double>();
    }
}

void LxImageOrientation::SetOrientationVectors(const LxTuple4D<double>& x, const LxTuple4D<double>& y)
{
    m_x = x;
    m_y = y;
}

void LxImageOrientation::Reset()
{
    m_x = LxTuple4D<double>();
    m_y = LxTuple4D<double>();
}

bool LxImageOrientation::Equal(const LxImageOrientation& other) const { return m_x == other.m_x && m_y == other.m_y; }

bool LxImageOrientation::SimilarTo(const LxImageOrientation& other) const
{
    // Every component of all four vectors, derived ones included, must agree within 1e-7.
    for (int v = 0; v < 4; ++v)
    {
        const LxTuple4D<double> a = (*this)[v], b = other[v];
        for (int i = 0; i < 4; ++i)
            if (!LxTools::AreDoublesSimilar(a[i], b[i], 1e-7))
                return false;
    }
    return true;
}

bool LxImageOrientation::IsValid() const
{
    // Each of the four vectors must have unit length within 0.001, and the cosine between x and y
    // must be near 0, meaning they are perpendicular.
    for (int v = 0; v < 4; ++v)
        if (!LxTools::AreDoublesSimilar(1.0, Length((*this)[v]), 0.001))
            return false;
    const double cosine = Dot(m_x, m_y) / (Length(m_x) * Length(m_y));
    return LxTools::AreDoublesSimilar(cosine, 0.0, 0.001);
}

void LxImageOrientation::ApplyTransformation(const LxMatrix<4>& m)
{
    // Each vector is multiplied with its own t as the fourth coordinate, so a translation column
    // adds in only in proportion to t; the results are not renormalised.
    m_x = Transform(m, m_x);
    m_y = Transform(m, m_y);
}

wxString LxImageOrientation::GetOrientationDesc(LxTuple4D<double> v)
{
    // Emits up to three letters, strongest axis first. Each pick zeroes that component, and the
    // loop stops at a tie or once the largest remaining component is at most 0.0001. For example,
    // (0.8, −0.6, 0) gives "LA".
    wxString letters;
    double a = std::fabs(v.x), b = std::fabs(v.y), c = std::fabs(v.z);
    for (int i = 0; i < 3; ++i)
    {
        if (a > 0.0001 && a > b && a > c)
        {
            letters += v.x < 0 ? wxS("R") : wxS("L");
            a = 0;
        }
        else if (b > 0.0001 && b > a && b > c)
        {
            letters += v.y < 0 ? wxS("A") : wxS("P");
            b = 0;
        }
        else if (c > 0.0001 && c > a && c > b)
        {
            letters += v.z < 0 ? wxS("F") : wxS("H");
            c = 0;
        }
        else
            break;
    }
    return letters;
}

wxString LxImageOrientation::ToString() const
{
    const LxTuple4D<double> z = GetOrientationVectorZ();
    return LxFormat(L"x:%s#%s y:%s#%s z: %s#%s - %s", GetOrientationDesc(m_x).wc_str(),
                    LxTupleText(m_x).wc_str(), GetOrientationDesc(m_y).wc_str(), LxTupleText(m_y).wc_str(),
                    GetOrientationDesc(z).wc_str(), LxTupleText(z).wc_str(), IsValid() ? L"Valid" : L"Not VALID");
}

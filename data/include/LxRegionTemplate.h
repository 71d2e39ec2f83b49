#pragma once
#include <charconv>
#include <cmath>
#include <string>

#include <wx/string.h>

#include "LxTuple.h"

namespace LxTupleTextDetail
{
// A component as "%.3f" when it has a fractional part, as a whole number otherwise;
// always with '.' whatever the locale, and without converting large values to int.
inline std::string Component(double v)
{
    char buffer[400];
    const bool whole = std::isfinite(v) && v == std::trunc(v);
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, whole ? v + 0.0 : v,
                                      std::chars_format::fixed, whole ? 0 : 3);
    return std::string(buffer, result.ptr);
}
} // namespace LxTupleTextDetail

/// "2D [x,y]": the tuple text of logs and ToString.
template <class T>
wxString LxTupleText(const LxTuple2D<T>& v)
{
    using LxTupleTextDetail::Component;
    return wxString::FromUTF8("2D [" + Component(double(v.x)) + "," + Component(double(v.y)) + "]");
}

/// "4D [x,y,z,t]", for example the spacing (0.5, 0.5, 1, 1) as 4D [0.500,0.500,1,1].
template <class T>
wxString LxTupleText(const LxTuple4D<T>& v)
{
    using LxTupleTextDetail::Component;
    return wxString::FromUTF8("4D [" + Component(double(v.x)) + "," + Component(double(v.y)) + "," +
                              Component(double(v.z)) + "," + Component(double(v.t)) + "]");
}

/// A box given by its first (low) and second (high) corner, written "[low..high)".
/// A plain value.
template <class T>
struct LxRegionTemplate
{
    T first{};
    T second{};

    LxRegionTemplate() = default;
    LxRegionTemplate(const T& low, const T& high) : first(low), second(high) {}
    bool operator==(const LxRegionTemplate&) const = default;

    /// high − low in every component; all components 0 when low and high agree
    /// within 1e-7 in any component.
    T Size() const
    {
        T size = second;
        bool flat = false;
        for (int i = 0; i < Components(); ++i)
        {
            size[i] = second[i] - first[i];
            flat = flat || std::fabs(double(second[i]) - double(first[i])) < 1e-7;
        }
        return flat ? T{} : size;
    }

    /// "[%s..%s), size[%s]" with the tuple texts of low, high and the size.
    wxString ToString() const
    {
        return wxS("[") + LxTupleText(first) + wxS("..") + LxTupleText(second) + wxS("), size[") +
               LxTupleText(Size()) + wxS("]");
    }

private:
    static constexpr int Components() { return int(sizeof(T) / sizeof(first.x)); }
};

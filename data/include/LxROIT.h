#pragma once

/// A region of interest {x, y, width, height}; all four 0 means empty. A plain value.
template <class T>
struct LxROIT
{
    T x{};
    T y{};
    T width{};
    T height{};

    constexpr LxROIT() = default;
    constexpr LxROIT(T px, T py, T w, T h) : x(px), y(py), width(w), height(h) {}
    constexpr bool operator==(const LxROIT&) const = default;

    constexpr bool IsEmpty() const { return x == T{} && y == T{} && width == T{} && height == T{}; }
};

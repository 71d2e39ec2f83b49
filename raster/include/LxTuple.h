#pragma once

/// Two components {x, y}: window and slice sizes, window, scene and slice points.
template <class T>
struct LxTuple2D
{
    T x{};
    T y{};

    constexpr LxTuple2D() = default;
    constexpr explicit LxTuple2D(T all) : x(all), y(all) {}
    constexpr LxTuple2D(T px, T py) : x(px), y(py) {}
    constexpr bool operator==(const LxTuple2D&) const = default;

    /// Component i in the order x, y.
    constexpr T& operator[](int i) { return i == 0 ? x : y; }
    constexpr const T& operator[](int i) const { return i == 0 ? x : y; }
};

/// Four components {x, y, z, t}: raster extents, strides and voxel coordinates,
/// or world points in millimetres with t as the fourth coordinate.
template <class T>
struct LxTuple4D
{
    T x{};
    T y{};
    T z{};
    T t{};

    constexpr LxTuple4D() = default;
    constexpr explicit LxTuple4D(T all) : x(all), y(all), z(all), t(all) {}
    constexpr LxTuple4D(T px, T py, T pz, T pt) : x(px), y(py), z(pz), t(pt) {}
    constexpr bool operator==(const LxTuple4D&) const = default;

    /// Component i in the order x, y, z, t.
    constexpr T& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : t; }
    constexpr const T& operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : t; }
};

/// Five components {x, y, z, t, channel}: extents and strides of multi-channel rasters.
template <class T>
struct LxTuple5D
{
    T x{};
    T y{};
    T z{};
    T t{};
    T channel{};

    constexpr LxTuple5D() = default;
    constexpr explicit LxTuple5D(T all) : x(all), y(all), z(all), t(all), channel(all) {}
    constexpr LxTuple5D(T px, T py, T pz, T pt, T pc) : x(px), y(py), z(pz), t(pt), channel(pc) {}
    constexpr bool operator==(const LxTuple5D&) const = default;

    constexpr T& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : i == 3 ? t : channel; }
    constexpr const T& operator[](int i) const
    {
        return i == 0 ? x : i == 1 ? y : i == 2 ? z : i == 3 ? t : channel;
    }
};

#pragma once
#include "LxTuple.h"

/// Conversions between window pixels (client pixels of a view, y down), the
/// renderer's scene, pixels of the displayed slice and world points in
/// millimetres. Annotations draw and hit-test through it; the slice renderer
/// implements it.
class LxCoordinateConverter
{
public:
    virtual bool WndToWorld(const LxTuple2D<double>& wnd, LxTuple4D<double>& world) const = 0;
    virtual bool WorldToWnd(const LxTuple4D<double>& world, LxTuple2D<double>& wnd) const = 0;
    virtual void WndToScene(const LxTuple2D<double>& wnd, LxTuple2D<double>& scene) const = 0;
    virtual void SceneToWnd(const LxTuple2D<double>& scene, LxTuple2D<double>& wnd) const = 0;
    virtual void WndToSlice(const LxTuple2D<double>& wnd, LxTuple2D<double>& slice) const = 0;
    virtual void SliceToWnd(const LxTuple2D<double>& slice, LxTuple2D<double>& wnd) const = 0;
    virtual bool WorldToSlice(const LxTuple4D<double>& world, LxTuple2D<double>& slice) const = 0;
    virtual bool SliceToWorld(const LxTuple2D<double>& slice, LxTuple4D<double>& world) const = 0;

protected:
    ~LxCoordinateConverter() = default;
};

#pragma once
#include "LxCoordinateConverter.h"
#include "LxGeometry.h"
#include "LxMemDC.h"
#include "LxTuple.h"

/// The crosshair of a three-plane view: a vertical and a horizontal dotted
/// line through one point of the shown slice, where the other planes cut it.
/// It draws the lines over the view's picture, hit-tests the pointer against
/// them and moves one of them while it is dragged.
///
/// The tracker owns neither its view nor its converter; both must outlive it
/// or be reset. UI thread only.
class LxCrossHairTracker
{
public:
    /// What the tracker needs of the window it draws in.
    class Owner
    {
    public:
        /// The client rectangle: (0, 0) to (width, height).
        virtual LxRect GetTrackerClientRect() const = 0;
        /// Repaints the rectangle at the next paint, without erasing.
        virtual void InvalidateTrackerRect(const LxRect& rect) = 0;
        /// Paints what is invalid now.
        virtual void UpdateTrackerWindow() = 0;

    protected:
        ~Owner() = default;
    };

    /// Hit codes: bit 1 near the vertical line, bit 2 near the horizontal
    /// one, both at the crossing point.
    static constexpr int kHitVertical = 1;
    static constexpr int kHitHorizontal = 2;
    static constexpr int kHitCenter = kHitVertical | kHitHorizontal;
    /// A hit lies less than this many window pixels from a line.
    static constexpr int kHitTolerance = 3;
    static constexpr LxPen kPen{LxPenStyle::Dot, 1, LxColor(127, 127, 0)};

    void SetView(Owner* view) { m_view = view; }
    void SetConverter(const LxCoordinateConverter* converter) { m_converter = converter; }
    const LxCoordinateConverter* GetConverter() const { return m_converter; }

    /// The crossing point in slice pixel coordinates.
    const LxTuple2D<double>& GetPosition() const { return m_position; }
    void SetPosition(const LxTuple2D<double>& position) { m_position = position; }

    /// While armed (from a press on a line to its release) MoveLine acts.
    void Arm() { m_armed = true; }
    void Disarm() { m_armed = false; }
    bool IsArmed() const { return m_armed; }

    /// The hit code of a window point; 0 without a converter.
    int HitTest(const LxPoint& point) const;
    /// Draws both lines with the tracker's pen; nothing without a view or a converter.
    void Draw(LxMemDC* dc) const;
    /// The two window points where line `which` (1 the line of constant slice
    /// x, 2 that of constant slice y) meets the client rectangle; false
    /// without a view or a converter, or when the line misses the rectangle.
    bool GetLinePoints(int which, LxPoint& a, LxPoint& b) const;
    /// Moves the line that is vertical (1) or horizontal (2) on screen to the
    /// window point and invalidates the strips around its old and new
    /// places, then updates the window: the paint draws the lines anew.
    /// Only while armed, with a view and a converter.
    void MoveLine(const LxTuple2D<double>& point, int which);

private:
    /// The strip 2 pixels to either side of the line `which` through the window point.
    LxRect Strip(const LxTuple2D<double>& wnd, int which) const;

    bool m_armed = false;
    LxTuple2D<double> m_position{0.0, 0.0};
    Owner* m_view = nullptr;
    const LxCoordinateConverter* m_converter = nullptr;
};

#pragma once
#include "LxCriticalSection.h"

/// The mouse operation of the slice views: tools 0–9 stay until changed,
/// 10–12 while a three-plane view drags its crosshair, gestures 1001–1005
/// while their button and modifier key are held. Values read from the
/// options file may be any integer.
enum OP_MODE : int
{
    OP_NONE = 0,
    OP_PAN = 1,
    OP_ZOOM_RECT = 2,
    OP_DISTANCE = 3,
    OP_ANGLE = 4,
    OP_ARROW = 5,
    OP_TEXT = 6,
    OP_MODIFY_ANN = 7,
    OP_DELETE_ANN = 8,
    OP_WINDOW_LEVEL = 9,
    OP_CROSSHAIR_VERTICAL = 10,
    OP_CROSSHAIR_HORIZONTAL = 11,
    OP_CROSSHAIR_CENTER = 12,
    OP_GESTURE_PAN = 1001,
    OP_GESTURE_SMOOTH_ZOOM = 1002,
    OP_GESTURE_REGION_ZOOM = 1003,
    OP_GESTURE_WINDOW_LEVEL = 1004,
    OP_GESTURE_SCROLL = 1005,
};

/// The view state a document shares with its views and renderers: the mouse
/// tool and the overlay switches. Safe in multi-thread operations: every
/// accessor takes the object's own lock for the duration of the access.
class ViewSettings
{
public:
    enum MouseButton : int
    {
        MOUSE_LEFT = 0,
        MOUSE_RIGHT = 1,
        MOUSE_MIDDLE = 2,
    };

    /// Mode and last mode OP_NONE, every switch on.
    ViewSettings() = default;
    ViewSettings(const ViewSettings&) = delete;

    /// Copies the six values: the source is read under its own lock, then
    /// written here under this object's lock; the two locks are never held
    /// together, so copies in both directions on two threads cannot deadlock.
    void Copy(const ViewSettings& source);
    ViewSettings& operator=(const ViewSettings& source);

    OP_MODE GetMode() const;
    void SetMode(OP_MODE mode);
    /// The tool to return to when a gesture ends.
    OP_MODE GetLastMode() const;
    void SetLastMode(OP_MODE mode);
    bool GetSharedWindowing() const;
    void SetSharedWindowing(bool shared);
    bool GetShowAnnotation() const;
    void SetShowAnnotation(bool show);
    bool GetShowMetadata() const;
    void SetShowMetadata(bool show);
    bool GetShowCrosshair() const;
    void SetShowCrosshair(bool show);

private:
    struct Values
    {
        OP_MODE mode = OP_NONE;
        OP_MODE lastMode = OP_NONE;
        bool sharedWindowing = true;
        bool showAnnotation = true;
        bool showMetadata = true;
        bool showCrosshair = true;
    };

    Values Snapshot() const;

    Values m_values;
    mutable LxCriticalSection m_lock;
};

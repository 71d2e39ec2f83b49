#pragma once

class wxDC;

/// Logical pixels per inch of a device context: vertical for axis 1,
/// horizontal otherwise; 0 for a null or unusable context. UI thread only.
int LxGetLogPixelsPerInch(const wxDC* dc, int axis);

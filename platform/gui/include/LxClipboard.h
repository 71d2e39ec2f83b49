#pragma once
class LxMemDC;

/// Replaces the clipboard's contents with the surface's pixels as a bitmap.
/// False for a surface without pixels, a clipboard that cannot be opened or
/// refuses the bitmap, or a call off the UI thread. UI thread only.
bool LxCopyBitmapToClipboard(const LxMemDC& dc);

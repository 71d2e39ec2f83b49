#pragma once

class LxMemDC;
struct LxBrush;

/// Creation of the surfaces in which renderers and controls draw off-screen.
class LxGraphics
{
public:
    /// Gives memDC width × height pixels, filled with `brush` when one is
    /// given. A surface that already holds pixels is left as it is (true).
    /// On failure logs "LxGraphics::CreateMemDC: Failed to create bitmap
    /// %dx%d" and answers false. Any thread that holds the surface.
    static bool CreateMemDC(LxMemDC* memDC, int width, int height, const LxBrush* brush);
};

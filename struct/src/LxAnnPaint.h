#pragma once
#include "LxMemDC.h"

/// The thin drawing layer of the annotation kinds over the surface.

/// Selects the measurement pen for the scope.
class LxAnnPenScope
{
public:
    explicit LxAnnPenScope(LxMemDC& dc);
    ~LxAnnPenScope();
    LxAnnPenScope(const LxAnnPenScope&) = delete;
    LxAnnPenScope& operator=(const LxAnnPenScope&) = delete;

private:
    LxMemDC& m_dc;
    LxPen m_old;
};

/// Selects the font, a transparent background and the label colour for the scope.
class LxAnnTextScope
{
public:
    LxAnnTextScope(LxMemDC& dc, const LxFont& font);
    ~LxAnnTextScope();
    LxAnnTextScope(const LxAnnTextScope&) = delete;
    LxAnnTextScope& operator=(const LxAnnTextScope&) = delete;

private:
    LxMemDC& m_dc;
    LxFont m_oldFont;
    LxBkMode m_oldMode;
    LxColor m_oldColor;
};

/// Pixels of the given twips on this surface.
int LxAnnPixels(const LxMemDC& dc, int twips);
/// A handle circle at p with the current pen and brush.
void LxAnnDrawHandle(LxMemDC& dc, const LxPoint& p);
/// A line from a to b with the current pen.
void LxAnnDrawLine(LxMemDC& dc, const LxPoint& a, const LxPoint& b);

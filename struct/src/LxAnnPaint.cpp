/*
 * Selects the measurement pen, font, transparent background and label colour on an LxMemDC for a
 * scope, and puts the old ones back when the scope ends. Helpers draw a handle circle and a line,
 * and turn twips into pixels.
 */
#include "LxAnnPaint.h"

#include "LxAnnGeometry.h"
#include "LxAnnotation.h"
#include "LxTools.h"

LxAnnPenScope::LxAnnPenScope(LxMemDC& dc) : m_dc(dc), m_old(dc.SelectPen(LxAnnotation::GetMeasurePen())) {}

LxAnnPenScope::~LxAnnPenScope()
{
    m_dc.SelectPen(m_old);
}

LxAnnTextScope::LxAnnTextScope(LxMemDC& dc, const LxFont& font)
    : m_dc(dc), m_oldFont(dc.SelectFont(font)), m_oldMode(dc.SetBkMode(LxBkMode::Transparent)),
      m_oldColor(dc.SetTextColor(LxAnnotation::GetMeasureTextColor()))
{
}

// Restores in the reverse order of the constructor's selections.
LxAnnTextScope::~LxAnnTextScope()
{
    m_dc.SetTextColor(m_oldColor);
    m_dc.SetBkMode(m_oldMode);
    m_dc.SelectFont(m_oldFont);
}

int LxAnnPixels(const LxMemDC& dc, int twips)
{
    return LxTools::TwipsToPixels(&dc, twips, 0);
}

void LxAnnDrawHandle(LxMemDC& dc, const LxPoint& p)
{
    dc.Ellipse(LxAnnHandleBox(p, LxAnnPixels(dc, LX_ANN_HANDLE_TWIPS)));
}

void LxAnnDrawLine(LxMemDC& dc, const LxPoint& a, const LxPoint& b)
{
    dc.MoveTo(a.x, a.y);
    dc.LineTo(b.x, b.y);
}

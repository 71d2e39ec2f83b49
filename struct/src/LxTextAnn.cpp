/*
 * Implements a text annotation made of one anchor point and a string, drawn in the shared
 * measurement font from the anchor's window position, with line breaks starting new lines. Draw
 * measures the text and stores its width and height, and QualifyPnt tests a point against that
 * stored box, so a text can only be hit once it has been drawn. Only whole-shape drags and moves
 * apply; point drags and point moves are ignored. In XML the string follows the base shape's
 * fields as UTF-8 CDATA, and reading needs both the base fields and at least one text child.
 */
#include "LxTextAnn.h"

#include <tinyxml.h>

#include "LxAnnPaint.h"
#include "LxCoordinateConverter.h"
#include "LxXmlText.h"

namespace
{
constexpr const char* kCdataEnd = "]]>";

/// The extent of the text as DrawText lays it out (line breaks start new lines).
LxSize MeasureText(LxMemDC& dc, const wxString& text)
{
    LxRect box;
    dc.DrawText(text, box, LX_DT_CALCRECT);
    return box.Size();
}

/// Appends the text as CDATA sections. A "]]>" in the text would end a
/// section early and break the file, so the sections are split between its
/// "]]" and its ">".
void AppendCdata(TiXmlElement& element, const std::string& text)
{
    // With "a]]>b" the loop finds end 1 and emits "a]]" (length 1 + 2 - 0 = 3), then begin becomes
    // 3 and the final section is ">b". Searching again from end + 1 also catches overlapping
    // markers.
    size_t begin = 0;
    for (size_t end = text.find(kCdataEnd); end != std::string::npos; end = text.find(kCdataEnd, end + 1))
    {
        auto* section = new TiXmlText(text.substr(begin, end + 2 - begin));
        section->SetCDATA(true);
        element.LinkEndChild(section);
        begin = end + 2;
    }
    auto* section = new TiXmlText(text.substr(begin));
    section->SetCDATA(true);
    element.LinkEndChild(section);
}

/// Every text child of the element joined in order; false when there is none.
bool CollectText(const TiXmlElement& element, std::string& text)
{
    bool found = false;
    text.clear();
    for (const TiXmlNode* node = element.FirstChild(); node != nullptr; node = node->NextSibling())
        if (const TiXmlText* part = node->ToText())
        {
            text += part->Value();
            found = true;
        }
    return found;
}
} // namespace

// The shape has a single point, the anchor at index 0, which SetData writes and QualifyPnt reads.
LxTextAnn::LxTextAnn() : LxAnnShape(ANN_TEXT, {"loc"}, {}) {}

LxTextAnn::LxTextAnn(const LxTextAnn& other)
    : LxAnnShape(other), m_text(other.m_text), m_width(other.m_width.load()), m_height(other.m_height.load())
{
}

boost::intrusive_ptr<LxAnnotation> LxTextAnn::Clone() const
{
    return new LxTextAnn(*this);
}

void LxTextAnn::SetData(const LxTuple4D<double>& anchor, const wxString& text)
{
    SetPoint(0, anchor);
    m_text = text;
}

void LxTextAnn::Draw(LxMemDC* dc, const LxCoordinateConverter& conv, int part, int dx, int dy) const
{
    std::vector<LxPoint> wnd;
    // A point drag is mapped with part 0, so only a whole-shape drag offsets the text.
    if (dc == nullptr || !MapPoints(conv, part == LX_ANN_WHOLE ? part : 0, dx, dy, wnd))
        return;
    {
        const LxAnnTextScope text(*dc, LxAnnotation::GetMeasureFont());
        const LxSize extent = MeasureText(*dc, m_text);
        m_width.store(extent.cx);
        m_height.store(extent.cy);
    }
    DrawTextW(dc, wnd[0], m_text.wc_str());
}

int LxTextAnn::QualifyPnt(const LxPoint& wnd, const LxCoordinateConverter& conv) const
{
    LxTuple2D<double> corner;
    if (!conv.WorldToWnd(GetPoint(0), corner))
        return 0;
    const double x = wnd.x;
    const double y = wnd.y;
    // The box is half-open: with the anchor at window (40, 50) and a stored width w, x = 40 + w
    // misses. A zero stored width or height lets no point pass.
    return x >= corner.x && x < corner.x + m_width.load() && y >= corner.y && y < corner.y + m_height.load()
               ? LX_ANN_WHOLE
               : 0;
}

void LxTextAnn::Move(const LxTuple4D<double>& delta, int part)
{
    if (part == LX_ANN_WHOLE)
        LxAnnShape::Move(delta, part);
}

std::unique_ptr<TiXmlElement> LxTextAnn::ToXML() const
{
    std::unique_ptr<TiXmlElement> element = LxAnnShape::ToXML();
    AppendCdata(*element, LxXmlUtf8(m_text));
    return element;
}

bool LxTextAnn::FromXML(const TiXmlElement* element)
{
    if (!LxAnnShape::FromXML(element))
        return false;
    std::string text;
    // A text element that has no text child is rejected even though the base fields parsed.
    if (!CollectText(*element, text))
        return false;
    m_text = LxXmlText(text.c_str());
    return true;
}

void LxTextAnn::DrawTextW(LxMemDC* dc, const LxPoint& topLeft, const wchar_t* text)
{
    if (dc == nullptr || text == nullptr || *text == L'\0')
        return;
    const wxString value(text);
    const LxAnnTextScope scope(*dc, LxAnnotation::GetMeasureFont());
    LxRect box(topLeft, MeasureText(*dc, value));
    dc->DrawText(value, box, 0);
}

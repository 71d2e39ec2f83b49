#pragma once
#include <atomic>

#include "LxAnnShape.h"

/// A text whose top-left corner sits at the anchor point. Hit inside the box
/// that its last drawing measured (never before it was drawn).
class LxTextAnn : public LxAnnShape
{
    LX_DECLARE_OBJECT(LxTextAnn)

public:
    void SetData(const LxTuple4D<double>& anchor, const wxString& text);
    void SetText(const wxString& text) { m_text = text; }
    const wxString& GetText() const { return m_text; }

    /// Measures the text box (kept for QualifyPnt), then draws the text.
    void Draw(LxMemDC* dc, const LxCoordinateConverter& conv, int part, int dx, int dy) const override;
    boost::intrusive_ptr<LxAnnotation> Clone() const override;
    /// LX_ANN_WHOLE inside the measured box (right and bottom edges excluded), else 0.
    int QualifyPnt(const LxPoint& wnd, const LxCoordinateConverter& conv) const override;
    /// Only LX_ANN_WHOLE moves the anchor.
    void Move(const LxTuple4D<double>& delta, int part) override;
    /// Adds the text as CDATA.
    std::unique_ptr<TiXmlElement> ToXML() const override;
    /// The element must hold text.
    bool FromXML(const TiXmlElement* element) override;

    /// The text with its top-left corner at the point, left-aligned, each
    /// line break starting a new line. Nothing for null or empty text.
    static void DrawTextW(LxMemDC* dc, const LxPoint& topLeft, const wchar_t* text);

private:
    LxTextAnn();
    LxTextAnn(const LxTextAnn& other);
    ~LxTextAnn() override = default;

    wxString m_text;
    // Written by Draw on a render thread, read by QualifyPnt on the UI thread.
    mutable std::atomic<int> m_width{0};
    mutable std::atomic<int> m_height{0};
};

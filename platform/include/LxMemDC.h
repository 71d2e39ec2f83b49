#pragma once
#include <memory>

#include <wx/string.h>

#include "LxGeometry.h"

struct _cairo_surface;

/// An RGB colour.
struct LxColor
{
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;

    constexpr LxColor() = default;
    constexpr LxColor(unsigned char red, unsigned char green, unsigned char blue) : r(red), g(green), b(blue) {}
    constexpr bool operator==(const LxColor&) const = default;
};

enum class LxPenStyle
{
    Solid,
    Dash,
    Dot,
    DashDot,
    DashDotDot,
    Null, ///< draws nothing
};

/// A pen: style, width in pixels (0 draws as 1) and colour.
struct LxPen
{
    LxPenStyle style = LxPenStyle::Solid;
    int width = 1;
    LxColor color;

    constexpr LxPen() = default;
    constexpr LxPen(LxPenStyle s, int w, LxColor c) : style(s), width(w), color(c) {}
    constexpr bool operator==(const LxPen&) const = default;
};

/// A brush: a solid colour, or hollow (fills nothing).
struct LxBrush
{
    bool hollow = false;
    LxColor color{255, 255, 255};

    constexpr LxBrush() = default;
    constexpr explicit LxBrush(LxColor c) : color(c) {}
    static constexpr LxBrush Hollow()
    {
        LxBrush b;
        b.hollow = true;
        return b;
    }
    constexpr bool operator==(const LxBrush&) const = default;
};

/// A font in the terms of a logical font. The face goes through fontconfig
/// ("Arial" finds Liberation Sans).
struct LxFont
{
    wxString face = L"Arial";
    /// Negative: character (em) height in pixels; positive: cell height
    /// (ascent + descent); 0: 12 pixels.
    int height = -12;
    /// 100 thin … 400 normal … 700 bold … 900; 0 is normal.
    int weight = 400;
    bool italic = false;
    /// Direction of the text line in tenths of a degree, counter-clockwise.
    int escapement = 0;

    bool operator==(const LxFont&) const = default;
};

enum class LxBkMode
{
    Transparent = 1,
    Opaque = 2,
};

/// Format bits of LxMemDC::DrawText (the values of the Windows flags).
constexpr unsigned LX_DT_TOP = 0x0;
constexpr unsigned LX_DT_LEFT = 0x0;
constexpr unsigned LX_DT_CENTER = 0x1;
constexpr unsigned LX_DT_RIGHT = 0x2;
constexpr unsigned LX_DT_VCENTER = 0x4;    ///< single line only
constexpr unsigned LX_DT_BOTTOM = 0x8;     ///< single line only
constexpr unsigned LX_DT_WORDBREAK = 0x10; ///< multi-line only
constexpr unsigned LX_DT_SINGLELINE = 0x20;
constexpr unsigned LX_DT_CALCRECT = 0x400;

/// Velmora's drawing surface in place of a memory device context with its
/// bitmap: width × height pixels of 4 bytes (blue, green, red, unused), rows
/// top-down, drawn by cairo with pango text. Needs no display.
///
/// Not thread-safe: one thread at a time, any thread. Each surface has its
/// own font map, so surfaces on different threads share no text state.
///
/// Drawing follows the device-context rules: the current pen outlines, the
/// current brush fills, lines leave out their last pixel, rectangles and
/// ellipses stay inside [left, right) × [top, bottom). Shapes are not
/// antialiased; text is. Defaults: black pen of width 1, white brush, black
/// text on an opaque white background, the default LxFont.
class LxMemDC
{
public:
    LxMemDC();
    ~LxMemDC();
    LxMemDC(LxMemDC&& other) noexcept;
    LxMemDC& operator=(LxMemDC&& other) noexcept;
    LxMemDC(const LxMemDC&) = delete;
    LxMemDC& operator=(const LxMemDC&) = delete;

    /// Replaces the pixels with width × height black ones; drawing state
    /// (pen, brush, font, colours, position) is kept. False, and no pixels,
    /// when a side is below 1 or memory runs out.
    bool Create(int width, int height);
    /// Like Create, on the pixels of a cairo RGB24 image surface made elsewhere
    /// (one the display shares with the program, say), which the surface
    /// keeps a reference to; its pixels are left as they are. Before each
    /// drawing the surface waits until the display has read what it was given
    /// (so such a surface is drawn on the display's thread only). False, and
    /// no pixels, for another kind of surface.
    bool Create(_cairo_surface* pixels);
    /// The surface given to Create(_cairo_surface*), drawing finished, to
    /// paint it elsewhere (the caller takes no reference); null otherwise.
    _cairo_surface* GetSharedSurface() const;
    /// Releases the pixels; text can still be measured.
    void Destroy();
    /// True while the surface holds pixels.
    bool IsOk() const;
    int GetWidth() const;
    int GetHeight() const;

    /// Logical pixels per inch on each axis, with or without pixels: the
    /// resolution that text is laid out at and that lengths in twips or
    /// points become pixels at (96 today).
    LxSize GetPPI() const;

    /// The pixels (null without them): rows of GetStride() bytes, top row
    /// first, 4 bytes per pixel: blue, green, red, unused.
    const unsigned char* GetBits() const;
    int GetStride() const;
    /// Black outside the surface.
    LxColor GetPixel(int x, int y) const;

    /// Each Select and Set answers the previous value.
    LxPen SelectPen(const LxPen& pen);
    LxBrush SelectBrush(const LxBrush& brush);
    LxFont SelectFont(const LxFont& font);
    const LxPen& GetPen() const;
    const LxBrush& GetBrush() const;
    const LxFont& GetFont() const;
    LxColor SetTextColor(LxColor color);
    LxColor GetTextColor() const;
    /// Colour behind text and in the gaps of styled pens in opaque mode.
    LxColor SetBkColor(LxColor color);
    LxColor GetBkColor() const;
    LxBkMode SetBkMode(LxBkMode mode);
    LxBkMode GetBkMode() const;

    /// Sets the current position; answers the previous one.
    LxPoint MoveTo(int x, int y);
    /// A line from the current position to (x, y), without its last pixel;
    /// (x, y) becomes the current position.
    void LineTo(int x, int y);
    /// Connected lines through the points (fewer than 2 draw nothing).
    void Polyline(const LxPoint* points, int count);
    /// A closed shape through the points, filled (even-odd) and outlined.
    void Polygon(const LxPoint* points, int count);
    void Rectangle(const LxRect& rect);
    /// The ellipse inside the rectangle, filled and outlined.
    void Ellipse(const LxRect& rect);
    /// Part of the outline of the ellipse inside `box`, counter-clockwise on
    /// the screen from where the ray from its centre through `start` meets it
    /// to where the ray through `end` does. The box may be given upside down.
    void Arc(const LxRect& box, const LxPoint& start, const LxPoint& end);
    /// Fills [left, right) × [top, bottom); the pen is not used.
    void FillRect(const LxRect& rect, const LxBrush& brush);
    void FillSolidRect(const LxRect& rect, LxColor color);

    /// Width and height of one line of text in the current font (ascent +
    /// descent high). Works without pixels.
    LxSize GetTextExtent(const wxString& text) const;
    /// One line with its top-left corner at (x, y), turned about that corner
    /// by the font's escapement. Line breaks are not followed.
    void TextOut(int x, int y, const wxString& text);
    /// Text in a rectangle, clipped to it. Without LX_DT_SINGLELINE each line
    /// break starts a new line, and with LX_DT_WORDBREAK a line wider than
    /// the rectangle is broken between words (inside a word that is wider on
    /// its own). With LX_DT_CALCRECT nothing is drawn: right and bottom of
    /// `rect` become left + text width (of the widest line) and top + text height.
    /// Answers the text height (with LX_DT_VCENTER or LX_DT_BOTTOM, the
    /// distance from the top to the bottom of the text); 0 for empty text.
    /// The text is taken as it stands ('&' marks no mnemonic) and is not
    /// turned by the font's escapement.
    int DrawText(const wxString& text, LxRect& rect, unsigned format);
    /// Where DrawText puts the top-left corner of a text of `size` (its
    /// GetTextExtent, for one line) drawn in `rect` with `format`.
    static LxPoint AlignText(const LxSize& size, const LxRect& rect, unsigned format);

    /// Copies width × height pixels at (srcX, srcY) of src to (x, y); parts
    /// outside either surface are skipped. src may be this surface.
    bool BitBlt(int x, int y, int width, int height, const LxMemDC& src, int srcX, int srcY);
    /// Copies a source rectangle onto a destination rectangle of another
    /// size, nearest pixel.
    bool StretchBlt(int x, int y, int width, int height, const LxMemDC& src, int srcX, int srcY, int srcWidth,
                    int srcHeight);
    /// Draws width × height pixels from caller memory at (x, y): rows of
    /// `stride` bytes, top row first, 3 (blue, green, red) or 4 (blue, green,
    /// red, unused) bytes per pixel as bitsPerPixel is 24 or 32; a negative
    /// stride walks up from `bits`. Answers the number of rows drawn (0 for
    /// other depths or nothing visible).
    int SetDIBitsToDevice(int x, int y, int width, int height, const unsigned char* bits, int stride,
                          int bitsPerPixel);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

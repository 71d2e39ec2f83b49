/*
 * Implements an off-screen drawing surface of 32-bit RGB pixels on top of cairo, with text laid
 * out by Pango. The Impl keeps the selected pen, brush, font, colours, background mode and current
 * position, and every drawing call reads them at the moment it draws. A shape call first checks
 * CanDraw, builds a cairo path, fills it with the brush and then strokes it with the pen. Text is
 * laid out through a lazily created Pango context and a cached font description. Pixel copies
 * write through Bits() and then mark the surface dirty, so that cairo sees the change. Create must
 * succeed before anything is drawn; until then the drawing calls do nothing and the copying calls
 * return false or 0.
 */
#include "LxMemDC.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <cairo.h>
#include <pango/pangocairo.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Defined only on x86 builds; SetDIBitsToDevice then also checks at run time whether the processor
// supports SSSE3 before using the shuffle path.
#define LX_SHUFFLE_ROWS 1
#endif

namespace
{
/// n pixels of `bytes` bytes each (blue, green, red first) to the surface's
/// four bytes each, the fourth 0.
template <int bytes>
void RowTo32(const unsigned char* in, unsigned char* out, int n)
{
    // For n = 5 three-byte pixels, whole is 4: four pixels go through the word copy and the fifth
    // through the byte loop below.
    int col = 0;
    // Four bytes are read per pixel: of a three-byte pixel the fourth belongs to the next, so not for the last.
    for (const int whole = bytes == 4 ? n : n - 1; col < whole; ++col, in += bytes, out += 4)
    {
        std::uint32_t pixel;
        std::memcpy(&pixel, in, 4);
        // Clears the fourth byte, which the read took from the next pixel or from the fourth input
        // byte.
        pixel &= 0x00FFFFFFu;
        std::memcpy(out, &pixel, 4);
    }
    // Finishes the last pixel of a three-byte row, or nothing for four-byte rows.
    for (; col < n; ++col, in += bytes, out += 4)
    {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = 0;
    }
}

#if defined(LX_SHUFFLE_ROWS)
/// As RowTo32<3>, four pixels per shuffle: every picture the renderers draw comes through here.
__attribute__((target("ssse3"))) void ShuffleRow24To32(const unsigned char* in, unsigned char* out, int n)
{
    // The shuffle mask turns twelve input bytes into four four-byte pixels in a single step.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
    // For n = 10 the loop handles pixels 0–3 and 4–7, since 4 + 6 ≤ 10 but 8 + 6 > 10. RowTo32<3>
    // then copies pixels 8 and 9.
    int col = 0;
    // Sixteen bytes are read for twelve: two more pixels must follow.
    for (; col + 6 <= n; col += 4, in += 12, out += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), spread));
    // The rest of the row, fewer than six pixels, goes through the scalar copy, which never reads
    // beyond the last pixel.
    RowTo32<3>(in, out, n - col);
}

// Queried once and then cached; the static initialisation is thread-safe.
bool HasShuffle()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

// Cairo's image surfaces keep sides within 15 bits.
constexpr int kMaxSide = 32767;
// The logical resolution of every surface, as of a screen's memory device context.
constexpr int kPixelsPerInch = 96;
// Laid-out texts a surface keeps: the corner texts of a view and a few more.
constexpr std::size_t kKeptLayouts = 16;

// Cairo takes colour components in 0..1, so each byte is divided by 255.
void SetSource(cairo_t* cr, LxColor c)
{
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

// A width of zero or less draws as one pixel, as do the null pen's strokes if they were drawn.
int PenWidth(const LxPen& pen)
{
    return std::max(1, pen.width);
}

// Odd widths are centred on pixel centres so that a one-pixel line covers one
// row of pixels, not two half-lit ones.
double PenOffset(const LxPen& pen)
{
    // A width-1 pen gives 0.5, so a line at integer y = 3 runs along 3.5 and covers only row 3. A
    // width-2 pen gives 0, and its line covers rows 2 and 3.
    return PenWidth(pen) % 2 == 1 ? 0.5 : 0.0;
}

std::vector<double> DashPattern(const LxPen& pen)
{
    // Dash and gap lengths scale with the pen width: a width-2 Dot pen gives 6 on and 6 off.
    const double w = PenWidth(pen);
    switch (pen.style)
    {
    case LxPenStyle::Dash: return {18 * w, 6 * w};
    case LxPenStyle::Dot: return {3 * w, 3 * w};
    case LxPenStyle::DashDot: return {9 * w, 6 * w, 3 * w, 6 * w};
    case LxPenStyle::DashDotDot: return {9 * w, 3 * w, 3 * w, 3 * w, 3 * w, 3 * w};
    // Solid and any other styles stroke without dashes; Stroke relies on the empty result to mean
    // solid.
    default: return {};
    }
}

int WeightOf(const LxFont& font)
{
    // Zero or negative weights give the normal weight of 400. Other values are clamped to the
    // range Pango accepts, so 50 becomes 100 and 1200 becomes 1000.
    return font.weight <= 0 ? 400 : std::clamp(font.weight, 100, 1000);
}
} // namespace

// Owns the cairo surface and context, the Pango objects and the selected drawing state behind the
// public class.
struct LxMemDC::Impl
{
    // Null when the device has no pixels; IsOk and every drawing and copying call test this or cr.
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    // Cached from the surface on Adopt and reset to 0 by ReleasePixels, so they read 0 while there
    // are no pixels.
    int width = 0;
    int height = 0;
    bool shared = false; // pixels the display may still be reading

    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    PangoFontDescription* fontDesc = nullptr; // of `font`; rebuilt when null

    // The selected objects are held by value, and the Select calls return the previous value.
    LxPen pen;
    LxBrush brush;
    LxFont font;
    LxColor textColor{0, 0, 0};
    LxColor bkColor{255, 255, 255};
    LxBkMode bkMode = LxBkMode::Opaque;
    // The start of the next LineTo; it is set by MoveTo and by LineTo itself.
    LxPoint position;

    /// A laid-out text of DrawText, kept for the next call with the same text and format.
    struct KeptLayout
    {
        // The UTF-8 bytes of the text, compared against the key in TextLayout.
        std::string text;
        LxFont font;
        bool singleLine = false;
        // -1 when the layout does not wrap; otherwise the rectangle width the layout was given.
        int wrapWidth = -1;
        PangoAlignment alignment = PANGO_ALIGN_LEFT;
        // Holds one reference of its own, released on eviction or in ~Impl.
        PangoLayout* layout = nullptr;
    };
    std::deque<KeptLayout> keptLayouts; // the newest last

    // Kept layouts are released first, before the context they were made from.
    ~Impl()
    {
        for (const KeptLayout& kept : keptLayouts)
            g_object_unref(kept.layout);
        ReleasePixels();
        if (fontDesc != nullptr)
            pango_font_description_free(fontDesc);
        if (context != nullptr)
            g_object_unref(context);
        if (fontMap != nullptr)
            g_object_unref(fontMap);
    }

    // Also used before each Create, so a failed Create leaves the device without pixels rather
    // than with the old ones.
    void ReleasePixels()
    {
        if (cr != nullptr)
            cairo_destroy(cr);
        if (surface != nullptr)
            cairo_surface_destroy(surface);
        cr = nullptr;
        surface = nullptr;
        width = height = 0;
        // A surface adopted through Create(pixels) gives back only its own reference here; the
        // display's reference is untouched.
        shared = false;
    }

    /// Ready to draw with cr: false without pixels.
    bool CanDraw() const
    {
        // Every drawing call starts here, so drawing before Create or after Destroy does nothing.
        if (cr == nullptr)
            return false;
        if (shared)
            cairo_surface_flush(surface); // waits for the display
        return true;
    }

    // On failure nothing changes and the caller still owns the surface reference; on success the
    // Impl owns it.
    bool Adopt(cairo_surface_t* pixels)
    {
        cairo_t* context = cairo_create(pixels);
        if (cairo_status(context) != CAIRO_STATUS_SUCCESS)
        {
            cairo_destroy(context);
            return false;
        }
        // Shapes are drawn without antialiasing so that edges land on whole pixels; text gets gray
        // antialiasing through the font options in Context.
        cairo_set_antialias(context, CAIRO_ANTIALIAS_NONE);
        surface = pixels;
        cr = context;
        // Adopted surfaces may have any size of one pixel or more, unlike Create(width, height),
        // which limits both sides to kMaxSide.
        width = cairo_image_surface_get_width(pixels);
        height = cairo_image_surface_get_height(pixels);
        return true;
    }

    unsigned char* Bits() const
    {
        if (surface == nullptr)
            return nullptr;
        // Finishes pending cairo drawing before the raw bytes are read or written; callers that
        // write must call Dirty afterwards.
        cairo_surface_flush(surface);
        return cairo_image_surface_get_data(surface);
    }
    int Stride() const { return surface != nullptr ? cairo_image_surface_get_stride(surface) : 0; }
    // Called only after a surface has been checked to exist, once the pixels have been written
    // directly.
    void Dirty() { cairo_surface_mark_dirty(surface); }

    PangoContext* Context()
    {
        // Created on first use by text measuring or FontDesc, and kept until the Impl is
        // destroyed.
        if (context == nullptr)
        {
            fontMap = pango_cairo_font_map_new();
            context = pango_font_map_create_context(fontMap);
            // At 96 the absolute sizes FontDesc sets are in device pixels.
            pango_cairo_context_set_resolution(context, kPixelsPerInch);
            cairo_font_options_t* options = cairo_font_options_create();
            cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
            cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
            cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
            pango_cairo_context_set_font_options(context, options);
            cairo_font_options_destroy(options);
        }
        return context;
    }

    const PangoFontDescription* FontDesc()
    {
        // Reused until SelectFont selects a different font and frees it.
        if (fontDesc != nullptr)
            return fontDesc;
        fontDesc = pango_font_description_new();
        pango_font_description_set_family(fontDesc, font.face.utf8_str());
        pango_font_description_set_weight(fontDesc, PangoWeight(WeightOf(font)));
        pango_font_description_set_style(fontDesc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        // A negative height is an em size in pixels and zero gives 12. A positive height is a cell
        // height, which the block below converts.
        double em = font.height < 0 ? -double(font.height) : font.height == 0 ? 12.0 : double(font.height);
        pango_font_description_set_absolute_size(fontDesc, em * PANGO_SCALE);
        if (font.height > 0)
        {
            // A cell height: scale the em so that ascent + descent come to it.
            PangoFontMetrics* metrics = pango_context_get_metrics(Context(), fontDesc, nullptr);
            const int cell = pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
            pango_font_metrics_unref(metrics);
            if (cell > 0)
            {
                // The cell metrics are in Pango units. With em 16 and a cell of 19 pixels, em
                // becomes 16 × 16 / 19 ≈ 13.5, so the cell comes out close to 16 pixels.
                em = em * em * PANGO_SCALE / cell;
                // Never smaller than one pixel.
                pango_font_description_set_absolute_size(fontDesc, std::max(1.0, em) * PANGO_SCALE);
            }
        }
        return fontDesc;
    }

    // A new layout of the text in the current font; the caller unrefs it.
    PangoLayout* Layout(const wxString& text, bool singleLine)
    {
        PangoLayout* layout = pango_layout_new(Context());
        pango_layout_set_font_description(layout, FontDesc());
        // Single-paragraph mode keeps line breaks in the text on one line.
        pango_layout_set_single_paragraph_mode(layout, singleLine);
        // The buffer must live until pango_layout_set_text has copied the bytes.
        const wxScopedCharBuffer utf8 = text.utf8_str();
        pango_layout_set_text(layout, utf8.data(), int(utf8.length()));
        return layout;
    }

    // The layout of DrawText for the text and format in the current font; the
    // caller unrefs it. Corner texts are drawn again and again: their layouts are kept.
    PangoLayout* TextLayout(const wxString& text, bool singleLine, int wrapWidth, PangoAlignment alignment)
    {
        const wxScopedCharBuffer utf8 = text.utf8_str();
        // The key is a view into utf8, which is valid only in this call; the stored entry copies
        // it into a std::string.
        const std::string_view key(utf8.data(), utf8.length());
        // A linear search, which is cheap because at most kKeptLayouts entries are kept. All five
        // fields must match, so a changed font or rectangle width misses.
        for (const KeptLayout& kept : keptLayouts)
            if (kept.text == key && kept.font == font && kept.singleLine == singleLine &&
                kept.wrapWidth == wrapWidth && kept.alignment == alignment)
                return PANGO_LAYOUT(g_object_ref(kept.layout));
        PangoLayout* layout = Layout(text, singleLine);
        if (wrapWidth > 0)
        {
            // The width is in Pango units; the WORD_CHAR mode breaks inside a word only when the
            // word alone is wider than a line.
            pango_layout_set_width(layout, wrapWidth * PANGO_SCALE);
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        }
        if (alignment != PANGO_ALIGN_LEFT)
            pango_layout_set_alignment(layout, alignment);
        // When the cache is full the oldest entry, at the front, is dropped.
        if (keptLayouts.size() >= kKeptLayouts)
        {
            g_object_unref(keptLayouts.front().layout);
            keptLayouts.pop_front();
        }
        keptLayouts.push_back({std::string(key), font, singleLine, wrapWidth, alignment,
                               PANGO_LAYOUT(g_object_ref(layout))});
        // Returns the reference from pango_layout_new; the cache took its own just above.
        return layout;
    }

    static LxSize Extent(PangoLayout* layout)
    {
        PangoRectangle logical;
        // The logical rectangle includes line spacing, which the ink rectangle would leave out.
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        return {logical.width, logical.height};
    }

    // Strokes the current path with the pen and clears it.
    void Stroke()
    {
        if (pen.style == LxPenStyle::Null)
        {
            // A null pen draws nothing, but the path is still cleared so it cannot carry over into
            // the next shape.
            cairo_new_path(cr);
            return;
        }
        const int w = PenWidth(pen);
        cairo_set_line_width(cr, w);
        // Thin lines get butt caps and miter joins so their ends stay on exact pixels; wider lines
        // get round ends.
        cairo_set_line_cap(cr, w > 1 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, w > 1 ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
        const std::vector<double> dashes = DashPattern(pen);
        // Opaque dashed lines first get a solid stroke in the background colour, so the gaps show
        // bkColor. The path is preserved for the dashed stroke on top.
        if (!dashes.empty() && bkMode == LxBkMode::Opaque)
        {
            cairo_set_dash(cr, nullptr, 0, 0);
            SetSource(cr, bkColor);
            cairo_stroke_preserve(cr);
        }
        cairo_set_dash(cr, dashes.data(), int(dashes.size()), 0);
        SetSource(cr, pen.color);
        cairo_stroke(cr);
        // The dash is reset so the next shape, a fill or a solid line, does not inherit it.
        cairo_set_dash(cr, nullptr, 0, 0);
    }

    // Fills the current path with the brush, keeping the path.
    void FillPreserve()
    {
        // A hollow brush keeps the path but fills nothing, so the following Stroke still outlines
        // it.
        if (brush.hollow)
            return;
        SetSource(cr, brush.color);
        // Even-odd leaves the overlapping parts of a self-crossing polygon unfilled.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill_preserve(cr);
    }

    // The ellipse inside [left, right) × [top, bottom) as a path through pixel
    // centres. False when it has no extent (scaling by 0 would break cairo).
    bool EllipsePath(const LxRect& box, double startAngle, double endAngle, bool full)
    {
        LxRect r = box;
        r.NormalizeRect();
        // For a box from 0 to 10, the centre is 5 and the radius 4.5, so the curve runs through
        // the centres of pixels 0 and 9.
        const double rx = (r.Width() - 1) / 2.0;
        const double ry = (r.Height() - 1) / 2.0;
        if (!(rx > 0) || !(ry > 0))
            return false;
        cairo_save(cr);
        cairo_translate(cr, (r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
        // The scale is undone by cairo_restore before anything is stroked. Cairo keeps the path in
        // device space, so the pen width is not stretched.
        cairo_scale(cr, rx, ry);
        cairo_new_sub_path(cr);
        if (full)
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        else
            cairo_arc_negative(cr, 0, 0, 1, startAngle, endAngle);
        cairo_restore(cr);
        return true;
    }

    void PointsPath(const LxPoint* points, int count, bool close)
    {
        // The pen offset is applied to every point, so odd-width lines lie on pixel centres.
        const double o = PenOffset(pen);
        // cairo_line_to on an empty path acts as a move to the first point.
        cairo_new_path(cr);
        for (int i = 0; i < count; ++i)
        {
            double x = points[i].x + o;
            double y = points[i].y + o;
            // A thin open line starts half a pixel early and stops half a pixel
            // short along its direction: its first pixel is lit, its last is not.
            const bool first = i == 0;
            const bool last = i == count - 1;
            // Only open lines with width 1 are shortened; closed paths and wider pens keep their
            // ends.
            if (!close && PenWidth(pen) == 1 && (first || last))
            {
                const LxPoint& a = first ? points[0] : points[i - 1];
                const LxPoint& b = first ? points[1] : points[i];
                // Each end moves along its own segment: the first along points 0→1, the last along
                // the final pair.
                const double len = std::hypot(double(b.x - a.x), double(b.y - a.y));
                if (len > 0)
                {
                    // For a line from (0, 0) to (10, 0), the offset ends are x = 0.5 and 10.5,
                    // which this moves to 0 and 10. Pixels 0 to 9 are lit and pixel 10 is not.
                    x -= 0.5 * (b.x - a.x) / len;
                    y -= 0.5 * (b.y - a.y) / len;
                }
            }
            cairo_line_to(cr, x, y);
        }
        if (close)
            cairo_close_path(cr);
    }

    // Draws a laid-out text with its top-left corner at (x, y).
    void ShowLayout(PangoLayout* layout, double x, double y, int escapement)
    {
        cairo_save(cr);
        // The translate comes before the rotation, so the text turns about its own top-left
        // corner.
        cairo_translate(cr, x, y);
        if (escapement != 0)
            cairo_rotate(cr, -escapement / 10.0 * M_PI / 180.0);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        if (bkMode == LxBkMode::Opaque)
        {
            SetSource(cr, bkColor);
            // The opaque background covers only the logical rectangle of the text, in the rotated
            // space.
            cairo_rectangle(cr, logical.x, logical.y, logical.width, logical.height);
            cairo_fill(cr);
        }
        SetSource(cr, textColor);
        cairo_move_to(cr, 0, 0);
        pango_cairo_show_layout(cr, layout);
        // The restore also drops the translate and rotation, and the background rectangle path was
        // already consumed by cairo_fill.
        cairo_restore(cr);
    }
};

// A device starts without pixels: IsOk is false until Create succeeds, though selecting and text
// measuring work at once.
LxMemDC::LxMemDC() : m_impl(std::make_unique<Impl>()) {}

LxMemDC::~LxMemDC() = default;

// The moved-from object gets a fresh, empty Impl, so it stays usable, without pixels.
LxMemDC::LxMemDC(LxMemDC&& other) noexcept : m_impl(std::make_unique<Impl>())
{
    std::swap(m_impl, other.m_impl);
}

LxMemDC& LxMemDC::operator=(LxMemDC&& other) noexcept
{
    // The moved-from object takes this object's old state and frees it when it is destroyed.
    std::swap(m_impl, other.m_impl);
    return *this;
}

bool LxMemDC::Create(int width, int height)
{
    Impl& d = *m_impl;
    d.ReleasePixels();
    // Bad sizes return false after the old pixels are already released.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || !d.Adopt(surface))
    {
        // Destroys the new surface on either failure; Adopt has not kept it.
        cairo_surface_destroy(surface);
        return false;
    }
    // Cairo hands out a new image surface cleared to 0; touching every page again would cost as much.
    d.Dirty();
    return true;
}

bool LxMemDC::Create(_cairo_surface* pixels)
{
    Impl& d = *m_impl;
    d.ReleasePixels();
    // Accepts only RGB24 image surfaces, the one layout that GetPixel and the copy routines read
    // and write.
    if (pixels == nullptr || cairo_surface_status(pixels) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(pixels) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(pixels) != CAIRO_FORMAT_RGB24 || cairo_image_surface_get_width(pixels) < 1 ||
        cairo_image_surface_get_height(pixels) < 1)
        return false;
    // The extra reference is the one ReleasePixels destroys; the caller keeps its own.
    cairo_surface_reference(pixels);
    if (!d.Adopt(pixels))
    {
        cairo_surface_destroy(pixels);
        return false;
    }
    // From now on CanDraw and GetSharedSurface flush before use.
    d.shared = true;
    return true;
}

_cairo_surface* LxMemDC::GetSharedSurface() const
{
    const Impl& d = *m_impl;
    // Only a surface adopted through Create(pixels) is handed back; one from Create(width, height)
    // gives null.
    if (!d.shared)
        return nullptr;
    // The flush makes the drawing done so far visible to whoever reads the surface.
    cairo_surface_flush(d.surface);
    return d.surface;
}

void LxMemDC::Destroy()
{
    // Releases the pixels only: the selected objects, colours and kept text layouts stay.
    m_impl->ReleasePixels();
}

bool LxMemDC::IsOk() const
{
    return m_impl->surface != nullptr;
}

LxSize LxMemDC::GetPPI() const
{
    // A fixed value, the same one Context gives Pango, whatever the surface.
    return LxSize(kPixelsPerInch, kPixelsPerInch);
}

int LxMemDC::GetWidth() const
{
    return m_impl->width;
}

int LxMemDC::GetHeight() const
{
    return m_impl->height;
}

const unsigned char* LxMemDC::GetBits() const
{
    // Null without pixels. Because Bits flushes first, the bytes include all drawing done so far.
    return m_impl->Bits();
}

int LxMemDC::GetStride() const
{
    return m_impl->Stride();
}

LxColor LxMemDC::GetPixel(int x, int y) const
{
    const Impl& d = *m_impl;
    // Outside the surface, or without one, the result is a default-constructed colour.
    if (d.surface == nullptr || x < 0 || y < 0 || x >= d.width || y >= d.height)
        return {};
    const unsigned char* p = d.Bits() + size_t(y) * size_t(d.Stride()) + size_t(x) * 4;
    // Each pixel has four bytes, blue first, the same layout RowTo32 writes.
    return {p[2], p[1], p[0]};
}

LxPen LxMemDC::SelectPen(const LxPen& pen)
{
    return std::exchange(m_impl->pen, pen);
}

LxBrush LxMemDC::SelectBrush(const LxBrush& brush)
{
    return std::exchange(m_impl->brush, brush);
}

LxFont LxMemDC::SelectFont(const LxFont& font)
{
    Impl& d = *m_impl;
    // The description is rebuilt on next use only when the font really changes, so reselecting the
    // same font keeps it.
    if (d.fontDesc != nullptr && !(font == d.font))
    {
        pango_font_description_free(d.fontDesc);
        d.fontDesc = nullptr;
    }
    return std::exchange(d.font, font);
}

const LxPen& LxMemDC::GetPen() const
{
    return m_impl->pen;
}

const LxBrush& LxMemDC::GetBrush() const
{
    return m_impl->brush;
}

const LxFont& LxMemDC::GetFont() const
{
    return m_impl->font;
}

LxColor LxMemDC::SetTextColor(LxColor color)
{
    return std::exchange(m_impl->textColor, color);
}

LxColor LxMemDC::GetTextColor() const
{
    return m_impl->textColor;
}

LxColor LxMemDC::SetBkColor(LxColor color)
{
    return std::exchange(m_impl->bkColor, color);
}

LxColor LxMemDC::GetBkColor() const
{
    return m_impl->bkColor;
}

LxBkMode LxMemDC::SetBkMode(LxBkMode mode)
{
    return std::exchange(m_impl->bkMode, mode);
}

LxBkMode LxMemDC::GetBkMode() const
{
    return m_impl->bkMode;
}

LxPoint LxMemDC::MoveTo(int x, int y)
{
    // Only records the point; nothing is drawn, even with pixels.
    return std::exchange(m_impl->position, LxPoint(x, y));
}

void LxMemDC::LineTo(int x, int y)
{
    Impl& d = *m_impl;
    const LxPoint points[2] = {d.position, {x, y}};
    // The position moves even when nothing can be drawn, so a later LineTo starts from here.
    d.position = {x, y};
    if (!d.CanDraw())
        return;
    d.PointsPath(points, 2, false);
    d.Stroke();
}

void LxMemDC::Polyline(const LxPoint* points, int count)
{
    Impl& d = *m_impl;
    // A single point or an empty array draws nothing.
    if (!d.CanDraw() || points == nullptr || count < 2)
        return;
    d.PointsPath(points, count, false);
    d.Stroke();
}

void LxMemDC::Polygon(const LxPoint* points, int count)
{
    Impl& d = *m_impl;
    // Closed polygons are filled first and then outlined, so the outline lies over the fill's
    // edge.
    if (!d.CanDraw() || points == nullptr || count < 2)
        return;
    d.PointsPath(points, count, true);
    d.FillPreserve();
    d.Stroke();
}

void LxMemDC::Rectangle(const LxRect& rect)
{
    Impl& d = *m_impl;
    LxRect r = rect;
    r.NormalizeRect();
    if (!d.CanDraw() || r.IsRectEmpty())
        return;
    // Clears any path left by an earlier call before the rectangle is added.
    cairo_new_path(d.cr);
    if (d.pen.style == LxPenStyle::Null)
    {
        // Without an outline the fill stops one pixel short on the right and bottom.
        cairo_rectangle(d.cr, r.left, r.top, r.Width() - 1, r.Height() - 1);
        d.FillPreserve();
        cairo_new_path(d.cr);
        return;
    }
    // With an outline the fill covers the whole rectangle; the stroke below then draws over its
    // edge pixels.
    cairo_rectangle(d.cr, r.left, r.top, r.Width(), r.Height());
    d.FillPreserve();
    cairo_new_path(d.cr);
    const double o = PenOffset(d.pen);
    // With a width-1 pen the outline runs from 0.5 to 9.5 for a rectangle from 0 to 10. That
    // lights columns 0 and 9 and leaves the right and bottom coordinates outside.
    cairo_rectangle(d.cr, r.left + o, r.top + o, r.Width() - 1, r.Height() - 1);
    d.Stroke();
}

void LxMemDC::Ellipse(const LxRect& rect)
{
    Impl& d = *m_impl;
    if (!d.CanDraw())
        return;
    cairo_new_path(d.cr);
    // A box one pixel wide or tall, or empty, draws nothing.
    if (!d.EllipsePath(rect, 0, 0, true))
        return;
    d.FillPreserve();
    d.Stroke();
}

void LxMemDC::Arc(const LxRect& box, const LxPoint& start, const LxPoint& end)
{
    Impl& d = *m_impl;
    if (!d.CanDraw())
        return;
    LxRect r = box;
    r.NormalizeRect();
    const double cx = (r.left + r.right) / 2.0;
    const double cy = (r.top + r.bottom) / 2.0;
    const double rx = (r.Width() - 1) / 2.0;
    const double ry = (r.Height() - 1) / 2.0;
    // The same check as in EllipsePath, made here because the radii are also needed to compute the
    // angles.
    if (!(rx > 0) || !(ry > 0))
        return;
    // Angles on the unit circle the ellipse is scaled from; decreasing angles
    // run counter-clockwise on a screen whose y axis points down.
    const double a0 = std::atan2((start.y - cy) / ry, (start.x - cx) / rx);
    // A start at the right of the box gives a0 = 0. An end at the top gives atan2(-1, 0) = -π/2,
    // which is already below a0, so the arc goes up from the right to the top.
    double a1 = std::atan2((end.y - cy) / ry, (end.x - cx) / rx);
    if (a1 >= a0)
        a1 -= 2 * M_PI;
    cairo_new_path(d.cr);
    if (!d.EllipsePath(r, a0, a1, false))
        return;
    // Arcs are only stroked; the brush is not used.
    d.Stroke();
}

void LxMemDC::FillRect(const LxRect& rect, const LxBrush& brush)
{
    Impl& d = *m_impl;
    LxRect r = rect;
    r.NormalizeRect();
    // Uses the brush passed in and leaves the selected pen and brush alone; a hollow brush draws
    // nothing.
    if (!d.CanDraw() || brush.hollow || r.IsRectEmpty())
        return;
    cairo_new_path(d.cr);
    // Unlike Rectangle, the fill covers the whole width and height, right and bottom included.
    cairo_rectangle(d.cr, r.left, r.top, r.Width(), r.Height());
    SetSource(d.cr, brush.color);
    cairo_fill(d.cr);
}

void LxMemDC::FillSolidRect(const LxRect& rect, LxColor color)
{
    FillRect(rect, LxBrush(color));
}

LxSize LxMemDC::GetTextExtent(const wxString& text) const
{
    // Measured as one line, without a wrap width, escapement or cache. This works without pixels
    // because Layout only needs the Pango context.
    PangoLayout* layout = m_impl->Layout(text, true);
    const LxSize size = Impl::Extent(layout);
    g_object_unref(layout);
    return size;
}

void LxMemDC::TextOut(int x, int y, const wxString& text)
{
    Impl& d = *m_impl;
    if (!d.CanDraw() || text.empty())
        return;
    // Unlike DrawText, the layout is made anew for each call and is not kept.
    PangoLayout* layout = d.Layout(text, true);
    d.ShowLayout(layout, x, y, d.font.escapement);
    g_object_unref(layout);
}

int LxMemDC::DrawText(const wxString& text, LxRect& rect, unsigned format)
{
    Impl& d = *m_impl;
    const bool singleLine = (format & LX_DT_SINGLELINE) != 0;
    // Empty text never reaches Pango; with LX_DT_CALCRECT the rectangle shrinks to its top-left
    // corner.
    if (text.empty())
    {
        if (format & LX_DT_CALCRECT)
        {
            rect.right = rect.left;
            rect.bottom = rect.top;
        }
        return 0;
    }
    // Wrapping needs word breaks on, more than one line allowed and a positive rectangle width;
    // otherwise -1 lets lines run unbroken.
    const int wrapWidth = !singleLine && (format & LX_DT_WORDBREAK) != 0 && rect.Width() > 0 ? rect.Width() : -1;
    // Centred wins if both LX_DT_CENTER and LX_DT_RIGHT are set.
    const PangoAlignment alignment = (format & LX_DT_CENTER) != 0  ? PANGO_ALIGN_CENTER
                                     : (format & LX_DT_RIGHT) != 0 ? PANGO_ALIGN_RIGHT
                                                                   : PANGO_ALIGN_LEFT;
    // Laying out and measuring need no pixels, so LX_DT_CALCRECT works before Create.
    PangoLayout* layout = d.TextLayout(text, singleLine, wrapWidth, alignment);
    // A layout of fixed width aligns its lines inside that width: its text
    // starts logical.x to the right of the layout's origin.
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    const LxSize size(logical.width, logical.height);
    if (format & LX_DT_CALCRECT)
    {
        // Only the right and bottom edges move; the left and top stay where they were.
        rect.right = rect.left + size.cx;
        rect.bottom = rect.top + size.cy;
        g_object_unref(layout);
        return size.cy;
    }
    // The text is placed by its logical size, so a wrapped layout that is narrower than the
    // rectangle is still aligned inside it.
    const auto [x, y] = AlignText(size, rect, format);
    if (!rect.IsRectEmpty() && d.CanDraw())
    {
        cairo_save(d.cr);
        cairo_new_path(d.cr);
        // Drawing is clipped to the rectangle, so text larger than the rectangle is cut at its
        // edges.
        cairo_rectangle(d.cr, rect.left, rect.top, rect.Width(), rect.Height());
        cairo_clip(d.cr);
        d.ShowLayout(layout, x - logical.x, y, 0);
        cairo_restore(d.cr);
    }
    g_object_unref(layout);
    // The height drawn plus any offset from the top: for 20-pixel text bottom-aligned in a
    // 100-pixel rectangle, y - rect.top is 80 and the result is 100.
    return y - rect.top + size.cy;
}

LxPoint LxMemDC::AlignText(const LxSize& size, const LxRect& rect, unsigned format)
{
    const bool singleLine = (format & LX_DT_SINGLELINE) != 0;
    LxPoint at(rect.left, rect.top);
    if (format & LX_DT_CENTER)
        at.x = rect.left + (rect.Width() - size.cx) / 2;
    else if (format & LX_DT_RIGHT)
        at.x = rect.right - size.cx;
    // Vertical alignment applies only to single-line text; multi-line text stays at the top.
    if (singleLine && (format & LX_DT_VCENTER))
        at.y = rect.top + (rect.Height() - size.cy) / 2;
    else if (singleLine && (format & LX_DT_BOTTOM))
        at.y = rect.bottom - size.cy;
    return at;
}

bool LxMemDC::BitBlt(int x, int y, int width, int height, const LxMemDC& src, int srcX, int srcY)
{
    Impl& d = *m_impl;
    const Impl& s = *src.m_impl;
    if (d.surface == nullptr || s.surface == nullptr || width < 1 || height < 1)
        return false;
    // Clip against both surfaces; the two rectangles move together.
    const int left = std::max({0, -x, -srcX});
    const int top = std::max({0, -y, -srcY});
    const int right = std::min({width, d.width - x, s.width - srcX});
    const int bottom = std::min({height, d.height - y, s.height - srcY});
    if (right <= left || bottom <= top)
        return true;
    const unsigned char* from = s.Bits();
    unsigned char* to = d.Bits();
    // Rows are copied whole, four bytes per pixel; memmove allows the source and target to overlap
    // within one surface.
    const size_t rowBytes = size_t(right - left) * 4;
    auto copyRow = [&](int row) {
        std::memmove(to + size_t(y + row) * d.Stride() + size_t(x + left) * 4,
                     from + size_t(srcY + row) * s.Stride() + size_t(srcX + left) * 4, rowBytes);
    };
    // Within one surface a copy downwards must start at the bottom row.
    if (&d == &s && y > srcY)
        for (int row = bottom - 1; row >= top; --row)
            copyRow(row);
    else
        for (int row = top; row < bottom; ++row)
            copyRow(row);
    d.Dirty();
    return true;
}

bool LxMemDC::StretchBlt(int x, int y, int width, int height, const LxMemDC& src, int srcX, int srcY,
                         int srcWidth, int srcHeight)
{
    Impl& d = *m_impl;
    const Impl& s = *src.m_impl;
    // Any bad input returns false before the surfaces are touched.
    if (d.surface == nullptr || s.surface == nullptr || width < 1 || height < 1 || srcWidth < 1 || srcHeight < 1)
        return false;
    // Read from a copy when source and target are the same pixels.
    std::vector<unsigned char> copy;
    const unsigned char* from = s.Bits();
    const int fromStride = s.Stride();
    if (&d == &s)
    {
        // The whole source is copied, so the rows read are never ones this call has already
        // written.
        copy.assign(from, from + size_t(fromStride) * s.height);
        from = copy.data();
    }
    unsigned char* to = d.Bits();
    // Target rows above the surface are skipped from the start, and the loop stops at the target's
    // bottom.
    for (int row = std::max(0, -y); row < height && y + row < d.height; ++row)
    {
        // Samples the source row under the centre of each target row. With height 4 and srcHeight
        // 2, rows 0 to 3 read source rows 0, 0, 1 and 1.
        const long long sy = srcY + (2LL * row + 1) * srcHeight / (2LL * height);
        // Target pixels whose sample falls outside the source keep their old colour.
        if (sy < 0 || sy >= s.height)
            continue;
        for (int col = std::max(0, -x); col < width && x + col < d.width; ++col)
        {
            const long long sx = srcX + (2LL * col + 1) * srcWidth / (2LL * width);
            if (sx < 0 || sx >= s.width)
                continue;
            std::memcpy(to + size_t(y + row) * d.Stride() + size_t(x + col) * 4,
                        from + size_t(sy) * fromStride + size_t(sx) * 4, 4);
        }
    }
    d.Dirty();
    return true;
}

int LxMemDC::SetDIBitsToDevice(int x, int y, int width, int height, const unsigned char* bits, int stride,
                               int bitsPerPixel)
{
    Impl& d = *m_impl;
    // Only 24- and 32-bit pixels are accepted; any other depth returns 0 and writes nothing.
    if (d.surface == nullptr || bits == nullptr || width < 1 || height < 1 ||
        (bitsPerPixel != 24 && bitsPerPixel != 32))
        return 0;
    const int bytes = bitsPerPixel / 8;
    const int left = std::max(0, -x);
    // Clips only against the target; the caller's buffer must hold every row and column named by
    // width, height and stride.
    const int right = std::min(width, d.width - x);
    const int top = std::max(0, -y);
    const int bottom = std::min(height, d.height - y);
    if (right <= left || bottom <= top)
        return 0;
    unsigned char* to = d.Bits();
    for (int row = top; row < bottom; ++row)
    {
        // A ptrdiff_t keeps the product signed, so a negative stride steps back through the
        // buffer.
        const unsigned char* in = bits + std::ptrdiff_t(row) * stride + std::ptrdiff_t(left) * bytes;
        unsigned char* out = to + size_t(y + row) * d.Stride() + size_t(x + left) * 4;
        if (bytes == 4)
            RowTo32<4>(in, out, right - left);
#if defined(LX_SHUFFLE_ROWS)
        else if (HasShuffle())
            ShuffleRow24To32(in, out, right - left);
#endif
        else
            RowTo32<3>(in, out, right - left);
    }
    d.Dirty();
    // The number of rows written, after clipping.
    return bottom - top;
}

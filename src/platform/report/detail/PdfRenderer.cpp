#include "platform/report/detail/PdfRenderer.h"

#include "platform/report/detail/Images.h"
#include "platform/report/detail/Symbols.h"

#include <algorithm>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <pango/pangocairo.h>
#include <system_error>
#include <unistd.h>

namespace platform::report::detail {

namespace {

constexpr double kPtPerPx = 72.0 / 96.0;
constexpr double kPtPerMm = 72.0 / 25.4;
constexpr const char* kArabicFamily = "Noto Naskh Arabic";

void setColor(cairo_t* cr, Color c)
{
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

// Decodes one UTF-8 sequence at s[i]; advances i. Invalid bytes read as U+FFFD.
char32_t nextCodePoint(const std::string& s, std::size_t& i)
{
    unsigned char c = s[i++];
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0)
        return 0xFFFD;
    char32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

// The code points of s in reverse order.
std::string reversedCodePoints(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    std::size_t end = s.size();
    while (end > 0) {
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
            --start;
        out.append(s, start, end - start);
        end = start;
    }
    return out;
}

bool rtlLetter(char32_t c)
{
    return (c >= 0x0590 && c <= 0x08FF && !(c >= 0x0660 && c <= 0x0669) &&
            !(c >= 0x06F0 && c <= 0x06F9)) ||
           (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}
bool ltrLetter(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x024F);
}
bool digit(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9);
}

struct Scan {
    bool hasRtl = false;
    PangoDirection firstStrong = PANGO_DIRECTION_NEUTRAL;
};
Scan scan(const std::string& s)
{
    Scan out;
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = nextCodePoint(s, i);
        bool r = rtlLetter(c);
        out.hasRtl = out.hasRtl || r;
        if (out.firstStrong == PANGO_DIRECTION_NEUTRAL) {
            if (r)
                out.firstStrong = PANGO_DIRECTION_RTL;
            else if (ltrLetter(c))
                out.firstStrong = PANGO_DIRECTION_LTR;
        }
    }
    return out;
}

// Wraps each number that follows right-to-left text ("2024/01/05", "05-01-2024", "1,250.75")
// in left-to-right isolates, so the bidi algorithm cannot reorder its parts. A number after
// Latin text is left alone: it already reads left to right with it ("Invoices 2024").
std::string isolateNumbers(const std::string& s, bool rtlStart)
{
    static const std::string lri = "\xE2\x81\xA6", pdi = "\xE2\x81\xA9";
    std::string out;
    out.reserve(s.size() + 16);
    bool afterRtl = rtlStart;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t start = i;
        char32_t c = nextCodePoint(s, i);
        if (!digit(c)) {
            if (rtlLetter(c))
                afterRtl = true;
            else if (ltrLetter(c))
                afterRtl = false;
            out.append(s, start, i - start);
            continue;
        }
        // Extend over digits and single separators between digits.
        std::size_t end = i;
        for (;;) {
            std::size_t j = end;
            if (j >= s.size())
                break;
            char32_t d = nextCodePoint(s, j);
            if (digit(d)) {
                end = j;
                continue;
            }
            if (d == '/' || d == '-' || d == ':' || d == '.' || d == ',') {
                std::size_t k = j;
                if (k < s.size() && digit(nextCodePoint(s, k))) {
                    end = k;
                    continue;
                }
            }
            break;
        }
        if (afterRtl)
            out += lri;
        out.append(s, start, end - start);
        if (afterRtl)
            out += pdi;
        i = end;
    }
    return out;
}

struct TextStyle {
    std::string family = "DejaVu Sans";
    double size = 10;
    bool bold = false, italic = false, underline = false;
    Color color = Color::black();
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool rtl = false;
    bool wrap = true;
    bool ellipsize = false;
};

// One run of glyphs of a single font and direction, placed on the page.
struct GlyphRun {
    cairo_scaled_font_t* font = nullptr;
    std::vector<cairo_glyph_t> glyphs;          // left to right
    std::string text;                           // the clusters' texts, left to right
    std::vector<cairo_text_cluster_t> clusters; // left to right
    double x = 0, baseline = 0, width = 0;
    bool rtl = false;
    double underlineY = 0, underlineThickness = 0; // thickness 0: not underlined
};

// A glyph run of a Pango line as Cairo draws it with its text. Glyphs and clusters go to the
// PDF left to right, the order in which text extractors and copy-and-paste read a line before
// they reverse its right-to-left words. For the same reason a cluster of several characters
// in a right-to-left run (the ligature of "الله", a letter with its marks) is given in
// reverse: the reader reverses the characters of the word once more. Pango's own renderer
// hands Cairo right-to-left runs as backward clusters, which the PDF keeps in logical order:
// readers then broke words at every joint ("مح مد") and reversed the ligature.
GlyphRun glyphRun(PangoGlyphItem* item, const char* text, double x, double baseline)
{
    constexpr double S = PANGO_SCALE;
    GlyphRun run;
    run.x = x;
    run.baseline = baseline;
    run.rtl = item->item->analysis.level % 2 == 1;
    run.font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(item->item->analysis.font));
    const PangoGlyphString* gs = item->glyphs;
    std::vector<int> kept(static_cast<std::size_t>(gs->num_glyphs), 0);
    double cx = x;
    for (int i = 0; i < gs->num_glyphs; ++i) {
        const PangoGlyphInfo& g = gs->glyphs[i];
        if (g.glyph != PANGO_GLYPH_EMPTY && !(g.glyph & PANGO_GLYPH_UNKNOWN_FLAG)) {
            run.glyphs.push_back(
                {g.glyph, cx + g.geometry.x_offset / S, baseline + g.geometry.y_offset / S});
            kept[static_cast<std::size_t>(i)] = 1;
        }
        cx += g.geometry.width / S;
    }
    run.width = cx - x;
    struct Cluster {
        int lo, hi, start, end;
    };
    std::vector<Cluster> cs;
    PangoGlyphItemIter it;
    for (gboolean ok = pango_glyph_item_iter_init_start(&it, item, text); ok;
         ok = pango_glyph_item_iter_next_cluster(&it)) {
        if (it.start_glyph <= it.end_glyph)
            cs.push_back({it.start_glyph, it.end_glyph, it.start_index, it.end_index});
        else // right to left: the glyphs (end_glyph, start_glyph]
            cs.push_back({it.end_glyph + 1, it.start_glyph + 1, it.start_index, it.end_index});
    }
    // Pango gives a combining mark (the vowel signs of vocalised Arabic) a cluster of its own;
    // as such it reaches readers as a letter of its own, placed off the line, and they cut the
    // word there. With its letter it goes out as one text for the glyphs of both.
    std::vector<Cluster> merged;
    for (const Cluster& c : cs) {
        const bool mark = c.end > c.start && g_unichar_ismark(g_utf8_get_char(text + c.start));
        if (mark && !merged.empty() && merged.back().end == c.start &&
            (merged.back().hi == c.lo || merged.back().lo == c.hi)) {
            Cluster& base = merged.back();
            base.lo = std::min(base.lo, c.lo);
            base.hi = std::max(base.hi, c.hi);
            base.end = c.end;
        } else {
            merged.push_back(c);
        }
    }
    cs = std::move(merged);
    std::sort(cs.begin(), cs.end(), [](const Cluster& a, const Cluster& b) { return a.lo < b.lo; });
    for (const Cluster& c : cs) {
        int n = 0;
        for (int i = c.lo; i < c.hi; ++i)
            n += kept[static_cast<std::size_t>(i)];
        if (n == 0)
            continue; // bidi controls and other characters that print nothing
        std::string piece(text + c.start, static_cast<std::size_t>(c.end - c.start));
        if (run.rtl)
            piece = reversedCodePoints(piece);
        run.text += piece;
        run.clusters.push_back({static_cast<int>(piece.size()), n});
    }
    return run;
}

class TextPainter {
public:
    explicit TextPainter(cairo_t* cr) : cr_(cr)
    {
        PangoFontMap* map = pango_cairo_font_map_get_default();
        options_ = cairo_font_options_create();
        // Unhinted metrics: text measures the same at every zoom of the PDF.
        cairo_font_options_set_hint_metrics(options_, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options_, CAIRO_HINT_STYLE_NONE);
        for (int i = 0; i < 2; ++i) {
            ctx_[i] = pango_font_map_create_context(map);
            pango_cairo_context_set_resolution(ctx_[i], 96);
            pango_cairo_context_set_font_options(ctx_[i], options_);
            pango_context_set_base_dir(ctx_[i], i ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
        }
    }
    ~TextPainter()
    {
        for (auto* c : ctx_)
            g_object_unref(c);
        for (auto& [k, d] : fonts_)
            pango_font_description_free(d);
        cairo_font_options_destroy(options_);
    }
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    void updateContext()
    {
        for (auto* c : ctx_)
            pango_cairo_update_context(cr_, c);
    }

    // Where the runs go: drawn into the PDF, or handed to a caller that measures the layout.
    std::function<void(const GlyphRun&)> sink;

    // Draws text into the box (x, y, w, h), one layout per paragraph. With a clip box, text
    // that would leave it is cut at its edges (the PDF only gets a clip when one is needed).
    // Every line is as high as the memo's font makes it, with the baseline at the same depth
    // whatever script the line holds: Arabic and Latin cells of one row share their baseline,
    // and so do the lines of a mixed text.
    struct Box {
        double x, y, w, h;
    };
    void draw(const std::string& text, const TextStyle& st, double x, double y, double w, double h,
              const Box* clip = nullptr)
    {
        if (text.empty() || w <= 0)
            return;
        const LineMetrics lm = lineMetrics(st);
        std::vector<PangoLayout*> layouts;
        std::vector<double> offsets; // x offset of unwrapped paragraphs
        double total = 0;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string para = text.substr(start, end - start);
            if (!para.empty() && para.back() == '\r')
                para.pop_back();
            start = end + 1;
            PangoLayout* layout = makeLayout(para, st, w);
            int lw, lh;
            pango_layout_get_size(layout, &lw, &lh);
            double width = lw / double(PANGO_SCALE);
            double off = 0;
            if (pango_layout_get_width(layout) < 0) { // unbounded: align it ourselves
                HAlign a = visual(st.align, st.rtl);
                if (a == HAlign::Right)
                    off = w - width;
                else if (a == HAlign::Center)
                    off = (w - width) / 2;
            }
            offsets.push_back(off);
            layouts.push_back(layout);
            total += pango_layout_get_line_count(layout) * lm.height();
            if (end == text.size())
                break;
        }
        double top = y;
        if (st.valign == VAlign::Center)
            top = y + (h - total) / 2;
        else if (st.valign == VAlign::Bottom)
            top = y + h - total;
        bool overflow = false;
        if (clip) {
            overflow = top < clip->y || top + total > clip->y + clip->h;
            for (std::size_t i = 0; i < layouts.size() && !overflow; ++i) {
                PangoRectangle ink, logical;
                pango_layout_get_extents(layouts[i], &ink, &logical);
                double left = x + offsets[i] + std::min(ink.x, logical.x) / double(PANGO_SCALE);
                double right =
                    x + offsets[i] +
                    std::max(ink.x + ink.width, logical.x + logical.width) / double(PANGO_SCALE);
                overflow = left < clip->x || right > clip->x + clip->w;
            }
        }
        if (overflow && !sink) {
            cairo_save(cr_);
            cairo_rectangle(cr_, clip->x, clip->y, clip->w, clip->h);
            cairo_clip(cr_);
        }
        setColor(cr_, st.color);
        for (std::size_t i = 0; i < layouts.size(); ++i) {
            PangoLayoutIter* it = pango_layout_get_iter(layouts[i]);
            const char* chars = pango_layout_get_text(layouts[i]);
            do {
                PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
                PangoRectangle logical;
                pango_layout_iter_get_line_extents(it, nullptr, &logical);
                double rx = x + offsets[i] + logical.x / double(PANGO_SCALE);
                const double baseline = top + lm.ascent;
                for (GSList* r = line->runs; r; r = r->next) {
                    GlyphRun run =
                        glyphRun(static_cast<PangoGlyphItem*>(r->data), chars, rx, baseline);
                    rx += run.width;
                    if (st.underline)
                        underline(run, static_cast<PangoGlyphItem*>(r->data));
                    emit(run);
                }
                top += lm.height();
            } while (pango_layout_iter_next_line(it));
            pango_layout_iter_free(it);
            g_object_unref(layouts[i]);
        }
        if (overflow && !sink)
            cairo_restore(cr_);
    }

    // Width and height of a one-line text.
    std::pair<double, double> measure(const std::string& text, const TextStyle& st)
    {
        TextStyle s = st;
        s.wrap = false;
        PangoLayout* layout = makeLayout(text, s, 0);
        int lw, lh;
        pango_layout_get_size(layout, &lw, &lh);
        g_object_unref(layout);
        return {lw / double(PANGO_SCALE), lineMetrics(st).height()};
    }

private:
    struct LineMetrics {
        double ascent = 0, descent = 0;
        double height() const { return ascent + descent; }
    };

    // The ascent and descent of the memo's own (first) family. Arabic runs set in the Arabic
    // face sit on that baseline too: its letters fit within a Latin face's ascent and barely
    // pass its descent, while its own line box (made for stacked marks) is half again as tall
    // and would push Arabic text down and out of rows drawn for Latin text.
    LineMetrics lineMetrics(const TextStyle& st)
    {
        std::string first = st.family.substr(0, st.family.find(','));
        std::string key = first + '\x1f' + std::to_string(st.size) + (st.bold ? "b" : "") +
                          (st.italic ? "i" : "");
        auto found = metrics_.find(key);
        if (found != metrics_.end())
            return found->second;
        LineMetrics lm;
        PangoFontMetrics* m = pango_context_get_metrics(ctx_[0], font(first, st), nullptr);
        lm.ascent = pango_font_metrics_get_ascent(m) / double(PANGO_SCALE);
        lm.descent = pango_font_metrics_get_descent(m) / double(PANGO_SCALE);
        pango_font_metrics_unref(m);
        metrics_[key] = lm;
        return lm;
    }

    static void underline(GlyphRun& run, PangoGlyphItem* item)
    {
        PangoFontMetrics* m = pango_font_get_metrics(item->item->analysis.font, nullptr);
        run.underlineThickness =
            pango_font_metrics_get_underline_thickness(m) / double(PANGO_SCALE);
        run.underlineY =
            run.baseline - pango_font_metrics_get_underline_position(m) / double(PANGO_SCALE);
        pango_font_metrics_unref(m);
        if (run.underlineThickness <= 0)
            run.underlineThickness = 1;
    }

    void emit(const GlyphRun& run)
    {
        if (sink) {
            sink(run);
            return;
        }
        if (run.font && !run.glyphs.empty()) {
            cairo_set_scaled_font(cr_, run.font);
            cairo_show_text_glyphs(cr_, run.text.data(), static_cast<int>(run.text.size()),
                                   run.glyphs.data(), static_cast<int>(run.glyphs.size()),
                                   run.clusters.data(), static_cast<int>(run.clusters.size()),
                                   cairo_text_cluster_flags_t(0));
        }
        if (run.underlineThickness > 0) {
            cairo_rectangle(cr_, run.x, run.underlineY, run.width, run.underlineThickness);
            cairo_fill(cr_);
        }
    }

    // With the right-to-left flag, "left" is where a right-to-left line starts: its right edge.
    static HAlign visual(HAlign a, bool rtl)
    {
        if (!rtl)
            return a;
        return a == HAlign::Left ? HAlign::Right : a == HAlign::Right ? HAlign::Left : a;
    }

    PangoFontDescription* font(const std::string& family, const TextStyle& st)
    {
        std::string key = family + '\x1f' + std::to_string(st.size) + (st.bold ? "b" : "") +
                          (st.italic ? "i" : "");
        auto it = fonts_.find(key);
        if (it != fonts_.end())
            return it->second;
        PangoFontDescription* d = pango_font_description_new();
        pango_font_description_set_family(d, family.c_str());
        pango_font_description_set_size(d, static_cast<gint>(st.size * PANGO_SCALE));
        pango_font_description_set_weight(d, st.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(d, st.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        fonts_[key] = d;
        return d;
    }

    PangoLayout* makeLayout(const std::string& para, const TextStyle& st, double width)
    {
        // A paragraph reads in the direction of its first letter; one without letters (numbers,
        // dates) in the direction of the object.
        Scan sc = scan(para);
        PangoDirection dir = sc.firstStrong;
        if (dir == PANGO_DIRECTION_NEUTRAL)
            dir = st.rtl ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR;
        bool rtlContext = dir == PANGO_DIRECTION_RTL;
        PangoLayout* layout = pango_layout_new(ctx_[rtlContext ? 1 : 0]);
        pango_layout_set_auto_dir(layout, FALSE);
        std::string family = st.family;
        // Arabic letters take the Arabic face; Latin ones fall through to the object's font.
        if (sc.hasRtl && family.find("Arabic") == std::string::npos)
            family = std::string(kArabicFamily) + "," + family;
        pango_layout_set_font_description(layout, font(family, st));
        const std::string shown = sc.hasRtl ? isolateNumbers(para, rtlContext) : para;
        pango_layout_set_text(layout, shown.c_str(), static_cast<int>(shown.size()));
        if (st.wrap && width > 0) {
            pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
            HAlign a = visual(st.align, st.rtl);
            if (a == HAlign::Justify) {
                pango_layout_set_justify(layout, TRUE);
                a = rtlContext ? HAlign::Right : HAlign::Left;
            }
            pango_layout_set_alignment(layout, a == HAlign::Right    ? PANGO_ALIGN_RIGHT
                                               : a == HAlign::Center ? PANGO_ALIGN_CENTER
                                                                     : PANGO_ALIGN_LEFT);
        } else if (st.ellipsize && width > 0) {
            pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        }
        return layout;
    }

    cairo_t* cr_;
    cairo_font_options_t* options_;
    PangoContext* ctx_[2];
    std::map<std::string, PangoFontDescription*> fonts_;
    std::map<std::string, LineMetrics> metrics_;
};

// One export at a time in the process: Cairo 1.16 shares its font caches between PDF
// surfaces without enough locking, and parallel exports crashed inside cairo_show_page.
// Preparing reports stays parallel.
std::mutex& cairoLock()
{
    static std::mutex lock;
    return lock;
}

TextStyle memoStyle(const MemoView& m)
{
    TextStyle st;
    const Font& f = m.font();
    st.family = f.family;
    st.size = f.size;
    st.bold = f.bold;
    st.italic = f.italic;
    st.underline = f.underline;
    st.color = f.color;
    st.align = m.hAlign();
    st.valign = m.vAlign();
    st.rtl = m.rightToLeft();
    st.wrap = m.wordWrap();
    return st;
}

class PageDrawer {
public:
    PageDrawer(cairo_t* cr, TextPainter& text) : cr_(cr), text_(text) {}
    ~PageDrawer()
    {
        for (auto& [k, s] : pictures_)
            if (s)
                cairo_surface_destroy(s);
    }
    PageDrawer(const PageDrawer&) = delete;
    PageDrawer& operator=(const PageDrawer&) = delete;

    void draw(const ReportComponent& c)
    {
        cairo_save(cr_);
        if (auto m = c.as<MemoView>())
            memo(*m);
        else if (auto l = c.as<LineView>())
            line(*l);
        else if (auto s = c.as<ShapeView>())
            shape(*s);
        else if (auto p = c.as<PictureView>())
            picture(*p);
        else if (auto b = c.as<BarcodeView>())
            barcode(*b);
        else if (auto q = c.as<QrCodeView>())
            qr(*q);
        else if (auto ch = c.as<ChartView>())
            chart(*ch);
        cairo_restore(cr_);
    }

private:
    void memo(const MemoView& m)
    {
        const double x = m.left(), y = m.top(), w = m.width(), h = m.height();
        if (!m.fill().none) {
            setColor(cr_, m.fill());
            cairo_rectangle(cr_, x, y, w, h);
            cairo_fill(cr_);
        }
        if (!m.text().empty()) {
            const TextPainter::Box box{x, y, w, h};
            text_.draw(m.text(), memoStyle(m), x + m.gapX(), y + m.gapY(), w - 2 * m.gapX(),
                       h - 2 * m.gapY(), &box);
        }
        const Frame& fr = m.frame();
        if (fr.left || fr.right || fr.top || fr.bottom) {
            setColor(cr_, fr.color);
            cairo_set_line_width(cr_, fr.width);
            cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
            if (fr.left) {
                cairo_move_to(cr_, x, y);
                cairo_line_to(cr_, x, y + h);
            }
            if (fr.right) {
                cairo_move_to(cr_, x + w, y);
                cairo_line_to(cr_, x + w, y + h);
            }
            if (fr.top) {
                cairo_move_to(cr_, x, y);
                cairo_line_to(cr_, x + w, y);
            }
            if (fr.bottom) {
                cairo_move_to(cr_, x, y + h);
                cairo_line_to(cr_, x + w, y + h);
            }
            cairo_stroke(cr_);
        }
    }

    void line(const LineView& l)
    {
        if (l.color().none)
            return;
        setColor(cr_, l.color());
        cairo_set_line_width(cr_, l.lineWidth());
        cairo_move_to(cr_, l.left(), l.top());
        cairo_line_to(cr_, l.left() + l.width(), l.top() + l.height());
        cairo_stroke(cr_);
    }

    void shape(const ShapeView& s)
    {
        cairo_rectangle(cr_, s.left(), s.top(), s.width(), s.height());
        if (!s.fill().none) {
            setColor(cr_, s.fill());
            cairo_fill_preserve(cr_);
        }
        if (!s.color().none) {
            setColor(cr_, s.color());
            cairo_set_line_width(cr_, s.lineWidth());
            cairo_stroke(cr_);
        }
        cairo_new_path(cr_);
    }

    void picture(const PictureView& p)
    {
        if (!p.picture() || p.width() <= 0 || p.height() <= 0)
            return;
        auto it = pictures_.find(p.picture().get());
        if (it == pictures_.end())
            it = pictures_.emplace(p.picture().get(), decodePicture(*p.picture())).first;
        cairo_surface_t* img = it->second;
        if (!img)
            return;
        double iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
        double sx = p.width() / iw, sy = p.height() / ih, x = p.left(), y = p.top();
        if (p.keepAspect()) {
            double s = std::min(sx, sy);
            x += (p.width() - iw * s) / 2;
            y += (p.height() - ih * s) / 2;
            sx = sy = s;
        }
        cairo_rectangle(cr_, p.left(), p.top(), p.width(), p.height());
        cairo_clip(cr_);
        cairo_translate(cr_, x, y);
        cairo_scale(cr_, sx, sy);
        cairo_set_source_surface(cr_, img, 0, 0);
        cairo_paint(cr_);
    }

    void barcode(const BarcodeView& b)
    {
        std::string error;
        auto g = b.text().empty() ? std::nullopt : encodeBarcode(b.barType(), b.text(), error);
        if (!g || g->width <= 0 || g->height <= 0)
            return;
        TextStyle st;
        st.size = 8;
        st.align = HAlign::Center;
        st.wrap = false;
        double textHeight = b.showText() ? text_.measure(g->readable, st).second : 0;
        double barsHeight = std::max(1.0, b.height() - textHeight);
        double sx = b.width() / g->width, sy = barsHeight / g->height;
        setColor(cr_, b.color());
        for (const auto& bar : g->bars)
            cairo_rectangle(cr_, b.left() + bar.x * sx, b.top() + bar.y * sy, bar.width * sx,
                            bar.height * sy);
        cairo_fill(cr_);
        if (b.showText()) {
            st.color = b.color();
            text_.draw(g->readable, st, b.left(), b.top() + barsHeight, b.width(), textHeight);
        }
    }

    void qr(const QrCodeView& q)
    {
        auto m = encodeQr(q.text(), q.level());
        if (!m)
            return;
        const double ps = q.pixelSize();
        const double x0 = q.left() + q.margin() * ps, y0 = q.top() + q.margin() * ps;
        setColor(cr_, q.color());
        // Runs of dark modules as one rectangle each, all filled as one path: no hairline seams.
        for (int y = 0; y < m->size; ++y) {
            for (int x = 0; x < m->size;) {
                if (!m->dark[y * m->size + x]) {
                    ++x;
                    continue;
                }
                int run = x;
                while (run < m->size && m->dark[y * m->size + run])
                    ++run;
                cairo_rectangle(cr_, x0 + x * ps, y0 + y * ps, (run - x) * ps, ps);
                x = run;
            }
        }
        cairo_fill(cr_);
    }

    void chart(const ChartView& c)
    {
        const auto& series = c.series();
        const double x = c.left(), y = c.top(), w = c.width(), h = c.height();
        cairo_rectangle(cr_, x, y, w, h);
        cairo_clip(cr_);
        if (series.empty())
            return;
        TextStyle st;
        st.size = c.fontSize();
        st.wrap = false;
        st.ellipsize = true;
        st.align = HAlign::Center;
        const double lineH = text_.measure("0", st).second;
        double lo = 0, hi = 0;
        for (const auto& [k, v] : series) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (hi == lo)
            hi = lo + 1;
        const double plotX = x + 4, plotW = w - 8;
        const double plotTop = y + lineH + 4, plotBottom = y + h - lineH - 6;
        if (plotBottom <= plotTop || plotW <= 0)
            return;
        const double scale = (plotBottom - plotTop) / (hi - lo);
        const double base = plotBottom - (0 - lo) * scale;
        const double slot = plotW / series.size();
        const double barW = slot * 0.7;
        for (std::size_t i = 0; i < series.size(); ++i) {
            const double v = series[i].second;
            const double bx = plotX + i * slot + (slot - barW) / 2;
            const double top = base - std::max(v, 0.0) * scale;
            const double bh = std::fabs(v) * scale;
            setColor(cr_, c.barColor());
            cairo_rectangle(cr_, bx, v >= 0 ? top : base, barW, bh);
            cairo_fill(cr_);
            st.color = Color::black();
            text_.draw(formatNumber(v), st, plotX + i * slot,
                       (v >= 0 ? top : base + bh) - (v >= 0 ? lineH + 1 : -1), slot, lineH);
            text_.draw(series[i].first, st, plotX + i * slot, plotBottom + 3, slot, lineH);
        }
        setColor(cr_, Color::rgb(0x55, 0x55, 0x55));
        cairo_set_line_width(cr_, 1);
        cairo_move_to(cr_, plotX, base);
        cairo_line_to(cr_, plotX + plotW, base);
        cairo_stroke(cr_);
    }

    cairo_t* cr_;
    TextPainter& text_;
    std::map<const std::string*, cairo_surface_t*> pictures_;
};

} // namespace

std::vector<PlacedRun> layoutMemoText(const MemoView& m)
{
    std::vector<PlacedRun> out;
    if (m.text().empty())
        return out;
    std::lock_guard<std::mutex> hold(cairoLock());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, kPtPerPx, kPtPerPx);
    {
        TextPainter text(cr);
        text.updateContext();
        text.sink = [&out](const GlyphRun& run) {
            out.push_back({run.rtl ? reversedCodePoints(run.text) : run.text, run.x,
                           run.x + run.width, run.baseline, run.rtl});
        };
        text.draw(m.text(), memoStyle(m), m.left() + m.gapX(), m.top() + m.gapY(),
                  m.width() - 2 * m.gapX(), m.height() - 2 * m.gapY());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

void renderPdf(const std::vector<PreparedPage>& pages, const std::filesystem::path& file,
               const std::string& title)
{
    if (pages.empty())
        throw RenderError("the report has no prepared pages");
    std::lock_guard<std::mutex> hold(cairoLock());
    std::filesystem::path temp = file;
    temp += ".part" + std::to_string(::getpid());
    cairo_surface_t* surface = cairo_pdf_surface_create(
        temp.c_str(), pages[0].paperWidth * kPtPerMm, pages[0].paperHeight * kPtPerMm);
    cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        throw RenderError("cannot create " + file.string() + ": " + cairo_status_to_string(status));
    }
    if (!title.empty())
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_t* cr = cairo_create(surface);
    {
        TextPainter text(cr);
        PageDrawer drawer(cr, text); // keeps decoded pictures for all pages
        for (const auto& page : pages) {
            cairo_pdf_surface_set_size(surface, page.paperWidth * kPtPerMm,
                                       page.paperHeight * kPtPerMm);
            cairo_save(cr);
            cairo_scale(cr, kPtPerPx, kPtPerPx);
            text.updateContext();
            for (const auto& obj : page.objects)
                drawer.draw(*obj);
            cairo_restore(cr);
            cairo_show_page(cr);
        }
    }
    status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    std::error_code ec;
    if (status != CAIRO_STATUS_SUCCESS) {
        std::filesystem::remove(temp, ec);
        throw RenderError("cannot write " + file.string() + ": " + cairo_status_to_string(status));
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        throw RenderError("cannot write " + file.string() + ": " + ec.message());
    }
}

} // namespace platform::report::detail

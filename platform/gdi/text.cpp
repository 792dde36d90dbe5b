// Fonts and text through pango: face mapping, metrics, TextOut and friends,
// DrawText. Widths come from one measuring context with unhinted metrics,
// so a text measures the same on every kind of device at one resolution.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <strings.h>

#include "internal.h"

namespace zrm::gdi {

namespace {
// Windows-1252 0x80..0x9F; the five unassigned bytes keep their C1 code points.
const char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                            0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes are enough because the callers pass only code points from Windows-1252, the largest
// being 0x2122. For example 0x20AC becomes E2 82 AC.
void put_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
}  // namespace

// ASCII and 0xA0 to 0xFF have the same value in both sets. Others are looked up in kHigh, where
// the index is the distance from 0x80: 0x20AC is at 0 and gives 0x80. What the table lacks becomes
// '?'.
char unicode_to_cp1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

std::string cp1252_to_utf8(const char* text, size_t len) {
    std::string out;
    // Leaves a quarter more room for bytes that grow to two or three; a text that needs more just
    // makes the string grow.
    out.reserve(len + len / 4);
    for (size_t i = 0; i < len; ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        put_utf8(out, (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : b);
    }
    return out;
}

// A negative length means the text ends at its NUL; otherwise exactly len bytes are converted,
// NULs included. Null gives an empty string whatever the length.
std::string to_utf8(const char* text, int len) {
    if (!text) return {};
    size_t n = len < 0 ? std::strlen(text) : static_cast<size_t>(len);
    return cp1252_to_utf8(text, n);
}

PangoContext* pango_context() {
    // Made on a thread's first use and kept, so the measuring and drawing here share one set of
    // options on each thread.
    thread_local PangoContext* ctx = [] {
        PangoFontMap* map = pango_cairo_font_map_get_default();
        PangoContext* c = pango_font_map_create_context(map);
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(c, o);
        cairo_font_options_destroy(o);
        // Glyph advances stay fractional, so widths grow evenly with the font size instead of
        // jumping by whole pixels per glyph.
        pango_context_set_round_glyph_positions(c, FALSE);
        PangoLanguage* lang = pango_language_from_string("en");
        pango_context_set_language(c, lang);
        return c;
    }();
    return ctx;
}

// The Windows faces the programs ask for, on the fonts a Linux system has.
std::string font_family(const LOGFONTA& lf) {
    static const struct {
        const char* face;
        const char* family;
    } kMap[] = {
        {"MS Sans Serif", "Liberation Sans"}, {"Microsoft Sans Serif", "Liberation Sans"},
        {"MS Shell Dlg", "Liberation Sans"},  {"MS Shell Dlg 2", "Liberation Sans"},
        {"Arial", "Liberation Sans"},         {"Helvetica", "Liberation Sans"},
        {"System", "Liberation Sans"},        {"Tahoma", "DejaVu Sans"},
        {"Verdana", "DejaVu Sans"},           {"Times New Roman", "Liberation Serif"},
        {"Times", "Liberation Serif"},        {"Roman", "Liberation Serif"},
        {"MS Serif", "Liberation Serif"},     {"Courier New", "Liberation Mono"},
        {"Courier", "Liberation Mono"},       {"Fixedsys", "DejaVu Sans Mono"},
        {"Terminal", "DejaVu Sans Mono"},     {"Lucida Console", "DejaVu Sans Mono"},
    };
    // A name that fills all LF_FACESIZE characters may have no terminator, hence strnlen. Trailing
    // blanks are dropped so that a padded name still matches the table.
    std::string face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    while (!face.empty() && face.back() == ' ') face.pop_back();
    for (const auto& m : kMap)
        if (strcasecmp(face.c_str(), m.face) == 0) return m.family;
    if (!face.empty()) return face;  // fontconfig finds it or substitutes
    // Reached only without a face name: the low two bits hold the pitch and the high four the
    // family. A fixed pitch wins over the family, so FIXED_PITCH with FF_ROMAN still gives the
    // mono font.
    int pitch = lf.lfPitchAndFamily & 0x03, family = lf.lfPitchAndFamily & 0xF0;
    if (pitch == FIXED_PITCH || family == FF_MODERN) return "Liberation Mono";
    if (family == FF_ROMAN) return "Liberation Serif";
    return "Liberation Sans";
}

namespace {

// What a FontInfo depends on: the LOGFONT, the scale of both axes and the resolution. A new input
// to font_info() has to be added here too, or fonts that differ only in it would share an entry.
struct CacheKey {
    LOGFONTA lf;
    double sy, sx;
    int dpi;
    bool operator<(const CacheKey& o) const {
        // Compares the raw bytes of the structure, including those of the face name after its
        // terminator. Equal fonts with different bytes there get separate entries, which costs
        // memory but gives the same result.
        int c = std::memcmp(&lf, &o.lf, sizeof lf);
        if (c) return c < 0;
        if (sy != o.sy) return sy < o.sy;
        if (sx != o.sx) return sx < o.sx;
        return dpi < o.dpi;
    }
};

// Results are in device units, as pango counts in 1/PANGO_SCALE of one. Passing no language makes
// pango use the one set on the context.
void metrics_of(PangoFontDescription* desc, double& ascent, double& descent, double& avg) {
    PangoFontMetrics* m = pango_context_get_metrics(pango_context(), desc, nullptr);
    ascent = pango_font_metrics_get_ascent(m) / double(PANGO_SCALE);
    descent = pango_font_metrics_get_descent(m) / double(PANGO_SCALE);
    avg = pango_font_metrics_get_approximate_char_width(m) / double(PANGO_SCALE);
    pango_font_metrics_unref(m);
}

// Uses the logical extents, so leading and trailing blanks count. The result does not yet include
// the font's horizontal stretch; callers multiply by fi.sx.
double layout_width(PangoLayout* l) {
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    return logical.width / double(PANGO_SCALE);
}

}  // namespace

namespace {
// Counts the times the font cache below was emptied: laid-out texts keep
// the font they were made for by its entry and this count.
thread_local unsigned t_font_generation = 0;
}  // namespace

// Finds or builds the entry for the DC's current font at its present scale. The reference stays
// good until a miss empties the cache, so it must not be kept across a lookup that may be for
// another font. Looking up the same key again is a hit and changes nothing.
const FontInfo& font_info(Dc* dc) {
    thread_local std::map<CacheKey, FontInfo> cache;
    const LOGFONTA& lf = current_font(dc)->lf;
    // Absolute values, so that a mapping with a flipped axis uses the same font as an unflipped
    // one.
    CacheKey key{lf, std::fabs(scale_y(dc)), std::fabs(scale_x(dc)), dc->dpi_y};
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    if (cache.size() > 512) {
        // The entries hold plain pointers to their descriptions, which clearing the map would not
        // free. The count is raised because a later entry may land at an address that a kept
        // layout still remembers.
        for (auto& e : cache) pango_font_description_free(e.second.desc);
        cache.clear();
        ++t_font_generation;
    }
    FontInfo fi;
    fi.family = font_family(lf);
    fi.weight = lf.lfWeight == 0 ? FW_NORMAL : static_cast<int>(lf.lfWeight);
    fi.desc = pango_font_description_new();
    pango_font_description_set_family(fi.desc, fi.family.c_str());
    // Only pango's value is limited to its range; fi.weight keeps what was asked for, and
    // GetTextMetrics reports that.
    pango_font_description_set_weight(fi.desc, static_cast<PangoWeight>(std::clamp(fi.weight, 100, 1000)));
    pango_font_description_set_style(fi.desc, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // Negative heights are the character (em) height, positive ones the cell
    // height (ascent plus descent).
    const double ref = 1000;
    // Measuring at a size of 1000 first gives the ratio of cell height to em. If ascent plus
    // descent come to 1150 there, a cell height of 23 needs an em of 20.
    pango_font_description_set_absolute_size(fi.desc, ref * PANGO_SCALE);
    double ra, rd, ravg;
    metrics_of(fi.desc, ra, rd, ravg);
    // The sign of lfHeight says only which kind of height it is, so the size is taken as a
    // positive number of device units. A height of 0 falls to the last case, a cell of 16 units at
    // 96 dpi that grows with the resolution.
    double h = std::fabs(lf.lfHeight * key.sy);
    if (lf.lfHeight < 0) fi.em = h;
    else if (lf.lfHeight > 0) fi.em = h * ref / (ra + rd);
    else fi.em = 16.0 * dc->dpi_y / 96.0 * ref / (ra + rd);
    fi.em = std::clamp(fi.em, 1.0, 8192.0);
    pango_font_description_set_absolute_size(fi.desc, fi.em * PANGO_SCALE);
    double avg;
    metrics_of(fi.desc, fi.ascent, fi.descent, avg);
    // Rounded up to whole units so that lines have whole heights. The 0.01 keeps tiny excesses
    // from adding a unit: 12.005 gives 12, but 12.02 gives 13.
    fi.ascent = std::ceil(fi.ascent - 0.01);
    fi.descent = std::ceil(fi.descent - 0.01);
    fi.avg = avg;
    if (lf.lfWidth > 0 && avg > 0) {
        // A requested width stretches the glyphs instead of choosing another font. With a natural
        // average of 6 and 9 wanted, fi.sx is 1.5, by which every layout width must be multiplied
        // and every drawing scaled.
        double want = lf.lfWidth * key.sx;
        fi.sx = want / avg;
        fi.avg = want;
    }
    PangoLayout* l = pango_layout_new(pango_context());
    pango_layout_set_font_description(l, fi.desc);
    // The width of a W stands for the widest character.
    pango_layout_set_text(l, "W", 1);
    fi.maxw = layout_width(l) * fi.sx;
    g_object_unref(l);
    return cache.emplace(key, fi).first->second;
}

double font_em(HDC hdc) {
    Dc* dc = dc_of(hdc);
    return dc ? font_info(dc).em : 0;
}

std::string resolved_family(HDC hdc) {
    Dc* dc = dc_of(hdc);
    if (!dc) return {};
    // Loads the font to learn which family was really found, since fontconfig may have substituted
    // another for the one in the description.
    PangoFont* font = pango_font_map_load_font(pango_cairo_font_map_get_default(), pango_context(), font_info(dc).desc);
    if (!font) return {};
    PangoFontDescription* d = pango_font_describe(font);
    // The string belongs to the description, so it is copied before that is freed.
    std::string family = pango_font_description_get_family(d) ? pango_font_description_get_family(d) : "";
    pango_font_description_free(d);
    g_object_unref(font);
    return family;
}

// Tab stops in logical units: none = every 8 average characters, one = that
// spacing, several = those positions (then the last spacing onwards).
int next_tab_stop(double pos, int ntabs, const int* tabs, int origin, double avg_logical) {
    double rel = pos - origin;
    if (ntabs <= 0 || !tabs) {
        // With an average of 6 the step is 48, so position 50 goes to 96. Position 48 goes to 96
        // too: a tab at a stop moves on to the next one. The lower limit of 1 keeps the division
        // valid.
        double step = std::max(1.0, 8 * avg_logical);
        return origin + static_cast<int>((std::floor(rel / step) + 1) * step);
    }
    if (ntabs == 1) {
        int step = std::max(1, std::abs(tabs[0]));
        return origin + static_cast<int>((std::floor(rel / step) + 1) * step);
    }
    // Takes the first stop beyond the position, so the array has to be in ascending order. With
    // stops 60 and 100, position 70 goes to 100.
    for (int i = 0; i < ntabs; ++i)
        if (std::abs(tabs[i]) > rel) return origin + std::abs(tabs[i]);
    // Past the last stop the final gap repeats. With 60 and 100 it is 40, so position 130 goes to
    // 140 and position 100 also goes to 140.
    int step = std::max(1, std::abs(tabs[ntabs - 1]) - std::abs(tabs[ntabs - 2]));
    double last = std::abs(tabs[ntabs - 1]);
    return origin + static_cast<int>(last + (std::floor((rel - last) / step) + 1) * step);
}

}  // namespace zrm::gdi

using namespace zrm::gdi;

namespace {

// A layout's font, attributes and text: all a layout of a text holds.
void set_up_layout(PangoLayout* l, const FontInfo& fi, const LOGFONTA& lf, int spacing, const std::string& utf8) {
    pango_layout_set_font_description(l, fi.desc);
    PangoAttrList* attrs = nullptr;
    if (lf.lfUnderline || lf.lfStrikeOut || spacing) {
        attrs = pango_attr_list_new();
        if (lf.lfUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (lf.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        if (spacing) pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(spacing));
    }
    // A reused layout may still carry the underline or spacing of its former text, so a null list
    // is set to remove it. Setting is skipped only when there is nothing old and nothing new.
    if (attrs || pango_layout_get_attributes(l)) pango_layout_set_attributes(l, attrs);
    // The layout holds its own reference to the list.
    if (attrs) pango_attr_list_unref(attrs);
    pango_layout_set_text(l, utf8.data(), static_cast<int>(utf8.size()));
}

// A text laid out in the context's font (a new reference). A text is
// mostly measured and then drawn, or drawn again unchanged, so the last
// few layouts are kept: a layout is shaped once and only read afterwards.
PangoLayout* make_layout(Dc* dc, const FontInfo& fi, const std::string& utf8) {
    const LOGFONTA& lf = current_font(dc)->lf;
    // Layouts are shaped before the font's stretch, so the extra space is divided by it. An extra
    // of 2 with fi.sx at 0.5 is laid out as 4 and comes out as 2 once scaled.
    const int spacing =
        dc->st.char_extra ? static_cast<int>(dc->st.char_extra * std::fabs(scale_x(dc)) * PANGO_SCALE / fi.sx) : 0;
    // A font's entry stands for its whole LOGFONT (underline and strike-out too).
    struct Shaped {
        // Compared by address only and not followed, because the cache may have been emptied
        // since. The address also stands for scale and resolution, as these are part of the cache
        // key.
        const FontInfo* font = nullptr;
        unsigned generation = 0;
        int spacing = 0;
        std::string text;
        // The slot owns one reference, which is dropped when the slot takes another layout or when
        // the thread ends.
        PangoLayout* layout = nullptr;
    };
    struct Kept {
        Shaped at[16];
        size_t next = 0;
        ~Kept() {
            for (Shaped& k : at)
                if (k.layout) g_object_unref(k.layout);
        }
    };
    thread_local Kept kept;
    const size_t n = std::size(kept.at);
    for (size_t i = 1; i <= n; ++i) {  // the newest first: mostly the text just measured
        // next is the slot to be replaced, so the newest is the one before it. With next at 3 and
        // 16 slots, the search goes 2, 1, 0, 15 and on down to 3.
        Shaped& k = kept.at[(kept.next + n - i) % n];
        if (k.layout && k.font == &fi && k.generation == t_font_generation && k.spacing == spacing && k.text == utf8)
            return static_cast<PangoLayout*>(g_object_ref(k.layout));
    }
    Shaped& k = kept.at[kept.next];
    kept.next = (kept.next + 1) % n;
    // The oldest is laid out again when nobody else holds it, as a new one would be.
    PangoLayout* l = k.layout;
    // A count of 1 means that only this slot holds the layout. If a caller still has it, changing
    // its text would alter what that caller is about to draw, so the slot lets go and takes a new
    // one.
    if (!l || G_OBJECT(l)->ref_count != 1) {
        if (l) g_object_unref(l);
        l = pango_layout_new(pango_context());
    }
    set_up_layout(l, fi, lf, spacing, utf8);
    k = Shaped{&fi, t_font_generation, spacing, utf8, l};
    // This second reference is the caller's, who must release it with g_object_unref.
    g_object_ref(l);
    return l;
}

// The width in device units, stretch included. The layout stays among the kept ones, so drawing
// the same text next need not shape it again.
double text_width(Dc* dc, const FontInfo& fi, const std::string& utf8) {
    if (utf8.empty()) return 0;
    PangoLayout* l = make_layout(dc, fi, utf8);
    double w = layout_width(l) * fi.sx;
    g_object_unref(l);
    return w;
}

// Leaves the background colour as the cairo source, so callers must set the text colour after it.
void fill_bk(cairo_t* cr, const Dc* dc, double x, double y, double w, double h) {
    set_source(cr, resolve_colour(dc, dc->st.bk));
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

// Draws one run of text with its reference point at device (x, y).
// Returns the run's advance in device units.
double draw_run(Dc* dc, double x, double y, const std::string& utf8, const RECT* clip, const RECT* opaque,
                const INT* dx, const char* raw, int count) {
    const FontInfo& fi = font_info(dc);
    const LOGFONTA& lf = current_font(dc)->lf;
    double sx = std::fabs(scale_x(dc));
    double w = 0;
    std::vector<double> offsets;
    PangoLayout* whole = nullptr;
    if (dx) {
        // With dx the advances come from the caller, in logical units, and the glyphs' own widths
        // play no part. Advances of 10, 12 and 8 at scale 1 give offsets 0, 10 and 22 and a width
        // of 30.
        for (int i = 0; i < count; ++i) {
            offsets.push_back(w);
            w += dx[i] * sx;
        }
    } else if (!utf8.empty()) {
        whole = make_layout(dc, fi, utf8);
        w = layout_width(whole) * fi.sx;
    }
    double h = fi.ascent + fi.descent;
    UINT align = dc->st.align;
    // TA_CENTER contains the bit of TA_RIGHT, so it has to be compared as a whole and first. The
    // same holds for TA_BASELINE and TA_BOTTOM below.
    double hx = (align & TA_CENTER) == TA_CENTER ? -w / 2 : (align & TA_RIGHT) ? -w : 0;
    double vy = (align & TA_BASELINE) == TA_BASELINE ? -fi.ascent : (align & TA_BOTTOM) ? -h : 0;
    // lfEscapement counts tenths of a degree anticlockwise, so 900 is a quarter turn. Cairo turns
    // the other way with y pointing down, hence the minus sign in the rotation.
    double angle = lf.lfEscapement / 10.0 * M_PI / 180.0;

    begin(dc);
    cairo_t* cr = dc->cr;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    if (opaque) {
        // Filled before the rotation, because the rectangle stays upright even when the text is
        // turned. Without antialiasing its edges stay sharp, and the restore brings back the
        // smooth mode for the text.
        cairo_save(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        fill_bk(cr, dc, opaque->left, opaque->top, opaque->right - opaque->left, opaque->bottom - opaque->top);
        cairo_restore(cr);
    }
    if (clip) {
        // Set before the transform too, so it limits the text to the upright rectangle.
        cairo_rectangle(cr, clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top);
        cairo_clip(cr);
    }
    // The order makes the text turn about its reference point: the origin goes there first, then
    // the rotation, and the alignment offset is applied along the turned axes.
    cairo_translate(cr, x, y);
    cairo_rotate(cr, -angle);
    cairo_translate(cr, hx, vy);
    // An opaque rectangle has already supplied the background, so the run's own box is filled only
    // when there is none.
    if (dc->st.bk_mode == OPAQUE && !opaque) fill_bk(cr, dc, 0, 0, w, h);
    set_source(cr, resolve_colour(dc, dc->st.text));
    if (dx) {
        for (int i = 0; i < count; ++i) {
            // Each byte is one character in this code page, so raw[i] belongs to dx[i]. That is
            // why the raw text is needed here and not its UTF-8 form.
            std::string ch = to_utf8(raw + i, 1);
            PangoLayout* l = make_layout(dc, fi, ch);
            // Moves the layout so that its baseline lies at fi.ascent. The two can differ because
            // fi.ascent is rounded up: with 12 and a baseline of 11.6, the layout goes down by
            // 0.4.
            double top = fi.ascent - pango_layout_get_baseline(l) / double(PANGO_SCALE);
            cairo_save(cr);
            cairo_translate(cr, offsets[static_cast<size_t>(i)], top);
            cairo_scale(cr, fi.sx, 1);
            cairo_move_to(cr, 0, 0);
            pango_cairo_show_layout(cr, l);
            cairo_restore(cr);
            g_object_unref(l);
        }
    } else if (whole) {
        double top = fi.ascent - pango_layout_get_baseline(whole) / double(PANGO_SCALE);
        cairo_translate(cr, 0, top);
        cairo_scale(cr, fi.sx, 1);
        cairo_move_to(cr, 0, 0);
        pango_cairo_show_layout(cr, whole);
        g_object_unref(whole);
    }
    end(dc);
    // The full advance whatever the alignment, so callers can move the current position by it.
    return w;
}

void record(Dc* dc, const std::string& utf8) {
    if (dc->listener) dc->listener->text(utf8);
}

BOOL text_out(Dc* dc, int x, int y, UINT options, const RECT* rect, const char* text, int count, const INT* dx) {
    // A null text is accepted with a count of 0, which still lets an opaque rectangle be filled.
    if (count < 0 || (!text && count > 0)) return FALSE;
    std::string utf8 = to_utf8(text ? text : "", count);
    // With TA_UPDATECP the text starts at the current position, and x and y are ignored.
    bool cp = dc->st.align & TA_UPDATECP;
    POINT ref = cp ? dc->st.pos : POINT{x, y};
    double rx, ry;
    lp_to_dp(dc, ref.x, ref.y, rx, ry);
    RECT dr{};
    if (rect) dr = lp_to_dp_rect(dc, *rect);
    const RECT* clip = (rect && (options & ETO_CLIPPED)) ? &dr : nullptr;
    const RECT* opaque = (rect && (options & ETO_OPAQUE)) ? &dr : nullptr;
    double w = draw_run(dc, rx, ry, utf8, clip, opaque, dx, text, count);
    if (cp) {
        LONG lw = static_cast<LONG>(std::lround(w / std::fabs(scale_x(dc))));
        // TA_CENTER serves as the mask for the horizontal bits. Left-aligned text moves the
        // position right, right-aligned text moves it left, and centred text leaves it. A device
        // width of 30 at scale 2 moves it by 15.
        UINT h = dc->st.align & TA_CENTER;
        if (h == TA_LEFT) dc->st.pos.x += lw;
        else if (h == TA_RIGHT) dc->st.pos.x -= lw;
    }
    if (count > 0) record(dc, utf8);
    return TRUE;
}

// The average character width in logical units, whole as tmAveCharWidth gives it:
// the unit of default tab stops everywhere.
double average_char_width(const FontInfo& fi, double sx) { return std::max(1.0, std::round(fi.avg / sx)); }

// A width in logical units as every call reports it (GetTextExtentPoint32,
// DT_CALCRECT): rounded to the nearest unit.
LONG logical_extent(double w) { return static_cast<LONG>(std::lround(w)); }

// Cuts the text at tabs and draws or measures each piece, for both TabbedTextOut and
// GetTabbedTextExtent, so the two agree. With an average width of 5 and letters 7 wide, "A" tab
// "B" runs 0 to 7, jumps to 40 and ends at 47.
LONG tabbed(Dc* dc, int x, int y, const char* text, int count, int ntabs, const INT* tabs, int origin, bool draw) {
    if (!text) return 0;
    if (count < 0) count = static_cast<int>(std::strlen(text));
    const FontInfo& fi = font_info(dc);
    double sx = std::fabs(scale_x(dc)), sy = std::fabs(scale_y(dc));
    double avg_l = average_char_width(fi, sx);
    double pos = x;
    int start = 0;
    UINT saved_align = dc->st.align;
    dc->st.align &= ~static_cast<UINT>(TA_UPDATECP | TA_CENTER);  // segments run left to right
    // Runs one step past the text so that the last piece, which no tab ends, is handled too.
    for (int i = 0; i <= count; ++i) {
        if (i < count && text[i] != '\t') continue;
        std::string seg = to_utf8(text + start, i - start);
        double w = text_width(dc, fi, seg) / sx;
        if (draw && !seg.empty()) {
            double rx, ry;
            lp_to_dp(dc, pos, y, rx, ry);
            draw_run(dc, rx, ry, seg, nullptr, nullptr, nullptr, nullptr, 0);
        }
        pos += w;
        if (i < count) pos = next_tab_stop(pos, ntabs, tabs, origin, avg_l);
        start = i + 1;
    }
    // Has to come back on every way out after the change above, as the alignment belongs to the
    // caller's DC.
    dc->st.align = saved_align;
    // draw_run reports nothing to the listener, so the text goes there once and whole, tabs
    // included, rather than in pieces.
    if (draw && count > 0) record(dc, to_utf8(text, count));
    LONG width = static_cast<LONG>(std::lround(pos - x));
    LONG height = static_cast<LONG>(std::lround((fi.ascent + fi.descent) / sy));
    return MAKELONG(width, height);
}

}  // namespace

extern "C" {

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
    Dc* dc = dc_of(hdc);
    if (!dc) return FALSE;
    return text_out(dc, x, y, 0, nullptr, text, count, nullptr);
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx) {
    Dc* dc = dc_of(hdc);
    if (!dc) return FALSE;
    return text_out(dc, x, y, options, rect, text, static_cast<int>(count), dx);
}

LONG TabbedTextOutA(HDC hdc, int x, int y, LPCSTR text, int count, int ntabs, const INT* tabs, int origin) {
    Dc* dc = dc_of(hdc);
    if (!dc) return 0;
    return tabbed(dc, x, y, text, count, ntabs, tabs, origin, true);
}

DWORD GetTabbedTextExtentA(HDC hdc, LPCSTR text, int count, int ntabs, const INT* tabs) {
    Dc* dc = dc_of(hdc);
    if (!dc) return 0;
    // Both start and origin are 0, so stops count from the beginning of the text. A text drawn
    // with another origin can come out with a different width.
    return static_cast<DWORD>(tabbed(dc, 0, 0, text, count, ntabs, tabs, 0, false));
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) {
    Dc* dc = dc_of(hdc);
    if (!dc || !size || count < 0 || (!text && count > 0)) return FALSE;
    const FontInfo& fi = font_info(dc);
    double w = text_width(dc, fi, to_utf8(text ? text : "", count));
    size->cx = logical_extent(w / std::fabs(scale_x(dc)));
    // The height is that of the font, so an empty text has width 0 but still a full line's height.
    size->cy = static_cast<LONG>(std::lround((fi.ascent + fi.descent) / std::fabs(scale_y(dc))));
    return TRUE;
}

BOOL GetTextExtentPointA(HDC hdc, LPCSTR text, int count, LPSIZE size) {
    return GetTextExtentPoint32A(hdc, text, count, size);
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
    Dc* dc = dc_of(hdc);
    if (!dc || !tm) return FALSE;
    const FontInfo& fi = font_info(dc);
    const LOGFONTA& lf = current_font(dc)->lf;
    double sx = std::fabs(scale_x(dc)), sy = std::fabs(scale_y(dc));
    *tm = TEXTMETRICA{};
    // Ascent and descent are each rounded up after the change to logical units, and the height is
    // their sum, so the three values always agree.
    LONG asc = static_cast<LONG>(std::ceil(fi.ascent / sy - 0.01));
    LONG desc = static_cast<LONG>(std::ceil(fi.descent / sy - 0.01));
    tm->tmAscent = asc;
    tm->tmDescent = desc;
    tm->tmHeight = asc + desc;
    // What the cell height has beyond the em; never below zero, as rounding could otherwise make
    // it.
    tm->tmInternalLeading = std::max<LONG>(0, tm->tmHeight - static_cast<LONG>(std::lround(fi.em / sy)));
    tm->tmExternalLeading = 0;
    tm->tmAveCharWidth = std::max<LONG>(1, static_cast<LONG>(std::lround(fi.avg / sx)));
    tm->tmMaxCharWidth = std::max<LONG>(1, static_cast<LONG>(std::lround(fi.maxw / sx)));
    tm->tmWeight = fi.weight;
    tm->tmDigitizedAspectX = dc->dpi_x;
    tm->tmDigitizedAspectY = dc->dpi_y;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = lf.lfItalic ? 1 : 0;
    tm->tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm->tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    bool fixed = fi.family.find("Mono") != std::string::npos || (lf.lfPitchAndFamily & 3) == FIXED_PITCH;
    BYTE family = lf.lfPitchAndFamily & 0xF0;
    // Used only when the font names no family. A fixed pitch decides first, then a name with
    // "Serif" but without "Sans" counts as roman, and the rest as swiss.
    if (family == FF_DONTCARE) family = fixed ? FF_MODERN : fi.family.find("Serif") != std::string::npos && fi.family.find("Sans") == std::string::npos ? FF_ROMAN : FF_SWISS;
    // TMPF_FIXED_PITCH means the opposite of its name: Windows sets this bit for fonts of variable
    // pitch.
    tm->tmPitchAndFamily = static_cast<BYTE>(family | TMPF_TRUETYPE | TMPF_VECTOR | (fixed ? 0 : TMPF_FIXED_PITCH));
    tm->tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;
    return TRUE;
}

int GetTextFaceA(HDC hdc, int count, LPSTR face) {
    Dc* dc = dc_of(hdc);
    if (!dc) return 0;
    const LOGFONTA& lf = current_font(dc)->lf;
    std::string name(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    // Gives the face that was asked for, not the font standing in for it; resolved_family() tells
    // that. Only an unnamed font reports its mapped family.
    if (name.empty()) name = font_family(lf);
    // Without a buffer the result is the size needed, terminator included: 6 for "Arial". With a
    // buffer of 4 the copy below is "Ari" and the result is 4.
    if (!face) return static_cast<int>(name.size()) + 1;
    if (count <= 0) return 0;
    size_t n = std::min(name.size(), static_cast<size_t>(count - 1));
    std::memcpy(face, name.data(), n);
    face[n] = 0;
    return static_cast<int>(n) + 1;
}

BOOL GetRasterizerCaps(LPRASTERIZER_STATUS status, UINT size) {
    if (!status || size < sizeof(RASTERIZER_STATUS)) return FALSE;
    status->nSize = sizeof(RASTERIZER_STATUS);
    status->wFlags = TT_AVAILABLE | TT_ENABLED;
    status->nLanguageID = 0;
    return TRUE;
}

int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
    Dc* dc = dc_of(hdc);
    if (!dc || !rect || !text) return 0;
    if (count < 0) count = static_cast<int>(std::strlen(text));
    // DT_TABSTOP: the high byte is the characters per tab, no longer flags.
    int tab_chars = 8;
    if (format & DT_TABSTOP) {
        tab_chars = static_cast<int>((format >> 8) & 0xFF);
        if (!tab_chars) tab_chars = 8;
        // Without this a tab width would be taken for options: 4 characters per tab is 0x400, the
        // same bit as DT_CALCRECT, and nothing would be drawn.
        format &= ~static_cast<UINT>(0xFF00);
    }
    // Prefix characters: "&x" underlines x, "&&" is one "&".
    std::string utf8;
    PangoAttrList* attrs = pango_attr_list_new();
    for (int i = 0; i < count; ++i) {
        char c = text[i];
        if ((format & DT_SINGLELINE) && (c == '\r' || c == '\n')) c = ' ';
        if (!(format & DT_NOPREFIX) && c == '&') {
            // A single "&" at the very end matches neither case and is dropped.
            if (i + 1 < count && text[i + 1] == '&') {
                utf8 += '&';
                ++i;
            } else if (i + 1 < count) {
                std::string ch = to_utf8(text + i + 1, 1);
                PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
                // Attribute ranges count UTF-8 bytes, not characters, so they are taken from the
                // string before the character is added. "A&B" gives "AB" with the underline from 1
                // to 2.
                a->start_index = static_cast<guint>(utf8.size());
                a->end_index = static_cast<guint>(utf8.size() + ch.size());
                pango_attr_list_insert(attrs, a);
                utf8 += ch;
                ++i;
            }
            continue;
        }
        utf8 += to_utf8(&c, 1);
    }
    const FontInfo& fi = font_info(dc);
    const LOGFONTA& lf = current_font(dc)->lf;
    if (lf.lfUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (lf.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    double sx = std::fabs(scale_x(dc)), sy = std::fabs(scale_y(dc));
    if (dc->st.char_extra)  // as GetTextExtentPoint32 measures it
        pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(
                                          static_cast<int>(dc->st.char_extra * sx * PANGO_SCALE / fi.sx)));
    RECT d = lp_to_dp_rect(dc, *rect);
    // A line fits when its width, rounded as GetTextExtentPoint32 rounds it, does.
    double rw = ((d.right - d.left) + 0.49 * sx) / fi.sx;

    // Built here and not by make_layout(), because prefix underlines, wrapping width and tabs are
    // not part of what the kept layouts are compared by.
    PangoLayout* l = pango_layout_new(pango_context());
    pango_layout_set_font_description(l, fi.desc);
    pango_layout_set_attributes(l, attrs);
    pango_attr_list_unref(attrs);
    pango_layout_set_text(l, utf8.data(), static_cast<int>(utf8.size()));
    // One stop is enough, since pango repeats the last gap after it. The position is in pango
    // units and, like the width above, divided by the stretch.
    PangoTabArray* tabs = pango_tab_array_new(1, FALSE);
    pango_tab_array_set_tab(tabs, 0, PANGO_TAB_LEFT,
                            static_cast<int>(tab_chars * average_char_width(fi, sx) * sx / fi.sx * PANGO_SCALE));
    pango_layout_set_tabs(l, tabs);
    pango_tab_array_free(tabs);
    bool ellipsis = format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS);
    // Breaking into lines wins over an ellipsis. The ellipsis is also left out when measuring, so
    // DT_CALCRECT reports the width of the whole text.
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
        pango_layout_set_width(l, static_cast<int>(std::max(1.0, rw) * PANGO_SCALE));
        pango_layout_set_wrap(l, PANGO_WRAP_WORD);
    } else if (ellipsis && !(format & DT_CALCRECT)) {
        pango_layout_set_width(l, static_cast<int>(std::max(1.0, rw) * PANGO_SCALE));
        pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
    }

    // Lines and their widths, in device units.
    struct Line {
        // Borrowed from the layout, which therefore has to live until the last line is drawn.
        PangoLayoutLine* line;
        double width, baseline;
    };
    std::vector<Line> lines;
    PangoLayoutIter* it = pango_layout_get_iter(l);
    // A layout has at least one line even without text, so an empty string still measures one line
    // high.
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        lines.push_back({pango_layout_iter_get_line_readonly(it), logical.width / double(PANGO_SCALE) * fi.sx,
                         pango_layout_iter_get_baseline(it) / double(PANGO_SCALE)});
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    // Lines are spaced by the font's own height and not by pango's, so a glyph taken from another
    // font does not push the following lines down.
    double line_h = fi.ascent + fi.descent;
    int nlines = static_cast<int>(lines.size());
    double total_h = nlines * line_h;
    double widest = 0;
    for (auto& ln : lines) widest = std::max(widest, ln.width);

    double top = d.top;
    // Vertical placement applies to single lines only; other text starts at the top of the
    // rectangle.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) top = d.top + ((d.bottom - d.top) - line_h) / 2;
        else if (format & DT_BOTTOM) top = d.bottom - line_h;
    }
    int result = static_cast<int>(std::lround(total_h / sy));
    // For these two the result is the distance from the top of the rectangle to the bottom of the
    // text. With a height of 40 and a line of 16, centring gives an offset of 12 and a result of
    // 28.
    if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)))
        result = static_cast<int>(std::lround((top - d.top + total_h) / sy));

    if (format & DT_CALCRECT) {
        LONG w = logical_extent(widest / sx);
        rect->right = rect->left + w;
        // The top left corner stays and the other two edges move. Where y points up, the bottom
        // has to lie below the top in value, so the height is subtracted.
        rect->bottom = rect->top + (scale_y(dc) < 0 ? -1 : 1) * static_cast<LONG>(std::lround(total_h / sy));
        g_object_unref(l);
        return result;
    }

    begin(dc);
    cairo_t* cr = dc->cr;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    if (!(format & DT_NOCLIP)) {
        cairo_rectangle(cr, d.left, d.top, d.right - d.left, d.bottom - d.top);
        cairo_clip(cr);
    }
    for (int i = 0; i < nlines; ++i) {
        const Line& ln = lines[static_cast<size_t>(i)];
        double x = d.left;
        if (format & DT_CENTER) x = d.left + ((d.right - d.left) - ln.width) / 2;
        else if (format & DT_RIGHT) x = d.right - ln.width;
        double y = top + i * line_h;
        // The background covers just the width of each line, not the whole rectangle. It changes
        // the source colour, so the text colour is set again for every line.
        if (dc->st.bk_mode == OPAQUE && ln.width > 0) fill_bk(cr, dc, x, y, ln.width, line_h);
        set_source(cr, resolve_colour(dc, dc->st.text));
        cairo_save(cr);
        // pango_cairo_show_layout_line draws from the baseline, unlike pango_cairo_show_layout,
        // which starts at the top, so the ascent is added here.
        cairo_translate(cr, x, y + fi.ascent);
        cairo_scale(cr, fi.sx, 1);
        cairo_move_to(cr, 0, 0);
        pango_cairo_show_layout_line(cr, ln.line);
        cairo_restore(cr);
    }
    end(dc);
    g_object_unref(l);
    // The listener gets the text with the prefix characters resolved, and in full even if an
    // ellipsis shortened it on the device.
    if (!utf8.empty()) record(dc, utf8);
    return result;
}

}  // extern "C"

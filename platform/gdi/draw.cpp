// Lines, shapes, rectangles, pattern blits and pixels.
#include <algorithm>
#include <cmath>
#include <functional>

#include "internal.h"

namespace zrm::gdi {
namespace {

using Shape = std::function<void(cairo_t*)>;

// Paints a shape either straight (R2_COPYPEN, vector targets) or, for the
// other mix modes, through a coverage mask combined bit by bit with the
// destination pixels.
void paint(Dc* dc, COLORREF colour, Brush* brush, const Shape& shape) {
    // The mix mode is read once and decides the whole route. R2_NOP leaves the target as it is, so
    // nothing is drawn and no mask is built.
    int rop2 = dc->st.rop2;
    if (rop2 == R2_NOP) return;
    int stride = 0;
    // Raw pixels are requested only for modes that must read the destination. A null result
    // therefore means either plain copying or a target without pixels, and both go through cairo
    // directly.
    unsigned char* px = (rop2 != R2_COPYPEN) ? pixels(dc, stride) : nullptr;
    if (!px) {
        begin_shape(dc);
        // R2_BLACK and R2_WHITE get here only when the target has no pixels. They need no
        // destination value, so a fixed colour gives the right result, while the remaining modes
        // are drawn as a plain copy of brush or colour.
        if (rop2 == R2_BLACK) set_source(dc->cr, RGB(0, 0, 0));
        else if (rop2 == R2_WHITE) set_source(dc->cr, RGB(255, 255, 255));
        else if (brush) brush_source(dc, brush);
        else set_source(dc->cr, colour);
        shape(dc->cr);
        end(dc);
        return;
    }
    // The mask is as large as the whole target, so mask and destination share the same x and y and
    // the shape can be drawn with unchanged device coordinates.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, dc->width, dc->height);
    cairo_t* m = cairo_create(mask);
    // The pixel loop below makes no clip test of its own. Clipping has to be applied to the mask,
    // or the shape would spill outside the clip area.
    apply_clip(dc, m);
    // Without antialiasing a mask pixel is either fully set or empty. A bitwise mix cannot be
    // applied to a partly covered pixel, so the 128 threshold in the loop simply separates the two
    // cases.
    cairo_set_antialias(m, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(m, 0, 0, 0, 1);
    shape(m);
    cairo_destroy(m);
    // Cairo requires a flush before its image data is read directly; otherwise pending drawing
    // might not be in the buffer yet.
    cairo_surface_flush(mask);
    const unsigned char* md = cairo_image_surface_get_data(mask);
    int ms = cairo_image_surface_get_stride(mask);
    uint32_t pen = to_pixel(colour) & 0xFFFFFF;
    for (int y = 0; y < dc->height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(px + y * stride);
        for (int x = 0; x < dc->width; ++x) {
            if (md[y * ms + x] < 128) continue;
            // The brush is sampled at the device position of each pixel, so a pattern keeps its
            // alignment whatever the shape's own corner is. Without a brush the colour worked out
            // before the loop is used.
            uint32_t p = brush ? (to_pixel(brush_pixel(dc, brush, x, y)) & 0xFFFFFF) : pen;
            // Only the low 24 bits take part in the mix. The top byte is set to 0xFF each time, so
            // an inverting mode cannot turn the pixel transparent.
            row[x] = 0xFF000000u | rop2_apply(rop2, p, row[x] & 0xFFFFFF);
        }
    }
    cairo_surface_destroy(mask);
    pixels_done(dc);
}

// The pen as stroke needs it, already converted to device units. The defaults describe a null pen,
// which still reports width 1, so callers must test null before drawing.
struct PenInfo {
    bool null = true;
    double width = 1;  // device units
    COLORREF colour = 0;
    int style = PS_SOLID;
    double off = 0.5;  // odd widths sit on pixel centres
};

PenInfo pen_info(Dc* dc) {
    PenInfo pi;
    Pen* p = dc->st.pen;
    if (!p || p->style == PS_NULL) return pi;
    pi.null = false;
    pi.colour = resolve_colour(dc, p->dc_pen ? dc->st.dc_pen : p->colour);
    // Widths of 0 and 1 stay one device pixel at any scale; only wider pens are scaled. Width 3 at
    // scale 1.5 gives 4.5, rounds to 5, and being odd gets the 0.5 offset below.
    pi.width = p->width <= 1 ? 1.0 : std::max(1.0, std::round(p->width * std::fabs(scale_x(dc))));
    // This also replaces PS_INSIDEFRAME for wide pens, so code that cares about that style has to
    // look at the pen itself, as Rectangle does.
    pi.style = pi.width > 1 ? PS_SOLID : p->style;  // wide pens are always solid
    pi.off = (static_cast<long>(pi.width) % 2) ? 0.5 : 0.0;
    if (dc->vector) pi.off = 0;
    return pi;
}

// The arrays list drawn and skipped lengths in turn, so PS_DASH draws 18 units, skips 6 and
// repeats after 24. A style without an array reaches the default, where a count of zero turns
// dashing off.
void set_dash(cairo_t* cr, int style) {
    static const double dash[] = {18, 6};
    static const double dot[] = {3, 3};
    static const double dashdot[] = {9, 6, 3, 6};
    static const double dashdotdot[] = {9, 3, 3, 3, 3, 3};
    switch (style) {
        case PS_DASH: cairo_set_dash(cr, dash, 2, 0); break;
        case PS_DOT: cairo_set_dash(cr, dot, 2, 0); break;
        case PS_DASHDOT: cairo_set_dash(cr, dashdot, 4, 0); break;
        case PS_DASHDOTDOT: cairo_set_dash(cr, dashdotdot, 6, 0); break;
        default: cairo_set_dash(cr, nullptr, 0, 0); break;
    }
}

// Strokes a path built in device units (given the pixel-centre offset).
void stroke(Dc* dc, const std::function<void(cairo_t*, double)>& path) {
    PenInfo pi = pen_info(dc);
    if (pi.null) return;
    // Builds the drawing callback for one line style, so the same path can be painted twice with
    // different dashes. The style is captured by value because it is a parameter of the outer
    // lambda and gone once that returns; the references stay valid because paint runs the callback
    // before stroke ends.
    auto shape = [&](int style) {
        return [&, style](cairo_t* cr) {
            cairo_set_line_width(cr, pi.width);
            bool round = pi.width > 1;
            cairo_set_line_cap(cr, round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
            cairo_set_line_join(cr, round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
            set_dash(cr, style);
            path(cr, pi.off);
            // cairo_stroke empties the current path, so touch must be called between building the
            // path and stroking it. The same order holds in fill.
            touch(dc, cr, true);
            cairo_stroke(cr);
        };
    };
    // With an opaque background a dashed pen first draws the whole line solid in the background
    // colour. The dashes must come second, or the solid pass would cover them.
    if (pi.style != PS_SOLID && pi.style != PS_INSIDEFRAME && dc->st.bk_mode == OPAQUE)
        paint(dc, resolve_colour(dc, dc->st.bk), nullptr, shape(PS_SOLID));  // the gaps
    paint(dc, pi.colour, nullptr, shape(pi.style));
}

void fill(Dc* dc, const std::function<void(cairo_t*)>& path) {
    Brush* b = dc->st.brush;
    if (!b || b->style == BS_NULL) return;
    cairo_fill_rule_t rule = dc->st.fill_mode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
    // The colour argument of 0 has no effect here, because paint prefers a brush whenever it is
    // given one.
    paint(dc, 0, b, [&](cairo_t* cr) {
        cairo_set_fill_rule(cr, rule);
        path(cr);
        touch(dc, cr, false);
        cairo_fill(cr);
    });
}

struct DPt {
    double x, y;
};

// Converts a logical point to device units and rounds it to a whole pixel, so that the pen offset
// added later puts a line of odd width exactly on pixel centres.
DPt dev(Dc* dc, double x, double y) {
    DPt p;
    lp_to_dp(dc, x, y, p.x, p.y);
    p.x = std::round(p.x);
    p.y = std::round(p.y);
    return p;
}

// An open line leaves out its last pixel, as the pen model expects: thin
// lines are moved half a pixel back along their direction at both ends.
void open_path(cairo_t* cr, const std::vector<DPt>& pts, double off, bool thin) {
    if (pts.size() < 2) return;
    // Gives half a pixel in the direction from a to b. Two equal points give a zero shift, which
    // avoids a division by zero.
    auto shift = [](DPt a, DPt b) {
        double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        return len > 0 ? DPt{dx / len * 0.5, dy / len * 0.5} : DPt{0, 0};
    };
    DPt s0 = thin ? shift(pts[0], pts[1]) : DPt{0, 0};
    DPt s1 = thin ? shift(pts[pts.size() - 2], pts.back()) : DPt{0, 0};
    // For a thin line from (2,5) to (10,5) with offset 0.5, both ends move back by 0.5 in x, so
    // the stroke runs from x 2 to x 10 at y 5.5. It covers pixels 2 to 9 and leaves out pixel 10.
    cairo_move_to(cr, pts[0].x + off - s0.x, pts[0].y + off - s0.y);
    // Inner points get the pen offset but no shift, since only the two ends decide which pixel is
    // left out.
    for (size_t i = 1; i + 1 < pts.size(); ++i) cairo_line_to(cr, pts[i].x + off, pts[i].y + off);
    cairo_line_to(cr, pts.back().x + off - s1.x, pts.back().y + off - s1.y);
}

void polyline(Dc* dc, const std::vector<DPt>& pts) {
    if (pts.size() < 2) return;
    // A null pen reports width 1 and so counts as thin here, but stroke returns before the path is
    // used.
    bool thin = pen_info(dc).width <= 1;
    stroke(dc, [&](cairo_t* cr, double off) { open_path(cr, pts, off, thin); });
}

RECT dev_rect(Dc* dc, int l, int t, int r, int b) { return lp_to_dp_rect(dc, RECT{l, t, r, b}); }

void ellipse_path(cairo_t* cr, double l, double t, double r, double b) {
    double w = r - l, h = b - t;
    if (w <= 0 || h <= 0) return;
    // The ellipse is a unit circle drawn under a scaled matrix. The matrix is restored before the
    // caller strokes, so the line width is not stretched along with the shape.
    cairo_save(cr);
    cairo_translate(cr, l + w / 2, t + h / 2);
    cairo_scale(cr, w / 2, h / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void round_rect_path(cairo_t* cr, double l, double t, double r, double b, double rw, double rh) {
    // The corner sizes come in as full ellipse diameters. Each is limited to the side length and
    // halved: a corner width of 20 on a box 12 wide gives a radius of 6, so the two corners just
    // meet.
    rw = std::min(rw, r - l) / 2;
    rh = std::min(rh, b - t) / 2;
    if (rw <= 0 || rh <= 0) {
        cairo_rectangle(cr, l, t, r - l, b - t);
        return;
    }
    // Adds a quarter of the corner ellipse starting at angle a0. Cairo joins each arc to the
    // previous end point with a line, so the straight sides appear by themselves as long as the
    // corners are added in order around the shape.
    auto corner = [&](double cx, double cy, double a0) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rw, rh);
        cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
        cairo_restore(cr);
    };
    cairo_new_sub_path(cr);
    corner(r - rw, t + rh, -M_PI / 2);
    corner(r - rw, b - rh, 0);
    corner(l + rw, b - rh, M_PI / 2);
    corner(l + rw, t + rh, M_PI);
    cairo_close_path(cr);
}

// Arc is an open curve that is never filled, Pie closes through the centre and Chord closes with a
// straight line between the two ends.
enum class ArcKind { Arc, Pie, Chord };

// Shared body of Arc, Pie and Chord. The points (xs,ys) and (xe,ye) need not lie on the ellipse,
// since only their direction from its centre matters. An empty box returns FALSE.
BOOL arc_shape(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye, ArcKind kind) {
    Dc* dc = dc_of(hdc);
    if (!dc) return FALSE;
    RECT d = dev_rect(dc, l, t, r, b);
    DPt s = dev(dc, xs, ys), e = dev(dc, xe, ye);
    double cx = (d.left + d.right) / 2.0, cy = (d.top + d.bottom) / 2.0;
    double rx = (d.right - d.left) / 2.0, ry = (d.bottom - d.top) / 2.0;
    if (rx <= 0 || ry <= 0) return FALSE;
    // Dividing by the radii turns the ellipse into a unit circle, so the angle matches the scaled
    // arc drawn below. A plain angle would be off whenever the box is not square.
    double a0 = std::atan2((s.y - cy) / ry, (s.x - cx) / rx);
    double a1 = std::atan2((e.y - cy) / ry, (e.x - cx) / rx);
    // The end angle must lie below the start angle. From the right (0) to the bottom (pi/2) the
    // end becomes -3pi/2, three quarters of a turn over the top; equal angles give a full ellipse.
    if (a1 >= a0) a1 -= 2 * M_PI;  // counter-clockwise on the screen
    auto path = [=](cairo_t* cr) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_new_sub_path(cr);
        // With the centre as current point, the arc call first draws a line from there to the
        // arc's start, and closing the path adds the second side of the slice.
        if (kind == ArcKind::Pie) cairo_move_to(cr, 0, 0);
        cairo_arc_negative(cr, 0, 0, 1, a0, a1);
        if (kind != ArcKind::Arc) cairo_close_path(cr);
        cairo_restore(cr);
    };
    if (kind != ArcKind::Arc) fill(dc, path);
    // The pen offset is ignored, so the outline follows exactly the same curve as the fill.
    stroke(dc, [&](cairo_t* cr, double) { path(cr); });
    return TRUE;
}

}  // namespace
}  // namespace zrm::gdi

using namespace zrm::gdi;

extern "C" {

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) { return swap_field(hdc, &State::pos, POINT{x, y}, old); }

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT pt) { return read_field(hdc, &State::pos, pt); }

BOOL LineTo(HDC hdc, int x, int y) {
    Dc* dc = dc_of(hdc);
    if (!dc) return FALSE;
    polyline(dc, {dev(dc, dc->st.pos.x, dc->st.pos.y), dev(dc, x, y)});
    // The position is kept in logical units and converted again at each use, so a later change of
    // mapping also moves the point where the next line starts. It advances even with a null pen.
    dc->st.pos = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* pts, int count) {
    Dc* dc = dc_of(hdc);
    if (!dc || !pts || count < 2) return FALSE;
    std::vector<DPt> d;
    d.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) d.push_back(dev(dc, pts[i].x, pts[i].y));
    polyline(dc, d);
    return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* pts, DWORD count) {
    Dc* dc = dc_of(hdc);
    // One point is enough because the current position supplies the first. Refusing a count of
    // zero also protects the pts[count - 1] access at the end.
    if (!dc || !pts || count < 1) return FALSE;
    std::vector<DPt> d{dev(dc, dc->st.pos.x, dc->st.pos.y)};
    for (DWORD i = 0; i < count; ++i) d.push_back(dev(dc, pts[i].x, pts[i].y));
    polyline(dc, d);
    dc->st.pos = pts[count - 1];
    return TRUE;
}

BOOL PolyPolyline(HDC hdc, const POINT* pts, const DWORD* counts, DWORD polys) {
    if (!pts || !counts) return FALSE;
    for (DWORD i = 0; i < polys; ++i) {
        // A part with fewer than two points makes Polyline fail and ends the loop. Parts drawn
        // before it stay on the target.
        if (!Polyline(hdc, pts, static_cast<int>(counts[i]))) return FALSE;
        pts += counts[i];
    }
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* pts, int count) {
    Dc* dc = dc_of(hdc);
    if (!dc || !pts || count < 2) return FALSE;
    std::vector<DPt> d;
    for (int i = 0; i < count; ++i) d.push_back(dev(dc, pts[i].x, pts[i].y));
    auto path = [&](cairo_t* cr, double off) {
        // The outline is closed, so it has no last pixel to leave out and skips the half-pixel
        // shift of open_path.
        cairo_move_to(cr, d[0].x + off, d[0].y + off);
        for (size_t i = 1; i < d.size(); ++i) cairo_line_to(cr, d[i].x + off, d[i].y + off);
        cairo_close_path(cr);
    };
    // The fill always uses 0.5, so its edge runs through pixel centres, where a one-pixel outline
    // on a bitmap lies too.
    fill(dc, [&](cairo_t* cr) { path(cr, 0.5); });
    stroke(dc, path);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = dc_of(hdc);
    if (!dc) return FALSE;
    RECT d = dev_rect(dc, left, top, right, bottom);
    PenInfo pi = pen_info(dc);
    // Without an outline the filled area is one pixel smaller at the right and bottom: a box from
    // 0 to 10 fills 0 to 8.
    double shrink = pi.null ? 1 : 0;
    fill(dc, [&](cairo_t* cr) { cairo_rectangle(cr, d.left, d.top, d.right - d.left - shrink, d.bottom - d.top - shrink); });
    // Moves the outline inwards so a wide pen stays within the box. Width 5 gives an inset of 2,
    // and with the 0.5 offset the left stroke is centred at left + 2.5, covering exactly the first
    // five pixels.
    double inset = (dc->st.pen && dc->st.pen->style == PS_INSIDEFRAME) ? std::floor(pi.width / 2) : 0;
    stroke(dc, [&](cairo_t* cr, double off) {
        // Right and bottom are exclusive, hence the minus 1. A one-pixel pen on a box from 0 to 10
        // runs from 0.5 to 9.5 and marks pixels 0 and 9.
        cairo_rectangle(cr, d.left + off + inset, d.top + off + inset, d.right - d.left - 1 - 2 * inset,
                        d.bottom - d.top - 1 - 2 * inset);
    });
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int w, int h) {
    Dc* dc = dc_of(hdc);
    if (!dc) return FALSE;
    RECT d = dev_rect(dc, left, top, right, bottom);
    // A mapping may flip an axis and make its scale negative, while corner sizes must be positive.
    double rw = std::fabs(w * scale_x(dc)), rh = std::fabs(h * scale_y(dc));
    fill(dc, [&](cairo_t* cr) { round_rect_path(cr, d.left, d.top, d.right, d.bottom, rw, rh); });
    stroke(dc, [&](cairo_t* cr, double off) {
        round_rect_path(cr, d.left + off, d.top + off, d.right - 1 + off, d.bottom - 1 + off, rw, rh);
    });
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = dc_of(hdc);
    if (!dc) return FALSE;
    RECT d = dev_rect(dc, left, top, right, bottom);
    fill(dc, [&](cairo_t* cr) { ellipse_path(cr, d.left, d.top, d.right, d.bottom); });
    stroke(dc, [&](cairo_t* cr, double off) { ellipse_path(cr, d.left + off, d.top + off, d.right - 1 + off, d.bottom - 1 + off); });
    return TRUE;
}

BOOL Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return arc_shape(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Arc);
}
BOOL Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return arc_shape(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Pie);
}
BOOL Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return arc_shape(hdc, l, t, r, b, xs, ys, xe, ye, ArcKind::Chord);
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH hbrush) {
    Dc* dc = dc_of(hdc);
    // A small integer stands for a system colour plus one, as window classes use it.
    Brush* b = get<Brush>(hbrush, OBJ_BRUSH);
    auto idx = reinterpret_cast<uintptr_t>(hbrush);
    // A real brush handle is tried first. Otherwise the value 6, for example, selects system
    // colour 5; zero is left out because subtracting one would give no valid index.
    if (!b && idx >= 1 && idx <= 31) b = get<Brush>(GetSysColorBrush(static_cast<int>(idx - 1)), OBJ_BRUSH);
    if (!dc || !rect || !b) return 0;
    RECT d = lp_to_dp_rect(dc, *rect);
    fill_device_rect(dc, d, b);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH hbrush) {
    Dc* dc = dc_of(hdc);
    Brush* b = get<Brush>(hbrush, OBJ_BRUSH);
    if (!dc || !rect || !b) return 0;
    RECT d = lp_to_dp_rect(dc, *rect);
    // An empty rectangle counts as success with nothing to draw. Without this exit the strips
    // below would mark pixels outside it.
    if (d.right <= d.left || d.bottom <= d.top) return 1;
    // The four strips are one device pixel thick whatever the mapping scale, because they are
    // built after the conversion to device units.
    fill_device_rect(dc, RECT{d.left, d.top, d.right, d.top + 1}, b);
    fill_device_rect(dc, RECT{d.left, d.bottom - 1, d.right, d.bottom}, b);
    fill_device_rect(dc, RECT{d.left, d.top, d.left + 1, d.bottom}, b);
    fill_device_rect(dc, RECT{d.right - 1, d.top, d.right, d.bottom}, b);
    return 1;
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    Dc* dc = dc_of(hdc);
    if (!dc) return FALSE;
    RECT d = lp_to_dp_rect(dc, RECT{x, y, x + w, y + h});
    int stride = 0;
    unsigned char* px = pixels(dc, stride);
    if (!px) {
        // Vector targets: the pattern, black or white as a plain fill.
        if (rop == PATCOPY) fill_device_rect(dc, d, dc->st.brush);
        else if (rop == BLACKNESS) fill_device_rect(dc, d, static_cast<Brush*>(GetStockObject(BLACK_BRUSH)));
        else if (rop == WHITENESS) fill_device_rect(dc, d, static_cast<Brush*>(GetStockObject(WHITE_BRUSH)));
        // Other raster operations need destination pixels, so on a vector target they draw nothing
        // but still report success.
        return TRUE;
    }
    Brush* b = dc->st.brush;
    // The loops are limited to the bitmap before any row address is used: a rectangle from -3 to 5
    // touches only 0 to 4.
    for (int yy = std::max<LONG>(d.top, 0); yy < std::min<LONG>(d.bottom, dc->height); ++yy) {
        auto* row = reinterpret_cast<uint32_t*>(px + yy * stride);
        for (int xx = std::max<LONG>(d.left, 0); xx < std::min<LONG>(d.right, dc->width); ++xx) {
            if (!visible(dc, xx, yy)) continue;
            // A missing or null brush supplies a pattern value of 0. Operations that ignore the
            // pattern, such as DSTINVERT, are unaffected by it.
            uint32_t p = (b && b->style != BS_NULL) ? (to_pixel(brush_pixel(dc, b, xx, yy)) & 0xFFFFFF) : 0;
            row[xx] = 0xFF000000u | rop3_apply(rop, p, 0, row[xx] & 0xFFFFFF);
        }
    }
    pixels_done(dc);
    return TRUE;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
    if (!rect) return FALSE;
    // DSTINVERT flips the colour bits of the destination, so a second call with the same rectangle
    // restores the picture.
    return PatBlt(hdc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
    Dc* dc = dc_of(hdc);
    if (!dc || !rect) return FALSE;
    RECT d = lp_to_dp_rect(dc, *rect);
    int stride = 0;
    unsigned char* px = pixels(dc, stride);
    if (!px) return TRUE;  // nothing to show on paper
    // Every other pixel of the outline is inverted (drawing it twice removes it).
    auto flip = [&](int x, int y) {
        if (!visible(dc, x, y)) return;
        auto* p = reinterpret_cast<uint32_t*>(px + y * stride) + x;
        *p = 0xFF000000u | (~*p & 0xFFFFFF);
    };
    for (int x = d.left; x < d.right; ++x) {
        // Counting starts at the rectangle's own left edge, so the dots do not depend on its
        // position: from 10 to 15 the columns 10, 12 and 14 are flipped.
        if (((x - d.left) & 1) == 0) {
            flip(x, d.top);
            // In a rectangle one pixel high, top and bottom are the same row. Flipping it twice
            // would cancel out and show nothing.
            if (d.bottom - 1 > d.top) flip(x, d.bottom - 1);
        }
    }
    // The corner rows were already handled above, so the sides start one row below the top and
    // stop before the last row; a corner flipped twice would vanish.
    for (int y = d.top + 1; y < d.bottom - 1; ++y) {
        if (((y - d.top) & 1) == 0) {
            flip(d.left, y);
            if (d.right - 1 > d.left) flip(d.right - 1, y);
        }
    }
    pixels_done(dc);
    return TRUE;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT) {
    Dc* dc = dc_of(hdc);
    if (!dc || !icon) return FALSE;
    // An icon with image data is drawn by draw_icon_image, with position and size passed on
    // unchanged. Any other handle gets a button-coloured box with a black one-pixel frame, 32
    // pixels wide or high where no positive size is given.
    if (const zrm::gdi::IconImage* image = zrm::gdi::icon_image(icon))
        return zrm::gdi::draw_icon_image(hdc, x, y, *image, cx, cy) ? TRUE : FALSE;
    if (cx <= 0) cx = 32;
    if (cy <= 0) cy = 32;
    POINT p = lp_to_dp(dc, x, y);
    fill_device_rect(dc, RECT{p.x, p.y, p.x + cx, p.y + cy}, reinterpret_cast<Brush*>(GetSysColorBrush(COLOR_BTNFACE)));
    Brush* frame = static_cast<Brush*>(GetStockObject(BLACK_BRUSH));
    fill_device_rect(dc, RECT{p.x, p.y, p.x + cx, p.y + 1}, frame);
    fill_device_rect(dc, RECT{p.x, p.y + cy - 1, p.x + cx, p.y + cy}, frame);
    fill_device_rect(dc, RECT{p.x, p.y, p.x + 1, p.y + cy}, frame);
    fill_device_rect(dc, RECT{p.x + cx - 1, p.y, p.x + cx, p.y + cy}, frame);
    return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    // Icons with image data are passed a size of 0, which leaves the choice of size to
    // draw_icon_image; the others ask for 32 by 32.
    const bool pixels = zrm::gdi::icon_image(icon) != nullptr;
    return DrawIconEx(hdc, x, y, icon, pixels ? 0 : 32, pixels ? 0 : 32, 0, nullptr, DI_NORMAL);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    Dc* dc = dc_of(hdc);
    if (!dc) return CLR_INVALID;
    POINT p = lp_to_dp(dc, x, y);
    // Reading is limited by the bitmap's edges only, not by the clip region, whereas SetPixel asks
    // visible first.
    if (p.x < 0 || p.y < 0 || p.x >= dc->width || p.y >= dc->height) return CLR_INVALID;
    int stride = 0;
    unsigned char* px = pixels(dc, stride);
    if (!px) return CLR_INVALID;
    return from_pixel(reinterpret_cast<uint32_t*>(px + p.y * stride)[p.x]);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
    Dc* dc = dc_of(hdc);
    if (!dc) return CLR_INVALID;
    POINT p = lp_to_dp(dc, x, y);
    // The write below indexes the pixel buffer without a check of its own, so this test has to
    // come first.
    if (!visible(dc, p.x, p.y)) return CLR_INVALID;
    COLORREF c = resolve_colour(dc, colour);
    if (dc->st.bitmap && dc->st.bitmap->mono) {
        // A monochrome bitmap stores only black or white, split at the middle of the channel sum:
        // grey 128 adds up to 384 and becomes white, grey 127 gives 381 and becomes black. The
        // caller gets back the colour after this step.
        int sum = GetRValue(c) + GetGValue(c) + GetBValue(c);
        c = sum >= 384 ? RGB(255, 255, 255) : RGB(0, 0, 0);
    }
    int stride = 0;
    unsigned char* px = pixels(dc, stride);
    if (!px) {
        fill_device_rect(dc, RECT{p.x, p.y, p.x + 1, p.y + 1}, nullptr);
        return c;
    }
    reinterpret_cast<uint32_t*>(px + p.y * stride)[p.x] = to_pixel(c);
    pixels_done(dc);
    return c;
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF colour) { return SetPixel(hdc, x, y, colour) != CLR_INVALID; }

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH hbrush) {
    Dc* dc = dc_of(hdc);
    Region* r = get<Region>(rgn, OBJ_REGION);
    Brush* b = get<Brush>(hbrush, OBJ_BRUSH);
    if (!dc || !r || !b) return FALSE;
    // The region's rectangles are used as device coordinates without a mapping step. An empty
    // region has none, so nothing is painted and the call still succeeds.
    int n = cairo_region_num_rectangles(r->rgn);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t rc;
        cairo_region_get_rectangle(r->rgn, i, &rc);
        fill_device_rect(dc, RECT{rc.x, rc.y, rc.x + rc.width, rc.y + rc.height}, b);
    }
    return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH hbrush, int w, int h) {
    Dc* dc = dc_of(hdc);
    Region* r = get<Region>(rgn, OBJ_REGION);
    Brush* b = get<Brush>(hbrush, OBJ_BRUSH);
    if (!dc || !r || !b || w < 0 || h < 0) return FALSE;
    // The frame is the region minus itself shrunk by w and h.
    cairo_region_t* inner = cairo_region_copy(r->rgn);
    cairo_region_t* tmp = cairo_region_copy(r->rgn);
    // Intersecting with copies moved left and right trims w pixels off each side. A span from 0 to
    // 20 with w 3 keeps 3 to 17, so the frame gets 0 to 3 and 17 to 20. The next loop does the
    // same vertically with h.
    for (int dx : {-w, w}) {
        cairo_region_t* s = cairo_region_copy(r->rgn);
        cairo_region_translate(s, dx, 0);
        cairo_region_intersect(inner, s);
        cairo_region_destroy(s);
    }
    for (int dy : {-h, h}) {
        cairo_region_t* s = cairo_region_copy(r->rgn);
        cairo_region_translate(s, 0, dy);
        cairo_region_intersect(inner, s);
        cairo_region_destroy(s);
    }
    // If w and h are both 0, inner equals the region, the difference is empty and no frame is
    // painted.
    cairo_region_subtract(tmp, inner);
    int n = cairo_region_num_rectangles(tmp);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t rc;
        cairo_region_get_rectangle(tmp, i, &rc);
        fill_device_rect(dc, RECT{rc.x, rc.y, rc.x + rc.width, rc.y + rc.height}, b);
    }
    // Both regions are private copies and must be freed here. The region behind the handle is only
    // read, so the caller can go on using it.
    cairo_region_destroy(inner);
    cairo_region_destroy(tmp);
    return TRUE;
}

}  // extern "C"

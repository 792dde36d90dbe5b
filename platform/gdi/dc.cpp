// Device contexts: creation, attributes, SaveDC/RestoreDC, mapping modes,
// clipping, device capabilities.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

#include "internal.h"
#include "zrplatform/window.h"

namespace zrm::gdi {

namespace {

// The screen's picture, of the size of the screen the windows are shown on
// (one for each size it has had: contexts on an earlier one keep theirs).
// The pictures live as long as the process; their table is never destroyed,
// so that contexts still in use at exit keep theirs.
cairo_surface_t* screen_surface(int width, int height) {
    // Guards the table, since contexts may be made on several threads at once. It covers the
    // lookup and creation of a picture, not later drawing on it.
    static std::mutex mu;
    static auto* surfaces = new std::map<std::pair<int, int>, cairo_surface_t*>;
    std::lock_guard<std::mutex> lk(mu);
    // A size not seen before gets a null entry here, and the reference lets the creation below
    // fill that entry in place. Two screen contexts of the same size therefore draw on one shared
    // picture.
    cairo_surface_t*& s = (*surfaces)[{width, height}];
    if (!s) {
        s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, 0, 0.5, 0.5);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    return s;
}

// Sizes below 1 are raised to 1, so a request for 0 x 5 gives a 1 x 5 picture. The caller owns the
// returned surface.
cairo_surface_t* white_surface(int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(w, 1), std::max(h, 1));
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    return s;
}
}  // namespace

// Frees own_surface but not surface, which may belong to a bitmap, a parent context or the screen
// table. The states are not released here either: DeleteDC does that before the object goes.
Dc::~Dc() {
    if (cr) cairo_destroy(cr);
    if (own_surface) cairo_surface_destroy(own_surface);
}

// Counts the pen, brush, font and palette that init_state put in the state, to balance the unrefs
// in release_state. The context has no cairo_t yet: the caller must go on to set_target or
// select_bitmap before anything is drawn.
Dc* new_dc(DcKind kind) {
    Dc* dc = new Dc();
    dc->type = OBJ_DC;
    dc->kind = kind;
    init_state(dc);
    ref(dc->st.pen);
    ref(dc->st.brush);
    ref(dc->st.font);
    ref(dc->st.palette);
    register_object(dc);
    return dc;
}

// The surface is borrowed, though the new cairo_t keeps a cairo reference to it while it lives.
// Not to be called between begin and end, because the cairo_save made by begin goes with the old
// cairo_t.
void set_target(Dc* dc, cairo_surface_t* surface) {
    if (dc->cr) cairo_destroy(dc->cr);
    dc->surface = surface;
    dc->cr = cairo_create(surface);
}

// The objects are shared and counted, but the clip is duplicated because OffsetClipRgn moves a
// region in place and set_clip destroys it. The bitmap pointer is copied without a count: SaveDC
// adds that one itself.
State copy_state(const State& st) {
    State c = st;
    ref(c.pen);
    ref(c.brush);
    ref(c.font);
    ref(c.palette);
    c.clip = st.clip ? cairo_region_copy(st.clip) : nullptr;
    return c;
}

// The counterpart of copy_state. It leaves st.bitmap alone, so the caller must deal with the
// bitmap and, for a live context, its selected_dcs count.
void release_state(State& st) {
    unref(st.pen);
    unref(st.brush);
    unref(st.font);
    unref(st.palette);
    if (st.clip) cairo_region_destroy(st.clip);
    st.clip = nullptr;
    st.pen = nullptr;
    st.brush = nullptr;
    st.font = nullptr;
    st.palette = nullptr;
}

// Moves both counts from the old bitmap to the new one: refs keeps the object alive, selected_dcs
// tells SelectObject that it is in use. The size and the cairo_t follow the bitmap, so every
// change of bitmap has to come through here. b must not be null.
void select_bitmap(Dc* dc, Bitmap* b) {
    if (dc->st.bitmap == b) return;
    if (dc->st.bitmap) {
        --dc->st.bitmap->selected_dcs;
        unref(dc->st.bitmap);
    }
    dc->st.bitmap = b;
    ++b->selected_dcs;
    ref(b);
    dc->width = b->width;
    dc->height = b->height;
    set_target(dc, b->surface);
}

// ---- coordinates ----

double scale_x(const Dc* dc) { return double(dc->st.vp_ext.cx) / dc->st.win_ext.cx; }
// Negative in the metric and English modes, where reset_extents makes the viewport's height
// negative so that y grows upwards. The window extent is a divisor, which is why set_extent
// refuses zero.
double scale_y(const Dc* dc) { return double(dc->st.vp_ext.cy) / dc->st.win_ext.cy; }

// Shift by the window origin, scale, then shift by the viewport origin. With MM_LOMETRIC at 96 dpi
// and both origins 0, y = 100 becomes 100 * -96 / 254 = -37.8, which the integer version below
// rounds to -38.
void lp_to_dp(const Dc* dc, double lx, double ly, double& dx, double& dy) {
    dx = (lx - dc->st.win_org.x) * scale_x(dc) + dc->st.vp_org.x;
    dy = (ly - dc->st.win_org.y) * scale_y(dc) + dc->st.vp_org.y;
}

POINT lp_to_dp(const Dc* dc, int x, int y) {
    double dx, dy;
    lp_to_dp(dc, x, y, dx, dy);
    return POINT{static_cast<LONG>(std::lround(dx)), static_cast<LONG>(std::lround(dy))};
}

// The exact inverse of lp_to_dp, taken in reverse order. It divides by the scale, so neither
// viewport extent may be zero; fix_isotropic and set_extent both keep to that.
void dp_to_lp(const Dc* dc, double dx, double dy, double& lx, double& ly) {
    lx = (dx - dc->st.vp_org.x) / scale_x(dc) + dc->st.win_org.x;
    ly = (dy - dc->st.vp_org.y) / scale_y(dc) + dc->st.win_org.y;
}

// The corners are sorted after mapping, because a negative scale swaps top and bottom. Callers can
// rely on a width and height that are not negative.
RECT lp_to_dp_rect(const Dc* dc, const RECT& r) {
    POINT a = lp_to_dp(dc, r.left, r.top), b = lp_to_dp(dc, r.right, r.bottom);
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// ---- drawing brackets ----

void apply_clip(const Dc* dc, cairo_t* cr) {
    // Any path left on the context would otherwise be added to the rectangles and widen the clip.
    cairo_new_path(cr);
    if (!dc->st.has_clip) return;
    int n = cairo_region_num_rectangles(dc->st.clip);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(dc->st.clip, i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    // A clip region without rectangles hides everything, unlike having no clip at all. The
    // rectangle of no size gives cairo_clip an empty area to clip to.
    if (n == 0) cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_clip(cr);
}

namespace {
// Sets up the cairo state for one drawing; the cairo_save is undone by the cairo_restore in end.
// Scale comes before offset, so the offset is scaled too: with base_scale 2 and off_x 10, x = 5
// lands at (5 + 10) * 2 = 30. The clip comes after both because its region is counted from the
// context's own origin.
void begin_state(Dc* dc) {
    cairo_t* cr = dc->cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    if (dc->base_scale != 1.0) cairo_scale(cr, dc->base_scale, dc->base_scale);
    if (dc->off_x || dc->off_y) cairo_translate(cr, dc->off_x, dc->off_y);
    apply_clip(dc, cr);
    // A child context draws on its parent's surface, so without this second clip it could paint
    // outside its own rectangle. cairo_clip intersects with the clip already set.
    if (dc->bounded) {
        cairo_rectangle(cr, 0, 0, dc->width, dc->height);
        cairo_clip(cr);
    }
    // Raster targets get hard edges, so that pixels are either painted or left. Vector targets
    // keep smoothing.
    cairo_set_antialias(cr, dc->vector ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}
}  // namespace

// Opens a drawing bracket and copies in the caller's bits of a DIB section as a whole, so the
// drawing may read or change any pixel. Each begin needs its end.
void begin(Dc* dc) {
    if (dc->st.bitmap && dc->st.bitmap->bits) dib_pull(dc->st.bitmap);
    begin_state(dc);
}

// A cheaper begin for shapes: once the bits have been exchanged in full, copying in is put off and
// touch does it for the rows and columns a shape reaches. A drawing opened this way must therefore
// call touch for each shape before painting it, or it paints over stale pixels.
void begin_shape(Dc* dc) {
    Bitmap* b = dc->st.bitmap;
    // The first exchange with the caller's bits converts them all.
    if (b && b->bits && b->synced_bits.size() == b->bits_size) dc->pull_by_rows = true;
    else if (b && b->bits) dib_pull(b);
    begin_state(dc);
}

// A monochrome bitmap holds black and white only: what was drawn in
// colour or with grey edges is thresholded.
void keep_mono(Dc* dc) {
    if (!dc->st.bitmap || !dc->st.bitmap->mono) return;
    cairo_surface_t* s = dc->st.bitmap->surface;
    // Direct access to a cairo image needs a flush before the pixels are read and a mark_dirty
    // after they are written.
    cairo_surface_flush(s);
    unsigned char* d = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < dc->st.bitmap->height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(d + y * stride);
        for (int x = 0; x < dc->st.bitmap->width; ++x) {
            uint32_t v = row[x];
            // The limit is 3 * 128: grey 0x80 sums to 384 and turns white, 0x7F sums to 381 and
            // turns black. Pure red, with 255, turns black, and yellow, with 510, turns white.
            int sum = ((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF);
            row[x] = sum >= 384 ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
    cairo_surface_mark_dirty(s);
}

namespace {
// The ends are inverted so that min and max against any real span give that span, with no special
// case for a row not reached yet.
constexpr Span kNone{INT_MAX, INT_MIN};

// v rounded down or up, for v well inside the range of int.
int floor_int(double v) {
    // The cast cuts towards zero, so negative fractions need the correction: -1.5 gives i = -1,
    // and as v < i the result is -2. 2.5 stays at 2.
    const int i = static_cast<int>(v);
    return i - (v < i);
}
int ceil_int(double v) {
    const int i = static_cast<int>(v);
    return i + (v > i);
}

// The pixels a stroke of the current path can reach, row by row from
// row a, within the w x h pixels of the target: those whose square
// comes within the pen's reach (half its width, the miter of a join,
// the corner of a square cap) of a segment of the flattened path, and a
// pixel more on each side. False where the path is too long or not
// finite to be followed row by row.
bool stroke_rows(cairo_t* cr, int w, int h, int& a, std::vector<Span>& rows) {
    cairo_path_t* path = cairo_copy_path_flat(cr);
    if (!path || path->status != CAIRO_STATUS_SUCCESS) {
        if (path) cairo_path_destroy(path);
        return false;
    }
    // cairo_copy_path_flat gives points in user space, while the rows wanted are device rows, so
    // each point goes through this matrix by hand.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const cairo_path_data_t* data = path->data;
    const int n = path->num_data;
    // Where the path runs, and whether it has joins.
    bool joins = false;
    double miny = INFINITY, maxy = -INFINITY;
    int points = 0;
    for (int i = 0; i < n; i += data[i].header.length) {
        const cairo_path_data_t& d = data[i];
        if (d.header.type == CAIRO_PATH_CLOSE_PATH) {
            joins = true;
            continue;
        }
        // Counts the points of the current subpath. Two points make a single line with no corner;
        // the third brings a join, and only then can a miter stick out.
        points = d.header.type == CAIRO_PATH_MOVE_TO ? 1 : points + 1;
        if (points >= 3) joins = true;
        const double y = m.yx * data[i + 1].point.x + m.yy * data[i + 1].point.y + m.y0;
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
    }
    double wx = cairo_get_line_width(cr), wy = 0, hx = 0, hy = cairo_get_line_width(cr);
    cairo_user_to_device_distance(cr, &wx, &wy);
    cairo_user_to_device_distance(cr, &hx, &hy);
    // The pen's width is measured in device space along both axes and the larger one counts. A
    // width of 3 under a scale of 2 gives 6, a reach of 3; with joins and a miter limit of 10 the
    // reach grows to 30.
    double reach = std::max(std::hypot(wx, wy), std::hypot(hx, hy)) / 2;
    if (joins && cairo_get_line_join(cr) == CAIRO_LINE_JOIN_MITER) reach *= std::max(1.0, cairo_get_miter_limit(cr));
    if (cairo_get_line_cap(cr) == CAIRO_LINE_CAP_SQUARE) reach *= M_SQRT2;
    // A row is reached from the segment's part whose height is within the
    // reach of the row's square (and a little for the path's rounding).
    const double band = reach + 0.6;
    // Must come before the test for finite values: with no points miny and maxy are still
    // infinite, and an empty path would be reported as one that can't be followed.
    if (miny > maxy) {  // no points: nothing is drawn
        cairo_path_destroy(path);
        rows.clear();
        a = 0;
        return true;
    }
    // The limit on reach also keeps the later conversions to int in range, since columns are
    // clamped to bounds made from it.
    if (!(std::isfinite(miny) && std::isfinite(maxy) && std::isfinite(reach) && reach < 1e6)) {
        cairo_path_destroy(path);
        return false;
    }
    // Rows a up to but not including b. A level line at y = 10.5 with a pen 1 wide has a reach of
    // 0.5 and a band of 1.1, so a = floor(9.4) = 9 and b = ceil(11.6) = 12.
    a = floor_int(std::clamp(miny - band, 0.0, double(h)));
    const int b = ceil_int(std::clamp(maxy + band, 0.0, double(h)));
    rows.assign(static_cast<size_t>(std::max(b - a, 0)), kNone);
    // Each segment's columns in the rows within its reach.
    const double left = -reach - 2, right = w + reach + 2;  // columns beyond these are cut anyway
    // Counts the rows visited over all segments. For h = 100 the limit is 64 * 100 + 4096 = 10496;
    // past that the function gives up and touch uses the stroke's bounding box, which costs less
    // than following a long, dense path.
    long work = 0;
    bool ok = true;
    double px = 0, py = 0, sx = 0, sy = 0;
    for (int i = 0; i < n && ok; i += data[i].header.length) {
        const cairo_path_data_t& d = data[i];
        // A close command carries no point of its own: its segment runs back to the start of the
        // subpath, held in sx and sy.
        double qx = sx, qy = sy;
        if (d.header.type != CAIRO_PATH_CLOSE_PATH) {
            const double ux = data[i + 1].point.x, uy = data[i + 1].point.y;
            qx = m.xx * ux + m.xy * uy + m.x0;
            qy = m.yx * ux + m.yy * uy + m.y0;
        }
        if (d.header.type == CAIRO_PATH_MOVE_TO) px = sx = qx, py = sy = qy;  // a dot where a cap reaches
        if (!std::isfinite(qx) || !std::isfinite(px)) {
            ok = false;
            break;
        }
        const double lo = std::min(py, qy), hi = std::max(py, qy), dy = qy - py;
        // The clamp starts at -1 rather than 0 so that a segment wholly above the target yields no
        // rows. The height is clamped before conversion because far-off points may not fit an int.
        const int y0 = std::max(a, floor_int(std::clamp(lo - band, -1.0, double(h))));
        const int y1 = std::min(b, ceil_int(std::clamp(hi + band, -1.0, double(h))));
        work += std::max(0, y1 - y0);
        if (work > 64L * h + 4096) ok = false;
        for (int y = y0; y < y1 && ok; ++y) {
            // The segment's part within the band of the row's centre.
            double x0 = px, x1 = qx;
            // A nearly level segment has no useful slope to divide by, so its whole width counts
            // in each row it reaches.
            if (std::fabs(dy) > 1e-9) {
                // For a line from (0, 0) to (100, 100) with reach 0.5 and band 1.1, row 50 gives
                // t0 = 0.494 and t1 = 0.516, so x runs from 49.4 to 51.6. With the reach and the
                // spare pixel the span is 47 to 54, the right end excluded.
                const double t0 = std::clamp((y + 0.5 - band - py) / dy, 0.0, 1.0);
                const double t1 = std::clamp((y + 0.5 + band - py) / dy, 0.0, 1.0);
                x0 = px + t0 * (qx - px);
                x1 = px + t1 * (qx - px);
            }
            // t0 and t1 come out reversed for a segment running upwards, and a segment may also
            // run leftwards, so the ends are ordered here.
            if (x0 > x1) std::swap(x0, x1);
            Span& s = rows[static_cast<size_t>(y - a)];
            s.l = std::min(s.l, floor_int(std::clamp(x0 - reach, left, right)) - 1);
            s.r = std::max(s.r, ceil_int(std::clamp(x1 + reach, left, right)) + 1);
        }
        px = qx;
        py = qy;
    }
    cairo_path_destroy(path);
    return ok;
}

// Adds what a drawing reaches, rows a, a + 1, ..., to the drawing's reach.
// Where the caller's pixels are copied in as they are reached, the
// columns a row's reach grows by are copied in (the parts copied in
// before may be drawn on already); pixels that share a byte go whole rows.
void reach(Dc* dc, int a, std::vector<Span>& rows) {
    // Needs a bitmap with caller's bits; touch has checked that. rows is used as working space and
    // its contents are not to be relied on afterwards.
    Bitmap* bm = dc->st.bitmap;
    const bool whole_rows = bm->dibinfo.info.biBitCount < 8;
    for (Span& s : rows) {
        if (s.empty()) continue;
        if (whole_rows) s = Span{0, bm->width};
        // Spans may start up to a few pixels outside the target or beyond its right edge, so they
        // are cut before they index pixels.
        s.l = std::clamp(s.l, 0, bm->width);
        s.r = std::clamp(s.r, 0, bm->width);
    }
    if (!dc->touched) {  // the drawing's first shape
        dc->touched = true;
        dc->reach_y0 = a;
        // The swap takes over the rows without copying them and leaves the old buffer in rows,
        // which is the context's scratch vector, for the next shape.
        dc->reach.swap(rows);
        if (dc->pull_by_rows) dib_pull_rows(bm, a, dc->reach);
        return;
    }
    // The reach's rows grown to take these.
    const int end = a + static_cast<int>(rows.size());
    // A reach of rows 10 to 14 that is to take rows 7 to 9 gets three unreached rows put in front,
    // and reach_y0 becomes 7. The start must be moved before the end is compared below, as that
    // sum uses it.
    if (!rows.empty() && a < dc->reach_y0) {
        dc->reach.insert(dc->reach.begin(), static_cast<size_t>(dc->reach_y0 - a), kNone);
        dc->reach_y0 = a;
    }
    if (end > dc->reach_y0 + static_cast<int>(dc->reach.size()))
        dc->reach.resize(static_cast<size_t>(end - dc->reach_y0), kNone);
    // Each row's new columns on both sides of those copied in before.
    std::vector<Span> before(rows.size(), kNone), after(rows.size(), kNone);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Span s = rows[i];
        if (s.empty()) continue;
        Span& was = dc->reach[static_cast<size_t>(a + static_cast<int>(i) - dc->reach_y0)];
        if (was.empty()) {
            before[i] = s;
            was = s;
            continue;
        }
        // One span is kept for each row, so a gap between two shapes is taken in as well. With 10
        // to 20 reached before, a new 5 to 25 copies in 5 to 10 and 20 to 25; a new 30 to 40
        // copies in 20 to 40.
        const Span now{std::min(was.l, s.l), std::max(was.r, s.r)};
        if (now.l < was.l) before[i] = Span{now.l, was.l};
        if (now.r > was.r) after[i] = Span{was.r, now.r};
        was = now;
    }
    // Only the newly gained columns are copied in. Copying the old ones again would wipe out what
    // this drawing has already painted there.
    if (dc->pull_by_rows) {
        dib_pull_rows(bm, a, before);
        dib_pull_rows(bm, a, after);
    }
}
}  // namespace

// Records what the current path will paint, so that end writes back just those rows. Call it after
// the path is built and before cairo_fill or cairo_stroke, which consume the path; the pen's
// width, cap and join must be set by then too, because stroke_rows reads them.
void touch(Dc* dc, cairo_t* cr, bool stroke) {
    if (cr != dc->cr) return;  // a mask of a mix mode: the pixel path compares every row
    if (!dc->st.bitmap || !dc->st.bitmap->bits) return;  // only DIB sections keep a copy in step
    const int w = dc->st.bitmap->width, h = dc->st.bitmap->height;
    std::vector<Span>& rows = dc->reach_scratch;
    int a = 0;
    // Fills, and strokes too long or not finite to be followed, are taken as one bounding box with
    // the same columns in each row. That may be more than is painted, but not less.
    if (!stroke || !stroke_rows(cr, w, h, a, rows)) {
        double x0, y0, x1, y1;
        if (stroke) cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
        else cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
        // Cairo gives the extents in user space. The corners are ordered again below, since the
        // transform may turn them round.
        cairo_user_to_device(cr, &x0, &y0);
        cairo_user_to_device(cr, &x1, &y1);
        // Keeps the values within two pixels of the target, so that the conversion to int holds
        // however far off the shape lies.
        const auto within = [](double v, int most) { return std::clamp(v, -2.0, most + 2.0); };
        a = std::max(0, floor_int(within(std::min(y0, y1), h)) - 1);
        const int b = std::min(h, ceil_int(within(std::max(y0, y1), h)) + 1);
        const Span s{floor_int(within(std::min(x0, x1), w)) - 1, ceil_int(within(std::max(x0, x1), w)) + 1};
        rows.assign(static_cast<size_t>(std::max(b - a, 0)), s);
    }
    reach(dc, a, rows);
}

// Closes the bracket. The thresholding comes before the copy back, so the caller's bits of a
// monochrome bitmap receive the final black and white, and the flush makes cairo's drawing visible
// to that copy.
void end(Dc* dc) {
    cairo_restore(dc->cr);
    keep_mono(dc);
    if (dc->st.bitmap && dc->st.bitmap->bits) {
        cairo_surface_flush(dc->surface);
        // A drawing that never called touch has not said what it painted, so the whole bitmap is
        // written back.
        if (dc->touched) dib_push_rows(dc->st.bitmap, dc->reach_y0, dc->reach);
        else dib_push(dc->st.bitmap);
    }
    // The reach belongs to one bracket. Left set, it would make the next drawing's first shape
    // join old rows, and pull_by_rows would carry over into a plain begin.
    dc->touched = false;
    dc->pull_by_rows = false;
    dc->reach.clear();
}

// Takes device coordinates counted from the context's own origin. The right and bottom edges are
// outside: with width 100, x = 99 may be visible and x = 100 is not.
bool visible(const Dc* dc, int x, int y) {
    if (x < 0 || y < 0 || x >= dc->width || y >= dc->height) return false;
    return !dc->st.has_clip || cairo_region_contains_point(dc->st.clip, x, y);
}

// Gives direct access to the 32-bit pixels, with the pointer at the context's own (0, 0): offsets
// 10 and 20 with a stride of 400 add 20 * 400 + 10 * 4 = 8040 bytes. Null means no raster target,
// and stride is then not set. The clip does not apply to such writes, so the caller has to test
// it, and pixels_done must follow any change.
unsigned char* pixels(Dc* dc, int& stride) {
    if (dc->vector || !dc->surface || cairo_surface_get_type(dc->surface) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    if (dc->st.bitmap && dc->st.bitmap->bits) dib_pull(dc->st.bitmap);
    cairo_surface_flush(dc->surface);
    stride = cairo_image_surface_get_stride(dc->surface);
    return cairo_image_surface_get_data(dc->surface) + dc->off_y * stride + dc->off_x * 4;
}

// mark_dirty comes first so that cairo takes note of the caller's writes before keep_mono flushes
// and reads the surface. Nothing is known of which rows changed, so all are pushed.
void pixels_done(Dc* dc) {
    cairo_surface_mark_dirty(dc->surface);
    keep_mono(dc);
    if (dc->st.bitmap && dc->st.bitmap->bits) dib_push(dc->st.bitmap);
}

// ---- colours and brushes ----

COLORREF resolve_colour(const Dc* dc, COLORREF c) {
    // The high byte marks a palette index, held in the low 16 bits. An index past the palette's
    // end, or no palette, gives black.
    if ((c >> 24) == 0x01) {  // PALETTEINDEX
        const Palette* p = dc->st.palette;
        UINT i = c & 0xFFFF;
        if (p && i < p->entries.size()) return RGB(p->entries[i].peRed, p->entries[i].peGreen, p->entries[i].peBlue);
        return RGB(0, 0, 0);
    }
    // Any other high byte is dropped: 0x02102030 is used as the plain colour 0x102030.
    return c & 0xFFFFFF;
}

void set_source(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

static bool hatch_bit(int hatch, int x, int y) {
    // The mask also wraps negative coordinates the right way for an 8 x 8 tile: -1 & 7 is 7, where
    // -1 % 8 would be -1.
    x &= 7;
    y &= 7;
    switch (hatch) {
        case HS_HORIZONTAL: return y == 7;
        case HS_VERTICAL: return x == 7;
        case HS_FDIAGONAL: return x == y;
        case HS_BDIAGONAL: return x == 7 - y;
        case HS_CROSS: return x == 7 || y == 7;
        case HS_DIAGCROSS: return x == y || x == 7 - y;
        default: return false;
    }
}

// A brush marked dc_brush has its colour looked up at drawing time, so SetDCBrushColor takes
// effect without selecting the brush again.
static COLORREF brush_colour(const Dc* dc, const Brush* b) {
    return resolve_colour(dc, b->dc_brush ? dc->st.dc_brush : b->colour);
}

// The brush's colour at one device pixel, counted from the brush origin. Hatch gaps come back in
// the background colour whatever the background mode is, so a caller wanting them transparent must
// deal with that itself, as brush_source does.
COLORREF brush_pixel(const Dc* dc, const Brush* b, int x, int y) {
    int bx = x - dc->st.brush_org.x, by = y - dc->st.brush_org.y;
    if (b->style == BS_HATCHED)
        return hatch_bit(b->hatch, bx, by) ? brush_colour(dc, b) : resolve_colour(dc, dc->st.bk);
    if (b->style == BS_PATTERN && b->pattern) {
        int w = cairo_image_surface_get_width(b->pattern), h = cairo_image_surface_get_height(b->pattern);
        cairo_surface_flush(b->pattern);
        const unsigned char* d = cairo_image_surface_get_data(b->pattern);
        int stride = cairo_image_surface_get_stride(b->pattern);
        // Two steps because % keeps the sign: for bx = -3 and w = 8, -3 % 8 is -3, plus 8 is 5,
        // and 5 % 8 stays 5.
        int px = ((bx % w) + w) % w, py = ((by % h) + h) % h;
        COLORREF c = from_pixel(reinterpret_cast<const uint32_t*>(d + py * stride)[px]);
        // A monochrome pattern has no colours of its own: black pixels take the context's text
        // colour, the others its background colour, both as they are at drawing time.
        if (b->mono_pattern) return c == RGB(0, 0, 0) ? dc->st.text : dc->st.bk;
        return c;
    }
    return brush_colour(dc, b);
}

// Sets the brush as the cairo source. False means there is nothing to paint with, and the source
// is then unchanged, so the caller must skip the fill.
bool brush_source(Dc* dc, Brush* b) {
    if (!b || b->style == BS_NULL) return false;
    cairo_t* cr = dc->cr;
    if (b->style == BS_SOLID) {
        set_source(cr, brush_colour(dc, b));
        return true;
    }
    // Hatches and patterns: a repeating tile.
    int w = 8, h = 8;
    if (b->style == BS_PATTERN && b->pattern) {
        w = cairo_image_surface_get_width(b->pattern);
        h = cairo_image_surface_get_height(b->pattern);
    }
    // Only a hatch drawn in TRANSPARENT mode lets the target show through its gaps. That needs a
    // tile with an alpha channel, where a pixel of 0 paints nothing.
    bool transparent_gaps = b->style == BS_HATCHED && dc->st.bk_mode == TRANSPARENT;
    cairo_surface_t* tile =
        cairo_image_surface_create(transparent_gaps ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
    unsigned char* d = cairo_image_surface_get_data(tile);
    int stride = cairo_image_surface_get_stride(tile);
    Dc probe;  // brush origin 0: the tile is placed at the brush origin below
    // Copies the pointers without counting them. That is enough while the tile is filled, since
    // brush_pixel only reads them.
    probe.st = dc->st;
    probe.st.brush_org = POINT{0, 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t px;
            if (b->style == BS_HATCHED && !hatch_bit(b->hatch, x, y) && transparent_gaps)
                px = 0;
            else
                px = to_pixel(brush_pixel(&probe, b, x, y));
            reinterpret_cast<uint32_t*>(d + y * stride)[x] = px;
        }
    probe.st = State{};  // not ours to release
    probe.type = 0;
    // The tile was filled behind cairo's back, so cairo must be told before it is used as a
    // source.
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(tile);
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    // A pattern's matrix leads from user space to the tile, hence the minus signs: with the brush
    // origin at x = 3, x = 3 on the target reads column 0 of the tile.
    cairo_matrix_init_translate(&m, -dc->st.brush_org.x, -dc->st.brush_org.y);
    cairo_pattern_set_matrix(pat, &m);
    cairo_set_source(cr, pat);
    // The cairo_t holds the pattern and the pattern holds the tile, so both can be let go here.
    cairo_pattern_destroy(pat);
    cairo_surface_destroy(tile);
    return true;
}

// Works in device coordinates with right and bottom excluded, and without regard to the mapping
// mode. An empty rectangle returns before begin, which spares a DIB section the copying both ways.
void fill_device_rect(Dc* dc, const RECT& r, Brush* b) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    begin(dc);
    if (brush_source(dc, b)) {
        cairo_rectangle(dc->cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        touch(dc, dc->cr, false);
        cairo_fill(dc->cr);
    }
    end(dc);
}

}  // namespace zrm::gdi

namespace zrm::gdi {

// The size is raised to at least 1 just as white_surface does it, so the context and its surface
// agree.
HDC create_surface_dc(int width, int height) {
    Dc* dc = new_dc(DcKind::Surface);
    dc->own_surface = white_surface(width, height);
    dc->width = std::max(width, 1);
    dc->height = std::max(height, 1);
    set_target(dc, dc->own_surface);
    return reinterpret_cast<HDC>(dc);
}

// The child has no pixels of its own: it draws on the parent's surface through an offset, and
// nested children add up their offsets. The resolution is taken over, but not the parent's clip or
// selected objects.
HDC create_child_dc(HDC parent, int x, int y, int width, int height) {
    Dc* p = dc_of(parent);
    if (!p || p->vector || width <= 0 || height <= 0) return nullptr;
    x = std::clamp(x, 0, p->width);
    y = std::clamp(y, 0, p->height);
    Dc* dc = new_dc(DcKind::Surface);
    dc->off_x = p->off_x + x;
    dc->off_y = p->off_y + y;
    // The child is cut to fit the parent: at x = 90 in a parent 100 wide, a width of 50 becomes
    // 10.
    dc->width = std::max(1, std::min(width, p->width - x));
    dc->height = std::max(1, std::min(height, p->height - y));
    dc->dpi_x = p->dpi_x;
    dc->dpi_y = p->dpi_y;
    dc->bounded = true;
    set_target(dc, p->surface);
    return reinterpret_cast<HDC>(dc);
}

// Writes the whole surface, so for a child context that is the parent's complete picture and not
// just the child's part. A DIB section's bits are copied in first, to include what the caller
// wrote to them directly.
bool write_png(HDC hdc, const std::string& path) {
    Dc* dc = dc_of(hdc);
    if (!dc || dc->vector || !dc->surface) return false;
    if (dc->st.bitmap && dc->st.bitmap->bits) dib_pull(dc->st.bitmap);
    cairo_surface_flush(dc->surface);
    return cairo_surface_write_to_png(dc->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// Without a paint function the result is a white picture. The function must leave the context
// alive, since it is still needed for writing and is deleted here.
bool render_png(int width, int height, const std::function<void(HDC)>& paint, const std::string& path) {
    HDC hdc = create_surface_dc(width, height);
    if (paint) paint(hdc);
    bool ok = write_png(hdc, path);
    DeleteDC(hdc);
    return ok;
}

}  // namespace zrm::gdi

using namespace zrm::gdi;

namespace {

Dc* checked(HDC h) {
    Dc* dc = dc_of(h);
    if (!dc) SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

// The window extent holds the logical units in an inch and the viewport extent the pixels in an
// inch, so their quotient is pixels per unit: MM_TWIPS at 96 dpi gives 96 / 1440, or 15 units to a
// pixel. The isotropic mode starts out like MM_LOMETRIC.
void reset_extents(Dc* dc, int mode) {
    State& s = dc->st;
    int per_inch = 0;
    switch (mode) {
        case MM_LOMETRIC: per_inch = 254; break;
        case MM_HIMETRIC: per_inch = 2540; break;
        case MM_LOENGLISH: per_inch = 100; break;
        case MM_HIENGLISH: per_inch = 1000; break;
        case MM_TWIPS: per_inch = 1440; break;
        case MM_ISOTROPIC: per_inch = 254; break;
        default: break;
    }
    if (mode == MM_TEXT) {
        s.win_ext = SIZE{1, 1};
        s.vp_ext = SIZE{1, 1};
    } else if (per_inch) {
        s.win_ext = SIZE{per_inch, per_inch};
        // The negative height makes y grow upwards in all modes but MM_TEXT.
        s.vp_ext = SIZE{dc->dpi_x, -dc->dpi_y};
    }
}

// Isotropic mode keeps one unit the same length on both axes: the
// viewport extent shrinks on the axis that would be stretched more.
void fix_isotropic(Dc* dc) {
    State& s = dc->st;
    if (s.map_mode != MM_ISOTROPIC) return;
    double xs = std::fabs(double(s.vp_ext.cx) / s.win_ext.cx);
    double ys = std::fabs(double(s.vp_ext.cy) / s.win_ext.cy);
    if (xs > ys) {
        // With a window of 100 x 100 and a viewport of 300 x 200, the scales are 3 and 2, so the
        // width becomes 100 * 200 / 100 = 200. The sign is put back afterwards, so that an axis
        // turned round stays so.
        LONG v = MulDiv(std::abs(s.win_ext.cx), std::abs(s.vp_ext.cy), std::abs(s.win_ext.cy));
        s.vp_ext.cx = s.vp_ext.cx < 0 ? -v : v;
    } else if (ys > xs) {
        LONG v = MulDiv(std::abs(s.win_ext.cy), std::abs(s.vp_ext.cx), std::abs(s.win_ext.cx));
        s.vp_ext.cy = s.vp_ext.cy < 0 ? -v : v;
    }
    // The rounding in MulDiv can bring a small extent down to 0, which would make the scale 0 and
    // dp_to_lp divide by it.
    if (s.vp_ext.cx == 0) s.vp_ext.cx = 1;
    if (s.vp_ext.cy == 0) s.vp_ext.cy = 1;
}

// Extents count only in the two scalable modes.
BOOL set_extent(HDC hdc, SIZE State::*field, int x, int y, LPSIZE old) {
    Dc* dc = checked(hdc);
    if (!dc) return FALSE;
    // The old extent is reported even when the call goes on to change nothing.
    if (old) *old = dc->st.*field;
    if (dc->st.map_mode != MM_ISOTROPIC && dc->st.map_mode != MM_ANISOTROPIC) return TRUE;
    if (x == 0 || y == 0) return FALSE;
    dc->st.*field = SIZE{x, y};
    // The fitted viewport replaces the requested one, so the order of calls matters in isotropic
    // mode. Window 300 x 200 and then viewport 300 x 200 keeps 300 x 200; the other way round,
    // starting from the square default window, the viewport is first cut to 200 x 200 and then to
    // 200 x 133.
    fix_isotropic(dc);
    return TRUE;
}

// Stands for "no clip" where a region is needed to combine with. The caller owns the result.
cairo_region_t* full_region(const Dc* dc) {
    cairo_rectangle_int_t r{0, 0, dc->width, dc->height};
    return cairo_region_create_rectangle(&r);
}

int clip_kind(const Dc* dc) {
    // No clip counts as one plain rectangle, the whole context, while a clip that has become empty
    // is NULLREGION.
    if (!dc->st.has_clip) return SIMPLEREGION;
    int n = cairo_region_num_rectangles(dc->st.clip);
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Takes ownership of r, and null removes the clip. r must be a region of its own and not the
// current clip, which is destroyed first.
void set_clip(Dc* dc, cairo_region_t* r) {
    if (dc->st.clip) cairo_region_destroy(dc->st.clip);
    dc->st.clip = r;
    dc->st.has_clip = r != nullptr;
}

}  // namespace

extern "C" {

// A null handle is accepted and leaves the resolution at its default. From a source context only
// the resolution is taken; the new one starts with a 1 x 1 monochrome bitmap, so a larger bitmap
// must be selected before useful drawing.
HDC CreateCompatibleDC(HDC hdc) {
    Dc* src = hdc ? checked(hdc) : nullptr;
    if (hdc && !src) return nullptr;
    Dc* dc = new_dc(DcKind::Memory);
    dc->default_bitmap = new_bitmap(1, 1, true);
    dc->default_bitmap->stock = true;  // never deleted through a handle
    if (src) {
        dc->dpi_x = src->dpi_x;
        dc->dpi_y = src->dpi_y;
    }
    select_bitmap(dc, dc->default_bitmap);
    return reinterpret_cast<HDC>(dc);
}

// Without a window the context covers the screen picture of the current size. It borrows that
// picture, so drawings stay on it after the context is released.
HDC GetDC(HWND hwnd) {
    if (hwnd) {
        HDC dc = get_window_dc(hwnd);
        if (!dc) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return dc;
    }
    const RECT screen = zrm::screen_area().screen;
    Dc* dc = new_dc(DcKind::Screen);
    dc->width = std::max<LONG>(1, screen.right - screen.left);
    dc->height = std::max<LONG>(1, screen.bottom - screen.top);
    set_target(dc, screen_surface(dc->width, dc->height));
    return reinterpret_cast<HDC>(dc);
}

int ReleaseDC(HWND hwnd, HDC hdc) {
    Dc* dc = dc_of(hdc);
    // The kind must fit the way the context was obtained: a surface context with a window, a
    // screen context without one. Memory contexts are refused either way and go through DeleteDC.
    if (!dc || dc->kind != (hwnd ? DcKind::Surface : DcKind::Screen)) return 0;
    return DeleteDC(hdc);
}

BOOL DeleteDC(HDC hdc) {
    Dc* dc = checked(hdc);
    if (!dc) return FALSE;
    // The listener is told first, while the state and the bitmap are still in place.
    if (dc->listener) dc->listener->closing(dc);
    for (auto& s : dc->saved) {
        // A saved state holds a plain reference to its bitmap and was never counted in
        // selected_dcs, so only the reference is given back.
        unref(s.bitmap);
        release_state(s);
    }
    dc->saved.clear();
    release_state(dc->st);
    Bitmap* bm = dc->st.bitmap;
    if (bm) {
        // The selected bitmap carries both counts, and release_state touches neither. With
        // selected_dcs lowered, the bitmap can be selected into another context.
        --bm->selected_dcs;
        dc->st.bitmap = nullptr;
        unref(bm);
    }
    if (dc->default_bitmap) {
        dc->default_bitmap->stock = false;
        dc->default_bitmap->deleted = true;
        // The pair leaves the count as it was, but makes unref run once with deleted already set,
        // even if nobody holds the object any more. The context itself is ended the same way
        // below.
        ref(dc->default_bitmap);
        unref(dc->default_bitmap);
    }
    dc->deleted = true;
    ref(dc);
    unref(dc);
    return TRUE;
}

int SaveDC(HDC hdc) {
    Dc* dc = checked(hdc);
    if (!dc) return 0;
    State s = copy_state(dc->st);
    // Keeps the bitmap alive for RestoreDC even if another is selected meanwhile. It is not
    // counted as selected, so it may go into another context in between.
    ref(s.bitmap);
    dc->saved.push_back(s);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
    Dc* dc = checked(hdc);
    if (!dc) return FALSE;
    int n = static_cast<int>(dc->saved.size());
    // Negative levels count back from the newest: with three saved states -1 becomes 3 and -3
    // becomes 1. Level 0 is refused.
    if (level < 0) level = n + 1 + level;
    if (level < 1 || level > n) return FALSE;
    // States above the wanted one are dropped for good. With three saved, restoring level 1
    // discards 3 and 2, and applying 1 leaves none.
    while (static_cast<int>(dc->saved.size()) > level) {
        unref(dc->saved.back().bitmap);
        release_state(dc->saved.back());
        dc->saved.pop_back();
    }
    State s = dc->saved.back();
    dc->saved.pop_back();
    Bitmap* want = s.bitmap;
    // The current bitmap is carried through the change of state, so that its counts stay right and
    // select_bitmap can then swap it properly, with size and cairo_t. The saved reference to the
    // wanted bitmap is given up last, after select_bitmap has taken its own.
    s.bitmap = dc->st.bitmap;
    release_state(dc->st);
    dc->st = s;
    if (want && want != dc->st.bitmap) select_bitmap(dc, want);
    unref(want);
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    Dc* dc = checked(hdc);
    Object* o = lookup(obj);
    if (!dc || !o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto swap_in = [&](auto*& slot, auto* value) -> HGDIOBJ {
        auto* old = slot;
        // Counting the new object before letting go of the old one matters when both are the same:
        // the count cannot touch zero in between.
        ref(value);
        slot = value;
        unref(old);
        return old;
    };
    switch (o->type) {
        case OBJ_PEN: return swap_in(dc->st.pen, static_cast<Pen*>(o));
        case OBJ_BRUSH: return swap_in(dc->st.brush, static_cast<Brush*>(o));
        case OBJ_FONT: return swap_in(dc->st.font, static_cast<Font*>(o));
        // For a region the result is the kind of clip, cast to a handle, and not a previous
        // object. The region is copied, so the caller keeps its own.
        case OBJ_REGION: return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(hdc, static_cast<HRGN>(obj))));
        case OBJ_BITMAP: {
            auto* b = static_cast<Bitmap*>(o);
            // Other kinds of context draw on a fixed surface and cannot take a bitmap.
            if (dc->kind != DcKind::Memory) return nullptr;
            if (b == dc->st.bitmap) return b;
            if (b->selected_dcs > 0) return nullptr;  // already in another context
            Bitmap* old = dc->st.bitmap;
            if (old) ref(old);
            select_bitmap(dc, b);
            // The count is lowered directly rather than through unref, so the old bitmap is not
            // freed here even when nothing else refers to it.
            if (old) old->refs--;  // the caller holds the returned handle
            return old;
        }
        default: return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    Dc* dc = checked(hdc);
    if (!dc) return nullptr;
    switch (type) {
        case OBJ_PEN: return dc->st.pen;
        case OBJ_BRUSH: return dc->st.brush;
        case OBJ_FONT: return dc->st.font;
        case OBJ_BITMAP: return dc->st.bitmap;
        case OBJ_PAL: return dc->st.palette;
        default: return nullptr;
    }
}

COLORREF SetDCBrushColor(HDC hdc, COLORREF c) {
    COLORREF old = CLR_INVALID;
    // CLR_INVALID tells a failed call from an old colour, as it is returned unless the swap
    // succeeded.
    return swap_field(hdc, &State::dc_brush, c, &old) ? old : CLR_INVALID;
}

COLORREF SetDCPenColor(HDC hdc, COLORREF c) {
    COLORREF old = CLR_INVALID;
    return swap_field(hdc, &State::dc_pen, c, &old) ? old : CLR_INVALID;
}

int GetDeviceCaps(HDC hdc, int index) {
    Dc* dc = checked(hdc);
    if (!dc) return 0;
    bool printer = dc->technology == DT_RASPRINTER;
    switch (index) {
        case DRIVERVERSION: return 0x4000;
        case TECHNOLOGY: return dc->technology;
        // Pixels to millimetres: 1920 pixels at 96 dpi give 1920 * 25.4 / 96 = 508.
        case HORZSIZE: return static_cast<int>(std::lround(dc->width * 25.4 / dc->dpi_x));
        case VERTSIZE: return static_cast<int>(std::lround(dc->height * 25.4 / dc->dpi_y));
        case HORZRES: return dc->width;
        case VERTRES: return dc->height;
        // Contexts without a bitmap report 32 bits. A memory context fresh from CreateCompatibleDC
        // reports 1, because of its monochrome bitmap.
        case BITSPIXEL: return dc->st.bitmap ? (dc->st.bitmap->mono ? 1 : 32) : 32;
        case PLANES: return 1;
        case NUMBRUSHES: return -1;
        case NUMPENS: return -1;
        case NUMFONTS: return 0;
        case NUMCOLORS: return (dc->st.bitmap && dc->st.bitmap->mono) ? 2 : -1;
        case ASPECTX: return 36;
        case ASPECTY: return 36;
        case ASPECTXY: return 51;
        case LOGPIXELSX: return dc->dpi_x;
        case LOGPIXELSY: return dc->dpi_y;
        case SIZEPALETTE: return 0;
        case NUMRESERVED: return 20;
        case COLORRES: return 24;
        case PHYSICALWIDTH: return printer ? dc->phys_w : 0;
        case PHYSICALHEIGHT: return printer ? dc->phys_h : 0;
        // For a printer the drawing offset is at the same time the margin of the printable area. A
        // child context has offsets too, but must not report them as such.
        case PHYSICALOFFSETX: return printer ? dc->off_x : 0;
        case PHYSICALOFFSETY: return printer ? dc->off_y : 0;
        case RASTERCAPS:
            return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
                   (printer ? RC_BANDING : 0);
        case CURVECAPS: return 0xFF;
        case LINECAPS: return 0xFE;
        case POLYGONALCAPS: return 0xFF;
        case TEXTCAPS: return 0x7E00;
        case CLIPCAPS: return 1;
        default: return 0;
    }
}

// ---- simple attributes ----

#define ZRM_ATTR(setter, getter, type, field, bad)   \
    type setter(HDC hdc, type v) {                  \
        Dc* dc = checked(hdc);                      \
        if (!dc) return bad;                        \
        type old = static_cast<type>(dc->st.field); \
        dc->st.field = v;                           \
        return old;                                 \
    }                                               \
    type getter(HDC hdc) {                          \
        Dc* dc = checked(hdc);                      \
        return dc ? static_cast<type>(dc->st.field) : bad; \
    }

// The setters store the value as given, with no range check, and return the previous one; the last
// argument is what both calls return for a bad handle.
ZRM_ATTR(SetTextColor, GetTextColor, COLORREF, text, CLR_INVALID)
ZRM_ATTR(SetBkColor, GetBkColor, COLORREF, bk, CLR_INVALID)
ZRM_ATTR(SetTextAlign, GetTextAlign, UINT, align, GDI_ERROR)
ZRM_ATTR(SetStretchBltMode, GetStretchBltMode, int, stretch, 0)
#undef ZRM_ATTR

int SetBkMode(HDC hdc, int mode) {
    Dc* dc = checked(hdc);
    // An unknown mode leaves the state as it was. Zero is free to mean failure because neither
    // valid mode has that value.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int old = dc->st.bk_mode;
    dc->st.bk_mode = mode;
    return old;
}
int GetBkMode(HDC hdc) {
    Dc* dc = checked(hdc);
    return dc ? dc->st.bk_mode : 0;
}
int SetROP2(HDC hdc, int rop2) {
    Dc* dc = checked(hdc);
    if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    int old = dc->st.rop2;
    dc->st.rop2 = rop2;
    return old;
}
int GetROP2(HDC hdc) {
    Dc* dc = checked(hdc);
    return dc ? dc->st.rop2 : 0;
}
int SetPolyFillMode(HDC hdc, int mode) {
    Dc* dc = checked(hdc);
    if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
    int old = dc->st.fill_mode;
    dc->st.fill_mode = mode;
    return old;
}
int SetTextCharacterExtra(HDC hdc, int extra) {
    Dc* dc = checked(hdc);
    // Zero and small negative spacings are valid old values, so failure needs a number outside
    // normal use.
    if (!dc) return static_cast<int>(0x80000000u);
    int old = dc->st.char_extra;
    dc->st.char_extra = extra;
    return old;
}
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) { return swap_field(hdc, &State::brush_org, POINT{x, y}, old); }

// ---- mapping ----

int SetMapMode(HDC hdc, int mode) {
    Dc* dc = checked(hdc);
    if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    int old = dc->st.map_mode;
    dc->st.map_mode = mode;
    // MM_ANISOTROPIC keeps the extents of the mode before it, so a caller can start from, say,
    // MM_LOMETRIC and adjust. The origins are kept in every mode.
    if (mode != MM_ANISOTROPIC) reset_extents(dc, mode);
    return old;
}

int GetMapMode(HDC hdc) {
    Dc* dc = checked(hdc);
    return dc ? dc->st.map_mode : 0;
}

BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old) { return set_extent(hdc, &State::win_ext, x, y, old); }

BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old) { return set_extent(hdc, &State::vp_ext, x, y, old); }

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) { return swap_field(hdc, &State::win_org, POINT{x, y}, old); }

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) { return swap_field(hdc, &State::vp_org, POINT{x, y}, old); }

BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
    Dc* dc = checked(hdc);
    if (!dc) return FALSE;
    // The shift is in logical units here, whereas OffsetViewportOrgEx shifts in device pixels.
    return SetWindowOrgEx(hdc, dc->st.win_org.x + dx, dc->st.win_org.y + dy, old);
}

BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
    Dc* dc = checked(hdc);
    if (!dc) return FALSE;
    return SetViewportOrgEx(hdc, dc->st.vp_org.x + dx, dc->st.vp_org.y + dy, old);
}

BOOL GetWindowExtEx(HDC hdc, LPSIZE s) { return read_field(hdc, &State::win_ext, s); }
BOOL GetViewportExtEx(HDC hdc, LPSIZE s) { return read_field(hdc, &State::vp_ext, s); }
BOOL GetWindowOrgEx(HDC hdc, LPPOINT p) { return read_field(hdc, &State::win_org, p); }
BOOL GetViewportOrgEx(HDC hdc, LPPOINT p) { return read_field(hdc, &State::vp_org, p); }

BOOL LPtoDP(HDC hdc, LPPOINT pts, int count) {
    Dc* dc = checked(hdc);
    if (!dc || (!pts && count > 0)) return FALSE;
    for (int i = 0; i < count; ++i) pts[i] = lp_to_dp(dc, pts[i].x, pts[i].y);
    return TRUE;
}

BOOL DPtoLP(HDC hdc, LPPOINT pts, int count) {
    Dc* dc = checked(hdc);
    if (!dc || (!pts && count > 0)) return FALSE;
    for (int i = 0; i < count; ++i) {
        double lx, ly;
        dp_to_lp(dc, pts[i].x, pts[i].y, lx, ly);
        // Results are rounded to whole units, so a round trip can lose detail: in MM_LOMETRIC at
        // 96 dpi a logical 1 maps to 0.38, which LPtoDP makes 0, and 0 comes back.
        pts[i] = POINT{static_cast<LONG>(std::lround(lx)), static_cast<LONG>(std::lround(ly))};
    }
    return TRUE;
}

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    // The product is formed in 64 bits, so it cannot overflow before the division.
    long long n = static_cast<long long>(a) * b;
    bool neg = (n < 0) != (c < 0);
    unsigned long long an = static_cast<unsigned long long>(n < 0 ? -n : n);
    unsigned long long ac = static_cast<unsigned long long>(c < 0 ? -static_cast<long long>(c) : c);
    // Works on magnitudes and adds half the divisor, so halves round away from zero: 7 * 3 / 2
    // gives (21 + 1) / 2 = 11, and -7 * 3 / 2 gives -11.
    unsigned long long q = (an + ac / 2) / ac;
    // The negative side reaches one further, to -2147483648. A result out of range returns -1, the
    // same as a zero divisor, so -1 can also be a true result.
    if (q > 0x7FFFFFFFull + (neg ? 1 : 0)) return -1;
    return neg ? static_cast<int>(-static_cast<long long>(q)) : static_cast<int>(q);
}

// ---- clipping ----

int SelectClipRgn(HDC hdc, HRGN rgn) { return ExtSelectClipRgn(hdc, rgn, RGN_COPY); }

int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode) {
    Dc* dc = checked(hdc);
    if (!dc) return ERROR;
    Region* r = rgn ? get<Region>(rgn, OBJ_REGION) : nullptr;
    if (rgn && !r) return ERROR;
    // A null region is allowed with RGN_COPY alone, where it removes the clip.
    if (!r) {
        if (mode != RGN_COPY) return ERROR;
        set_clip(dc, nullptr);
        return SIMPLEREGION;
    }
    // Combining works on a copy, so that a failure leaves the present clip untouched. With no clip
    // set, the whole context is the starting region: RGN_DIFF then cuts a hole in it. The region's
    // coordinates are device pixels and are not mapped.
    cairo_region_t* cur = dc->st.has_clip ? cairo_region_copy(dc->st.clip) : full_region(dc);
    switch (mode) {
        case RGN_COPY:
            cairo_region_destroy(cur);
            cur = cairo_region_copy(r->rgn);
            break;
        case RGN_AND: cairo_region_intersect(cur, r->rgn); break;
        case RGN_OR: cairo_region_union(cur, r->rgn); break;
        case RGN_XOR: cairo_region_xor(cur, r->rgn); break;
        case RGN_DIFF: cairo_region_subtract(cur, r->rgn); break;
        default: cairo_region_destroy(cur); return ERROR;
    }
    set_clip(dc, cur);
    return clip_kind(dc);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = checked(hdc);
    if (!dc) return ERROR;
    // The rectangle is in logical units, unlike the region of ExtSelectClipRgn.
    RECT d = lp_to_dp_rect(dc, RECT{left, top, right, bottom});
    cairo_rectangle_int_t rc{d.left, d.top, d.right - d.left, d.bottom - d.top};
    cairo_region_t* r = cairo_region_create_rectangle(&rc);
    // With no clip yet, the rectangle becomes the clip as it is, even where it reaches past the
    // context.
    if (dc->st.has_clip) cairo_region_intersect(r, dc->st.clip);
    set_clip(dc, r);
    return clip_kind(dc);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    Dc* dc = checked(hdc);
    if (!dc) return ERROR;
    RECT d = lp_to_dp_rect(dc, RECT{left, top, right, bottom});
    cairo_rectangle_int_t rc{d.left, d.top, d.right - d.left, d.bottom - d.top};
    // With no clip, subtracting needs something to subtract from, hence the full area. Excluding
    // all of it leaves an empty clip that hides everything.
    cairo_region_t* cur = dc->st.has_clip ? cairo_region_copy(dc->st.clip) : full_region(dc);
    cairo_region_subtract_rectangle(cur, &rc);
    set_clip(dc, cur);
    return clip_kind(dc);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
    Dc* dc = checked(hdc);
    if (!dc) return ERROR;
    if (dc->st.has_clip) {
        // A distance is mapped as the difference of two points, which cancels the origins. In
        // MM_LOMETRIC at 96 dpi, dy = 100 moves the clip by -38 pixels. Without a clip nothing
        // moves.
        POINT a = lp_to_dp(dc, 0, 0), b = lp_to_dp(dc, dx, dy);
        cairo_region_translate(dc->st.clip, b.x - a.x, b.y - a.y);
    }
    return clip_kind(dc);
}

int GetClipBox(HDC hdc, LPRECT rect) {
    Dc* dc = checked(hdc);
    if (!dc || !rect) return ERROR;
    cairo_rectangle_int_t e{0, 0, dc->width, dc->height};
    if (dc->st.has_clip) cairo_region_get_extents(dc->st.clip, &e);
    double l, t, r, b;
    // The box is given in logical units, and its corners are sorted because y may run upwards.
    // When a clip is set its extents are used as they are, without cutting them to the context.
    dp_to_lp(dc, e.x, e.y, l, t);
    dp_to_lp(dc, e.x + e.width, e.y + e.height, r, b);
    *rect = RECT{static_cast<LONG>(std::lround(std::min(l, r))), static_cast<LONG>(std::lround(std::min(t, b))),
                 static_cast<LONG>(std::lround(std::max(l, r))), static_cast<LONG>(std::lround(std::max(t, b)))};
    return clip_kind(dc);
}

int GetClipRgn(HDC hdc, HRGN rgn) {
    Dc* dc = checked(hdc);
    Region* r = get<Region>(rgn, OBJ_REGION);
    if (!dc || !r) return -1;
    // Returns 0 for no clip and leaves the caller's region as it was; 1 means it now holds a copy,
    // under the same handle.
    if (!dc->st.has_clip) return 0;
    cairo_region_destroy(r->rgn);
    r->rgn = cairo_region_copy(dc->st.clip);
    return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
    Dc* dc = checked(hdc);
    if (!dc) return FALSE;
    POINT p = lp_to_dp(dc, x, y);
    return visible(dc, p.x, p.y);
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
    Dc* dc = checked(hdc);
    if (!dc || !rect) return FALSE;
    RECT d = lp_to_dp_rect(dc, *rect);
    // The rectangle is first cut to the context, since the clip region may reach beyond it and
    // would otherwise let parts outside count as visible.
    d.left = std::max<LONG>(d.left, 0);
    d.top = std::max<LONG>(d.top, 0);
    d.right = std::min<LONG>(d.right, dc->width);
    d.bottom = std::min<LONG>(d.bottom, dc->height);
    if (d.right <= d.left || d.bottom <= d.top) return FALSE;
    if (!dc->st.has_clip) return TRUE;
    cairo_rectangle_int_t rc{d.left, d.top, d.right - d.left, d.bottom - d.top};
    // A partial overlap is enough to count as visible.
    return cairo_region_contains_rectangle(dc->st.clip, &rc) != CAIRO_REGION_OVERLAP_OUT;
}

// Nothing is queued in this file: end and pixels_done write a drawing back to a DIB section's bits
// as they finish.
BOOL GdiFlush(void) { return TRUE; }

}  // extern "C"

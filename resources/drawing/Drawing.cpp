/*
 * A small signed-distance renderer: each Shape pairs a distance function, negative inside and zero
 * on the edge, with a box bounding it in its own units, and the builders below combine such
 * functions with min and max. Canvas::Draw takes each pixel of the transformed box back into shape
 * units, asks the distance there, and blends an antialiased outline and fill; Paint turns a point
 * and its distance into a colour with gradient, highlight and darkened rim.
 */
#include "resources/drawing/Drawing.h"

#include <utility>

namespace drawing {

Transform Transform::At(Vec2 origin, float scale, float degrees) {
    const float angle = degrees * pi / 180;
    return {.cosine = std::cos(angle), .sine = std::sin(angle), .scale = scale, .offset = origin};
}

Transform Transform::Then(Vec2 by, float degrees, Vec2 pivot) const {
    const float angle = degrees * pi / 180;
    Transform local{.cosine = std::cos(angle), .sine = std::sin(angle), .scale = 1, .offset = {}};
    // The local step turns about pivot and then moves by `by`: this offset makes pivot land on
    // pivot + by.
    local.offset = pivot + by - local.Apply(pivot);
    Transform result;
    result.cosine = cosine * local.cosine - sine * local.sine;
    result.sine = sine * local.cosine + cosine * local.sine;
    result.scale = scale;
    result.offset = Apply(local.offset);
    return result;
}

Rgb Paint::At(Vec2 p, float distance) const {
    Rgb colour = base;
    // A gradient applies only when lowY lies below highY, as Vertical sets it, and is clamped
    // beyond both rows.
    if (lowY > highY)
        colour = Mix(colour, low, Clamp01((p.y - highY) / (lowY - highY)));
    if (highlightRadius > 0)
        colour = Mix(colour, light, 0.85f * SmoothStep(highlightRadius, 0, Length(p - highlight)));
    // distance is negative inside, so edge is 1 on the outline and 0 at rimWidth inside, squared
    // for a sharp falloff. With rimWidth 12 and rim 0.35, a point 6 inside gets edge 0.5 and
    // weight 0.35 * 0.25 = 0.0875.
    const float edge = Clamp01(1 + distance / rimWidth);
    const Rgb dark = rimTone == RimTone::Base ? base : colour;
    return Mix(colour, Rgb{.r = dark.r * 0.55f, .g = dark.g * 0.5f, .b = dark.b * 0.6f},
               rim * edge * edge);
}

Paint Flat(Rgb colour) {
    // A zero highlight radius and rim switch those effects off; rimWidth 1 only keeps the division
    // in Paint::At finite.
    return Paint{.base = colour,
                 .light = colour,
                 .highlight = {},
                 .highlightRadius = 0,
                 .rim = 0,
                 .rimWidth = 1};
}

Paint Vertical(Rgb top, Rgb bottom, float topY, float bottomY) {
    Paint paint = Flat(top);
    paint.low = bottom;
    paint.highY = topY;
    paint.lowY = bottomY;
    return paint;
}

Style Outlined(Paint paint, float outline) {
    return Style{.paint = paint, .outline = outline};
}

Style Filled(Paint paint, float opacity, float feather) {
    return Style{.paint = paint, .outline = 0, .opacity = opacity, .feather = feather};
}

void Canvas::Draw(const Transform& transform, const Shape& shape, const Style& style) {
    // Grows the box by the outline, the feather and two pixels expressed in shape units, so
    // antialiased edges are not clipped.
    const float margin = style.outline + style.feather + 2 / transform.scale;
    const Vec2 corners[] = {{shape.bounds.min.x - margin, shape.bounds.min.y - margin},
                            {shape.bounds.max.x + margin, shape.bounds.min.y - margin},
                            {shape.bounds.min.x - margin, shape.bounds.max.y + margin},
                            {shape.bounds.max.x + margin, shape.bounds.max.y + margin}};
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    // All four corners are mapped because a rotation turns the box; their extremes give the pixel
    // box, clamped to the canvas below.
    for (const Vec2 corner : corners) {
        const Vec2 q = transform.Apply(corner);
        left = std::min(left, q.x);
        right = std::max(right, q.x);
        top = std::min(top, q.y);
        bottom = std::max(bottom, q.y);
    }
    const int x0 = std::max(0, static_cast<int>(std::floor(left)));
    const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(right)));
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(bottom)));
    // Pixels over which coverage ramps to 0; at least one, so unfeathered edges still antialias.
    const float softness = std::max(1.0f, style.feather * transform.scale);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const Vec2 p =
                transform.Invert({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
            const float d = shape.distance(p);
            if (style.outline > 0) {
                // The outline covers everything within `outline` shape units outside the edge;
                // drawn first, its inner part is then painted over by the fill.
                const float cover =
                    Clamp01(0.5f - (d - style.outline) * transform.scale / softness);
                if (cover > 0)
                    Blend(x, y, style.outlineColour, cover * style.opacity);
            }
            // With scale 1 and no feather, d = 0 gives cover 0.5, d = -0.5 full cover and d = 0.5
            // none.
            const float cover = Clamp01(0.5f - d * transform.scale / softness);
            if (cover > 0)
                Blend(x, y, style.paint.At(p, d), cover * style.opacity);
        }
    }
}

void Canvas::FillVertical(Rgb top, Rgb bottom, int bottomRow) {
    for (int y = 0; y < height_; ++y) {
        // Row 0 gets top and row bottomRow gets bottom.
        const Rgb colour = Mix(top, bottom, static_cast<float>(y) / static_cast<float>(bottomRow));
        for (int x = 0; x < width_; ++x)
            Blend(x, y, colour, 1);
    }
}

// ---- Shapes ----------------------------------------------------------------------------------

Shape Circle(Vec2 c, float r) {
    return {[=](Vec2 p) { return Length(p - c) - r; }, {{c.x - r, c.y - r}, {c.x + r, c.y + r}}};
}

Shape Ellipse(Vec2 c, float rx, float ry) {
    return {[=](Vec2 p) {
                const Vec2 q = p - c;
                const float k0 = Length({q.x / rx, q.y / ry});
                const float k1 = Length({q.x / (rx * rx), q.y / (ry * ry)});
                // k0 is 1 on the ellipse; dividing k0 * (k0 - 1) by the gradient length k1
                // approximates the distance, exact on the edge. At the centre k1 is 0, so minus
                // the shorter radius is returned.
                return k1 > 0 ? k0 * (k0 - 1) / k1 : -std::min(rx, ry);
            },
            {{c.x - rx, c.y - ry}, {c.x + rx, c.y + ry}}};
}

Shape RoundedBox(Vec2 min, Vec2 max, float radius) {
    const Vec2 centre = (min + max) * 0.5f;
    const Vec2 half = (max - min) * 0.5f;
    return {[=](Vec2 p) {
                // q measures p against a box shrunk by radius; rounding that box by radius
                // restores the full size with round corners. Box (0,0) to (100,100), radius 10,
                // point (50,50): q = (-40,-40), distance -40 - 10 = -50.
                const Vec2 q{std::abs(p.x - centre.x) - half.x + radius,
                             std::abs(p.y - centre.y) - half.y + radius};
                const Vec2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
                return Length(outside) + std::min(std::max(q.x, q.y), 0.0f) - radius;
            },
            {min, max}};
}

namespace {

float SegmentDistance(Vec2 p, Vec2 a, Vec2 b, float ra, float rb) {
    const Vec2 pa = p - a;
    const Vec2 ba = b - a;
    const float length2 = Dot(ba, ba);
    const float h = length2 > 0 ? Clamp01(Dot(pa, ba) / length2) : 0;
    // h is p's projection onto the segment, clamped to its ends; the radius runs from ra to rb
    // along it, making a tapered capsule.
    return Length(pa - ba * h) - (ra + (rb - ra) * h);
}

Box PointsBox(const std::vector<Vec2>& points, float pad) {
    Box box{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    for (const Vec2 p : points) {
        box.min = {std::min(box.min.x, p.x - pad), std::min(box.min.y, p.y - pad)};
        box.max = {std::max(box.max.x, p.x + pad), std::max(box.max.y, p.y + pad)};
    }
    return box;
}

// The points of a star with `count` tips, starting straight up.
std::vector<Vec2> StarPoints(Vec2 c, float outer, float inner, int count) {
    // Tips and notches alternate 180 / count degrees apart, so count 5 gives 10 points 36 degrees
    // apart; -90 degrees points towards smaller y, straight up on the canvas.
    const float step = 180.0f / static_cast<float>(count);
    std::vector<Vec2> points;
    for (int i = 0; i < 2 * count; ++i) {
        const float r = i % 2 ? inner : outer;
        const float angle = (-90 + step * static_cast<float>(i)) * pi / 180;
        points.push_back({c.x + r * std::cos(angle), c.y + r * std::sin(angle)});
    }
    return points;
}

} // namespace

Shape Stroke(std::vector<Vec2> points, float r0, float r1) {
    const Box box = PointsBox(points, std::max(r0, r1));
    return {[points, r0, r1](Vec2 p) {
                float best = 1e9f;
                const float n = static_cast<float>(points.size() - 1);
                for (size_t i = 0; i + 1 < points.size(); ++i) {
                    // Radii are shared out by point index, not by length. A single point runs no
                    // segment and leaves 1e9, so nothing is drawn.
                    const float ra = r0 + (r1 - r0) * static_cast<float>(i) / n;
                    const float rb = r0 + (r1 - r0) * static_cast<float>(i + 1) / n;
                    best = std::min(best, SegmentDistance(p, points[i], points[i + 1], ra, rb));
                }
                return best;
            },
            box};
}

Shape Stroke(std::vector<Vec2> points, float r) {
    return Stroke(std::move(points), r, r);
}

std::vector<Vec2> Arc(Vec2 c, float r, float from, float to, int steps) {
    std::vector<Vec2> points;
    // steps + 1 points, so both ends are included; angles are degrees, 0 along +x and growing
    // towards +y.
    for (int i = 0; i <= steps; ++i) {
        const float angle =
            (from + (to - from) * static_cast<float>(i) / static_cast<float>(steps)) * pi / 180;
        points.push_back({c.x + r * std::cos(angle), c.y + r * std::sin(angle)});
    }
    return points;
}

Shape Polygon(std::vector<Vec2> v, float round) {
    const Box box = PointsBox(v, round);
    return {[v, round](Vec2 p) {
                float d = Dot(p - v[0], p - v[0]);
                float s = 1;
                for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
                    const Vec2 e = v[j] - v[i];
                    const Vec2 w = p - v[i];
                    const Vec2 b = w - e * Clamp01(Dot(w, e) / Dot(e, e));
                    d = std::min(d, Dot(b, b));
                    const bool c1 = p.y >= v[i].y;
                    const bool c2 = p.y < v[j].y;
                    const bool c3 = e.x * w.y > e.y * w.x;
                    // Crossing test: each edge straddling p's height with p on the matching side
                    // flips s, which ends at -1 inside.
                    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
                        s = -s;
                }
                // Subtracting round grows the polygon by that much and rounds its corners; the box
                // was padded to match.
                return s * std::sqrt(d) - round;
            },
            box};
}

Shape Star(Vec2 c, float outer, float inner, float round) {
    return Polygon(StarPoints(c, outer, inner, 5), round);
}

Shape Sparkle(Vec2 c, float outer, float inner) {
    return Polygon(StarPoints(c, outer, inner, 4), outer * 0.04f);
}

Shape Union(std::initializer_list<Shape> shapes) {
    std::vector<Shape> all(shapes);
    // An empty list leaves this box inverted and the distance 1e9, so nothing is drawn.
    Box box{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    for (const Shape& s : all) {
        box.min = {std::min(box.min.x, s.bounds.min.x), std::min(box.min.y, s.bounds.min.y)};
        box.max = {std::max(box.max.x, s.bounds.max.x), std::max(box.max.y, s.bounds.max.y)};
    }
    return {[all](Vec2 p) {
                float d = 1e9f;
                for (const Shape& s : all)
                    d = std::min(d, s.distance(p));
                return d;
            },
            box};
}

Shape Subtract(Shape from, Shape cut) {
    // Keeps the points inside from and outside cut; from's box suffices because the result never
    // leaves it.
    return {[from, cut](Vec2 p) { return std::max(from.distance(p), -cut.distance(p)); },
            from.bounds};
}

Shape Intersect(Shape a, Shape b) {
    return {[a, b](Vec2 p) { return std::max(a.distance(p), b.distance(p)); }, a.bounds};
}

Shape Below(float y) {
    // Negative where p.y exceeds y: the half-plane below y, since y grows downward.
    return {[y](Vec2 p) { return y - p.y; }, {{-1e4f, y}, {1e4f, 1e4f}}};
}

} // namespace drawing

// Draws the pictures of the example character Zoë, so the example never depends on art that
// the project cannot remake. Usage: make-example-pictures FOLDER (for instance examples/zoe).
//
// Every shape is a signed distance function evaluated per pixel: that gives smooth edges, soft
// rim shading and cartoon outlines without any drawing library, and keeps the output identical
// from run to run.

#include <FreeImage.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr float pi = 3.14159265f;

struct Vec2 {
    float x = 0;
    float y = 0;
};

Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
Vec2 operator*(Vec2 a, float s) {
    return {a.x * s, a.y * s};
}
float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
float Length(Vec2 a) {
    return std::sqrt(Dot(a, a));
}

struct Rgb {
    float r = 0;
    float g = 0;
    float b = 0;
};

Rgb Hex(unsigned value) {
    return {static_cast<float>((value >> 16) & 0xFF) / 255.0f,
            static_cast<float>((value >> 8) & 0xFF) / 255.0f,
            static_cast<float>(value & 0xFF) / 255.0f};
}

Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

float SmoothStep(float edge0, float edge1, float v) {
    const float t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

// A similarity transform (rotation, uniform scale, translation) from drawing coordinates to
// pixels. Uniform scale keeps distances meaningful, so edges stay one pixel soft at any size.
struct Transform {
    float cosine = 1;
    float sine = 0;
    float scale = 1;
    Vec2 offset;

    Vec2 Apply(Vec2 p) const {
        return {(cosine * p.x - sine * p.y) * scale + offset.x,
                (sine * p.x + cosine * p.y) * scale + offset.y};
    }
    Vec2 Invert(Vec2 q) const {
        const Vec2 d = (q - offset) * (1 / scale);
        return {cosine * d.x + sine * d.y, -sine * d.x + cosine * d.y};
    }
    // This transform applied after moving by `by` and turning by `degrees` around `pivot`.
    Transform Then(Vec2 by, float degrees = 0, Vec2 pivot = {}) const {
        const float angle = degrees * pi / 180;
        Transform local{std::cos(angle), std::sin(angle), 1, {}};
        local.offset = pivot + by - local.Apply(pivot);
        Transform result;
        result.cosine = cosine * local.cosine - sine * local.sine;
        result.sine = sine * local.cosine + cosine * local.sine;
        result.scale = scale;
        result.offset = Apply(local.offset);
        return result;
    }
};

// Colour of a filled shape: a base colour, a soft highlight where the light falls and a darker
// rim just inside the edge, which together read as a rounded, lit surface.
struct Paint {
    Rgb base;
    Rgb light;
    Vec2 highlight;
    float highlightRadius = 0; // 0: no highlight
    float rim = 0.3f;          // strength of the darker rim
    float rimWidth = 10;

    Rgb At(Vec2 p, float distance) const {
        Rgb colour = base;
        if (highlightRadius > 0)
            colour =
                Mix(colour, light, 0.85f * SmoothStep(highlightRadius, 0, Length(p - highlight)));
        const float edge = Clamp01(1 + distance / rimWidth);
        return Mix(colour, Rgb{base.r * 0.55f, base.g * 0.5f, base.b * 0.6f}, rim * edge * edge);
    }
};

Paint Flat(Rgb colour) {
    return Paint{colour, colour, {}, 0, 0, 1};
}

const Rgb ink = Hex(0x3A2630);

struct Style {
    Paint paint;
    float outline = 3; // width of the ink line around the shape; 0 for none
    float opacity = 1; // below 1 the shape is see-through, in the picture's alpha too
    float feather = 0; // extra edge softness, for shadows
    Rgb outlineColour = ink;
};

Style Outlined(Paint paint, float outline = 3) {
    return Style{paint, outline};
}

struct Box {
    Vec2 min;
    Vec2 max;
};

using Sdf = std::function<float(Vec2)>;

struct Shape {
    Sdf distance;
    Box bounds;
};

// Premultiplied RGBA, top row first.
class Canvas {
public:
    Canvas(int width, int height)
        : width_(width), height_(height), pixels_(static_cast<size_t>(width * height) * 4, 0.0f) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    const float* Pixel(int x, int y) const { return &pixels_[Index(x, y)]; }

    void Blend(int x, int y, Rgb colour, float alpha) {
        float* p = &pixels_[Index(x, y)];
        const float keep = 1 - alpha;
        p[0] = colour.r * alpha + p[0] * keep;
        p[1] = colour.g * alpha + p[1] * keep;
        p[2] = colour.b * alpha + p[2] * keep;
        p[3] = alpha + p[3] * keep;
    }

    void Draw(const Transform& transform, const Shape& shape, const Style& style) {
        const float margin = style.outline + style.feather + 2 / transform.scale;
        const Vec2 corners[] = {{shape.bounds.min.x - margin, shape.bounds.min.y - margin},
                                {shape.bounds.max.x + margin, shape.bounds.min.y - margin},
                                {shape.bounds.min.x - margin, shape.bounds.max.y + margin},
                                {shape.bounds.max.x + margin, shape.bounds.max.y + margin}};
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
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
        const float softness = std::max(1.0f, style.feather * transform.scale);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const Vec2 p =
                    transform.Invert({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
                const float d = shape.distance(p);
                if (style.outline > 0) {
                    const float cover =
                        Clamp01(0.5f - (d - style.outline) * transform.scale / softness);
                    if (cover > 0)
                        Blend(x, y, style.outlineColour, cover * style.opacity);
                }
                const float cover = Clamp01(0.5f - d * transform.scale / softness);
                if (cover > 0)
                    Blend(x, y, style.paint.At(p, d), cover * style.opacity);
            }
        }
    }

    // A vertical gradient over the whole canvas, for opaque backgrounds.
    void FillVertical(Rgb top, Rgb bottom) {
        for (int y = 0; y < height_; ++y) {
            const Rgb colour =
                Mix(top, bottom, static_cast<float>(y) / static_cast<float>(height_));
            for (int x = 0; x < width_; ++x)
                Blend(x, y, colour, 1);
        }
    }

private:
    size_t Index(int x, int y) const { return (static_cast<size_t>(y) * width_ + x) * 4; }

    int width_;
    int height_;
    std::vector<float> pixels_;
};

// ---- Shapes ----------------------------------------------------------------------------------

Shape Circle(Vec2 c, float r) {
    return {[=](Vec2 p) { return Length(p - c) - r; }, {{c.x - r, c.y - r}, {c.x + r, c.y + r}}};
}

// Close to the true distance near the edge, which is all the edge and the rim need.
Shape Ellipse(Vec2 c, float rx, float ry) {
    return {[=](Vec2 p) {
                const Vec2 q = p - c;
                const float k0 = Length({q.x / rx, q.y / ry});
                const float k1 = Length({q.x / (rx * rx), q.y / (ry * ry)});
                return k1 > 0 ? k0 * (k0 - 1) / k1 : -std::min(rx, ry);
            },
            {{c.x - rx, c.y - ry}, {c.x + rx, c.y + ry}}};
}

float SegmentDistance(Vec2 p, Vec2 a, Vec2 b, float ra, float rb) {
    const Vec2 pa = p - a;
    const Vec2 ba = b - a;
    const float length2 = Dot(ba, ba);
    const float h = length2 > 0 ? Clamp01(Dot(pa, ba) / length2) : 0;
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

// A line through the points whose thickness goes from `r0` at the first to `r1` at the last.
Shape Stroke(std::vector<Vec2> points, float r0, float r1) {
    const Box box = PointsBox(points, std::max(r0, r1));
    return {[points, r0, r1](Vec2 p) {
                float best = 1e9f;
                const float n = static_cast<float>(points.size() - 1);
                for (size_t i = 0; i + 1 < points.size(); ++i) {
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

// Points on a circular arc; angles in degrees, y pointing down (90 is straight down).
std::vector<Vec2> Arc(Vec2 c, float r, float from, float to, int steps = 16) {
    std::vector<Vec2> points;
    for (int i = 0; i <= steps; ++i) {
        const float angle =
            (from + (to - from) * static_cast<float>(i) / static_cast<float>(steps)) * pi / 180;
        points.push_back({c.x + r * std::cos(angle), c.y + r * std::sin(angle)});
    }
    return points;
}

// A closed polygon, its corners rounded by `round`.
Shape Polygon(std::vector<Vec2> v, float round = 0) {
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
                    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
                        s = -s;
                }
                return s * std::sqrt(d) - round;
            },
            box};
}

Shape Star(Vec2 c, float outer, float inner, float turn = -90) {
    std::vector<Vec2> points;
    for (int i = 0; i < 10; ++i) {
        const float r = i % 2 ? inner : outer;
        const float angle = (turn + 36.0f * static_cast<float>(i)) * pi / 180;
        points.push_back({c.x + r * std::cos(angle), c.y + r * std::sin(angle)});
    }
    return Polygon(points, 1.5f);
}

Shape Union(std::initializer_list<Shape> shapes) {
    std::vector<Shape> all(shapes);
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
    return {[from, cut](Vec2 p) { return std::max(from.distance(p), -cut.distance(p)); },
            from.bounds};
}

Shape Intersect(Shape a, Shape b) {
    return {[a, b](Vec2 p) { return std::max(a.distance(p), b.distance(p)); }, a.bounds};
}

// Everything below the horizontal line at `y`.
Shape Below(float y) {
    return {[y](Vec2 p) { return y - p.y; }, {{-1e4f, y}, {1e4f, 1e4f}}};
}

// ---- The character ---------------------------------------------------------------------------

enum class Eyes { Open, LookUp, Happy, Wide, Closed };
enum class Mouth { Smile, Grin, Hmm, Oh, Sleepy };

// Two-part limb: the bend (elbow or knee) and the end (hand or foot), in figure coordinates.
struct Limb {
    Vec2 bend;
    Vec2 end;
    bool overHead = false; // drawn in front of the head, for hands raised or at the chin
};

// A pose of the figure. Figure coordinates: x to the right, y down, the origin on the ground
// between the feet; she stands about 530 units tall.
struct Figure {
    Limb leftArm;  // on the viewer's left
    Limb rightArm; // on the viewer's right
    Limb leftLeg;
    Limb rightLeg;
    float lift = 0;     // raises the whole figure (a jump)
    float headTilt = 0; // degrees, clockwise
    Eyes eyes = Eyes::Open;
    Mouth mouth = Mouth::Smile;
    bool sitting = false; // legs crossed in front of the dress
};

const Rgb skin = Hex(0xFFD6BC);
const Rgb skinLight = Hex(0xFFF1E6);
const Rgb hair = Hex(0x7A3E2B);
const Rgb hairLight = Hex(0xB86A48);
const Rgb dress = Hex(0x2E9E92);
const Rgb dressLight = Hex(0x7ED9CB);
const Rgb shoe = Hex(0xD9474F);
const Rgb gold = Hex(0xFFC93C);

const Vec2 leftShoulder{-50, -272};
const Vec2 rightShoulder{50, -272};
const Vec2 leftHip{-30, -150};
const Vec2 rightHip{30, -150};
const Vec2 neck{0, -300};
const Vec2 headCentre{0, -400};

Paint SkinPaint(Vec2 light, float radius) {
    return Paint{skin, skinLight, light, radius, 0.35f, 12};
}

void DrawArm(Canvas& canvas, const Transform& t, Vec2 shoulder, const Limb& arm) {
    canvas.Draw(t, Stroke({shoulder, arm.bend, arm.end}, 14, 12),
                Outlined(SkinPaint(arm.bend, 40)));
    canvas.Draw(t, Circle(arm.end, 17), Outlined(SkinPaint(arm.end - Vec2{5, 6}, 18)));
    // The puffed sleeve hides where the arm meets the dress.
    canvas.Draw(t, Circle(shoulder + Vec2{0, 4}, 23),
                Outlined(Paint{dress, dressLight, shoulder - Vec2{6, 8}, 22, 0.3f, 8}));
}

void DrawLeg(Canvas& canvas, const Transform& t, Vec2 hip, const Limb& leg) {
    canvas.Draw(t, Stroke({hip, leg.bend, leg.end}, 15, 13), Outlined(SkinPaint(leg.bend, 40)));
    // Socks: the lower half of the shin.
    const Vec2 sockTop = leg.bend + (leg.end - leg.bend) * 0.45f;
    canvas.Draw(t, Stroke({sockTop, leg.end}, 14),
                Outlined(Paint{Hex(0xFFFFFF), Hex(0xFFFFFF), {}, 0, 0.25f, 8}));
    const Vec2 toe = leg.end + Vec2{hip.x < 0 ? -6.0f : 6.0f, 8};
    canvas.Draw(t, Ellipse(toe, 26, 15),
                Outlined(Paint{shoe, Hex(0xFF8A8F), toe - Vec2{6, 8}, 22, 0.35f, 8}));
}

void DrawEye(Canvas& canvas, const Transform& t, Vec2 c, Eyes eyes) {
    switch (eyes) {
    case Eyes::Open:
    case Eyes::LookUp: {
        const Vec2 look = eyes == Eyes::LookUp ? Vec2{-3, -7} : Vec2{};
        const Vec2 pupil = c + look;
        canvas.Draw(t, Ellipse(pupil, 14, 20),
                    Style{Paint{Hex(0x3B2218), Hex(0xA66A45), pupil + Vec2{0, 14}, 16, 0, 1}, 0});
        canvas.Draw(t, Circle(pupil + Vec2{5, -8}, 6), Style{Flat(Hex(0xFFFFFF)), 0});
        canvas.Draw(t, Circle(pupil + Vec2{-5, 9}, 2.8f), Style{Flat(Hex(0xFFFFFF)), 0});
        break;
    }
    case Eyes::Wide:
        canvas.Draw(t, Ellipse(c, 17, 22), Outlined(Flat(Hex(0xFFFFFF)), 3));
        canvas.Draw(t, Circle(c, 8), Style{Flat(Hex(0x3B2218)), 0});
        canvas.Draw(t, Circle(c + Vec2{3, -3}, 2.8f), Style{Flat(Hex(0xFFFFFF)), 0});
        break;
    case Eyes::Happy:
        canvas.Draw(t, Stroke(Arc(c + Vec2{0, 8}, 15, 205, 335), 3.5f), Style{Flat(ink), 0});
        break;
    case Eyes::Closed:
        canvas.Draw(t, Stroke(Arc(c + Vec2{0, -6}, 14, 25, 155), 3.2f), Style{Flat(ink), 0});
        break;
    }
}

void DrawMouth(Canvas& canvas, const Transform& t, Vec2 c, Mouth mouth) {
    const Style mouthInside = Outlined(Paint{Hex(0x8C2B3A), Hex(0xC9505E), c, 0, 0.2f, 6}, 2.5f);
    switch (mouth) {
    case Mouth::Smile:
        canvas.Draw(t, Stroke(Arc(c + Vec2{0, -20}, 22, 35, 145), 3.2f), Style{Flat(ink), 0});
        break;
    case Mouth::Grin: {
        const Shape grin = Intersect(Circle(c + Vec2{0, -8}, 24), Below(c.y - 8));
        canvas.Draw(t, grin, mouthInside);
        canvas.Draw(t, Intersect(Circle(c + Vec2{0, 14}, 13), grin), Style{Flat(Hex(0xF58A97)), 0});
        break;
    }
    case Mouth::Hmm:
        canvas.Draw(t, Stroke({c + Vec2{-12, 2}, c + Vec2{0, -1}, c + Vec2{12, -4}}, 3),
                    Style{Flat(ink), 0});
        break;
    case Mouth::Oh:
        canvas.Draw(t, Ellipse(c, 11, 14), mouthInside);
        break;
    case Mouth::Sleepy:
        canvas.Draw(t, Ellipse(c, 6, 5), mouthInside);
        break;
    }
}

// The head in its own coordinates: the centre of the face at the origin.
void DrawHead(Canvas& canvas, const Transform& t, const Figure& f) {
    const Paint hairPaint{hair, hairLight, {-40, -80}, 90, 0.35f, 14};
    // Back hair: two buns and the mass behind the face, with locks falling beside the cheeks.
    for (const float side : {-1.0f, 1.0f}) {
        canvas.Draw(t, Circle({side * 100, -78}, 42),
                    Outlined(Paint{hair, hairLight, {side * 100 - 12, -95}, 36, 0.35f, 12}));
        canvas.Draw(t, Circle({side * 76, -58}, 11),
                    Outlined(Paint{gold, Hex(0xFFF0B0), {side * 76 - 3, -62}, 8, 0.3f, 5}));
    }
    canvas.Draw(t,
                Union({Ellipse({0, -8}, 122, 112), Ellipse({-102, 34}, 34, 64),
                       Ellipse({102, 34}, 34, 64)}),
                Outlined(hairPaint));
    // Face.
    canvas.Draw(t, Ellipse({0, 8}, 104, 96), Outlined(SkinPaint({-35, -25}, 90)));
    // Fringe: a cap of hair with the forehead cut out in three soft scallops.
    const Shape fringe =
        Subtract(Ellipse({0, -30}, 113, 86),
                 Union({Circle({-50, 50}, 62), Circle({12, 58}, 60), Circle({72, 44}, 56)}));
    canvas.Draw(t, fringe, Outlined(hairPaint));
    // A glint on the hair.
    canvas.Draw(t, Stroke(Arc({-10, -20}, 92, 215, 250), 5, 2),
                Style{Flat(Hex(0xE3A07E)), 0, 0.8f});

    for (const float side : {-1.0f, 1.0f}) {
        DrawEye(canvas, t, {side * 40, 20}, f.eyes);
        canvas.Draw(t, Ellipse({side * 66, 50}, 19, 11), Style{Flat(Hex(0xFF8FA0)), 0, 0.45f, 4});
    }
    DrawMouth(canvas, t, {0, 66}, f.mouth);
}

void DrawFigure(Canvas& canvas, const Transform& base, const Figure& f) {
    const Transform t = base.Then({0, -f.lift});
    if (!f.sitting) {
        DrawLeg(canvas, t, leftHip, f.leftLeg);
        DrawLeg(canvas, t, rightHip, f.rightLeg);
    }
    // Neck, then the dress over it.
    canvas.Draw(t, Stroke({neck, neck + Vec2{0, 24}}, 15), Outlined(SkinPaint(neck, 20)));
    const Shape body = Polygon({{-42, -292}, {42, -292}, {100, -140}, {-100, -140}}, 12);
    canvas.Draw(t, body, Outlined(Paint{dress, dressLight, {-30, -250}, 110, 0.35f, 16}));
    canvas.Draw(t, Intersect(body, Below(-158)),
                Style{Paint{Hex(0x1F7A71), Hex(0x1F7A71), {}, 0, 0.3f, 8}, 0});
    canvas.Draw(t, Star({0, -218}, 20, 9),
                Outlined(Paint{gold, Hex(0xFFF0B0), {-5, -225}, 14, 0.2f, 6}, 2.5f));
    for (const float side : {-1.0f, 1.0f})
        canvas.Draw(t, Ellipse({side * 20, -288}, 25, 13),
                    Outlined(Paint{Hex(0xFFFFFF), Hex(0xFFFFFF), {}, 0, 0.2f, 6}, 2.5f));
    if (f.sitting) {
        DrawLeg(canvas, t, leftHip, f.leftLeg);
        DrawLeg(canvas, t, rightHip, f.rightLeg);
    }
    for (const bool overHead : {false, true}) {
        if (f.leftArm.overHead == overHead)
            DrawArm(canvas, t, leftShoulder, f.leftArm);
        if (f.rightArm.overHead == overHead)
            DrawArm(canvas, t, rightShoulder, f.rightArm);
        if (!overHead)
            DrawHead(canvas, t.Then({}, f.headTilt, neck).Then(headCentre), f);
    }
}

Figure Standing() {
    Figure f;
    f.leftArm = {{-72, -215}, {-80, -160}};
    f.rightArm = {{72, -215}, {80, -160}};
    f.leftLeg = {{-32, -80}, {-32, -20}};
    f.rightLeg = {{32, -80}, {32, -20}};
    return f;
}

// ---- Decorations ----------------------------------------------------------------------------

void DrawShadow(Canvas& canvas, const Transform& t, float width) {
    canvas.Draw(t, Ellipse({0, 6}, width, width * 0.15f), Style{Flat(Hex(0x2A1A30)), 0, 0.25f, 10});
}

void DrawSparkle(Canvas& canvas, const Transform& t, Vec2 c, float size, Rgb colour) {
    canvas.Draw(t, Star(c, size, size * 0.45f),
                Outlined(Paint{colour, Hex(0xFFFFFF), c - Vec2{2, 3}, size * 0.7f, 0.2f, 4}, 2.5f));
}

void DrawBubble(Canvas& canvas, const Transform& t, Vec2 c, float r) {
    canvas.Draw(t, Circle(c, r), Outlined(Paint{Hex(0xFFFFFF), Hex(0xFFFFFF), {}, 0, 0.12f, 10}));
}

// ---- Output ---------------------------------------------------------------------------------

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

BYTE ToByte(float v) {
    return static_cast<BYTE>(std::lround(Clamp01(v) * 255));
}

// The canvas as a FreeImage picture. With alpha, colours are stored unpremultiplied as PNG
// wants them; without, the canvas must be opaque already (a background was painted).
Bitmap ToBitmap(const Canvas& canvas, bool alpha) {
    Bitmap bitmap(FreeImage_Allocate(canvas.Width(), canvas.Height(), alpha ? 32 : 24));
    if (!bitmap)
        throw std::runtime_error("allocate picture");
    const unsigned step = alpha ? 4 : 3;
    for (int y = 0; y < canvas.Height(); ++y) {
        // FreeImage keeps the bottom row first.
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), canvas.Height() - 1 - y);
        for (int x = 0; x < canvas.Width(); ++x) {
            const float* p = canvas.Pixel(x, y);
            BYTE* out = row + static_cast<unsigned>(x) * step;
            const float a = p[3];
            const float unmultiply = alpha && a > 0 ? 1 / a : 1;
            out[FI_RGBA_RED] = ToByte(p[0] * unmultiply);
            out[FI_RGBA_GREEN] = ToByte(p[1] * unmultiply);
            out[FI_RGBA_BLUE] = ToByte(p[2] * unmultiply);
            if (alpha)
                out[FI_RGBA_ALPHA] = ToByte(a);
        }
    }
    return bitmap;
}

void Save(FREE_IMAGE_FORMAT format, const Bitmap& bitmap, const std::filesystem::path& path,
          int flags) {
    std::filesystem::create_directories(path.parent_path());
    if (!FreeImage_Save(format, bitmap.get(), path.string().c_str(), flags))
        throw std::runtime_error("save " + path.string());
    std::printf("%s\n", path.string().c_str());
}

// A palettized GIF: pixels at least half covered keep their own colour (quantized to 255
// colours), the rest become the one transparent palette entry, as GIF can only do on or off.
void SaveTransparentGif(const Canvas& canvas, const std::filesystem::path& path) {
    // Quantize the unblended colours, so that edges carry no halo of any background.
    const Bitmap straight(FreeImage_ConvertTo24Bits(ToBitmap(canvas, true).get()));
    if (!straight)
        throw std::runtime_error("convert picture");
    Bitmap indexed(FreeImage_ColorQuantizeEx(straight.get(), FIQ_WUQUANT, 255));
    if (!indexed)
        throw std::runtime_error("quantize picture");
    const BYTE transparentIndex = 255;
    RGBQUAD* palette = FreeImage_GetPalette(indexed.get());
    palette[transparentIndex] = RGBQUAD{255, 255, 255, 0};
    for (int y = 0; y < canvas.Height(); ++y) {
        BYTE* row = FreeImage_GetScanLine(indexed.get(), canvas.Height() - 1 - y);
        for (int x = 0; x < canvas.Width(); ++x)
            if (canvas.Pixel(x, y)[3] < 0.5f)
                row[x] = transparentIndex;
    }
    BYTE table[256];
    std::fill(std::begin(table), std::end(table), BYTE{255});
    table[transparentIndex] = 0;
    FreeImage_SetTransparencyTable(indexed.get(), table, 256);
    Save(FIF_GIF, indexed, path, 0);
}

// ---- The pictures ---------------------------------------------------------------------------

constexpr int poseWidth = 480;
constexpr int poseHeight = 640;

Transform Stage(float scale = 1, Vec2 at = {poseWidth / 2.0f, poseHeight - 34.0f}) {
    return Transform{1, 0, scale, at};
}

// Waving hello on a transparent background, with a soft, half-transparent shadow.
void Waving(const std::filesystem::path& path) {
    Canvas canvas(poseWidth, poseHeight);
    const Transform t = Stage();
    DrawShadow(canvas, t, 120);
    Figure f = Standing();
    f.rightArm = {{122, -292}, {158, -368}, true};
    f.headTilt = -6;
    DrawFigure(canvas, t, f);
    for (const float r : {30.0f, 46.0f})
        canvas.Draw(t, Stroke(Arc({158, -368}, r, 245, 325, 8), 3.5f),
                    Style{Flat(Hex(0xF2A33A)), 0, 0.9f});
    Save(FIF_PNG, ToBitmap(canvas, true), path, PNG_Z_BEST_COMPRESSION);
}

// Jumping for joy among stars; a GIF with one transparent colour.
void Jumping(const std::filesystem::path& path) {
    Canvas canvas(poseWidth, poseHeight);
    const Transform t = Stage();
    Figure f;
    f.lift = 24;
    f.leftArm = {{-112, -300}, {-166, -362}, true};
    f.rightArm = {{112, -300}, {166, -362}, true};
    f.leftLeg = {{-52, -96}, {-40, -38}};
    f.rightLeg = {{52, -96}, {40, -38}};
    f.eyes = Eyes::Happy;
    f.mouth = Mouth::Grin;
    DrawFigure(canvas, t, f);
    DrawSparkle(canvas, t, {-170, -470}, 22, gold);
    DrawSparkle(canvas, t, {175, -500}, 17, Hex(0xFF8FA0));
    DrawSparkle(canvas, t, {-185, -250}, 14, Hex(0x7ED9CB));
    DrawSparkle(canvas, t, {180, -230}, 20, gold);
    for (const float side : {-1.0f, 1.0f})
        canvas.Draw(t, Stroke({{side * 60, 8}, {side * 90, -8}}, 3.5f), Style{Flat(ink), 0});
    canvas.Draw(t, Stroke({{0, 10}, {0, -10}}, 3.5f), Style{Flat(ink), 0});
    SaveTransparentGif(canvas, path);
}

// Pondering in a room, with a thought bubble; an ordinary photo-like JPEG.
void Thinking(const std::filesystem::path& path) {
    Canvas canvas(poseWidth, poseHeight);
    canvas.FillVertical(Hex(0xF6E7F0), Hex(0xE9D5E6));
    const Transform screen{};
    // Window with sky and a cloud.
    canvas.Draw(screen, Polygon({{30, 60}, {170, 60}, {170, 230}, {30, 230}}, 6),
                Outlined(Paint{Hex(0x9FD3F5), Hex(0xE6F6FF), {70, 90}, 150, 0.15f, 20}, 6));
    canvas.Draw(screen,
                Union({Circle({80, 150}, 20), Circle({105, 140}, 26), Circle({130, 152}, 18)}),
                Style{Flat(Hex(0xFFFFFF)), 0, 0.95f});
    canvas.Draw(screen, Stroke({{100, 60}, {100, 230}}, 3), Style{Flat(Hex(0xFFFFFF)), 0});
    canvas.Draw(screen, Stroke({{30, 145}, {170, 145}}, 3), Style{Flat(Hex(0xFFFFFF)), 0});
    // Floor.
    canvas.Draw(screen, Polygon({{-10, 560}, {490, 560}, {490, 650}, {-10, 650}}),
                Style{Paint{Hex(0xC99A6E), Hex(0xE2BC92), {240, 600}, 260, 0, 1}, 0});
    canvas.Draw(screen, Stroke({{-10, 560}, {490, 560}}, 2.5f), Style{Flat(Hex(0x9A6E4C)), 0});

    const Transform t = Stage(0.92f, {205, poseHeight - 34.0f});
    DrawShadow(canvas, t, 110);
    Figure f = Standing();
    f.rightArm = {{98, -200}, {40, -318}, true};
    f.leftArm = {{-80, -220}, {-48, -176}};
    f.headTilt = 8;
    f.eyes = Eyes::LookUp;
    f.mouth = Mouth::Hmm;
    DrawFigure(canvas, t, f);
    // The thought: a cloud with a question mark, reached by shrinking bubbles.
    DrawBubble(canvas, t, {150, -512}, 7);
    DrawBubble(canvas, t, {172, -540}, 11);
    const Shape cloud = Union({Circle({222, -575}, 34), Circle({180, -566}, 24),
                               Circle({262, -564}, 24), Circle({222, -548}, 26)});
    canvas.Draw(t, cloud, Outlined(Paint{Hex(0xFFFFFF), Hex(0xFFFFFF), {}, 0, 0.12f, 10}));
    std::vector<Vec2> hook = Arc({222, -582}, 12, 190, 400, 12);
    hook.push_back({222, -560});
    canvas.Draw(t, Stroke(hook, 4.5f), Style{Flat(Hex(0x6B4AA0)), 0});
    canvas.Draw(t, Circle({222, -545}, 4.5f), Style{Flat(Hex(0x6B4AA0)), 0});
    Save(FIF_JPEG, ToBitmap(canvas, false), path, 88);
}

// Taken by surprise, on a dotted background; an opaque PNG under a non-ASCII name.
void Surprised(const std::filesystem::path& path) {
    Canvas canvas(poseWidth, poseHeight);
    canvas.FillVertical(Hex(0xFFF3C4), Hex(0xFFF3C4));
    const Transform screen{};
    for (int row = 0; row < 11; ++row)
        for (int column = 0; column < 9; ++column)
            canvas.Draw(screen,
                        Circle({static_cast<float>(column * 60 + (row % 2) * 30),
                                static_cast<float>(row * 60 + 20)},
                               9),
                        Style{Flat(Hex(0xFFE08A)), 0});
    const Transform t = Stage();
    DrawShadow(canvas, t, 115);
    Figure f = Standing();
    f.leftArm = {{-95, -238}, {-132, -206}};
    f.rightArm = {{95, -238}, {132, -206}};
    f.leftLeg = {{-36, -80}, {-40, -20}};
    f.rightLeg = {{36, -80}, {40, -20}};
    f.eyes = Eyes::Wide;
    f.mouth = Mouth::Oh;
    DrawFigure(canvas, t, f);
    // Lines of alarm around the head and an exclamation mark.
    for (const float angle : {200.0f, 228.0f, 312.0f, 340.0f}) {
        const Vec2 direction{std::cos(angle * pi / 180), std::sin(angle * pi / 180)};
        const Vec2 from = headCentre + Vec2{0, -10} + direction * 158;
        canvas.Draw(t, Stroke({from, from + direction * 26}, 3.5f, 2),
                    Style{Flat(Hex(0xE0703A)), 0});
    }
    const Paint alarm{Hex(0xFF6B5B), Hex(0xFFB0A6), {}, 0, 0.2f, 5};
    canvas.Draw(t, Stroke({{10, -590}, {6, -545}}, 8, 4.5f), Outlined(alarm, 2.5f));
    canvas.Draw(t, Circle({5, -528}, 7), Outlined(alarm, 2.5f));
    Save(FIF_PNG, ToBitmap(canvas, false), path, PNG_Z_BEST_COMPRESSION);
}

// Asleep on a cushion under the night sky.
void Sleeping(const std::filesystem::path& path) {
    Canvas canvas(poseWidth, poseHeight);
    canvas.FillVertical(Hex(0x1E2350), Hex(0x3A3F78));
    const Transform screen{};
    canvas.Draw(screen, Subtract(Circle({90, 90}, 44), Circle({112, 76}, 40)),
                Style{Paint{Hex(0xFFE9A8), Hex(0xFFFBE8), {72, 100}, 40, 0, 1}, 0});
    const Vec2 stars[] = {{180, 60},  {300, 40},  {250, 120}, {40, 230}, {430, 60},
                          {450, 250}, {120, 300}, {420, 380}, {70, 420}};
    for (const Vec2 star : stars)
        canvas.Draw(screen, Star(star, 6, 2.5f), Style{Flat(Hex(0xFFF4C9)), 0, 0.9f});
    const Transform t = Stage(1, {poseWidth / 2.0f, poseHeight - 40.0f});
    canvas.Draw(t, Ellipse({0, -20}, 175, 42),
                Outlined(Paint{Hex(0x8E6CC8), Hex(0xC7B0F0), {-40, -40}, 120, 0.35f, 20}));
    Figure f;
    f.lift = -112;
    f.sitting = true;
    f.leftLeg = {{-108, -126}, {-22, -104}};
    f.rightLeg = {{108, -126}, {22, -104}};
    f.leftArm = {{-82, -205}, {-40, -160}};
    f.rightArm = {{82, -205}, {40, -160}};
    f.headTilt = 14;
    f.eyes = Eyes::Closed;
    f.mouth = Mouth::Sleepy;
    DrawFigure(canvas, t, f);
    // Zzz, growing as they drift away.
    float size = 12;
    Vec2 at{140, -420};
    for (int i = 0; i < 3; ++i) {
        canvas.Draw(t,
                    Stroke({at + Vec2{-size, -size}, at + Vec2{size, -size}, at + Vec2{-size, size},
                            at + Vec2{size, size}},
                           size * 0.22f),
                    Style{Flat(Hex(0xDCE4FF)), 0});
        at = at + Vec2{size * 2.2f, -size * 3.0f};
        size *= 1.35f;
    }
    Save(FIF_PNG, ToBitmap(canvas, false), path, PNG_Z_BEST_COMPRESSION);
}

// Head and shoulders, larger than the package's avatar box, so saving has to shrink it.
void Avatar(const std::filesystem::path& path) {
    Canvas canvas(320, 320);
    canvas.FillVertical(Hex(0xCFEFEA), Hex(0xA9E0D8));
    canvas.Draw(Transform{}, Circle({160, 160}, 140), Style{Flat(Hex(0xFFE4EC)), 0});
    Figure f = Standing();
    f.headTilt = -4;
    DrawFigure(canvas, Transform{1, 0, 0.9f, {160, 170 + 400 * 0.9f}}, f);
    Save(FIF_PNG, ToBitmap(canvas, false), path, PNG_Z_BEST_COMPRESSION);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-example-pictures FOLDER\n");
        return 2;
    }
    FreeImage_Initialise(TRUE);
    int status = 0;
    try {
        const std::filesystem::path folder = argv[1];
        Avatar(folder / "avatar.png");
        Waving(folder / "poses" / "waving.png");
        Jumping(folder / "jumping.gif");
        Thinking(folder / "thinking.jpg");
        Surprised(folder / "étonnée.png");
        Sleeping(folder / "poses" / "sleeping.png");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        status = 1;
    }
    FreeImage_DeInitialise();
    return status;
}

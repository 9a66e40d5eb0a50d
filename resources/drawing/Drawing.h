#pragma once

// Shared by the programs that draw the project's pictures. Every shape is a signed distance
// function evaluated per pixel: that gives smooth edges, soft rim shading and cartoon outlines
// without any drawing library, and keeps the output identical from run to run.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <vector>

namespace drawing {

inline constexpr float pi = 3.14159265f;

struct Vec2 {
    float x = 0;
    float y = 0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, float s) {
    return {a.x * s, a.y * s};
}
inline float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
inline float Length(Vec2 a) {
    return std::sqrt(Dot(a, a));
}

struct Rgb {
    float r = 0;
    float g = 0;
    float b = 0;
};

constexpr Rgb Hex(unsigned value) {
    return {.r = static_cast<float>((value >> 16) & 0xFF) / 255.0f,
            .g = static_cast<float>((value >> 8) & 0xFF) / 255.0f,
            .b = static_cast<float>(value & 0xFF) / 255.0f};
}

inline Rgb Mix(Rgb a, Rgb b, float t) {
    return {.r = a.r + (b.r - a.r) * t, .g = a.g + (b.g - a.g) * t, .b = a.b + (b.b - a.b) * t};
}

inline float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

inline float SmoothStep(float edge0, float edge1, float v) {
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

    static Transform At(Vec2 origin, float scale, float degrees = 0);
    Vec2 Apply(Vec2 p) const {
        return {(cosine * p.x - sine * p.y) * scale + offset.x,
                (sine * p.x + cosine * p.y) * scale + offset.y};
    }
    Vec2 Invert(Vec2 q) const {
        const Vec2 d = (q - offset) * (1 / scale);
        return {cosine * d.x + sine * d.y, -sine * d.x + cosine * d.y};
    }
    // This transform applied after moving by `by` and turning by `degrees` around `pivot`.
    Transform Then(Vec2 by, float degrees = 0, Vec2 pivot = {}) const;
    // Drawing units that cover `pixels` pixels.
    float Units(float pixels) const { return pixels / scale; }
};

// Which colour the darker rim is mixed from. Darkening the shaded colour lets the rim follow
// a gradient or a highlight; darkening the base colour keeps the rim equally deep whatever
// lies inside it. Each generator keeps the tone its committed pictures were drawn with.
enum class RimTone { Shaded, Base };

// Colour of a filled shape: a base colour, optionally shaded from top to bottom, a soft
// highlight where the light falls and a darker rim just inside the edge, which together read as
// a rounded, lit surface.
struct Paint {
    Rgb base;
    Rgb light;
    Vec2 highlight;
    float highlightRadius = 0; // 0: no highlight
    float rim = 0.3f;          // strength of the darker rim
    float rimWidth = 10;
    RimTone rimTone = RimTone::Shaded;
    Rgb low{}; // colour at `lowY`; used when lowY > highY
    float highY = 0;
    float lowY = 0;

    Rgb At(Vec2 p, float distance) const;
};

Paint Flat(Rgb colour);
// A flat paint running from `top` at `topY` to `bottom` at `bottomY`.
Paint Vertical(Rgb top, Rgb bottom, float topY, float bottomY);

inline constexpr Rgb ink = Hex(0x3A2630);

struct Style {
    Paint paint;
    float outline = 3; // width of the ink line around the shape, in drawing units; 0 for none
    float opacity = 1; // below 1 the shape is see-through, in the picture's alpha too
    float feather = 0; // extra edge softness in drawing units, for shadows and glows
    Rgb outlineColour = ink;
};

Style Outlined(Paint paint, float outline = 3);
Style Filled(Paint paint, float opacity = 1, float feather = 0);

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

    void Draw(const Transform& transform, const Shape& shape, const Style& style);

    // A vertical gradient over the whole canvas, for opaque backgrounds, reaching `bottom` on
    // the last row.
    void FillVertical(Rgb top, Rgb bottom) { FillVertical(top, bottom, height_ - 1); }
    // The same gradient reaching `bottom` on `bottomRow`, which may lie beyond the canvas.
    void FillVertical(Rgb top, Rgb bottom, int bottomRow);

private:
    size_t Index(int x, int y) const { return (static_cast<size_t>(y) * width_ + x) * 4; }

    int width_;
    int height_;
    std::vector<float> pixels_;
};

// ---- Shapes ----------------------------------------------------------------------------------

Shape Circle(Vec2 c, float r);
// Close to the true distance near the edge, which is all the edge and the rim need.
Shape Ellipse(Vec2 c, float rx, float ry);
// An axis-aligned rectangle from `min` to `max` whose corners are rounded by `radius`.
Shape RoundedBox(Vec2 min, Vec2 max, float radius);
// A line through the points whose thickness goes from `r0` at the first to `r1` at the last.
Shape Stroke(std::vector<Vec2> points, float r0, float r1);
Shape Stroke(std::vector<Vec2> points, float r);
// Points on a circular arc; angles in degrees, y pointing down (90 is straight down).
std::vector<Vec2> Arc(Vec2 c, float r, float from, float to, int steps = 16);
// A closed polygon, its corners rounded by `round`.
Shape Polygon(std::vector<Vec2> v, float round = 0);
// A five-pointed star, one point straight up, its corners rounded by `round`.
Shape Star(Vec2 c, float outer, float inner, float round);
// A four-pointed sparkle: the points reach `outer`, the waist is `inner` from the centre.
Shape Sparkle(Vec2 c, float outer, float inner);
Shape Union(std::initializer_list<Shape> shapes);
Shape Subtract(Shape from, Shape cut);
Shape Intersect(Shape a, Shape b);
// Everything below the horizontal line at `y`.
Shape Below(float y);

} // namespace drawing

// Draws the pictures of the example character Zoë, so the example never depends on art that
// the project cannot remake. Usage: make-example-pictures FOLDER (for instance examples/zoe).
//
// The drawing code is shared with the program's own pictures (resources/drawing), so the
// example and the program are drawn alike.

#include "resources/drawing/Drawing.h"
#include "resources/drawing/PictureFiles.h"

#include <FreeImage.h>
#include <cmath>
#include <filesystem>
#include <vector>

namespace {

using namespace drawing;

// ---- The character ---------------------------------------------------------------------------

enum class Eyes { Open, LookUp, Happy, Wide, Closed };
// Each value is drawn by its own case in DrawMouth, as each Eyes value is in DrawEye; a pose picks
// one of each in its Figure.
enum class Mouth { Smile, Grin, Hmm, Oh, Sleepy };

// Two-part limb: the bend (elbow or knee) and the end (hand or foot), in figure coordinates.
struct Limb {
    // Both points are absolute figure coordinates, not offsets from the shoulder or hip the limb
    // starts from.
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
    // Applied as an offset of -lift in y, since y grows downwards: Jumping's 24 raises the figure,
    // and Sleeping's -112 lowers it onto the cushion.
    float lift = 0;     // raises the whole figure (a jump)
    // Turns only the head, about the neck point, in DrawFigure; the body does not turn.
    float headTilt = 0; // degrees, clockwise
    Eyes eyes = Eyes::Open;
    Mouth mouth = Mouth::Smile;
    bool sitting = false; // legs crossed in front of the dress
};

// Each base colour goes with its light one as the base and light of a Surface; gold serves both
// the small circles by the buns and the star on the dress.
const Rgb skin = Hex(0xFFD6BC);
const Rgb skinLight = Hex(0xFFF1E6);
const Rgb hair = Hex(0x7A3E2B);
const Rgb hairLight = Hex(0xB86A48);
const Rgb dress = Hex(0x2E9E92);
const Rgb dressLight = Hex(0x7ED9CB);
const Rgb shoe = Hex(0xD9474F);
const Rgb gold = Hex(0xFFC93C);

// The joints the limbs start from: shoulders 100 units apart at y -272, hips 60 apart at -150,
// before any lift.
const Vec2 leftShoulder{-50, -272};
const Vec2 rightShoulder{50, -272};
const Vec2 leftHip{-30, -150};
const Vec2 rightHip{30, -150};
const Vec2 neck{0, -300};
// DrawFigure moves the head's frame to this point, 100 units above the neck; Surprised also aims
// its alarm lines from it.
const Vec2 headCentre{0, -400};

// Zoë's rims darken the base colour even where a highlight lightens it, which is how her
// pictures were first drawn.
Paint Surface(Rgb base, Rgb light, Vec2 highlight, float highlightRadius, float rim,
              float rimWidth) {
    // Every surface in the pictures goes through here, so all share the Base rim tone.
    return Paint{.base = base,
                 .light = light,
                 .highlight = highlight,
                 .highlightRadius = highlightRadius,
                 .rim = rim,
                 .rimWidth = rimWidth,
                 .rimTone = RimTone::Base};
}

Paint SkinPaint(Vec2 light, float radius) {
    // Skin rims at 0.35 over 12 units; the highlight's place and radius are left to each caller.
    return Surface(skin, skinLight, light, radius, 0.35f, 12);
}

void DrawArm(Canvas& canvas, const Transform& t, Vec2 shoulder, const Limb& arm) {
    // One stroke through shoulder, bend and end draws the whole arm, lit at the bend; the hand
    // circle follows, over the stroke's end.
    canvas.Draw(t, Stroke({shoulder, arm.bend, arm.end}, 14, 12),
                Outlined(SkinPaint(arm.bend, 40)));
    canvas.Draw(t, Circle(arm.end, 17), Outlined(SkinPaint(arm.end - Vec2{5, 6}, 18)));
    // The puffed sleeve hides where the arm meets the dress.
    canvas.Draw(t, Circle(shoulder + Vec2{0, 4}, 23),
                Outlined(Surface(dress, dressLight, shoulder - Vec2{6, 8}, 22, 0.3f, 8)));
}

void DrawLeg(Canvas& canvas, const Transform& t, Vec2 hip, const Limb& leg) {
    // Lit at the knee, as the arm is at the elbow.
    canvas.Draw(t, Stroke({hip, leg.bend, leg.end}, 15, 13), Outlined(SkinPaint(leg.bend, 40)));
    // Socks: the lower half of the shin.
    const Vec2 sockTop = leg.bend + (leg.end - leg.bend) * 0.45f;
    // The sock starts 45% of the way from bend to end: Standing's left leg, from (-32, -80) to
    // (-32, -20), gets a sock from (-32, -53) down to the foot, over the skin.
    canvas.Draw(t, Stroke({sockTop, leg.end}, 14),
                Outlined(Surface(Hex(0xFFFFFF), Hex(0xFFFFFF), {}, 0, 0.25f, 8)));
    // Toes point away from the middle by the side of the hip: Standing's left toe sits at (-38,
    // -12), and the shoe ellipse, 15 high, reaches y 3, about the ground.
    const Vec2 toe = leg.end + Vec2{hip.x < 0 ? -6.0f : 6.0f, 8};
    canvas.Draw(t, Ellipse(toe, 26, 15),
                Outlined(Surface(shoe, Hex(0xFF8A8F), toe - Vec2{6, 8}, 22, 0.35f, 8)));
}

// c is the eye's centre in head coordinates; Happy and Closed draw only an ink arc, the others
// filled shapes with white glints.
void DrawEye(Canvas& canvas, const Transform& t, Vec2 c, Eyes eyes) {
    switch (eyes) {
    case Eyes::Open:
    case Eyes::LookUp: {
        // LookUp moves the pupil and its glints by (-3, -7), up and to the left; Open keeps it
        // centred.
        const Vec2 look = eyes == Eyes::LookUp ? Vec2{-3, -7} : Vec2{};
        const Vec2 pupil = c + look;
        canvas.Draw(
            t, Ellipse(pupil, 14, 20),
            Style{.paint = Surface(Hex(0x3B2218), Hex(0xA66A45), pupil + Vec2{0, 14}, 16, 0, 1),
                  .outline = 0});
        canvas.Draw(t, Circle(pupil + Vec2{5, -8}, 6),
                    Style{.paint = Flat(Hex(0xFFFFFF)), .outline = 0});
        canvas.Draw(t, Circle(pupil + Vec2{-5, 9}, 2.8f),
                    Style{.paint = Flat(Hex(0xFFFFFF)), .outline = 0});
        break;
    }
    case Eyes::Wide:
        // Wide draws a white eye with a small dark iris in place of the large dark pupil.
        canvas.Draw(t, Ellipse(c, 17, 22), Outlined(Flat(Hex(0xFFFFFF)), 3));
        canvas.Draw(t, Circle(c, 8), Style{.paint = Flat(Hex(0x3B2218)), .outline = 0});
        canvas.Draw(t, Circle(c + Vec2{3, -3}, 2.8f),
                    Style{.paint = Flat(Hex(0xFFFFFF)), .outline = 0});
        break;
    case Eyes::Happy:
        // Happy centres its arc 8 below the eye and Closed 6 above it, both in ink with no
        // outline.
        canvas.Draw(t, Stroke(Arc(c + Vec2{0, 8}, 15, 205, 335), 3.5f),
                    Style{.paint = Flat(ink), .outline = 0});
        break;
    case Eyes::Closed:
        canvas.Draw(t, Stroke(Arc(c + Vec2{0, -6}, 14, 25, 155), 3.2f),
                    Style{.paint = Flat(ink), .outline = 0});
        break;
    }
}

void DrawMouth(Canvas& canvas, const Transform& t, Vec2 c, Mouth mouth) {
    // Built once for the three open mouths: Grin, Oh and Sleepy.
    const Style mouthInside = Outlined(Surface(Hex(0x8C2B3A), Hex(0xC9505E), c, 0, 0.2f, 6), 2.5f);
    switch (mouth) {
    case Mouth::Smile:
        canvas.Draw(t, Stroke(Arc(c + Vec2{0, -20}, 22, 35, 145), 3.2f),
                    Style{.paint = Flat(ink), .outline = 0});
        break;
    case Mouth::Grin: {
        // A circle centred 8 above c, cut at the height of its own centre, leaves a half-disc for
        // the grin.
        const Shape grin = Intersect(Circle(c + Vec2{0, -8}, 24), Below(c.y - 8));
        canvas.Draw(t, grin, mouthInside);
        // Intersecting the tongue's circle with the grin keeps it within the mouth's shape.
        canvas.Draw(t, Intersect(Circle(c + Vec2{0, 14}, 13), grin),
                    Style{.paint = Flat(Hex(0xF58A97)), .outline = 0});
        break;
    }
    case Mouth::Hmm:
        // A short line through three points, rising 6 units from left to right.
        canvas.Draw(t, Stroke({c + Vec2{-12, 2}, c + Vec2{0, -1}, c + Vec2{12, -4}}, 3),
                    Style{.paint = Flat(ink), .outline = 0});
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
    // Shared by the hair mass and the fringe, so both are lit from the same point; the buns get
    // their own highlight.
    const Paint hairPaint = Surface(hair, hairLight, {-40, -80}, 90, 0.35f, 14);
    // Back hair: two buns and the mass behind the face, with locks falling beside the cheeks.
    for (const float side : {-1.0f, 1.0f}) {
        // Each side draws a bun at x ±100 and a small gold circle, all before the hair mass and
        // the face.
        canvas.Draw(t, Circle({side * 100, -78}, 42),
                    Outlined(Surface(hair, hairLight, {side * 100 - 12, -95}, 36, 0.35f, 12)));
        canvas.Draw(t, Circle({side * 76, -58}, 11),
                    Outlined(Surface(gold, Hex(0xFFF0B0), {side * 76 - 3, -62}, 8, 0.3f, 5)));
    }
    // The mass and the two side locks at x ±102 are one union, so they share one outline.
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
    // Drawn after the face, so the forehead shows only where the three circles were cut out of the
    // cap.
    canvas.Draw(t, fringe, Outlined(hairPaint));
    // A glint on the hair.
    canvas.Draw(t, Stroke(Arc({-10, -20}, 92, 215, 250), 5, 2),
                Style{.paint = Flat(Hex(0xE3A07E)), .outline = 0, .opacity = 0.8f});

    // Eyes sit at x ±40, and the blush further out at ±66 and lower at y 50, half-transparent and
    // feathered.
    for (const float side : {-1.0f, 1.0f}) {
        DrawEye(canvas, t, {side * 40, 20}, f.eyes);
        canvas.Draw(
            t, Ellipse({side * 66, 50}, 19, 11),
            Style{.paint = Flat(Hex(0xFF8FA0)), .outline = 0, .opacity = 0.45f, .feather = 4});
    }
    // The mouth comes last in the head, at (0, 66), over the face.
    DrawMouth(canvas, t, {0, 66}, f.mouth);
}

void DrawFigure(Canvas& canvas, const Transform& base, const Figure& f) {
    // Every part, head included, is drawn through t, so the lift moves all of it.
    const Transform t = base.Then({0, -f.lift});
    // A standing figure's legs go under the dress; a sitting one's are drawn after it, crossed in
    // front.
    if (!f.sitting) {
        DrawLeg(canvas, t, leftHip, f.leftLeg);
        DrawLeg(canvas, t, rightHip, f.rightLeg);
    }
    // Neck, then the dress over it.
    canvas.Draw(t, Stroke({neck, neck + Vec2{0, 24}}, 15), Outlined(SkinPaint(neck, 20)));
    // A trapezoid 84 wide at y -292, widening to 200 at the hem, y -140, just below the hips at
    // -150.
    const Shape body = Polygon({{-42, -292}, {42, -292}, {100, -140}, {-100, -140}}, 12);
    canvas.Draw(t, body, Outlined(Surface(dress, dressLight, {-30, -250}, 110, 0.35f, 16)));
    // The body cut below y -158 gives a darker band 18 units deep along the hem, with no outline
    // of its own.
    canvas.Draw(
        t, Intersect(body, Below(-158)),
        Style{.paint = Surface(Hex(0x1F7A71), Hex(0x1F7A71), {}, 0, 0.3f, 8), .outline = 0});
    // The star sits on the chest at (0, -218), between shoulders and hips.
    canvas.Draw(t, Star({0, -218}, 20, 9, 1.5f),
                Outlined(Surface(gold, Hex(0xFFF0B0), {-5, -225}, 14, 0.2f, 6), 2.5f));
    // Two ellipses at x ±20 along the neckline make the collar.
    for (const float side : {-1.0f, 1.0f})
        canvas.Draw(t, Ellipse({side * 20, -288}, 25, 13),
                    Outlined(Surface(Hex(0xFFFFFF), Hex(0xFFFFFF), {}, 0, 0.2f, 6), 2.5f));
    if (f.sitting) {
        DrawLeg(canvas, t, leftHip, f.leftLeg);
        DrawLeg(canvas, t, rightHip, f.rightLeg);
    }
    // Two passes: arms with overHead false, then the head, then arms with it true, so raised hands
    // lie in front of the head and lowered arms behind it.
    for (const bool overHead : {false, true}) {
        if (f.leftArm.overHead == overHead)
            DrawArm(canvas, t, leftShoulder, f.leftArm);
        if (f.rightArm.overHead == overHead)
            DrawArm(canvas, t, rightShoulder, f.rightArm);
        // The head's frame is t turned by headTilt about the neck and then moved to headCentre,
        // giving DrawHead its origin at the face's centre.
        if (!overHead)
            DrawHead(canvas, t.Then({}, f.headTilt, neck).Then(headCentre), f);
    }
}

// The rest pose other poses change: arms hanging beside the dress, feet 64 units apart at y -20;
// eyes and mouth keep Figure's defaults.
Figure Standing() {
    Figure f;
    f.leftArm = {.bend = {-72, -215}, .end = {-80, -160}};
    f.rightArm = {.bend = {72, -215}, .end = {80, -160}};
    f.leftLeg = {.bend = {-32, -80}, .end = {-32, -20}};
    f.rightLeg = {.bend = {32, -80}, .end = {32, -20}};
    return f;
}

// ---- Decorations ----------------------------------------------------------------------------

void DrawShadow(Canvas& canvas, const Transform& t, float width) {
    // The height is 0.15 of the width given: Waving's 120 gives 18. Half-transparent and
    // feathered.
    canvas.Draw(t, Ellipse({0, 6}, width, width * 0.15f),
                Style{.paint = Flat(Hex(0x2A1A30)), .outline = 0, .opacity = 0.25f, .feather = 10});
}

// The inner radius is 0.45 of the outer, and the highlight sits up and left of the centre.
void DrawSparkle(Canvas& canvas, const Transform& t, Vec2 c, float size, Rgb colour) {
    canvas.Draw(
        t, Star(c, size, size * 0.45f, 1.5f),
        Outlined(Surface(colour, Hex(0xFFFFFF), c - Vec2{2, 3}, size * 0.7f, 0.2f, 4), 2.5f));
}

// White on white, so only the rim shades a bubble.
void DrawBubble(Canvas& canvas, const Transform& t, Vec2 c, float r) {
    canvas.Draw(t, Circle(c, r), Outlined(Surface(Hex(0xFFFFFF), Hex(0xFFFFFF), {}, 0, 0.12f, 10)));
}

// ---- The pictures ---------------------------------------------------------------------------

constexpr int poseWidth = 480;
// Every pose canvas is 480 by 640; only the avatar has its own size.
constexpr int poseHeight = 640;

// By default the figure's origin lands at (240, 606): centred, 34 pixels above the bottom edge,
// with no rotation.
Transform Stage(float scale = 1, Vec2 at = {poseWidth / 2.0f, poseHeight - 34.0f}) {
    return Transform{.cosine = 1, .sine = 0, .scale = scale, .offset = at};
}

// Waving hello on a transparent background, with a soft, half-transparent shadow.
void Waving(const std::filesystem::path& path) {
    Canvas canvas(poseWidth, poseHeight);
    const Transform t = Stage();
    // The shadow comes first, so the figure is drawn over it.
    DrawShadow(canvas, t, 120);
    Figure f = Standing();
    // The raised right arm is overHead, so its hand is drawn in front of the tilted head.
    f.rightArm = {.bend = {122, -292}, .end = {158, -368}, .overHead = true};
    f.headTilt = -6;
    DrawFigure(canvas, t, f);
    // Two arcs around the waving hand, whose end is at (158, -368), at radii 30 and 46.
    for (const float r : {30.0f, 46.0f})
        canvas.Draw(t, Stroke(Arc({158, -368}, r, 245, 325, 8), 3.5f),
                    Style{.paint = Flat(Hex(0xF2A33A)), .outline = 0, .opacity = 0.9f});
    // Only this pose passes true to ToBitmap, and its canvas is never filled first.
    Save(ToBitmap(canvas, true), path);
}

// Jumping for joy among stars; a GIF with one transparent colour.
void Jumping(const std::filesystem::path& path) {
    Canvas canvas(poseWidth, poseHeight);
    const Transform t = Stage();
    Figure f;
    f.lift = 24;
    // With no Standing to start from, each limb is set here; both arms are raised over the head.
    f.leftArm = {.bend = {-112, -300}, .end = {-166, -362}, .overHead = true};
    f.rightArm = {.bend = {112, -300}, .end = {166, -362}, .overHead = true};
    f.leftLeg = {.bend = {-52, -96}, .end = {-40, -38}};
    f.rightLeg = {.bend = {52, -96}, .end = {40, -38}};
    f.eyes = Eyes::Happy;
    f.mouth = Mouth::Grin;
    DrawFigure(canvas, t, f);
    DrawSparkle(canvas, t, {-170, -470}, 22, gold);
    DrawSparkle(canvas, t, {175, -500}, 17, Hex(0xFF8FA0));
    DrawSparkle(canvas, t, {-185, -250}, 14, Hex(0x7ED9CB));
    DrawSparkle(canvas, t, {180, -230}, 20, gold);
    // Short strokes at ground level under the lifted figure: one slanting out to each side, one
    // upright in the middle.
    for (const float side : {-1.0f, 1.0f})
        canvas.Draw(t, Stroke({{side * 60, 8}, {side * 90, -8}}, 3.5f),
                    Style{.paint = Flat(ink), .outline = 0});
    canvas.Draw(t, Stroke({{0, 10}, {0, -10}}, 3.5f), Style{.paint = Flat(ink), .outline = 0});
    // Saved through SaveTransparentGif, straight from the canvas, rather than through ToBitmap and
    // Save.
    SaveTransparentGif(canvas, path);
}

// Pondering in a room, with a thought bubble; an ordinary photo-like JPEG.
void Thinking(const std::filesystem::path& path) {
    Canvas canvas(poseWidth, poseHeight);
    // The background fills the whole height before anything else; the room is then drawn through
    // screen, a default Transform, rather than through the figure's.
    canvas.FillVertical(Hex(0xF6E7F0), Hex(0xE9D5E6), canvas.Height());
    const Transform screen{};
    // Window with sky and a cloud.
    canvas.Draw(screen, Polygon({{30, 60}, {170, 60}, {170, 230}, {30, 230}}, 6),
                Outlined(Surface(Hex(0x9FD3F5), Hex(0xE6F6FF), {70, 90}, 150, 0.15f, 20), 6));
    canvas.Draw(screen,
                Union({Circle({80, 150}, 20), Circle({105, 140}, 26), Circle({130, 152}, 18)}),
                Style{.paint = Flat(Hex(0xFFFFFF)), .outline = 0, .opacity = 0.95f});
    canvas.Draw(screen, Stroke({{100, 60}, {100, 230}}, 3),
                Style{.paint = Flat(Hex(0xFFFFFF)), .outline = 0});
    canvas.Draw(screen, Stroke({{30, 145}, {170, 145}}, 3),
                Style{.paint = Flat(Hex(0xFFFFFF)), .outline = 0});
    // Floor.
    canvas.Draw(
        screen, Polygon({{-10, 560}, {490, 560}, {490, 650}, {-10, 650}}),
        Style{.paint = Surface(Hex(0xC99A6E), Hex(0xE2BC92), {240, 600}, 260, 0, 1), .outline = 0});
    canvas.Draw(screen, Stroke({{-10, 560}, {490, 560}}, 2.5f),
                Style{.paint = Flat(Hex(0x9A6E4C)), .outline = 0});

    // Scaled to 0.92 and placed at x 205, left of the middle at 240, leaving room on the right for
    // the thought cloud.
    const Transform t = Stage(0.92f, {205, poseHeight - 34.0f});
    DrawShadow(canvas, t, 110);
    Figure f = Standing();
    // The right hand rises to the chin at (40, -318), overHead so it lies over the face.
    f.rightArm = {.bend = {98, -200}, .end = {40, -318}, .overHead = true};
    f.leftArm = {.bend = {-80, -220}, .end = {-48, -176}};
    f.headTilt = 8;
    f.eyes = Eyes::LookUp;
    f.mouth = Mouth::Hmm;
    DrawFigure(canvas, t, f);
    // The thought: a cloud with a question mark, reached by shrinking bubbles.
    DrawBubble(canvas, t, {150, -512}, 7);
    DrawBubble(canvas, t, {172, -540}, 11);
    const Shape cloud = Union({Circle({222, -575}, 34), Circle({180, -566}, 24),
                               Circle({262, -564}, 24), Circle({222, -548}, 26)});
    canvas.Draw(t, cloud, Outlined(Surface(Hex(0xFFFFFF), Hex(0xFFFFFF), {}, 0, 0.12f, 10)));
    // The question mark: an arc sampled at 12 points with a stem added down to (222, -560), and a
    // dot below it at -545.
    std::vector<Vec2> hook = Arc({222, -582}, 12, 190, 400, 12);
    hook.push_back({222, -560});
    canvas.Draw(t, Stroke(hook, 4.5f), Style{.paint = Flat(Hex(0x6B4AA0)), .outline = 0});
    canvas.Draw(t, Circle({222, -545}, 4.5f), Style{.paint = Flat(Hex(0x6B4AA0)), .outline = 0});
    // Saved as JPEG with FreeImage's format constant; the PNGs pass no format to Save.
    Save(ToBitmap(canvas, false), path, FIF_JPEG, 88);
}

// Taken by surprise, on a dotted background; an opaque PNG under a non-ASCII name.
void Surprised(const std::filesystem::path& path) {
    Canvas canvas(poseWidth, poseHeight);
    canvas.FillVertical(Hex(0xFFF3C4), Hex(0xFFF3C4), canvas.Height());
    const Transform screen{};
    // Eleven rows of nine dots 60 apart, every other row shifted by 30 so the rows interleave.
    for (int row = 0; row < 11; ++row)
        for (int column = 0; column < 9; ++column)
            canvas.Draw(screen,
                        Circle({static_cast<float>(column * 60 + (row % 2) * 30),
                                static_cast<float>(row * 60 + 20)},
                               9),
                        Style{.paint = Flat(Hex(0xFFE08A)), .outline = 0});
    const Transform t = Stage();
    DrawShadow(canvas, t, 115);
    Figure f = Standing();
    f.leftArm = {.bend = {-95, -238}, .end = {-132, -206}};
    f.rightArm = {.bend = {95, -238}, .end = {132, -206}};
    f.leftLeg = {.bend = {-36, -80}, .end = {-40, -20}};
    f.rightLeg = {.bend = {36, -80}, .end = {40, -20}};
    f.eyes = Eyes::Wide;
    f.mouth = Mouth::Oh;
    DrawFigure(canvas, t, f);
    // Lines of alarm around the head and an exclamation mark.
    for (const float angle : {200.0f, 228.0f, 312.0f, 340.0f}) {
        // Angles are in degrees and y grows downwards, so 200 to 340 point above the head: at 200
        // the direction is about (-0.94, -0.34), up and to the left.
        const Vec2 direction{std::cos(angle * pi / 180), std::sin(angle * pi / 180)};
        // Each line starts 158 units out from (0, -410), 10 above the head's centre, and runs 26
        // further.
        const Vec2 from = headCentre + Vec2{0, -10} + direction * 158;
        canvas.Draw(t, Stroke({from, from + direction * 26}, 3.5f, 2),
                    Style{.paint = Flat(Hex(0xE0703A)), .outline = 0});
    }
    const Paint alarm = Surface(Hex(0xFF6B5B), Hex(0xFFB0A6), {}, 0, 0.2f, 5);
    // The exclamation mark: a tapering stroke from y -590 down to -545, and a dot at -528.
    canvas.Draw(t, Stroke({{10, -590}, {6, -545}}, 8, 4.5f), Outlined(alarm, 2.5f));
    canvas.Draw(t, Circle({5, -528}, 7), Outlined(alarm, 2.5f));
    Save(ToBitmap(canvas, false), path);
}

// Asleep on a cushion under the night sky.
void Sleeping(const std::filesystem::path& path) {
    Canvas canvas(poseWidth, poseHeight);
    canvas.FillVertical(Hex(0x1E2350), Hex(0x3A3F78), canvas.Height());
    const Transform screen{};
    canvas.Draw(
        screen, Subtract(Circle({90, 90}, 44), Circle({112, 76}, 40)),
        Style{.paint = Surface(Hex(0xFFE9A8), Hex(0xFFFBE8), {72, 100}, 40, 0, 1), .outline = 0});
    const Vec2 stars[] = {{180, 60},  {300, 40},  {250, 120}, {40, 230}, {430, 60},
                          {450, 250}, {120, 300}, {420, 380}, {70, 420}};
    for (const Vec2 star : stars)
        canvas.Draw(screen, Star(star, 6, 2.5f, 1.5f),
                    Style{.paint = Flat(Hex(0xFFF4C9)), .outline = 0, .opacity = 0.9f});
    // Placed 40 pixels above the bottom instead of 34, with the cushion drawn before the figure.
    const Transform t = Stage(1, {poseWidth / 2.0f, poseHeight - 40.0f});
    canvas.Draw(t, Ellipse({0, -20}, 175, 42),
                Outlined(Surface(Hex(0x8E6CC8), Hex(0xC7B0F0), {-40, -40}, 120, 0.35f, 20)));
    Figure f;
    // Lowered by 112, so the hips at y -150 come to -38, on the cushion centred at -20.
    f.lift = -112;
    f.sitting = true;
    // Knees wide at x ±108 and feet crossing in to ±22, drawn after the dress because sitting is
    // set.
    f.leftLeg = {.bend = {-108, -126}, .end = {-22, -104}};
    f.rightLeg = {.bend = {108, -126}, .end = {22, -104}};
    f.leftArm = {.bend = {-82, -205}, .end = {-40, -160}};
    f.rightArm = {.bend = {82, -205}, .end = {40, -160}};
    f.headTilt = 14;
    f.eyes = Eyes::Closed;
    f.mouth = Mouth::Sleepy;
    DrawFigure(canvas, t, f);
    // Zzz, growing as they drift away.
    float size = 12;
    // From size 12, each Z moves 2.2 sizes right and 3 up and grows by 1.35: the second is at
    // about (166, -456) with size 16.2, the third at about (202, -505) with size 21.9.
    Vec2 at{140, -420};
    for (int i = 0; i < 3; ++i) {
        // Four points make the Z: top left, top right, bottom left, bottom right, stroked at 0.22
        // of the size.
        canvas.Draw(t,
                    Stroke({at + Vec2{-size, -size}, at + Vec2{size, -size}, at + Vec2{-size, size},
                            at + Vec2{size, size}},
                           size * 0.22f),
                    Style{.paint = Flat(Hex(0xDCE4FF)), .outline = 0});
        at = at + Vec2{size * 2.2f, -size * 3.0f};
        size *= 1.35f;
    }
    Save(ToBitmap(canvas, false), path);
}

// Head and shoulders, larger than the package's avatar box, so saving has to shrink it.
void Avatar(const std::filesystem::path& path) {
    Canvas canvas(320, 320);
    canvas.FillVertical(Hex(0xCFEFEA), Hex(0xA9E0D8), canvas.Height());
    canvas.Draw(Transform{}, Circle({160, 160}, 140),
                Style{.paint = Flat(Hex(0xFFE4EC)), .outline = 0});
    Figure f = Standing();
    f.headTilt = -4;
    // An offset of 170 + 400 * 0.9 = 530 puts headCentre, 400 units above the origin and scaled by
    // 0.9, at (160, 170), just below the canvas's middle.
    DrawFigure(canvas,
               Transform{.cosine = 1, .sine = 0, .scale = 0.9f, .offset = {160, 170 + 400 * 0.9f}},
               f);
    Save(ToBitmap(canvas, false), path);
}

// Writes the six pictures under folder, two of them in its poses subfolder.
void DrawPictures(const std::filesystem::path& folder) {
    Avatar(folder / "avatar.png");
    Waving(folder / "poses" / "waving.png");
    Jumping(folder / "jumping.gif");
    Thinking(folder / "thinking.jpg");
    Surprised(folder / "étonnée.png");
    Sleeping(folder / "poses" / "sleeping.png");
}

} // namespace

// RunGenerator gets the arguments, the program's name and DrawPictures; what it returns is the
// process's exit status.
int main(int argc, char* argv[]) {
    return drawing::RunGenerator(argc, argv, "make-example-pictures", DrawPictures);
}

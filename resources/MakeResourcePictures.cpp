// Draws the program's own pictures: the application icon at every installed size, the wizard's
// header logo, watermark and avatar placeholder (each also at 2x) and the selected-row picture.
// The output is committed, so building the program never needs this tool. Usage:
// make-resource-pictures FOLDER (the resources folder; it writes FOLDER/pictures and FOLDER/icons).
//
// The drawing code is shared with the example character's pictures (resources/drawing). The
// icon is drawn afresh at each size rather than shrunk from the largest one, so small sizes get
// fewer, bolder details.

#include "resources/drawing/Drawing.h"
#include "resources/drawing/PictureFiles.h"

#include <FreeImage.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using namespace drawing;

// ---- The character ---------------------------------------------------------------------------

// The same girl as the example character, so the program and its example share one face.
const Rgb skin = Hex(0xFFD6BC);
const Rgb skinLight = Hex(0xFFF1E6);
const Rgb hair = Hex(0x7A3E2B);
const Rgb hairLight = Hex(0xB86A48);
const Rgb dress = Hex(0x2E9E92);
const Rgb dressLight = Hex(0x7ED9CB);
const Rgb shoe = Hex(0xD9474F);
const Rgb gold = Hex(0xFFC93C);
const Rgb goldLight = Hex(0xFFF0B0);
const Rgb blush = Hex(0xFF8FA0);
const Rgb white = Hex(0xFFFFFF);

Paint SkinPaint(Vec2 light, float radius) {
    return Paint{.base = skin,
                 .light = skinLight,
                 .highlight = light,
                 .highlightRadius = radius,
                 .rim = 0.35f,
                 .rimWidth = 12};
}

// The head in its own coordinates, the centre of the face at the origin; it spans about
// -142..142 across and -120..104 down. `line` is the ink outline width in pixels; below
// `detailed` pixels of face width the small touches are left out, since they would only blur.
// `ratio` is how many pixels a picture drawn for a sharper screen gives each of its 1x pixels:
// the sizes that decide on the touches are the 1x ones, so both drawings show the same face.
void DrawHead(Canvas& canvas, const Transform& t, float line, bool grinning = false,
              float ratio = 1) {
    const float faceWidth = 208 * t.scale / ratio;
    const float outline = t.Units(line);
    const Paint hairPaint{.base = hair,
                          .light = hairLight,
                          .highlight = {-40, -80},
                          .highlightRadius = 90,
                          .rim = 0.35f,
                          .rimWidth = 14};
    for (const float side : {-1.0f, 1.0f}) {
        canvas.Draw(t, Circle({side * 100, -78}, 42),
                    Outlined(Paint{.base = hair,
                                   .light = hairLight,
                                   .highlight = {side * 100 - 12, -95},
                                   .highlightRadius = 36,
                                   .rim = 0.35f,
                                   .rimWidth = 12},
                             outline));
        if (faceWidth >= 40)
            canvas.Draw(t, Circle({side * 76, -58}, 11),
                        Outlined(Paint{.base = gold,
                                       .light = goldLight,
                                       .highlight = {side * 76 - 3, -62},
                                       .highlightRadius = 8,
                                       .rim = 0.3f,
                                       .rimWidth = 5},
                                 outline * 0.8f));
    }
    canvas.Draw(t,
                Union({Ellipse({0, -8}, 122, 112), Ellipse({-102, 34}, 34, 64),
                       Ellipse({102, 34}, 34, 64)}),
                Outlined(hairPaint, outline));
    canvas.Draw(t, Ellipse({0, 8}, 104, 96), Outlined(SkinPaint({-35, -25}, 90), outline));
    const Shape fringe =
        Subtract(Ellipse({0, -30}, 113, 86),
                 Union({Circle({-50, 50}, 62), Circle({12, 58}, 60), Circle({72, 44}, 56)}));
    canvas.Draw(t, fringe, Outlined(hairPaint, outline));
    if (faceWidth >= 40)
        canvas.Draw(t, Stroke(Arc({-10, -20}, 92, 215, 250), 5, 2),
                    Style{.paint = Flat(Hex(0xE3A07E)), .outline = 0, .opacity = 0.8f});

    // Eyes keep at least about a pixel and a half of height, or a small face loses them.
    const float eye = std::max(1.0f, t.Units(0.8f * ratio) / 20);
    for (const float side : {-1.0f, 1.0f}) {
        const Vec2 pupil{side * 40, 20};
        if (faceWidth >= 20) {
            canvas.Draw(t, Ellipse(pupil, 14 * eye, 20 * eye),
                        Filled(Paint{.base = Hex(0x3B2218),
                                     .light = Hex(0xA66A45),
                                     .highlight = pupil + Vec2{0, 14},
                                     .highlightRadius = 16,
                                     .rim = 0,
                                     .rimWidth = 1}));
            if (faceWidth >= 28)
                canvas.Draw(t, Circle(pupil + Vec2{5, -8} * eye, 6 * eye), Filled(Flat(white)));
            if (faceWidth >= 40)
                canvas.Draw(t, Circle(pupil + Vec2{-5, 9}, 2.8f), Filled(Flat(white)));
        } else {
            canvas.Draw(t, Ellipse(pupil, 14 * eye, 20 * eye), Filled(Flat(Hex(0x2A1810))));
        }
        if (faceWidth >= 20)
            canvas.Draw(t, Ellipse({side * 66, 50}, 19, 11), Filled(Flat(blush), 0.45f, 4));
    }
    if (faceWidth >= 20) {
        const float mouth = std::max(3.2f, t.Units(0.55f * ratio));
        if (grinning && faceWidth >= 40) {
            const Shape grin = Intersect(Circle({0, 58}, 24), Below(58));
            canvas.Draw(t, grin,
                        Outlined(Paint{.base = Hex(0x8C2B3A),
                                       .light = Hex(0xC9505E),
                                       .highlight = {},
                                       .highlightRadius = 0,
                                       .rim = 0.2f,
                                       .rimWidth = 6},
                                 std::max(2.5f, outline * 0.8f)));
            canvas.Draw(t, Intersect(Circle({0, 80}, 13), grin), Filled(Flat(Hex(0xF58A97))));
        } else {
            canvas.Draw(t, Stroke(Arc({0, 46}, 22, 35, 145), mouth), Filled(Flat(ink)));
        }
    }
}

// ---- The application icon --------------------------------------------------------------------

// The icon is a teal tile, the colour of the girl's dress, holding a character card with her
// portrait and a golden sparkle: a character, made by a wizard. The tile follows the usual
// proportions of desktop application icons: a small margin, rounded corners and a darker lip
// along the bottom edge that gives it some thickness.
// The cards are outlined in the tile's own deep teal rather than ink, so they stay light.
Style Edged(Paint paint, float outline) {
    Style style = Outlined(paint, outline);
    style.outlineColour = Hex(0x1F5A55);
    return style;
}

// `ratio` as for DrawHead: the icon of the size the canvas has at 1x, with twice the pixels.
void DrawIcon(Canvas& canvas, float ratio = 1) {
    const float size = static_cast<float>(canvas.Width()) / ratio;
    const Transform t = Transform::At({}, static_cast<float>(canvas.Width()) / 256);
    const bool tiny = size <= 24;
    const float line = (tiny ? 0.6f : size <= 32 ? 0.8f : std::max(1.0f, size / 80)) * ratio;

    const float margin = tiny ? t.Units((std::round(size / 16 * 0.5f) + 0.5f) * ratio) : 16;
    const float lip = std::max(8.0f, t.Units(ratio));
    const float radius = 48;
    const Vec2 tileMin{margin, margin + 4};
    const Vec2 tileMax{256 - margin, 256 - margin};
    canvas.Draw(t, RoundedBox(tileMin + Vec2{0, lip}, tileMax, radius),
                Filled(Flat(Hex(0x1A5F5A))));
    canvas.Draw(t, RoundedBox(tileMin, tileMax - Vec2{0, lip}, radius),
                Filled(Vertical(Hex(0x4CC7B7), Hex(0x23867C), tileMin.y, tileMax.y)));
    if (!tiny) {
        // A soft glow behind the card lifts it off the tile.
        canvas.Draw(t, Circle({128, 112}, 70), Filled(Flat(Hex(0x9BEBDD)), 0.45f, 50));
    }

    if (size >= 48) {
        // The card, tilted, with a second card peeking out behind it: a package of pictures.
        const Transform back = Transform::At(t.Apply({140, 136}), t.scale, 9);
        canvas.Draw(back, RoundedBox({-66, -84}, {66, 84}, 14),
                    Filled(Flat(Hex(0x143F3B)), 0.25f, t.Units(1.5f * ratio) + 6));
        canvas.Draw(back, RoundedBox({-62, -80}, {62, 80}, 12),
                    Edged(Flat(Hex(0xFFE4EC)), t.Units(line * 0.8f)));
        const Transform card = Transform::At(t.Apply({120, 134}), t.scale, -6);
        canvas.Draw(card, RoundedBox({-70, -88}, {74, 92}, 16),
                    Filled(Flat(Hex(0x143F3B)), 0.3f, t.Units(1.5f * ratio) + 8));
        canvas.Draw(card, RoundedBox({-68, -86}, {68, 86}, 14),
                    Edged(Vertical(Hex(0xFFFFFF), Hex(0xF2ECF4), -86, 86), t.Units(line)));
        // Her portrait on the card: mint ground, the shoulders of her dress and her head.
        const Shape window = RoundedBox({-56, -74}, {56, 74}, 8);
        canvas.Draw(card, window, Filled(Vertical(Hex(0xD8F3EE), Hex(0xA9E0D8), -74, 74)));
        canvas.Draw(card, Intersect(Ellipse({0, 94}, 58, 44), window),
                    Outlined(Paint{.base = dress,
                                   .light = dressLight,
                                   .highlight = {-18, 62},
                                   .highlightRadius = 34,
                                   .rim = 0.3f,
                                   .rimWidth = 10},
                             t.Units(line)));
        canvas.Draw(card, Stroke({{0, 28}, {0, 50}}, 8),
                    Outlined(SkinPaint({0, 30}, 10), t.Units(line)));
        for (const float side : {-1.0f, 1.0f})
            canvas.Draw(card, Ellipse({side * 10, 52}, 12, 6),
                        Outlined(Flat(white), t.Units(line * 0.8f)));
        DrawHead(canvas, Transform::At(card.Apply({0, -12}), t.scale * 0.39f, -6), line, false,
                 ratio);
    } else {
        // Too small for a card: her head alone, as large as the tile allows.
        const float headScale = tiny ? 0.62f : 0.66f;
        DrawHead(canvas, Transform::At(t.Apply({128, tiny ? 138.0f : 136.0f}), t.scale * headScale),
                 line, false, ratio);
    }

    // The wizard's sparkle, in the upper right corner.
    if (size >= 24) {
        const Vec2 at = size >= 48 ? Vec2{196, 62} : Vec2{204, 56};
        const float r = size >= 48 ? 34 : 44;
        canvas.Draw(t, Sparkle(at, r, r * 0.32f),
                    Outlined(Paint{.base = gold,
                                   .light = goldLight,
                                   .highlight = at - Vec2{4, 6},
                                   .highlightRadius = r * 0.6f,
                                   .rim = 0.15f,
                                   .rimWidth = 8},
                             t.Units(line)));
        if (size >= 64)
            canvas.Draw(t, Sparkle({222, 104}, 14, 5),
                        Outlined(Flat(goldLight), t.Units(line * 0.8f)));
    }
}

// ---- The pictures ---------------------------------------------------------------------------

void Icons(const std::filesystem::path& folder) {
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        Canvas canvas(size, size);
        DrawIcon(canvas);
        const Bitmap bitmap = ToBitmap(canvas, true);
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        Save(bitmap, folder / name / "velmora-character-wizard.png");
        if (size == 256)
            Save(bitmap, folder / "velmora-character-wizard.png");
    }
}

// The logo in the corner of the interior pages' header: the icon's tile, which sits well on the
// light header whatever the desktop's palette.
void Header(const std::filesystem::path& path, int ratio) {
    Canvas canvas(49 * ratio, 49 * ratio);
    DrawIcon(canvas, static_cast<float>(ratio));
    Save(ToBitmap(canvas, true), path);
}

// Tall strip at the side of the welcome and finish pages: the girl waving hello in front of a
// pale disc, among sparkles, over the mint ground of the example's avatar.
void Watermark(const std::filesystem::path& path, int ratio) {
    const auto density = static_cast<float>(ratio);
    Canvas canvas(164 * ratio, 314 * ratio);
    canvas.FillVertical(Hex(0xE3F6F2), Hex(0x8FD3C8));
    // Laid out in 1x pixels, whatever the canvas has.
    const Transform screen = Transform::At({}, density);
    canvas.Draw(screen, Circle({82, 128}, 74), Filled(Flat(Hex(0xFFEDF2))));
    canvas.Draw(screen, Circle({82, 128}, 60), Filled(Flat(Hex(0xFFE4EC)), 1, 14));

    const float scale = 0.4f * density;
    const Transform t = Transform::At(screen.Apply({84, 292}), scale);
    const float line = 1.3f * density;
    const float outline = t.Units(line);
    canvas.Draw(t, Ellipse({0, 6}, 130, 18), Filled(Flat(Hex(0x1E5F58)), 0.22f, 14));

    // Legs, then the dress, the arms and the head, as the example figure is built.
    for (const float side : {-1.0f, 1.0f}) {
        const Vec2 hip{side * 30, -150};
        const Vec2 knee{side * 32, -80};
        const Vec2 foot{side * 32, -20};
        canvas.Draw(t, Stroke({hip, knee, foot}, 15, 13), Outlined(SkinPaint(knee, 40), outline));
        const Vec2 sockTop = knee + (foot - knee) * 0.45f;
        canvas.Draw(t, Stroke({sockTop, foot}, 14),
                    Outlined(Paint{.base = white,
                                   .light = white,
                                   .highlight = {},
                                   .highlightRadius = 0,
                                   .rim = 0.25f,
                                   .rimWidth = 8},
                             outline));
        const Vec2 toe = foot + Vec2{side * 6, 8};
        canvas.Draw(t, Ellipse(toe, 26, 15),
                    Outlined(Paint{.base = shoe,
                                   .light = Hex(0xFF8A8F),
                                   .highlight = toe - Vec2{6, 8},
                                   .highlightRadius = 22,
                                   .rim = 0.35f,
                                   .rimWidth = 8},
                             outline));
    }
    const Vec2 neck{0, -300};
    canvas.Draw(t, Stroke({neck, neck + Vec2{0, 24}}, 15), Outlined(SkinPaint(neck, 20), outline));
    const Shape body = Polygon({{-42, -292}, {42, -292}, {100, -140}, {-100, -140}}, 12);
    canvas.Draw(t, body,
                Outlined(Paint{.base = dress,
                               .light = dressLight,
                               .highlight = {-30, -250},
                               .highlightRadius = 110,
                               .rim = 0.35f,
                               .rimWidth = 16},
                         outline));
    canvas.Draw(t, Intersect(body, Below(-158)),
                Filled(Paint{.base = Hex(0x1F7A71),
                             .light = Hex(0x1F7A71),
                             .highlight = {},
                             .highlightRadius = 0,
                             .rim = 0.3f,
                             .rimWidth = 8}));
    canvas.Draw(t, Star({0, -218}, 20, 9, 1.5f),
                Outlined(Paint{.base = gold,
                               .light = goldLight,
                               .highlight = {-5, -225},
                               .highlightRadius = 14,
                               .rim = 0.2f,
                               .rimWidth = 6},
                         outline));
    for (const float side : {-1.0f, 1.0f})
        canvas.Draw(t, Ellipse({side * 20, -288}, 25, 13),
                    Outlined(Paint{.base = white,
                                   .light = white,
                                   .highlight = {},
                                   .highlightRadius = 0,
                                   .rim = 0.2f,
                                   .rimWidth = 6},
                             outline));
    struct Arm {
        Vec2 shoulder, elbow, hand;
    };
    for (const Arm arm : {Arm{.shoulder = {-50, -272}, .elbow = {-72, -215}, .hand = {-80, -160}},
                          Arm{.shoulder = {50, -272}, .elbow = {122, -292}, .hand = {158, -368}}}) {
        canvas.Draw(t, Stroke({arm.shoulder, arm.elbow, arm.hand}, 14, 12),
                    Outlined(SkinPaint(arm.elbow, 40), outline));
        canvas.Draw(t, Circle(arm.hand, 17),
                    Outlined(SkinPaint(arm.hand - Vec2{5, 6}, 18), outline));
        canvas.Draw(t, Circle(arm.shoulder + Vec2{0, 4}, 23),
                    Outlined(Paint{.base = dress,
                                   .light = dressLight,
                                   .highlight = arm.shoulder - Vec2{6, 8},
                                   .highlightRadius = 22,
                                   .rim = 0.3f,
                                   .rimWidth = 8},
                             outline));
    }
    DrawHead(canvas, Transform::At(t.Apply({0, -400}), scale, -6), line, true, density);
    for (const float r : {30.0f, 46.0f})
        canvas.Draw(t, Stroke(Arc({158, -368}, r, 245, 325, 8), t.Units(1.1f * density)),
                    Filled(Flat(Hex(0xF2A33A)), 0.9f));

    // Sparkles of the wizard's magic, in the three colours of the girl's outfit.
    struct Twinkle {
        Vec2 at;
        float size;
        Rgb colour;
    };
    for (const Twinkle& s : {Twinkle{.at = {26, 30}, .size = 11, .colour = gold},
                             Twinkle{.at = {140, 50}, .size = 7, .colour = blush},
                             Twinkle{.at = {22, 150}, .size = 6, .colour = white},
                             Twinkle{.at = {146, 196}, .size = 9, .colour = gold},
                             Twinkle{.at = {30, 226}, .size = 7, .colour = dressLight},
                             Twinkle{.at = {120, 16}, .size = 4, .colour = white}})
        canvas.Draw(screen, Sparkle(s.at, s.size, s.size * 0.32f),
                    Outlined(Paint{.base = s.colour,
                                   .light = white,
                                   .highlight = s.at - Vec2{1, 2},
                                   .highlightRadius = s.size * 0.5f,
                                   .rim = 0.15f,
                                   .rimWidth = 3},
                             0.9f));
    Save(ToBitmap(canvas, false), path);
}

// Stands in for the avatar until the character has one: a plain head-and-shoulders silhouette,
// quiet enough not to be mistaken for a picture, on a transparent ground.
void AvatarPlaceholder(const std::filesystem::path& path, int ratio) {
    Canvas canvas(96 * ratio, 96 * ratio);
    const Transform screen = Transform::At({}, static_cast<float>(ratio));
    const Paint grey = Vertical(Hex(0xCDD5DF), Hex(0xA3AFBE), 14, 96);
    // Head and shoulders apart, with a clear gap instead of a neck: the usual modern "nobody
    // yet" figure. The shoulders run out at the bottom edge, as a bust does.
    canvas.Draw(screen, Circle({48, 35}, 19), Filled(grey));
    canvas.Draw(screen, Intersect(Ellipse({48, 102}, 39, 40), Subtract(Below(0), Below(96))),
                Filled(grey));
    Save(ToBitmap(canvas, true), path);
}

// The background of a selected pose row. It is stretched in nine parts with 3-pixel borders,
// so every pixel of the border zone is placed by hand: a 1-pixel rounded frame, a 1-pixel inner
// highlight and the first row and column of the gradient, which stretch with the centre.
void SelectedRow(const std::filesystem::path& path) {
    constexpr int width = 120;
    constexpr int height = 156;
    const Rgb frame = Hex(0x7DA2CE);     // 125,162,206
    const Rgb highlight = Hex(0xEBF4FD); // 235,244,253
    const Rgb top = Hex(0xDCEAFC);       // 220,234,252
    const Rgb bottom = Hex(0xC1DCFC);    // 193,220,252
    Bitmap bitmap(FreeImage_Allocate(width, height, 24));
    if (!bitmap)
        throw std::runtime_error("allocate picture");
    auto put = [&](int x, int y, Rgb c) {
        BYTE* out = FreeImage_GetScanLine(bitmap.get(), height - 1 - y) + x * 3;
        out[FI_RGBA_RED] = ToByte(c.r);
        out[FI_RGBA_GREEN] = ToByte(c.g);
        out[FI_RGBA_BLUE] = ToByte(c.b);
    };
    for (int y = 0; y < height; ++y) {
        // The gradient runs exactly from the top colour on row 2 to the bottom colour on the
        // row above the inner highlight at the bottom.
        const Rgb fill = Mix(top, bottom, Clamp01(static_cast<float>(y - 2) / (height - 5)));
        for (int x = 0; x < width; ++x) {
            const int edgeX = std::min(x, width - 1 - x);
            const int edgeY = std::min(y, height - 1 - y);
            const int ring = std::min(edgeX, edgeY);
            Rgb colour = fill;
            if (ring == 0)
                colour = frame;
            else if (ring == 1)
                colour = highlight;
            // Rounded corners: the frame cuts across the corner one pixel in, and the corner
            // pixels themselves fade towards white.
            if (edgeX + edgeY == 0)
                colour = Mix(white, frame, 0.12f);
            else if (edgeX + edgeY == 1)
                colour = Mix(white, frame, 0.55f);
            else if (edgeX == 1 && edgeY == 1)
                colour = frame;
            put(x, y, colour);
        }
    }
    Save(bitmap, path);
}

void DrawPictures(const std::filesystem::path& folder) {
    Icons(folder / "icons");
    // Each once more at twice the pixels, for screens that scale by two: enlarging the 1x
    // pictures there would blur every edge.
    Header(folder / "pictures" / "header.png", 1);
    Header(folder / "pictures" / "header@2x.png", 2);
    Watermark(folder / "pictures" / "watermark.png", 1);
    Watermark(folder / "pictures" / "watermark@2x.png", 2);
    AvatarPlaceholder(folder / "pictures" / "avatar-placeholder.png", 1);
    AvatarPlaceholder(folder / "pictures" / "avatar-placeholder@2x.png", 2);
    SelectedRow(folder / "pictures" / "selected-row.png");
}

} // namespace

int main(int argc, char* argv[]) {
    return drawing::RunGenerator(argc, argv, "make-resource-pictures", DrawPictures);
}

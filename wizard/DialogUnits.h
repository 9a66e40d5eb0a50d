#pragma once

class QFont;

// Converts the pages' design measures, given in dialog units, into pixels for the font the
// page is shown with: a horizontal unit is a quarter of the font's average character width, a
// vertical unit an eighth of its height. Pages laid out this way keep their proportions with
// any font and screen.
class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);

    int X(int units) const { return units * baseWidth_ / 4; }
    int Y(int units) const { return units * baseHeight_ / 8; }

private:
    int baseWidth_;
    int baseHeight_;
};

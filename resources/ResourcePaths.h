#pragma once

#include <QIcon>
#include <QPixmap>

// Where the program's own pictures live among the compiled-in resources.
inline constexpr char headerPicturePath[] = ":/pictures/header.png";                 // 49 x 49
inline constexpr char watermarkPicturePath[] = ":/pictures/watermark.png";           // 164 x 314
inline constexpr char avatarPlaceholderPath[] = ":/pictures/avatar-placeholder.png"; // 96 x 96
inline constexpr char selectedRowPicturePath[] = ":/pictures/selected-row.png";      // 120 x 156

// Pictures drawn at 1x have a twin beside them with "@2x" before the suffix, twice as large.
// The picture for a screen of `devicePixelRatio`: the twin, marked as having two pixels to each
// of the 1x one's, wherever the screen has more than one; QPixmap does not look for it itself.
QPixmap SharpPicture(const char* path, qreal devicePixelRatio);

// The sizes the application icon is drawn at, each under ":/icons/<N>x<N>/".
inline constexpr int applicationIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The application icon with every drawn size, so the window system never has to shrink a
// large one into a blur.
QIcon ApplicationIcon();

// The installed launcher's name without ".desktop". Given to
// QGuiApplication::setDesktopFileName, it lets the desktop match the wizard's window to its
// launcher and icon (on Wayland nothing else does).
inline constexpr char desktopFileId[] = "org.velmora.CharacterWizard";

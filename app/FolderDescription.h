#pragma once

#include "app/CharacterRecord.h"

#include <string>

// A first description for a folder of pictures, to be edited by hand or built as it is.

// Natural order of names: runs of digits compare by their value, so "pose2" comes before
// "pose10"; letters compare without regard to ASCII case; names that still tie by their code
// points, so that no two names are ever equal.
bool NaturalLess(const std::wstring& a, const std::wstring& b);

// The description a picture's file name gives its pose: the name without its extension, '_' and
// '-' as spaces, blanks trimmed and never doubled, the first letter a capital
// ("jumping-for-joy.png" gives "Jumping for joy").
std::wstring DescriptionFromFileName(const std::wstring& fileName);

// The character the pictures directly in `folder` make, their paths joined onto `folder`: the
// files with a picture's extension (.png, .jpg, .jpeg, .gif, .bmp, in any case), hidden ones
// aside, in natural order; the one named "avatar" (any extension) or else the first as the
// avatar, every other as a pose described by its file name; the folder's name as the
// character's name. A file the picture gate refuses is left out and noted in the record's load
// report. `descriptionPath`, when given, is where the description is to be written: a picture
// whose name relative to its folder a description cannot hold (characters::DescriptionName) is
// left out and noted too, rather than written to read back as another file or none. Throws a
// characters::CFileFailure naming the folder when it cannot be listed.
CCharacterRecord DescribeFolder(const std::wstring& folder,
                                const std::wstring& descriptionPath = {});

// Writes the character's description as a new file at `descriptionPath`, its picture names
// relative to the description's folder. Never replaces a file: one already there fails with
// EEXIST. A failure leaves no file behind. Throws a characters::CFileFailure naming the
// description.
void WriteNewDescription(const characters::CCharacter& character,
                         const std::wstring& descriptionPath);

// The first line of the message when no description can be written.
std::wstring InitFailedMessage();

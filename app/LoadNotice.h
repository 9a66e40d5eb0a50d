#pragma once

#include "characters/character/PictureTrouble.h"

#include <string>
#include <vector>

class CCharacterRecord;
class QWidget;

// What the user hears of an open or a load that could not take everything as it was. The texts
// go through the toolkit's translation; build mode keeps them in English.

// One line for each thing the open or load that made `record` could not take as it was: the
// description read as Windows-1252, each picture left out, and each picture the character keeps
// without being able to show it, such as "\"walk.tif\": not a picture; left out". Empty when
// everything was taken as it was.
std::vector<std::wstring> LoadWarnings(const CCharacterRecord& record);

// Tells the user of LoadWarnings in one notice owned by `owner` (may be null); says nothing when
// there are none.
void ReportLoad(QWidget* owner, const CCharacterRecord& record);

// What a picture's mark says when it is pointed at or read out: why the picture is not shown.
// Empty for a picture without trouble.
std::wstring TroubleText(const characters::PictureTrouble& trouble);

#pragma once

#include "characters/work/WorkControl.h"

#include <string>

class CCharacterDocument;

// Unpacks the package into a fresh folder inside the document's working folder and makes its
// character the document's. Every picture the package holds stays in the character, those it
// cannot show with their trouble, and so does every pose whose picture the package lacks; what
// is left out (names leading outside the package, an avatar it lacks) and a description read as
// Windows-1252 are noted in the record's load report. Throws on failure, and then the
// document's record and the files it uses are exactly as they were. A failure of the package
// itself is a characters::CFileFailure naming it, around the system's error when it cannot be
// read, or else a CPackageRefusal saying why it is no package; a description.txt that cannot be
// read names itself. After a successful open the files of earlier packages are removed, so
// nothing of one package is ever taken for part of another.
//
// May run on a worker thread while nothing else touches the document. `control` may cancel the
// open (CCancelled is thrown and the document is as it was) and reports one step per entry.
// The open for the user, with what it tells, is CDocumentOperation::Open.
void LoadPackageContents(const std::wstring& packagePath, CCharacterDocument& document,
                         const characters::WorkControl& control = {});

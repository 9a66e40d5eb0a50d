#pragma once

#include "characters/WorkControl.h"

#include <string>

class CCharacterDocument;
class QWidget;

// Loads the description file into the document, replacing its record whole. An avatar or pose
// that is no picture the wizard's Add would take (characters::JudgePicture), missing ones
// included, is left out and noted in the record's load report, as is a description read as
// Windows-1252. Throws on any error, a description that cannot be read as a
// characters::CFileFailure naming it, and then the document is exactly as it was.
//
// May run on a worker thread while nothing else touches the document. `control` may cancel the
// load (CCancelled is thrown and the document is as it was) and reports one step per picture
// checked.
void LoadDescriptionFile(const std::wstring& descriptionPath, CCharacterDocument& document,
                         const characters::WorkControl& control = {});

// The same for the user: any failure is reported through the dialogs as one fixed message with
// its cause on a second line, owned by `owner` (may be null), and gives false. A load that left
// something out is told in one notice (ReportLoad).
bool LoadDescription(const std::wstring& descriptionPath, CCharacterDocument& document,
                     QWidget* owner);

#pragma once

#include "characters/work/WorkControl.h"

#include <string>

class CCharacterDocument;

// Loads the description file into the document, replacing its record whole. An avatar or pose
// that is no picture the wizard's Add would take (characters::JudgePicture), missing ones
// included, is left out and noted in the record's load report, as is a description read as
// Windows-1252. Throws on any error, a description that cannot be read as a
// characters::CFileFailure naming it, and then the document is exactly as it was.
//
// May run on a worker thread while nothing else touches the document. `control` may cancel the
// load (CCancelled is thrown and the document is as it was) and reports one step per picture
// checked. The load for the user, with what it tells, is CDocumentOperation::LoadDescription.
void LoadDescriptionFile(const std::wstring& descriptionPath, CCharacterDocument& document,
                         const characters::WorkControl& control = {});

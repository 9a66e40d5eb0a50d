#pragma once

#include <string>

class CCharacterDocument;
class QWidget;

// Loads the description file into the document, replacing its record whole. An avatar or pose
// that is no picture the wizard's Add would take (characters::IsUsablePicture) is left out, as
// a missing one is. Throws on any error, and then the document is exactly as it was.
void LoadDescriptionFile(const std::wstring& descriptionPath, CCharacterDocument& document);

// The same for the user: any failure is reported through the dialogs as one fixed message,
// owned by `owner` (may be null), and gives false.
bool LoadDescription(const std::wstring& descriptionPath, CCharacterDocument& document,
                     QWidget* owner);

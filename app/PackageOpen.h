#pragma once

#include <string>

class CCharacterDocument;
class QWidget;

// Unpacks the package into a fresh folder inside the document's working folder and makes its
// character the document's. Throws on failure, and then the document's record and the files
// it uses are exactly as they were. After a successful open the files of earlier packages are
// removed, so nothing of one package is ever taken for part of another.
void LoadPackageContents(const std::wstring& packagePath, CCharacterDocument& document);

// The same for the user: any failure is reported as one fixed message and gives false.
bool OpenPackage(const std::wstring& packagePath, CCharacterDocument& document, QWidget* owner);

#pragma once

#include "characters/work/WorkControl.h"

#include <string>

class CCharacterDocument;

// The work of the long operations on the document, each steered by its WorkControl, with nothing
// asked or told (CDocumentOperation does that). The application uses its own; tests put in work
// whose pace they set.
class IDocumentWork {
public:
    virtual ~IDocumentWork() = default;
    virtual void WritePackage(const std::wstring& packagePath, const CCharacterDocument& document,
                              const characters::WorkControl& control) = 0;
    virtual void OpenPackage(const std::wstring& packagePath, CCharacterDocument& document,
                             const characters::WorkControl& control) = 0;
    virtual void LoadDescription(const std::wstring& descriptionPath, CCharacterDocument& document,
                                 const characters::WorkControl& control) = 0;
};

// The application's own: WritePackage, LoadPackageContents and LoadDescriptionFile.
IDocumentWork& ApplicationWork();

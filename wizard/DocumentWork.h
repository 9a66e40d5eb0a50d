#pragma once

#include "characters/WorkControl.h"

#include <string>

class CCharacterDocument;

// The long operations the wizard runs on a worker thread, each steered by its WorkControl. The
// wizard uses the application's own; tests put in operations whose pace they set.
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

// The application's operations: WritePackage, LoadPackageContents and LoadDescriptionFile.
IDocumentWork& ApplicationWork();

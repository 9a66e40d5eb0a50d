/*
 * Binds IDocumentWork to the application's free functions; each override passes its arguments on
 * unchanged.
 */
#include "app/DocumentWork.h"

#include "app/DescriptionLoad.h"
#include "app/PackageOpen.h"
#include "app/PackageSave.h"

namespace {

class CApplicationWork : public IDocumentWork {
public:
    // The qualified ::WritePackage reaches the free function; unqualified, the name would find
    // this member and call itself.
    void WritePackage(const std::wstring& packagePath, const CCharacterDocument& document,
                      const characters::WorkControl& control) override {
        ::WritePackage(packagePath, document, control);
    }
    void OpenPackage(const std::wstring& packagePath, CCharacterDocument& document,
                     const characters::WorkControl& control) override {
        LoadPackageContents(packagePath, document, control);
    }
    void LoadDescription(const std::wstring& descriptionPath, CCharacterDocument& document,
                         const characters::WorkControl& control) override {
        LoadDescriptionFile(descriptionPath, document, control);
    }
};

} // namespace

IDocumentWork& ApplicationWork() {
    // One instance, made on first use and shared by every caller until the program ends.
    static CApplicationWork work;
    return work;
}

#pragma once

#include "wizard/InteriorPage.h"

#include <string>

class QLineEdit;

// Package name and destination folder; Next writes the package, and only a written package
// leads on to the finish page.
class CSavePage : public CInteriorPage {
    Q_OBJECT

public:
    class IInfo {
    public:
        virtual ~IInfo() = default;
        // The stored package name, or the character's name while none is stored.
        virtual std::wstring GetPackageName() const = 0;
        virtual void SetPackageName(const std::wstring& packageName) = 0;
        virtual std::wstring GetDestinationFolder() const = 0;
        virtual void SetDestinationFolder(const std::wstring& folder) = 0;
        // Writes the package, asking before replacing a file; true when written.
        virtual bool SavePackage(const std::wstring& packagePath) = 0;
    };

    explicit CSavePage(IInfo& info);

    // The folder and the name joined, with the package extension always appended.
    static std::wstring BuildPackagePath(const std::wstring& folder, const std::wstring& name);

    void Activate() override;
    bool isComplete() const override;
    bool validatePage() override;

private:
    void Browse();

    QLineEdit* name_;
    QLineEdit* folder_;
    IInfo& info_;
};

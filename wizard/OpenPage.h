#pragma once

#include "wizard/OpenFilePage.h"

// Picks an existing package to edit; the package is opened into the document at once.
class COpenPage : public COpenFilePage {
    Q_OBJECT

public:
    class IInfo {
    public:
        virtual ~IInfo() = default;
        virtual void SetBackPage(int pageId) = 0;
        virtual std::wstring GetPackagePath() const = 0;
        virtual CWorkRunner* StartOpenPackage(const std::wstring& packagePath) = 0;
    };

    explicit COpenPage(IInfo& info);

protected:
    std::wstring OpenedPath() const override { return info_.GetPackagePath(); }
    CWorkRunner* StartOpen(const std::wstring& path) override {
        return info_.StartOpenPackage(path);
    }
    void SetBackPage(int pageId) override { info_.SetBackPage(pageId); }

private:
    IInfo& info_;
};

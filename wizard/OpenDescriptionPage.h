#pragma once

#include "wizard/OpenFilePage.h"

// Picks a hand-written description file; it is loaded into the document at once.
class COpenDescriptionPage : public COpenFilePage {
    Q_OBJECT

public:
    class IInfo {
    public:
        virtual ~IInfo() = default;
        virtual void SetBackPage(int pageId) = 0;
        virtual std::wstring GetDescriptionPath() const = 0;
        virtual CWorkRunner* StartLoadDescription(const std::wstring& descriptionPath) = 0;
    };

    explicit COpenDescriptionPage(IInfo& info);

protected:
    std::wstring OpenedPath() const override { return info_.GetDescriptionPath(); }
    CWorkRunner* StartOpen(const std::wstring& path) override {
        return info_.StartLoadDescription(path);
    }
    void SetBackPage(int pageId) override { info_.SetBackPage(pageId); }

private:
    IInfo& info_;
};

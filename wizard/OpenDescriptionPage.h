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
        virtual bool LoadDescription(const std::wstring& descriptionPath) = 0;
    };

    explicit COpenDescriptionPage(IInfo& info);

protected:
    std::wstring OpenedPath() const override { return info_.GetDescriptionPath(); }
    bool Open(const std::wstring& path) override { return info_.LoadDescription(path); }
    void SetBackPage(int pageId) override { info_.SetBackPage(pageId); }

private:
    IInfo& info_;
};

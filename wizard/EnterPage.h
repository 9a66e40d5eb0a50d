#pragma once

#include "wizard/InteriorPage.h"

#include <QImage>
#include <string>

class CAvatarControl;
class QLineEdit;

// Name, keywords and avatar of the character: the page where every way in meets. Name and
// keywords are stored by Next only; the avatar is stored as soon as a valid picture is chosen.
class CEnterPage : public CInteriorPage {
    Q_OBJECT

public:
    class IInfo {
    public:
        virtual ~IInfo() = default;
        // The page Back leads to; taking it disengages it.
        virtual int TakeBackPage() = 0;
        virtual bool HasBackPage() const = 0;
        virtual std::wstring GetName() const = 0;
        virtual void SetName(const std::wstring& name) = 0;
        virtual std::wstring GetAvatar() const = 0;
        virtual void SetAvatar(const std::wstring& avatar) = 0;
        virtual std::wstring GetKeywords() const = 0;
        virtual void SetKeywords(const std::wstring& keywords) = 0;
    };

    explicit CEnterPage(IInfo& info);

    void Activate() override;
    bool isComplete() const override;
    bool validatePage() override;
    void cleanupPage() override;

private:
    void Browse();

    IInfo& info_;
    QLineEdit* keywords_;
    QLineEdit* name_;
    CAvatarControl* avatar_;
    QImage placeholder_;
    QImage avatarPicture_;
};

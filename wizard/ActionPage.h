#pragma once

#include "wizard/InteriorPage.h"

class QRadioButton;

// Where the user picks the way in: a new character, an existing package, or a description
// file. Leaving forward always starts from a fresh character.
class CActionPage : public CInteriorPage {
    Q_OBJECT

public:
    class IInfo {
    public:
        virtual ~IInfo() = default;
        virtual void SetBackPage(int pageId) = 0;
        virtual void ResetCharacter() = 0;
    };

    explicit CActionPage(IInfo& info);

    int nextId() const override;
    bool validatePage() override;
    QWidget* FirstField() const override;

private:
    IInfo& info_;
    QRadioButton* create_;
    QRadioButton* edit_;
    QRadioButton* fromDescription_;
};

#pragma once

#include "wizard/InteriorPage.h"

class CCharacterDocument;
class CWayBack;
class QRadioButton;
class QUndoStack;

// Where the user picks the way in: a new character, an existing package, or a description
// file. Leaving forward always starts from a fresh character, with a history of its own.
class CActionPage : public CInteriorPage {
    Q_OBJECT

public:
    enum class Way { createCharacter, editPackage, fromDescription };

    CActionPage(CCharacterDocument& document, QUndoStack& undoStack, CWayBack& wayBack);

    // Chooses `way` as its button would: Next then leads that way.
    void ChooseWay(Way way);

    int nextId() const override;
    bool validatePage() override;
    QWidget* FirstField() const override;

private:
    CCharacterDocument& document_;
    QUndoStack& undoStack_;
    CWayBack& wayBack_;
    QRadioButton* create_;
    QRadioButton* edit_;
    QRadioButton* fromDescription_;
};

#pragma once

#include "characters/character/PictureTrouble.h"
#include "wizard/ChangeCommand.h"
#include "wizard/InteriorPage.h"

#include <QImage>
#include <string>

class CAvatarControl;
class CCharacterDocument;
class CEditBursts;
class CPictureLoader;
class CWayBack;
struct LoadedPicture;
class QLineEdit;
class QUndoStack;

// Name, keywords and avatar of the character: the page where every way in meets. Every change
// goes to the document through the undo stack: name and keywords once their field is left or
// the page is, the avatar as soon as a valid picture is chosen, through Browse or dropped on the
// avatar box. While a field has the focus, what is typed there is the field's own, and so is
// its undo.
// The avatar is decoded on a worker thread: a chosen file is stored as soon as its header reads
// as a picture, and is taken back for good, with a message, if the picture itself then does not
// decode. Next and Back wait for that verdict. A stored avatar that cannot be shown (one a
// package brought, say) stays: the box shows a broken-picture mark that says why, and Next goes
// on.
class CEnterPage : public CInteriorPage {
    Q_OBJECT

public:
    // What the avatar is made of in the document, as a change keeps it.
    struct Avatar {
        std::wstring path;
        characters::PictureTrouble trouble;
    };

    CEnterPage(CCharacterDocument& document, QUndoStack& undoStack, CWayBack& wayBack);

    void Activate() override;
    bool isComplete() const override;
    QWidget* FirstField() const override;
    bool HoldsUncommittedEdit() const override;
    bool validatePage() override;
    void cleanupPage() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The fields of the page, each one part of the character.
    enum Field : int { nameField = 1, keywordsField };

    // Shows what the document holds where it differs from what the page last showed; the
    // fields' typing is left alone where the document did not change under it.
    void Refresh();
    // Makes what `field` holds a change of the document, if it is one.
    void Commit(QLineEdit* field);
    void CommitFields();
    std::wstring& Stored(QLineEdit* field) const;
    std::wstring& Shown(QLineEdit* field);

    void Browse();
    // A picture chosen in the dialog or dropped on the avatar box.
    void Choose(const std::wstring& path);
    // Shows the avatar the document holds, decoding it again.
    void ShowAvatar();
    // Decodes the avatar at `path` off the window's thread; `chosen` when the user just picked it.
    void StartDecoding(const std::wstring& path, bool chosen);
    void OnAvatarLoaded(quint64 key, const LoadedPicture& picture);
    // Takes back the avatar just chosen, which turned out to be no picture.
    void TakeBackChoice();
    // Shows the picture last decoded when it is the one at `path`, the placeholder otherwise.
    void ShowHeld(const std::wstring& path);
    // Shows the broken-picture mark, saying why.
    void ShowBroken(const characters::PictureTrouble& trouble);
    void FinishDecoding();

    CCharacterDocument& document_;
    CEditBursts* bursts_;
    CWayBack& wayBack_;
    QLineEdit* keywords_;
    QLineEdit* name_;
    CAvatarControl* avatar_;
    // What the page last showed of the document, to tell the document's changes from typing.
    std::wstring shownName_;
    std::wstring shownKeywords_;
    std::wstring shownAvatar_;
    QImage placeholder_;
    QImage avatarPicture_;
    // Where avatarPicture_ came from.
    std::wstring avatarPicturePath_;
    CPictureLoader* loader_;
    quint64 nextKey_ = 1;
    // The decode whose verdict is awaited, 0 for none, and what it is for.
    quint64 decodingKey_ = 0;
    std::wstring decodingPath_;
    bool decodingChosen_ = false;
    // The change that made the avatar being decoded the document's, while it may be taken back.
    CChangeCommand<Avatar>* choice_ = nullptr;
};

#pragma once

#include "characters/PictureTrouble.h"
#include "wizard/InteriorPage.h"

#include <QImage>
#include <string>

class CAvatarControl;
class CPictureLoader;
struct LoadedPicture;
class QLineEdit;

// Name, keywords and avatar of the character: the page where every way in meets. Name and
// keywords are stored by Next only; the avatar is stored as soon as a valid picture is chosen,
// through Browse or dropped on the avatar box.
// The avatar is decoded on a worker thread: a chosen file is stored as soon as its header reads
// as a picture, and goes again, with a message, if the picture itself then does not decode. Next
// and Back wait for that verdict. A stored avatar that cannot be shown (one a package brought,
// say) stays: the box shows a broken-picture mark that says why, and Next goes on.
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
        // A new avatar, of no known trouble.
        virtual void SetAvatar(const std::wstring& avatar) = 0;
        virtual characters::PictureTrouble GetAvatarTrouble() const = 0;
        virtual void SetAvatarTrouble(const characters::PictureTrouble& trouble) = 0;
        virtual std::wstring GetKeywords() const = 0;
        virtual void SetKeywords(const std::wstring& keywords) = 0;
    };

    explicit CEnterPage(IInfo& info);

    void Activate() override;
    bool isComplete() const override;
    QWidget* FirstField() const override;
    void AddUnstored(characters::CCharacter& character,
                     characters::ExportSettings& settings) const override;
    bool validatePage() override;
    void cleanupPage() override;

private:
    void Browse();
    // A picture chosen in the dialog or dropped on the avatar box.
    void Choose(const std::wstring& path);
    // Decodes the avatar at `path` off the window's thread; `chosen` when the user just picked it.
    void StartDecoding(const std::wstring& path, bool chosen);
    void OnAvatarLoaded(quint64 key, const LoadedPicture& picture);
    // Shows the picture last decoded when it is the one at `path`, the placeholder otherwise.
    void ShowHeld(const std::wstring& path);
    // Shows the broken-picture mark, saying why.
    void ShowBroken(const characters::PictureTrouble& trouble);
    void FinishDecoding();

    IInfo& info_;
    QLineEdit* keywords_;
    QLineEdit* name_;
    CAvatarControl* avatar_;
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
    // The avatar stored before the one being decoded was chosen, and its trouble.
    std::wstring previousAvatar_;
    characters::PictureTrouble previousTrouble_;
};

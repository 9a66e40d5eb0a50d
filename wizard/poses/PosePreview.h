#pragma once

#include "characters/export/ExportSettings.h"
#include "display/StoredPreview.h"

#include <QWidget>
#include <exception>
#include <memory>
#include <optional>
#include <string>

class CCharacterDocument;
class CPictureLoader;
class CPreviewArea;
class QComboBox;
class QLabel;
class QPushButton;
struct LoadedPicture;

namespace characters {
class CCancelFlag;
}

// The selected pose as the package will hold it: decoded from the bytes the save would write
// for it with the document's settings, over a ground of the user's choice, with its size in the
// package and how it is stored; or, flipped by a button or while a key or the mouse button is
// held on it, the file it comes from. The work runs beside the window; what is asked for anew
// drops the work for what was asked before, so nothing shown is ever of an earlier choice.
// Hidden, the pane does no work.
class CPosePreview : public QWidget {
    Q_OBJECT

public:
    CPosePreview(CCharacterDocument& document, QWidget* parent = nullptr);
    ~CPosePreview() override;

    // Shows the picture at `path` (none: empty) as a save with `settings` would store it. The
    // same as before changes nothing.
    void Follow(const std::wstring& path, const characters::ExportSettings& settings);
    // Drops the work under way; it is asked for again when the pane is shown next.
    void Stop();
    // The first of the pane's controls in the Tab order.
    QWidget* FirstField() const;

    // Whether the stored picture or the original is still being made.
    bool Pending() const;
    // Whether the original is in sight rather than the stored picture.
    bool ShowsOriginal() const;
    // The pictures as shown, null until they are ready (or when they do not decode).
    QImage StoredImage() const;
    QImage OriginalImage() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Choice {
        std::wstring path;
        characters::ExportSettings settings;
        bool operator==(const Choice&) const = default;
    };
    // A piece of work's result as it lands: filled on the worker's thread, read once it has.
    struct Outcome {
        quint64 key = 0;
        std::shared_ptr<PreviewPicture> picture;
        // Null until it lands: then the picture, or why none could be made.
        std::optional<std::exception_ptr> failure;
    };

    void Start();
    void OnLoaded(quint64 key, const LoadedPicture& loaded);
    // Shows what is at hand for what is in sight.
    void ShowOutcome();
    QString SizeText(std::uint64_t bytes) const;
    QString Description(const PreviewPicture& picture, bool original) const;

    CCharacterDocument& document_;
    CPictureLoader* loader_;
    CPreviewArea* area_;
    QLabel* description_;
    QLabel* size_;
    QComboBox* ground_;
    QPushButton* original_;
    // What is asked for, and what the outcomes at hand were made for.
    std::optional<Choice> wanted_;
    std::optional<Choice> made_;
    std::shared_ptr<characters::CCancelFlag> cancel_;
    Outcome stored_;
    Outcome originalFile_;
    quint64 nextKey_ = 1;
    bool held_ = false;
};

#pragma once

#include <string>

class CCharacterDocument;
class CWorkRunner;
class IDocumentWork;
class QUndoStack;
class QWidget;

// The long operations on the document that the pages start: saving a package, opening one,
// loading a description, each run in the background by the one runner. Whatever ends well resets
// the undo stack as the document now stands: an opened or loaded character starts a history of
// its own, a saved one is where the changes since are counted from.
class CBackgroundWork {
public:
    // Asks and tells through `owner`. Every reference must outlive this.
    CBackgroundWork(CCharacterDocument& document, CWorkRunner& runner, QUndoStack& undoStack,
                    QWidget& owner);

    // Runs the operations through `work` from now on (not owned; it must outlive this).
    void SetWork(IDocumentWork& work) { work_ = &work; }

    // Asks before replacing a file or leaving poses out, then starts writing the package and
    // returns the runner doing it. Null when the save does not start: the user declined, or was
    // told what went wrong.
    CWorkRunner* StartSave(const std::wstring& packagePath);
    // Starts opening the package, or loading the description, into the document and returns the
    // runner doing it. On failure the user is told why and the document stays as it was.
    CWorkRunner* StartOpenPackage(const std::wstring& packagePath);
    CWorkRunner* StartLoadDescription(const std::wstring& descriptionPath);

private:
    enum class Afterwards { newHistory, clean };
    void WhenDone(Afterwards afterwards);

    CCharacterDocument& document_;
    CWorkRunner& runner_;
    QUndoStack& undoStack_;
    QWidget& owner_;
    IDocumentWork* work_;
};

#pragma once

#include "app/CharacterDocument.h"

#include <QUndoCommand>
#include <concepts>
#include <utility>

// One change a page made to the document, as the undo stack keeps it: the part it changed as it
// was before and after, and the one way to put either into the document. Redo puts `after` in,
// undo `before`; nothing else of the document is touched.
//
// Changes of one field in one editing burst become one: the stack merges a change into the one
// before it when both come from the same field and the same burst (see CEditBursts), so that
// Ctrl+Z takes back the burst, not the last of its pieces. A burst that ends where it began
// leaves nothing to undo.
template <typename Part>
class CChangeCommand : public QUndoCommand {
public:
    using Apply = void (*)(CCharacterDocument& document, const Part& part);
    // No field: the change stands alone, never merged.
    static constexpr int alone = -1;

    CChangeCommand(CCharacterDocument& document, Apply apply, Part before, Part after,
                   int field = alone, int burst = 0)
        : document_(document), apply_(apply), before_(std::move(before)), after_(std::move(after)),
          field_(field), burst_(burst) {}

    void redo() override { apply_(document_, after_); }
    void undo() override {
        apply_(document_, before_);
        // Taken back for good: the stack forgets it instead of keeping it for a redo.
        if (withdrawn_)
            setObsolete(true);
    }
    int id() const override { return field_; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = dynamic_cast<const CChangeCommand*>(other);
        if (!next || next->apply_ != apply_ || next->burst_ != burst_)
            return false;
        after_ = next->after_;
        if constexpr (std::equality_comparable<Part>)
            setObsolete(after_ == before_);
        return true;
    }

    const Part& Before() const { return before_; }

    // The next undo takes the change back for good, leaving nothing to redo: for a change that
    // turned out to be none the user could have meant (a chosen picture that does not decode).
    void Withdraw() { withdrawn_ = true; }

private:
    CCharacterDocument& document_;
    Apply apply_;
    Part before_;
    Part after_;
    int field_;
    int burst_;
    bool withdrawn_ = false;
};

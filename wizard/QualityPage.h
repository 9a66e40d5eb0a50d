#pragma once

#include "characters/export/ExportSettings.h"
#include "wizard/InteriorPage.h"

#include <QLineEdit>
#include <array>
#include <cstdint>
#include <functional>

class CCharacterDocument;
class CEditBursts;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QUndoStack;

// How pose pictures go into the package: as they are, or re-encoded as JPEG at a chosen quality
// and optionally shrunk into a box; and whether the package must keep within a size, in KiB or
// MiB. Every control is one setting, and each change of one goes to
// the document through the undo stack: a choice at once, a number once its field is left (or
// stepped by its arrows), or when the page is. While a number field has the focus, what is typed
// there is the field's own, and so is its undo.
class CQualityPage : public CInteriorPage {
    Q_OBJECT

public:
    // A number field that pulls its value back into range when it loses the focus, so an
    // out-of-range value lasts only while the user is typing it. It is enabled and disabled
    // together with its companion.
    class CRangeEdit : public QLineEdit {
    public:
        CRangeEdit(std::int32_t minimum, std::int32_t maximum, QWidget* parent);

        void SetCompanion(QWidget* companion) { companion_ = companion; }
        void SetEnabledWithCompanion(bool enabled);
        // Called once the field has been left for another control and pulled into range.
        void SetOnLeft(std::function<void()> onLeft) { onLeft_ = std::move(onLeft); }
        // The whole text as a signed 32-bit number: optional sign, then digits only. Anything
        // else, an empty text included, reads as -1.
        std::int32_t Value() const;
        // Whether Value() lies within the field's range.
        bool InRange() const;
        // The value to store: out of range is "not set", -1.
        std::int32_t Stored() const { return InRange() ? Value() : -1; }
        void Clamp();

    protected:
        void focusOutEvent(QFocusEvent* event) override;

    private:
        std::int32_t minimum_;
        std::int32_t maximum_;
        QWidget* companion_ = nullptr;
        std::function<void()> onLeft_;
    };

    CQualityPage(CCharacterDocument& document, QUndoStack& undoStack);

    void Activate() override;
    bool isComplete() const override;
    QWidget* FirstField() const override;
    bool HoldsUncommittedEdit() const override;
    bool validatePage() override;
    void cleanupPage() override;

private:
    // Each control's setting, for the changes of one number field to merge within a burst.
    enum Field : int { widthField = 11, heightField, qualityField, sizeLimitField };

    // Shows the document's settings; a number field's typing is left alone where the document
    // did not change under it.
    void Load(bool all);
    // Makes the choices the document's, each one a change of its own.
    void CommitChoice(bool characters::ExportSettings::*setting, bool value);
    // Makes the unit chosen for the size limit the document's.
    void CommitUnit();
    // Makes what `field` holds the document's, if it differs.
    void Commit(CRangeEdit* field);
    void CommitFields();
    std::int64_t ValueOf(const characters::ExportSettings& settings, const CRangeEdit* field) const;
    void SetValueOf(characters::ExportSettings& settings, const CRangeEdit* field,
                    std::int64_t value) const;
    int FieldOf(const CRangeEdit* field) const;
    std::array<CRangeEdit*, 4> Fields() const;
    void ApplyOptimiseRule();
    void ApplyDimensionRule();
    void ApplySizeLimitRule();

    QRadioButton* keepOriginal_;
    QRadioButton* optimise_;
    QCheckBox* fit_;
    CRangeEdit* width_;
    CRangeEdit* height_;
    QLabel* qualityLabel_;
    CRangeEdit* quality_;
    QLabel* percentLabel_;
    QCheckBox* limitSize_;
    CRangeEdit* sizeLimit_;
    QComboBox* sizeLimitUnit_;
    CCharacterDocument& document_;
    CEditBursts* bursts_;
    // What the number fields last showed of the document, to tell its changes from typing.
    characters::ExportSettings shown_;
    // Set while the page writes its fields itself: that is no edit.
    bool loading_ = false;
};

#pragma once

#include "characters/ExportSettings.h"
#include "wizard/InteriorPage.h"

#include <QLineEdit>
#include <cstdint>

class QCheckBox;
class QLabel;
class QRadioButton;

// How pose pictures go into the package: as they are, or re-encoded as JPEG at a chosen quality
// and optionally shrunk into a box. The fields show what the user left in them until Next
// stores them.
class CQualityPage : public CInteriorPage {
    Q_OBJECT

public:
    class IInfo {
    public:
        virtual ~IInfo() = default;
        // The document's settings, read and written in place.
        virtual characters::ExportSettings& GetExportSettings() = 0;
    };

    // A number field that pulls its value back into range when it loses the focus, so an
    // out-of-range value lasts only while the user is typing it. It is enabled and disabled
    // together with its companion.
    class CRangeEdit : public QLineEdit {
    public:
        CRangeEdit(std::int32_t minimum, std::int32_t maximum, QWidget* parent);

        void SetCompanion(QWidget* companion) { companion_ = companion; }
        void SetEnabledWithCompanion(bool enabled);
        // The whole text as a signed 32-bit number: optional sign, then digits only. Anything
        // else, an empty text included, reads as -1.
        std::int32_t Value() const;
        // Whether Value() lies within the field's range.
        bool InRange() const;
        void Clamp();

    protected:
        void focusOutEvent(QFocusEvent* event) override;

    private:
        std::int32_t minimum_;
        std::int32_t maximum_;
        QWidget* companion_ = nullptr;
    };

    explicit CQualityPage(IInfo& info);

    void Activate() override;
    bool isComplete() const override;
    QWidget* FirstField() const override;
    bool validatePage() override;
    void AddUnstored(characters::CCharacter& character,
                     characters::ExportSettings& settings) const override;

private:
    // The settings as the fields give them, the way Next stores them.
    void AddUnstored(characters::ExportSettings& settings) const;
    void Load();
    void ApplyOptimiseRule();
    void ApplyDimensionRule();

    QRadioButton* keepOriginal_;
    QRadioButton* optimise_;
    QCheckBox* fit_;
    CRangeEdit* width_;
    CRangeEdit* height_;
    QLabel* qualityLabel_;
    CRangeEdit* quality_;
    QLabel* percentLabel_;
    IInfo& info_;
    bool loaded_ = false;
};

#include "wizard/QualityPage.h"

#include "app/CharacterDocument.h"
#include "wizard/ChangeCommand.h"
#include "wizard/EditBursts.h"
#include "wizard/PageIds.h"
#include "wizard/UpDown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QUndoStack>
#include <QWizard>
#include <limits>

namespace {

// What the fields accept: a box of any size the package format can state, and a JPEG quality
// in percent.
constexpr std::int32_t smallestDimension = 1;
constexpr std::int32_t largestDimension = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t lowestQuality = 1;
constexpr std::int32_t highestQuality = 100;
// A package size limit, in the unit chosen beside it.
constexpr std::int32_t smallestSizeLimit = 1;
constexpr std::int32_t largestSizeLimit = std::numeric_limits<std::int32_t>::max();
// The units of the size limit, in the order the list shows them.
constexpr characters::SizeUnit sizeUnits[] = {characters::SizeUnit::kibibytes,
                                              characters::SizeUnit::mebibytes};

void ApplySettings(CCharacterDocument& document, const characters::ExportSettings& settings) {
    document.exportSettings = settings;
}

} // namespace

CQualityPage::CRangeEdit::CRangeEdit(std::int32_t minimum, std::int32_t maximum, QWidget* parent)
    : QLineEdit(parent), minimum_(minimum), maximum_(maximum) {
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
}

void CQualityPage::CRangeEdit::SetEnabledWithCompanion(bool enabled) {
    setEnabled(enabled);
    if (companion_)
        companion_->setEnabled(enabled);
}

std::int32_t CQualityPage::CRangeEdit::Value() const {
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    const QString shown = text();
    if (!number.match(shown).hasMatch())
        return -1;
    bool ok = false;
    const long long value = shown.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return -1;
    return static_cast<std::int32_t>(value);
}

bool CQualityPage::CRangeEdit::InRange() const {
    const std::int32_t value = Value();
    return value >= minimum_ && value <= maximum_;
}

void CQualityPage::CRangeEdit::Clamp() {
    const std::int32_t value = Value();
    if (value < minimum_)
        setText(QString::number(minimum_));
    else if (value > maximum_)
        setText(QString::number(maximum_));
}

void CQualityPage::CRangeEdit::focusOutEvent(QFocusEvent* event) {
    Clamp();
    QLineEdit::focusOutEvent(event);
    // A menu or another window takes the focus only for a while: the typing goes on after.
    if (onLeft_ && event->reason() != Qt::PopupFocusReason &&
        event->reason() != Qt::ActiveWindowFocusReason)
        onLeft_();
}

CQualityPage::CQualityPage(CCharacterDocument& document, QUndoStack& undoStack)
    : CInteriorPage(page_id::quality, tr("Image Quality"), page_id::save), document_(document),
      bursts_(new CEditBursts(undoStack, this)) {
    keepOriginal_ = new QRadioButton(tr("&Keep original"), this);
    keepOriginal_->setObjectName(QStringLiteral("keepOriginal"));
    optimise_ = new QRadioButton(tr("&Optimize images"), this);
    optimise_->setObjectName(QStringLiteral("optimizeImages"));
    fit_ = new QCheckBox(tr("Fi&t into dimensions:"), this);
    fit_->setObjectName(QStringLiteral("fitIntoDimensions"));
    width_ = new CRangeEdit(smallestDimension, largestDimension, this);
    width_->setObjectName(QStringLiteral("fitWidth"));
    //: What a screen reader calls the field of the largest width pictures are fitted into.
    width_->setAccessibleName(tr("Width"));
    auto* times = new QLabel(
        //: Stands between the width and the height of the box pictures are fitted into.
        tr("x"), this);
    times->setObjectName(QStringLiteral("fitTimes"));
    height_ = new CRangeEdit(smallestDimension, largestDimension, this);
    height_->setObjectName(QStringLiteral("fitHeight"));
    //: What a screen reader calls the field of the largest height pictures are fitted into.
    height_->setAccessibleName(tr("Height"));
    auto* pixels = new QLabel(tr("pixels"), this);
    pixels->setObjectName(QStringLiteral("fitPixels"));
    qualityLabel_ = new QLabel(tr("JPEG &Quality:"), this);
    qualityLabel_->setObjectName(QStringLiteral("jpegQualityLabel"));
    quality_ = new CRangeEdit(lowestQuality, highestQuality, this);
    quality_->setObjectName(QStringLiteral("jpegQuality"));
    auto* upDown = new CUpDown(*quality_, lowestQuality, highestQuality, this);
    upDown->setObjectName(QStringLiteral("jpegQualityArrows"));
    percentLabel_ = new QLabel(
        //: Follows the JPEG quality, a number from 1 to 100.
        tr("%"), this);
    percentLabel_->setObjectName(QStringLiteral("jpegQualityPercent"));
    width_->SetCompanion(times);
    height_->SetCompanion(pixels);
    quality_->SetCompanion(upDown);
    qualityLabel_->setBuddy(quality_);
    limitSize_ = new QCheckBox(tr("&Limit package size to"), this);
    limitSize_->setObjectName(QStringLiteral("limitPackageSize"));
    sizeLimit_ = new CRangeEdit(smallestSizeLimit, largestSizeLimit, this);
    sizeLimit_->setObjectName(QStringLiteral("packageSizeLimit"));
    //: What a screen reader calls the field of the most a package may take.
    sizeLimit_->setAccessibleName(tr("Package size limit"));
    sizeLimitUnit_ = new QComboBox(this);
    sizeLimitUnit_->setObjectName(QStringLiteral("packageSizeUnit"));
    //: The unit of the package size limit: kibibytes, 1024 bytes.
    sizeLimitUnit_->addItem(tr("KiB"));
    //: The unit of the package size limit: mebibytes, 1,048,576 bytes.
    sizeLimitUnit_->addItem(tr("MiB"));
    //: What a screen reader calls the list of units of the package size limit.
    sizeLimitUnit_->setAccessibleName(tr("Package size unit"));
    sizeLimit_->SetCompanion(sizeLimitUnit_);

    const CDialogUnits units = Units();
    width_->setFixedWidth(units.X(31));
    height_->setFixedWidth(units.X(31));
    quality_->setFixedWidth(units.X(20));
    sizeLimit_->setFixedWidth(units.X(31));
    upDown->setFixedWidth(units.X(11));
    auto* qualityBox = new QHBoxLayout;
    qualityBox->setSpacing(0);
    qualityBox->addWidget(quality_);
    qualityBox->addWidget(upDown);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(units.X(4));
    layout->setVerticalSpacing(units.Y(4));
    layout->setColumnMinimumWidth(0, units.X(8));
    layout->addWidget(keepOriginal_, 0, 0, 1, 7);
    layout->addWidget(optimise_, 1, 0, 1, 7);
    layout->addWidget(fit_, 2, 1);
    layout->addWidget(width_, 2, 2);
    layout->addWidget(times, 2, 3);
    layout->addWidget(height_, 2, 4);
    layout->addWidget(pixels, 2, 5);
    layout->addWidget(qualityLabel_, 3, 1);
    layout->addLayout(qualityBox, 3, 2);
    layout->addWidget(percentLabel_, 3, 3);
    // The limit holds for kept pictures too: it is no part of the optimised choices.
    layout->addWidget(limitSize_, 4, 0, 1, 2);
    layout->addWidget(sizeLimit_, 4, 2);
    layout->addWidget(sizeLimitUnit_, 4, 3, 1, 3, Qt::AlignLeft);
    layout->setColumnStretch(6, 1);
    layout->setRowStretch(5, 1);

    connect(keepOriginal_, &QRadioButton::clicked, this, [this] {
        ApplyOptimiseRule();
        CommitChoice(&characters::ExportSettings::keepOriginal, true);
        emit completeChanged();
    });
    connect(optimise_, &QRadioButton::clicked, this, [this] {
        ApplyOptimiseRule();
        CommitChoice(&characters::ExportSettings::keepOriginal, false);
        emit completeChanged();
    });
    connect(fit_, &QCheckBox::clicked, this, [this] {
        ApplyDimensionRule();
        CommitChoice(&characters::ExportSettings::fitIntoDimensions, fit_->isChecked());
        emit completeChanged();
    });
    connect(limitSize_, &QCheckBox::clicked, this, [this] {
        ApplySizeLimitRule();
        CommitChoice(&characters::ExportSettings::limitSize, limitSize_->isChecked());
        emit completeChanged();
    });
    connect(sizeLimitUnit_, &QComboBox::activated, this, [this] { CommitUnit(); });
    for (CRangeEdit* field : Fields()) {
        field->SetOnLeft([this, field] { Commit(field); });
        connect(field, &QLineEdit::textChanged, this, [this, field] {
            // Typed text waits until the field is left; a value set whole, by the arrows say,
            // is a change at once.
            if (!loading_ && !field->isModified())
                Commit(field);
            emit completeChanged();
        });
    }
    // An undo, a redo or a change made elsewhere shows at once on the page in sight.
    connect(&bursts_->Stack(), &QUndoStack::indexChanged, this, [this] {
        if (wizard() && wizard()->currentPage() == this) {
            Load(false);
            emit completeChanged();
        }
    });
}

void CQualityPage::Activate() {
    bursts_->End();
    Load(true);
    emit completeChanged();
}

void CQualityPage::Load(bool all) {
    const characters::ExportSettings& settings = document_.exportSettings;
    loading_ = true;
    keepOriginal_->setChecked(settings.keepOriginal);
    optimise_->setChecked(!settings.keepOriginal);
    fit_->setChecked(settings.fitIntoDimensions);
    limitSize_->setChecked(settings.limitSize);
    sizeLimitUnit_->setCurrentIndex(settings.sizeLimitUnit == characters::SizeUnit::mebibytes ? 1
                                                                                              : 0);
    ApplyOptimiseRule();
    ApplySizeLimitRule();
    for (CRangeEdit* field : Fields()) {
        const std::int64_t stored = ValueOf(settings, field);
        if (all || stored != ValueOf(shown_, field)) {
            SetValueOf(shown_, field, stored);
            field->setText(QString::number(stored));
        }
    }
    loading_ = false;
}

std::int64_t CQualityPage::ValueOf(const characters::ExportSettings& settings,
                                   const CRangeEdit* field) const {
    if (field == width_)
        return settings.maxWidth;
    if (field == height_)
        return settings.maxHeight;
    return field == quality_ ? settings.jpegQuality : settings.sizeLimit;
}

void CQualityPage::SetValueOf(characters::ExportSettings& settings, const CRangeEdit* field,
                              std::int64_t value) const {
    // Each field holds no more than its setting can.
    if (field == sizeLimit_)
        settings.sizeLimit = value;
    else if (field == width_)
        settings.maxWidth = static_cast<std::int32_t>(value);
    else if (field == height_)
        settings.maxHeight = static_cast<std::int32_t>(value);
    else
        settings.jpegQuality = static_cast<std::int32_t>(value);
}

int CQualityPage::FieldOf(const CRangeEdit* field) const {
    if (field == width_)
        return widthField;
    if (field == height_)
        return heightField;
    return field == quality_ ? qualityField : sizeLimitField;
}

std::array<CQualityPage::CRangeEdit*, 4> CQualityPage::Fields() const {
    return {width_, height_, quality_, sizeLimit_};
}

void CQualityPage::CommitChoice(bool characters::ExportSettings::*setting, bool value) {
    characters::ExportSettings after = document_.exportSettings;
    after.*setting = value;
    if (after == document_.exportSettings)
        return;
    bursts_->Push(new CChangeCommand<characters::ExportSettings>(document_, ApplySettings,
                                                                 document_.exportSettings, after));
}

void CQualityPage::CommitUnit() {
    characters::ExportSettings after = document_.exportSettings;
    after.sizeLimitUnit = sizeUnits[sizeLimitUnit_->currentIndex() == 1 ? 1 : 0];
    if (after == document_.exportSettings)
        return;
    bursts_->Push(new CChangeCommand<characters::ExportSettings>(document_, ApplySettings,
                                                                 document_.exportSettings, after));
}

void CQualityPage::Commit(CRangeEdit* field) {
    const std::int32_t value = field->Stored();
    SetValueOf(shown_, field, value);
    characters::ExportSettings after = document_.exportSettings;
    SetValueOf(after, field, value);
    if (after != document_.exportSettings) {
        bursts_->Push(new CChangeCommand<characters::ExportSettings>(
            document_, ApplySettings, document_.exportSettings, after, FieldOf(field),
            bursts_->Current()));
    }
    // What is stored is the stack's to undo now; the field's own undo starts afresh.
    if (field->isUndoAvailable() || field->isRedoAvailable()) {
        loading_ = true;
        field->setText(field->text());
        loading_ = false;
    }
}

void CQualityPage::CommitFields() {
    for (CRangeEdit* field : Fields())
        Commit(field);
}

bool CQualityPage::HoldsUncommittedEdit() const {
    const characters::ExportSettings& settings = document_.exportSettings;
    for (const CRangeEdit* field : Fields()) {
        if (field->Stored() != ValueOf(settings, field))
            return true;
    }
    return false;
}

void CQualityPage::ApplyOptimiseRule() {
    const bool optimise = optimise_->isChecked();
    fit_->setEnabled(optimise);
    qualityLabel_->setEnabled(optimise);
    quality_->SetEnabledWithCompanion(optimise);
    percentLabel_->setEnabled(optimise);
    ApplyDimensionRule();
}

void CQualityPage::ApplySizeLimitRule() {
    sizeLimit_->SetEnabledWithCompanion(limitSize_->isChecked());
}

void CQualityPage::ApplyDimensionRule() {
    const bool dimensions = optimise_->isChecked() && fit_->isChecked();
    width_->SetEnabledWithCompanion(dimensions);
    height_->SetEnabledWithCompanion(dimensions);
}

QWidget* CQualityPage::FirstField() const {
    // The chosen one of the two ways, from which the arrow keys move to the other.
    return optimise_->isChecked() ? static_cast<QWidget*>(optimise_) : keepOriginal_;
}

bool CQualityPage::isComplete() const {
    // A disabled field is not used, whatever it holds.
    for (const CRangeEdit* field : Fields()) {
        if (field->isEnabledTo(this) && !field->InRange())
            return false;
    }
    return true;
}

bool CQualityPage::validatePage() {
    // What is out of range in a disabled field is stored as "not set".
    CommitFields();
    bursts_->End();
    return true;
}

void CQualityPage::cleanupPage() {
    // Going back leaves the fields as leaving them for another control would.
    for (CRangeEdit* field : Fields()) {
        if (field->isEnabledTo(this))
            field->Clamp();
    }
    CommitFields();
    bursts_->End();
}

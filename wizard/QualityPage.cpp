#include "wizard/QualityPage.h"

#include "wizard/ControlIds.h"
#include "wizard/PageIds.h"
#include "wizard/UpDown.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <limits>

namespace {

// What the fields accept: a box of any size the package format can state, and a JPEG quality
// in percent.
constexpr std::int32_t smallestDimension = 1;
constexpr std::int32_t largestDimension = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t lowestQuality = 1;
constexpr std::int32_t highestQuality = 100;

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
}

CQualityPage::CQualityPage(IInfo& info)
    : CInteriorPage(page_id::quality, tr("Image Quality"), page_id::save), info_(info) {
    keepOriginal_ = new QRadioButton(tr("&Keep original"), this);
    keepOriginal_->setObjectName(QString::number(control_id::quality::keepOriginal));
    optimise_ = new QRadioButton(tr("&Optimize images"), this);
    optimise_->setObjectName(QString::number(control_id::quality::optimise));
    fit_ = new QCheckBox(tr("Fi&t into dimensions:"), this);
    fit_->setObjectName(QString::number(control_id::quality::fit));
    width_ = new CRangeEdit(smallestDimension, largestDimension, this);
    width_->setObjectName(QString::number(control_id::quality::width));
    auto* times = new QLabel(
        //: Stands between the width and the height of the box pictures are fitted into.
        tr("x"), this);
    times->setObjectName(QString::number(control_id::quality::times));
    height_ = new CRangeEdit(smallestDimension, largestDimension, this);
    height_->setObjectName(QString::number(control_id::quality::height));
    auto* pixels = new QLabel(tr("pixels"), this);
    pixels->setObjectName(QString::number(control_id::quality::pixels));
    qualityLabel_ = new QLabel(tr("JPEG &Quality:"), this);
    qualityLabel_->setObjectName(QString::number(control_id::quality::qualityLabel));
    quality_ = new CRangeEdit(lowestQuality, highestQuality, this);
    quality_->setObjectName(QString::number(control_id::quality::jpegQuality));
    auto* upDown = new CUpDown(*quality_, lowestQuality, highestQuality, this);
    upDown->setObjectName(QString::number(control_id::quality::upDown));
    percentLabel_ = new QLabel(
        //: Follows the JPEG quality, a number from 1 to 100.
        tr("%"), this);
    percentLabel_->setObjectName(QString::number(control_id::quality::percent));
    width_->SetCompanion(times);
    height_->SetCompanion(pixels);
    quality_->SetCompanion(upDown);
    qualityLabel_->setBuddy(quality_);

    const CDialogUnits units = Units();
    width_->setFixedWidth(units.X(31));
    height_->setFixedWidth(units.X(31));
    quality_->setFixedWidth(units.X(20));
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
    layout->setColumnStretch(6, 1);
    layout->setRowStretch(4, 1);

    connect(keepOriginal_, &QRadioButton::clicked, this, [this] {
        ApplyOptimiseRule();
        emit completeChanged();
    });
    connect(optimise_, &QRadioButton::clicked, this, [this] {
        ApplyOptimiseRule();
        emit completeChanged();
    });
    connect(fit_, &QCheckBox::clicked, this, [this] {
        ApplyDimensionRule();
        emit completeChanged();
    });
    for (CRangeEdit* field : {width_, height_, quality_})
        connect(field, &QLineEdit::textChanged, this, &CQualityPage::completeChanged);
}

void CQualityPage::Activate() {
    // The fields keep what the user left in them across Back and Next; only the first showing
    // reads the document's settings.
    if (!loaded_) {
        Load();
        loaded_ = true;
    }
    emit completeChanged();
}

void CQualityPage::Load() {
    const characters::ExportSettings& settings = info_.GetExportSettings();
    keepOriginal_->setChecked(settings.keepOriginal);
    optimise_->setChecked(!settings.keepOriginal);
    fit_->setChecked(settings.fitIntoDimensions);
    ApplyOptimiseRule();
    width_->setText(QString::number(settings.maxWidth));
    height_->setText(QString::number(settings.maxHeight));
    quality_->setText(QString::number(settings.jpegQuality));
}

void CQualityPage::ApplyOptimiseRule() {
    const bool optimise = optimise_->isChecked();
    fit_->setEnabled(optimise);
    qualityLabel_->setEnabled(optimise);
    quality_->SetEnabledWithCompanion(optimise);
    percentLabel_->setEnabled(optimise);
    ApplyDimensionRule();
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
    for (const CRangeEdit* field : {width_, height_, quality_}) {
        if (field->isEnabledTo(this) && !field->InRange())
            return false;
    }
    return true;
}

bool CQualityPage::validatePage() {
    AddUnstored(info_.GetExportSettings());
    return true;
}

void CQualityPage::AddUnstored(characters::CCharacter& /*character*/,
                               characters::ExportSettings& settings) const {
    AddUnstored(settings);
}

void CQualityPage::AddUnstored(characters::ExportSettings& settings) const {
    settings.keepOriginal = !optimise_->isChecked();
    settings.fitIntoDimensions = fit_->isChecked();
    // What is out of range is stored as "not set".
    const auto stored = [](const CRangeEdit* field) {
        return field->InRange() ? field->Value() : -1;
    };
    settings.maxWidth = stored(width_);
    settings.maxHeight = stored(height_);
    settings.jpegQuality = stored(quality_);
}

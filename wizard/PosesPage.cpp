#include "wizard/PosesPage.h"

#include "app/Dialogs.h"
#include "app/MessageText.h"
#include "app/WaitCursor.h"
#include "characters/Filesystem.h"
#include "display/PictureForDisplay.h"
#include "wizard/ControlIds.h"
#include "wizard/PageIds.h"
#include "wizard/PoseRows.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {

// What the picture dialog may hand over that is no picture at all.
bool Decodes(const std::wstring& path) {
    QImageReader reader;
    PreparePictureReader(reader, path);
    return reader.canRead() && reader.size().isValid();
}

} // namespace

CPosesPage::CPosesPage(IInfo& info)
    : CInteriorPage(page_id::poses, tr("Add Description to Character Poses"), page_id::quality),
      info_(info), list_(new CPosesList(*this, *this, this)), rowPainter_(*list_) {
    list_->setObjectName(QString::number(control_id::poses::list));
    editor_ = new CListEdit(*this, list_->viewport());
    editor_->hide();

    add_ = new QPushButton(tr("Add"), this);
    add_->setObjectName(QString::number(control_id::poses::add));
    remove_ = new QPushButton(tr("Remove"), this);
    remove_->setObjectName(QString::number(control_id::poses::remove));
    moveUp_ = new QPushButton(tr("Move Up"), this);
    moveUp_->setObjectName(QString::number(control_id::poses::moveUp));
    moveDown_ = new QPushButton(tr("Move Down"), this);
    moveDown_->setObjectName(QString::number(control_id::poses::moveDown));

    // The rows are three to the list's height, so the list keeps the size it was designed at.
    const CDialogUnits units = Units();
    list_->setFixedSize(units.X(317), units.Y(125));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(units.X(4));
    for (QPushButton* button : {add_, remove_, moveUp_, moveDown_}) {
        button->setFixedSize(units.X(50), units.Y(14));
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(units.Y(4));
    layout->addWidget(list_);
    layout->addLayout(buttons);
    layout->addStretch();

    connect(list_, &QTreeWidget::itemSelectionChanged, this, &CPosesPage::UpdateButtons);
    connect(list_, &CPosesList::LeftClicked, this, &CPosesPage::OnLeftClicked);
    connect(add_, &QPushButton::clicked, this, &CPosesPage::Add);
    connect(remove_, &QPushButton::clicked, this, &CPosesPage::Remove);
    connect(moveUp_, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(moveDown_, &QPushButton::clicked, this, [this] { Move(+1); });
}

CPosesPage::~CPosesPage() {
    // An open description is dropped, not stored. The list and its editor go first, while the
    // page they report to is still whole; the flag silences the editor's last focus loss.
    closing_ = true;
    startEditTimer_.stop();
    deferredCommitTimer_.stop();
    disconnect(list_, nullptr, this, nullptr);
    delete list_;
    list_ = nullptr;
    editor_ = nullptr;
}

void CPosesPage::Initialise() {
    list_->setColumnCount(pose_column::count);
    const QString imageHeader = tr("Image");
    list_->setHeaderLabels({QString(), imageHeader, tr("File"), tr("Pose description")});
    const int headerHeight = list_->header()->sizeHint().height();
    const QRect client = list_->contentsRect();
    itemHeight_ = PoseItemHeight(client.height(), headerHeight);

    const QFontMetrics listFont(list_->font());
    const int number = PoseNumberColumnWidth(listFont.horizontalAdvance(QStringLiteral("00")));
    const int image = PoseImageColumnWidth(
        itemHeight_, QFontMetrics(list_->header()->font()).horizontalAdvance(imageHeader));
    // Room is left for the vertical scroll bar, so that a fourth row does not push the
    // description column out of sight.
    const int scrollBar = list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                      list_->verticalScrollBar());
    const int rest = client.width() - scrollBar - number - image;
    const int file = rest / 2;
    list_->setColumnWidth(pose_column::number, number);
    list_->setColumnWidth(pose_column::image, image);
    list_->setColumnWidth(pose_column::file, file);
    list_->setColumnWidth(pose_column::description, rest - file);
    initialised_ = true;
}

void CPosesPage::Activate() {
    if (!initialised_)
        Initialise();
    CWaitCursor busy;
    if (EditorOpen())
        CloseEditor();
    list_->clear();
    thumbnails_.clear();
    int count = info_.GetPoseCount();
    int i = 0;
    while (i < count) {
        try {
            AddRow(i);
            ++i;
        } catch (const std::exception&) {
            // A pose that cannot be shown cannot be described either: it leaves the character,
            // and the next pose takes its place.
            info_.RemovePose(i);
            --count;
        }
    }
    list_->scrollToTop();
    SetWizardButtons();
    UpdateButtons();
}

bool CPosesPage::isComplete() const {
    return info_.GetPoseCount() > 0;
}

bool CPosesPage::validatePage() {
    // Next takes the focus from the editor on a real screen; this also holds when it does not.
    Commit();
    return true;
}

void CPosesPage::cleanupPage() {
    Commit();
    CInteriorPage::cleanupPage();
}

const QImage* CPosesPage::Thumbnail(int row) const {
    if (row < 0 || row >= static_cast<int>(thumbnails_.size()))
        return nullptr;
    return thumbnails_[static_cast<std::size_t>(row)].get();
}

int CPosesPage::EditingRow() const {
    return EditorOpen() ? editingRow_ : -1;
}

QRect CPosesPage::EditorRect(int row) const {
    return rowPainter_.EditorRect(row);
}

void CPosesPage::SetWizardButtons() {
    emit completeChanged();
}

void CPosesPage::UpdateButtons() {
    const int selected = list_->SelectedRow();
    remove_->setEnabled(selected >= 0);
    moveUp_->setEnabled(selected > 0);
    moveDown_->setEnabled(selected >= 0 && selected + 1 < list_->topLevelItemCount());
}

void CPosesPage::SelectRow(int row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (!item)
        return;
    list_->setCurrentItem(item);
    list_->scrollToItem(item, QAbstractItemView::EnsureVisible);
}

void CPosesPage::Renumber(int from) {
    for (int row = from; row < list_->topLevelItemCount(); ++row)
        list_->topLevelItem(row)->setText(pose_column::number, QString::number(row + 1));
}

void CPosesPage::AddRow(int row) {
    // The thumbnail first: when the picture cannot be shown, nothing has changed yet.
    auto thumbnail =
        std::make_unique<QImage>(MakePoseThumbnail(info_.GetPosePicture(row), itemHeight_));
    thumbnails_.insert(thumbnails_.begin() + row, std::move(thumbnail));
    auto* item = new QTreeWidgetItem;
    item->setSizeHint(pose_column::number, QSize(0, itemHeight_));
    list_->insertTopLevelItem(row, item);
    SetRowTexts(row);
    Renumber(row);
}

void CPosesPage::SetRowTexts(int row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    item->setText(pose_column::number, QString::number(row + 1));
    const std::wstring picture = info_.GetPosePicture(row);
    item->setText(pose_column::file, QString::fromStdWString(characters::FromPath(
                                         characters::ToPath(picture).filename())));
    item->setText(pose_column::description, QString::fromStdWString(info_.GetPoseDescription(row)));
}

void CPosesPage::Add() {
    Commit();
    const std::vector<std::wstring> paths = GetDialogs().BrowseForPictures(this);
    for (const std::wstring& path : paths) {
        if (!Decodes(path)) {
            GetDialogs().ShowError(this, InvalidPictureMessage(path));
            continue;
        }
        const int selected = list_->SelectedRow();
        const int row = selected >= 0 ? selected + 1 : list_->topLevelItemCount();
        info_.InsertPose(row, path);
        try {
            AddRow(row);
        } catch (const std::exception&) {
            // Its mask does not fit it: the picture goes as quietly as it came.
            info_.RemovePose(row);
            continue;
        }
        SelectRow(row);
        SetWizardButtons();
    }
}

void CPosesPage::Remove() {
    Commit();
    const int row = list_->SelectedRow();
    if (row < 0)
        return;
    info_.RemovePose(row);
    delete list_->takeTopLevelItem(row);
    thumbnails_.erase(thumbnails_.begin() + row);
    list_->clearSelection();
    Renumber(row);
    SetWizardButtons();
    UpdateButtons();
}

void CPosesPage::Move(int offset) {
    Commit();
    const int from = list_->SelectedRow();
    const int to = from + offset;
    if (from < 0 || to < 0 || to >= list_->topLevelItemCount())
        return;
    info_.MovePose(from, to);
    auto thumbnail = std::move(thumbnails_[static_cast<std::size_t>(from)]);
    thumbnails_.erase(thumbnails_.begin() + from);
    thumbnails_.insert(thumbnails_.begin() + to, std::move(thumbnail));
    QTreeWidgetItem* item = list_->takeTopLevelItem(from);
    list_->insertTopLevelItem(to, item);
    SetRowTexts(to);
    SelectRow(to);
    Renumber(std::min(from, to));
    SetWizardButtons();
}

// Editing descriptions in place.

bool CPosesPage::EditorOpen() const {
    return editor_ && !editor_->isHidden();
}

void CPosesPage::OpenEditor(int row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (!item)
        return;
    editingRow_ = row;
    SelectRow(row);
    list_->scrollToItem(item, QAbstractItemView::EnsureVisible);
    editor_->setGeometry(EditorRect(row));
    editor_->setFont(list_->font());
    editor_->setText(PoseCellText(*list_, row, pose_column::description));
    editor_->selectAll();
    editor_->show();
    editor_->setFocus(Qt::OtherFocusReason);
}

void CPosesPage::Commit() {
    if (!EditorOpen())
        return;
    info_.SetPoseDescription(editingRow_, editor_->text().toStdWString());
    if (QTreeWidgetItem* item = list_->topLevelItem(editingRow_))
        item->setText(pose_column::description,
                      QString::fromStdWString(info_.GetPoseDescription(editingRow_)));
    CloseEditor();
}

void CPosesPage::CloseEditor() {
    closing_ = true;
    // Keys typed next belong to the list, not to a button the focus chain happens to reach.
    if (editor_->hasFocus())
        list_->setFocus(Qt::OtherFocusReason);
    editor_->hide();
    closing_ = false;
}

void CPosesPage::OnTabKey() {
    nextEditRow_ = editingRow_ + 1;
    Commit();
    // The next editor opens only after this key has been handled to its end.
    if (nextEditRow_ < list_->topLevelItemCount())
        startEditTimer_.start(0, this);
}

void CPosesPage::OnFocusLost(QWidget* next) {
    if (closing_)
        return;
    // A click on the list moved the focus: the click, reported next, decides.
    if (next == list_ || next == list_->viewport())
        deferredCommitTimer_.start(0, this);
    else
        Commit();
}

void CPosesPage::OnEnterKey() {
    Commit();
}

void CPosesPage::OnEscapeKey() {
    CloseEditor();
}

void CPosesPage::timerEvent(QTimerEvent* event) {
    if (event->timerId() == startEditTimer_.timerId()) {
        startEditTimer_.stop();
        // A click between the Tab and now may have opened an editor already; it stays.
        if (!EditorOpen())
            OpenEditor(nextEditRow_);
    } else if (event->timerId() == deferredCommitTimer_.timerId()) {
        deferredCommitTimer_.stop();
        Commit();
    } else {
        CInteriorPage::timerEvent(event);
    }
}

void CPosesPage::OnLeftClicked(int row, int column) {
    deferredCommitTimer_.stop();
    if (row >= 0 && column == pose_column::description) {
        if (EditorOpen() && row == editingRow_) {
            editor_->setFocus(Qt::MouseFocusReason);
            return;
        }
        Commit();
        OpenEditor(row);
    } else {
        Commit();
    }
}

void CPosesPage::OnListScrolled() {
    Commit();
}

void CPosesPage::OnHotCellChanged() {
    const int hot = list_->HotSubItem() == pose_column::description ? list_->HotItem() : -1;
    if (hot == hotDescriptionRow_)
        return;
    for (int row : {hot, hotDescriptionRow_}) {
        if (row >= 0)
            list_->viewport()->update(list_->ItemBounds(row));
    }
    hotDescriptionRow_ = hot;
}

void CPosesPage::DrawItem(QPainter& painter, int row, const QRect& bounds, bool selected) const {
    rowPainter_.Draw(painter, row, bounds, selected, row == hotDescriptionRow_, Thumbnail(row));
}

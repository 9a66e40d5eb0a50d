#include "wizard/PosesPage.h"

#include "app/Dialogs.h"
#include "app/LoadNotice.h"
#include "app/MessageText.h"
#include "app/WaitCursor.h"
#include "characters/Filesystem.h"
#include "characters/Masks.h"
#include "display/PictureForDisplay.h"
#include "display/PictureLoader.h"
#include "wizard/ControlIds.h"
#include "wizard/PageIds.h"
#include "wizard/PoseRows.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// What the picture dialog may hand over that is no picture at all.
bool Decodes(const std::wstring& path) {
    QImageReader reader;
    PreparePictureReader(reader, path);
    return reader.canRead() && reader.size().isValid();
}

// The thumbnail is made for rows of `itemHeight` at `ratio` device pixels per pixel, so that it
// is drawn pixel for pixel on any screen.
CPictureLoader::Work ThumbnailWork(const CPosesPage::ThumbnailMaker& make, const std::wstring& path,
                                   int itemHeight, qreal ratio, bool check) {
    return [make, path, itemHeight, ratio, check] {
        if (check && !Decodes(path))
            return LoadedPicture{.image = QImage(),
                                 .trouble = LoadedPicture::Trouble::notAPicture,
                                 .drawn = QImage()};
        QImage thumbnail = make(path, PoseDeviceItemHeight(itemHeight, ratio));
        thumbnail.setDevicePixelRatio(ratio);
        return LoadedPicture{.image = std::move(thumbnail),
                             .trouble = LoadedPicture::Trouble::none,
                             .drawn = QImage()};
    };
}

bool IsEnter(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

} // namespace

CPosesPage::CPosesPage(IInfo& info)
    : CInteriorPage(page_id::poses, tr("Add Description to Character Poses"), page_id::quality),
      info_(info), list_(new CPosesList(*this, *this, this)), rowPainter_(*list_),
      loader_(new CPictureLoader(this)), makeThumbnail_(MakePoseThumbnail) {
    // Made first, so that it comes first in the focus chain: the wizard gives each page's first
    // field the focus, and the list is where this page is typed into.
    list_->setObjectName(QString::number(control_id::poses::list));
    editor_ = new CListEdit(*this, list_->viewport());
    editor_->hide();

    add_ = new QPushButton(tr("&Add"), this);
    add_->setObjectName(QString::number(control_id::poses::add));
    remove_ = new QPushButton(tr("&Remove"), this);
    remove_->setObjectName(QString::number(control_id::poses::remove));
    moveUp_ = new QPushButton(tr("Move &Up"), this);
    moveUp_->setObjectName(QString::number(control_id::poses::moveUp));
    moveDown_ = new QPushButton(tr("Move &Down"), this);
    moveDown_->setObjectName(QString::number(control_id::poses::moveDown));

    // Three rows fill the list at the size it was designed at; a larger window gives the list
    // more rows of the same height.
    const CDialogUnits units = Units();
    listDesignSize_ = QSize(units.X(317), units.Y(125));
    list_->setMinimumSize(listDesignSize_);
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    list_->installEventFilter(this);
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
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);

    connect(list_, &QTreeWidget::itemSelectionChanged, this, &CPosesPage::UpdateButtons);
    connect(list_, &CPosesList::LeftClicked, this, &CPosesPage::OnLeftClicked);
    connect(list_, &CPosesList::FilesDropped, this, [this](int row, const QStringList& paths) {
        std::vector<std::wstring> pictures;
        for (const QString& path : paths)
            pictures.push_back(path.toStdWString());
        AddPictures(row, pictures);
    });
    connect(list_, &CPosesList::RowMoved, this, &CPosesPage::MoveRow);
    connect(add_, &QPushButton::clicked, this, &CPosesPage::Add);
    connect(remove_, &QPushButton::clicked, this, &CPosesPage::Remove);
    connect(moveUp_, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(moveDown_, &QPushButton::clicked, this, [this] { Move(+1); });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &CPosesPage::PutVisibleRowsFirst);
    connect(loader_, &CPictureLoader::Loaded, this, &CPosesPage::OnThumbnailLoaded);
}

CPosesPage::~CPosesPage() {
    // An open description is dropped, not stored. The list and its editor go first, while the
    // page they report to is still whole; the flag silences the editor's last focus loss.
    closing_ = true;
    delete loader_;
    loader_ = nullptr;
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
    // Measured at the list's designed size, whatever size the window has now: rows keep their
    // height however large the window grows.
    const QRect client = QRect(QPoint(), listDesignSize_).marginsRemoved(list_->contentsMargins());
    itemHeight_ = PoseItemHeight(client.height(), headerHeight);

    const QFontMetrics listFont(list_->font());
    list_->setColumnWidth(pose_column::number,
                          PoseNumberColumnWidth(listFont.horizontalAdvance(QStringLiteral("00"))));
    list_->setColumnWidth(
        pose_column::image,
        PoseImageColumnWidth(itemHeight_,
                             QFontMetrics(list_->header()->font()).horizontalAdvance(imageHeader)));
    initialised_ = true;
    LayOutColumns();
}

void CPosesPage::LayOutColumns() {
    if (!initialised_)
        return;
    // Before the page is first laid out the list has no size of its own yet.
    const int width = std::max(list_->contentsRect().width(), listDesignSize_.width() -
                                                                  list_->contentsMargins().left() -
                                                                  list_->contentsMargins().right());
    // Room is left for the vertical scroll bar, so that one row too many does not push the
    // description column out of sight.
    const int scrollBar = list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                      list_->verticalScrollBar());
    const int rest = width - scrollBar - list_->columnWidth(pose_column::number) -
                     list_->columnWidth(pose_column::image);
    const int file = rest / 2;
    list_->setColumnWidth(pose_column::file, file);
    list_->setColumnWidth(pose_column::description, rest - file);
    if (EditorOpen())
        editor_->setGeometry(EditorRect(editingRow_));
}

bool CPosesPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_)
        return CInteriorPage::eventFilter(watched, event);
    if (event->type() == QEvent::Resize) {
        LayOutColumns();
    } else if (event->type() == QEvent::KeyPress) {
        if (ListKey(*static_cast<QKeyEvent*>(event)))
            return true;
    }
    return CInteriorPage::eventFilter(watched, event);
}

bool CPosesPage::ListKey(const QKeyEvent& key) {
    const int row = list_->SelectedRow();
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier && (key.key() == Qt::Key_F2 || IsEnter(key))) {
        // Without a row to describe, Enter is the wizard's.
        if (row < 0)
            return false;
        OpenEditor(row);
        return true;
    }
    if (modifiers == Qt::NoModifier && key.key() == Qt::Key_Delete) {
        Remove();
        return true;
    }
    if (modifiers == Qt::ControlModifier &&
        (key.key() == Qt::Key_Up || key.key() == Qt::Key_Down)) {
        Move(key.key() == Qt::Key_Up ? -1 : +1);
        return true;
    }
    return false;
}

void CPosesPage::Activate() {
    if (!initialised_)
        Initialise();
    if (EditorOpen())
        CloseEditor();
    loader_->ForgetAll();
    list_->clear();
    rows_.clear();
    const int count = info_.GetPoseCount();
    for (int row = 0; row < count; ++row)
        InsertRow(row, false);
    list_->scrollToTop();
    PutVisibleRowsFirst();
    SetWizardButtons();
    UpdateButtons();
}

bool CPosesPage::isComplete() const {
    return info_.GetPoseCount() > 0;
}

bool CPosesPage::validatePage() {
    // Next takes the focus from the editor on a real screen; this also holds when it does not.
    Commit();
    FinishChecks();
    if (!isComplete())
        return false; // every picture just added was refused
    loader_->ForgetAll();
    return true;
}

void CPosesPage::cleanupPage() {
    Commit();
    FinishChecks();
    loader_->ForgetAll();
    CInteriorPage::cleanupPage();
}

const QImage* CPosesPage::Thumbnail(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return nullptr;
    return rows_[static_cast<std::size_t>(row)].thumbnail.get();
}

bool CPosesPage::ThumbnailsPending() const {
    return std::any_of(rows_.begin(), rows_.end(), [](const Row& row) { return row.waiting; });
}

void CPosesPage::SetThumbnailMaker(ThumbnailMaker make) {
    makeThumbnail_ = std::move(make);
}

void CPosesPage::AddUnstored(characters::CCharacter& character,
                             characters::ExportSettings& /*settings*/) const {
    const int row = EditingRow();
    if (row >= 0 && static_cast<std::size_t>(row) < character.poses.size())
        character.poses[static_cast<std::size_t>(row)].description = editor_->text().toStdWString();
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

void CPosesPage::InsertRow(int row, bool check) {
    const quint64 key = nextKey_++;
    const characters::PictureTrouble trouble = info_.GetPoseTrouble(row);
    rows_.insert(rows_.begin() + row,
                 Row{.key = key,
                     .thumbnail = std::make_unique<QImage>(),
                     .waiting = !trouble,
                     .checking = check && !trouble,
                     .masked = characters::FindMaskBeside(info_.GetPosePicture(row)).has_value()});
    auto* item = new QTreeWidgetItem;
    item->setSizeHint(pose_column::number, QSize(0, itemHeight_));
    list_->insertTopLevelItem(row, item);
    SetRowTexts(row);
    Renumber(row);
    if (trouble) {
        ShowTrouble(row, trouble);
        return; // there is nothing to decode
    }
    // A check goes ahead of the thumbnails: its answer may take the row away again.
    loader_->Queue(key,
                   ThumbnailWork(makeThumbnail_, info_.GetPosePicture(row), itemHeight_,
                                 list_->devicePixelRatioF(), check),
                   check);
}

int CPosesPage::RowOf(quint64 key) const {
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [key](const Row& row) { return row.key == key; });
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

void CPosesPage::OnThumbnailLoaded(quint64 key, const LoadedPicture& picture) {
    const int row = RowOf(key);
    if (row < 0)
        return; // its pose went meanwhile
    switch (picture.trouble) {
    case LoadedPicture::Trouble::none: {
        Row& shown = rows_[static_cast<std::size_t>(row)];
        *shown.thumbnail = picture.image;
        shown.waiting = false;
        shown.checking = false;
        list_->viewport()->update(list_->ItemBounds(row));
        break;
    }
    case LoadedPicture::Trouble::notAPicture: {
        const std::wstring path = info_.GetPosePicture(row);
        DropRow(row);
        GetDialogs().ShowError(this, InvalidPictureMessage(path));
        break;
    }
    case LoadedPicture::Trouble::unusable: {
        const std::wstring path = info_.GetPosePicture(row);
        if (rows_[static_cast<std::size_t>(row)].checking) {
            // A picture just added whose mask does not fit it is no picture to take.
            DropRow(row);
            GetDialogs().ShowError(this, InvalidPictureMessage(path));
            break;
        }
        // A pose of the character stays, marked: a save that keeps originals takes its picture
        // as it is.
        const characters::PictureTrouble trouble =
            characters::UnshowablePicture(path, picture.failure);
        info_.SetPoseTrouble(row, trouble);
        rows_[static_cast<std::size_t>(row)].waiting = false;
        ShowTrouble(row, trouble);
        break;
    }
    }
}

void CPosesPage::ShowTrouble(int row, const characters::PictureTrouble& trouble) {
    rows_[static_cast<std::size_t>(row)].mark =
        trouble.kind == characters::PictureTrouble::Kind::missing ? PictureMark::missing
                                                                  : PictureMark::broken;
    const QString text = QString::fromStdWString(TroubleText(trouble));
    QTreeWidgetItem* item = list_->topLevelItem(row);
    item->setToolTip(pose_column::image, text);
    item->setData(pose_column::image, Qt::AccessibleTextRole, text);
    list_->viewport()->update(list_->ItemBounds(row));
}

void CPosesPage::DropRow(int row) {
    const bool selected = list_->SelectedRow() == row;
    if (EditorOpen() && editingRow_ == row)
        CloseEditor();
    if (editingRow_ > row)
        --editingRow_;
    if (nextEditRow_ > row)
        --nextEditRow_;
    info_.RemovePose(row);
    delete list_->takeTopLevelItem(row);
    rows_.erase(rows_.begin() + row);
    Renumber(row);
    if (EditorOpen())
        editor_->setGeometry(EditorRect(editingRow_));
    // The row an added picture came after is selected again, as if it had never come.
    if (selected && row > 0)
        SelectRow(row - 1);
    else if (selected)
        list_->clearSelection();
    SetWizardButtons();
    UpdateButtons();
}

void CPosesPage::PutVisibleRowsFirst() {
    std::vector<quint64> keys;
    const int shownHeight = list_->viewport()->height();
    const QModelIndex top = list_->indexAt(QPoint(0, 0));
    // The list may be part way through being filled or emptied.
    const int rows = std::min(static_cast<int>(rows_.size()), list_->topLevelItemCount());
    for (int row = top.isValid() ? top.row() : 0; row < rows; ++row) {
        if (list_->ItemBounds(row).top() >= shownHeight)
            break;
        if (rows_[static_cast<std::size_t>(row)].waiting)
            keys.push_back(rows_[static_cast<std::size_t>(row)].key);
    }
    loader_->PutFirst(keys);
}

void CPosesPage::FinishChecks() {
    std::vector<quint64> keys;
    for (const Row& row : rows_) {
        // A pose whose mask does not fit leaves the character when its thumbnail fails; it must
        // not be taken on to the save before that is known.
        if (row.checking || (row.waiting && row.masked))
            keys.push_back(row.key);
    }
    if (keys.empty())
        return;
    CWaitCursor busy;
    loader_->Finish(keys);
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
    const int selected = list_->SelectedRow();
    AddPictures(selected >= 0 ? selected + 1 : list_->topLevelItemCount(), paths);
}

void CPosesPage::AddPictures(int row, const std::vector<std::wstring>& paths) {
    Commit();
    for (const std::wstring& path : paths) {
        info_.InsertPose(row, path);
        InsertRow(row, true);
        SelectRow(row);
        ++row;
    }
    if (!paths.empty())
        SetWizardButtons();
}

void CPosesPage::Remove() {
    Commit();
    const int row = list_->SelectedRow();
    if (row < 0)
        return;
    info_.RemovePose(row);
    delete list_->takeTopLevelItem(row);
    loader_->Forget(rows_[static_cast<std::size_t>(row)].key);
    rows_.erase(rows_.begin() + row);
    list_->clearSelection();
    Renumber(row);
    SetWizardButtons();
    UpdateButtons();
}

void CPosesPage::Move(int offset) {
    Commit();
    const int from = list_->SelectedRow();
    if (from >= 0)
        MoveRow(from, from + offset);
}

void CPosesPage::MoveRow(int from, int to) {
    Commit();
    if (from < 0 || to < 0 || from >= list_->topLevelItemCount() ||
        to >= list_->topLevelItemCount() || from == to)
        return;
    info_.MovePose(from, to);
    Row moved = std::move(rows_[static_cast<std::size_t>(from)]);
    rows_.erase(rows_.begin() + from);
    rows_.insert(rows_.begin() + to, std::move(moved));
    // Taking out the current row would make the row after it current, and the list would scroll
    // to that row even when it is out of sight: there is no current row while the item moves.
    list_->selectionModel()->clearCurrentIndex();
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
    const bool known = row < static_cast<int>(rows_.size());
    const Row* shown = known ? &rows_[static_cast<std::size_t>(row)] : nullptr;
    rowPainter_.Draw(painter, row, bounds, selected, row == hotDescriptionRow_, Thumbnail(row),
                     shown && shown->waiting, shown ? shown->mark : std::nullopt);
}

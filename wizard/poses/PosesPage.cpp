#include "wizard/poses/PosesPage.h"

#include "app/CharacterDocument.h"
#include "app/Dialogs.h"
#include "app/MessageText.h"
#include "wizard/PageIds.h"
#include "wizard/poses/PosePreview.h"
#include "wizard/poses/PoseRowDelegate.h"
#include "wizard/poses/PoseRows.h"
#include "wizard/poses/PosesList.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace {

const QString previewShownKey = QStringLiteral("preview/shown");
// The preview's width in dialog units when it opens, taken from the screen beside the window's.
constexpr int previewWidth = 150;

bool IsEnter(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

} // namespace

CPosesPage::CPosesPage(CCharacterDocument& document, QUndoStack& undoStack)
    : CInteriorPage(page_id::poses, tr("Add Description to Character Poses"), page_id::quality),
      document_(document), undoStack_(undoStack),
      model_(new CPosesModel(document, undoStack, this)), list_(new CPosesList(this)),
      delegate_(new CPoseRowDelegate(*list_)) {
    // Made first, so that it comes first in the focus chain: the list is where this page is
    // typed into.
    list_->setObjectName(QStringLiteral("posesList"));
    list_->setAccessibleName(tr("Poses"));
    list_->setItemDelegate(delegate_);
    // Heard before the list hears of it, which selects another row at once.
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                const int selected = list_->SelectedRow();
                selectedGoing_ = selected >= first && selected <= last;
            });
    list_->setModel(model_);

    add_ = new QPushButton(tr("&Add"), this);
    add_->setObjectName(QStringLiteral("addPose"));
    remove_ = new QPushButton(tr("&Remove"), this);
    remove_->setObjectName(QStringLiteral("removePose"));
    moveUp_ = new QPushButton(tr("Move &Up"), this);
    moveUp_->setObjectName(QStringLiteral("movePoseUp"));
    moveDown_ = new QPushButton(tr("Move &Down"), this);
    moveDown_->setObjectName(QStringLiteral("movePoseDown"));
    showPreview_ = new QPushButton(tr("Pre&view"), this);
    showPreview_->setObjectName(QStringLiteral("showPreview"));
    showPreview_->setCheckable(true);
    preview_ = new CPosePreview(document, this);
    preview_->setObjectName(QStringLiteral("posePreview"));

    // Three rows fill the list at the size it was designed at; a larger window gives the list
    // more rows of the same height.
    const CDialogUnits units = Units();
    listDesignSize_ = QSize(units.X(317), units.Y(125));
    list_->setMinimumSize(listDesignSize_);
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    list_->installEventFilter(this);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(units.X(4));
    for (QPushButton* button : {add_, remove_, moveUp_, moveDown_}) {
        button->setFixedSize(units.X(50), units.Y(14));
        buttons->addWidget(button);
    }
    buttons->addStretch();
    showPreview_->setFixedSize(units.X(50), units.Y(14));
    buttons->addWidget(showPreview_);
    // The preview beside the list, taking a share of what the list can spare.
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("posesSplitter"));
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(list_);
    splitter_->addWidget(preview_);
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(units.Y(4));
    layout->addWidget(splitter_, 1);
    layout->addLayout(buttons);
    // Moved into the splitter, the list would come after the buttons.
    QWidget::setTabOrder(list_, add_);
    QWidget::setTabOrder(add_, remove_);
    QWidget::setTabOrder(remove_, moveUp_);
    QWidget::setTabOrder(moveUp_, moveDown_);
    QWidget::setTabOrder(moveDown_, showPreview_);
    QWidget::setTabOrder(showPreview_, preview_->FirstField());

    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CPosesPage::UpdateButtons);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CPosesPage::FollowSelection);
    connect(list_, &QWidget::customContextMenuRequested, this, &CPosesPage::ShowContextMenu);
    connect(add_, &QPushButton::clicked, this, &CPosesPage::Add);
    connect(remove_, &QPushButton::clicked, this, &CPosesPage::Remove);
    connect(moveUp_, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(moveDown_, &QPushButton::clicked, this, [this] { Move(+1); });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &CPosesPage::PutVisibleRowsFirst);

    connect(model_, &CPosesModel::RowChosen, list_, &CPosesList::SelectRow);
    connect(model_, &CPosesModel::PictureRefused, this, &CPosesPage::OnPictureRefused);
    // Next is there while there is a pose to go on with.
    const auto countChanged = [this] {
        emit completeChanged();
        UpdateButtons();
    };
    connect(model_, &QAbstractItemModel::rowsInserted, this, countChanged);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, countChanged);
    connect(model_, &QAbstractItemModel::modelReset, this, countChanged);
    connect(model_, &QAbstractItemModel::rowsMoved, this, &CPosesPage::UpdateButtons);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &CPosesPage::FollowSelection);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &CPosesPage::FollowSelection);
    connect(model_, &QAbstractItemModel::rowsMoved, this, &CPosesPage::FollowSelection);
    connect(model_, &QAbstractItemModel::modelReset, this, &CPosesPage::FollowSelection);
    // A setting changed by an undo or a redo while the page is in sight.
    connect(&undoStack_, &QUndoStack::indexChanged, this, &CPosesPage::FollowSelection);

    connect(showPreview_, &QPushButton::toggled, this, [this](bool shown) {
        const int taken = preview_->isVisible() ? preview_->width() + splitter_->handleWidth() : 0;
        ShowPreview(shown);
        if (isVisible())
            MakeRoomForPreview(shown, taken);
    });
    const bool shown = QSettings().value(previewShownKey, false).toBool();
    showPreview_->setChecked(shown);
    ShowPreview(shown);
}

CPosesPage::~CPosesPage() {
    // An open description is dropped, not stored; nothing the list does as it goes may reach
    // the model.
    list_->CancelEdit();
    disconnect(list_, nullptr, this, nullptr);
    delete list_;
    list_ = nullptr;
}

void CPosesPage::Initialise() {
    const QString imageHeader = tr("Image");
    const int headerHeight = list_->header()->sizeHint().height();
    // Measured at the list's designed size, whatever size the window has now: rows keep their
    // height however large the window grows.
    const QRect client = QRect(QPoint(), listDesignSize_).marginsRemoved(list_->contentsMargins());
    itemHeight_ = PoseItemHeight(client.height(), headerHeight);
    delegate_->SetItemHeight(itemHeight_);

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
    const int width = std::max(list_->contentsRect().width(), list_->minimumWidth() -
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
        list_->EditCell(row, pose_column::description);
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
    list_->CancelEdit();
    model_->Reload(itemHeight_, list_->devicePixelRatioF());
    list_->scrollToTop();
    PutVisibleRowsFirst();
    emit completeChanged();
    UpdateButtons();
    FollowSelection();
}

QWidget* CPosesPage::FirstField() const {
    return list_;
}

bool CPosesPage::isComplete() const {
    return model_->rowCount() > 0;
}

bool CPosesPage::validatePage() {
    // Next takes the focus from the editor on a real screen; this also holds when it does not.
    list_->CommitEdit();
    model_->FinishChecks();
    if (!isComplete())
        return false; // every picture just added was refused
    model_->ForgetThumbnails();
    return true;
}

void CPosesPage::cleanupPage() {
    list_->CommitEdit();
    model_->FinishChecks();
    model_->ForgetThumbnails();
    CInteriorPage::cleanupPage();
}

std::optional<QImage> CPosesPage::Thumbnail(int row) const {
    return model_->Thumbnail(row);
}

bool CPosesPage::ThumbnailsPending() const {
    return model_->ThumbnailsPending();
}

void CPosesPage::SetThumbnailMaker(ThumbnailMaker make) {
    model_->SetThumbnailMaker(std::move(make));
}

bool CPosesPage::HoldsUncommittedEdit() const {
    const auto* editor = qobject_cast<const QLineEdit*>(list_->Editor());
    if (!editor)
        return false;
    return editor->text() != list_->EditingIndex().data(Qt::EditRole).toString();
}

int CPosesPage::EditingRow() const {
    return list_->EditingRow();
}

QRect CPosesPage::EditorRect(int row) const {
    return delegate_->EditorRect(row);
}

void CPosesPage::UpdateButtons() {
    const int selected = list_->SelectedRow();
    remove_->setEnabled(selected >= 0);
    moveUp_->setEnabled(selected > 0);
    moveDown_->setEnabled(selected >= 0 && selected + 1 < model_->rowCount());
}

void CPosesPage::FollowSelection() {
    if (!list_)
        return; // going away
    const int row = list_->SelectedRow();
    const std::wstring path = row >= 0
                                  ? model_->data(model_->index(row, 0), CPosesModel::PictureRole)
                                        .toString()
                                        .toStdWString()
                                  : std::wstring();
    preview_->Follow(path, document_.exportSettings);
}

void CPosesPage::ShowPreview(bool shown) {
    // Beside the preview the list gives up some of its width, its columns sharing what is left.
    list_->setMinimumWidth(shown ? Units().X(200) : listDesignSize_.width());
    preview_->setVisible(shown);
    QSettings().setValue(previewShownKey, shown);
    FollowSelection();
    LayOutColumns();
}

void CPosesPage::MakeRoomForPreview(bool shown, int taken) {
    QWidget* sheet = window();
    if (!shown) {
        // The list gets back the width it had.
        sheet->resize(std::max(sheet->minimumWidth(), sheet->width() - taken), sheet->height());
        return;
    }
    const int pane = Units().X(previewWidth);
    int width = sheet->width() + pane + splitter_->handleWidth();
    if (const QScreen* screen = sheet->screen()) {
        const QMargins frame =
            sheet->windowHandle() ? sheet->windowHandle()->frameMargins() : QMargins();
        width = std::min(width, screen->availableGeometry().width() - frame.left() - frame.right());
    }
    sheet->resize(std::max(width, sheet->width()), sheet->height());
    // Laid out now, so that the pane takes what the window grew by and the list keeps its width.
    if (sheet->layout())
        sheet->layout()->activate();
    const int rest = splitter_->width() - splitter_->handleWidth();
    splitter_->setSizes({std::max(0, rest - pane), std::min(pane, rest)});
}

void CPosesPage::PutVisibleRowsFirst() {
    const QModelIndex top = list_->indexAt(QPoint(0, 0));
    const int first = top.isValid() ? top.row() : 0;
    const int shownHeight = list_->viewport()->height();
    int last = first;
    while (last + 1 < model_->rowCount() && list_->ItemBounds(last + 1).top() < shownHeight)
        ++last;
    model_->PutFirst(first, last);
}

void CPosesPage::ShowContextMenu(const QPoint& point) {
    list_->CommitEdit();
    QMenu menu(list_);
    // The window's own shortcuts do the same; the menu shows them.
    QAction* undo = undoStack_.createUndoAction(&menu);
    undo->setShortcuts(QKeySequence::Undo);
    QAction* redo = undoStack_.createRedoAction(&menu);
    redo->setShortcuts(QKeySequence::Redo);
    menu.addAction(undo);
    menu.addAction(redo);
    (void)menu.exec(list_->viewport()->mapToGlobal(point));
}

void CPosesPage::OnPictureRefused(int row, const std::wstring& path) {
    // The row an added picture came after is selected again, as if it had never come.
    if (selectedGoing_)
        list_->SelectRow(row - 1);
    GetDialogs().ShowError(this, InvalidPictureMessage(path));
}

void CPosesPage::Add() {
    list_->CommitEdit();
    const std::vector<std::wstring> paths = GetDialogs().BrowseForPictures(this);
    const int selected = list_->SelectedRow();
    model_->AddPictures(selected >= 0 ? selected + 1 : model_->rowCount(), paths);
}

void CPosesPage::Remove() {
    list_->CommitEdit();
    model_->RemovePose(list_->SelectedRow());
}

void CPosesPage::Move(int offset) {
    list_->CommitEdit();
    const int from = list_->SelectedRow();
    if (from >= 0)
        model_->MovePose(from, from + offset);
}

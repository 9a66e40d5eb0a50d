/*
 * Keeps the document's pose vector and a parallel vector of display rows in step, and shows them
 * to Qt's item views as a four-column table. Each user change is built as one of the nested
 * QUndoCommand types and pushed onto the undo stack. A command's redo and undo call Put, Take,
 * Move or Describe, which change poses and rows at the same index together and send Qt's row
 * signals, and then it emits RowChosen. Each row holds a key from nextKey_, and commands and
 * loader results find the row again by RowOf after other rows have moved or gone. Queue hands a
 * row's picture to the loader, and OnThumbnailLoaded then stores the image, marks the pose, or
 * removes a newly added row through Refuse.
 */
#include "wizard/poses/PosesModel.h"

#include "app/CharacterDocument.h"
#include "app/LoadNotice.h"
#include "app/WaitCursor.h"
#include "characters/files/Filesystem.h"
#include "characters/pictures/Masks.h"
#include "characters/pictures/gate/FormatSniff.h"
#include "characters/pictures/gate/PictureFormats.h"
#include "display/PictureLoader.h"
#include "wizard/poses/PoseDrags.h"
#include "wizard/poses/PoseRows.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QStringList>
#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>
#include <utility>

namespace {

// The last component of `path`, by way of the characters path helpers, as text: "/pics/walk.png"
// gives "walk.png".
QString FileName(const std::wstring& path) {
    return QString::fromStdWString(characters::FromPath(characters::ToPath(path).filename()));
}

// No trouble gives no mark; a missing picture gets the missing mark, and every other kind of
// trouble gets the broken one.
std::optional<PictureMark> MarkOf(const characters::PictureTrouble& trouble) {
    if (!trouble)
        return std::nullopt;
    return trouble.kind == characters::PictureTrouble::Kind::missing ? PictureMark::missing
                                                                     : PictureMark::broken;
}

} // namespace

// The commands. Each finds its rows by their keys, so that a picture refused meanwhile, which
// leaves without a command of its own, takes no other row with it.

class CPosesModel::CAddCommand : public QUndoCommand {
public:
    // Holds the paths until the first redo turns them into poses and rows. After that it holds the
    // keys of those rows, and between an undo and the next redo it holds the taken entries
    // themselves.
    CAddCommand(CPosesModel& model, int row, std::vector<std::wstring> paths)
        : QUndoCommand(CPosesModel::tr("Add Poses")), model_(model), row_(row),
          paths_(std::move(paths)) {}

    void redo() override {
        // Clamped because rows may have left since the command was made: row_ 5 with only 3 rows
        // left puts the poses at 3, the end.
        const int row = std::min(row_, model_.rowCount());
        if (!paths_.empty()) {
            // The first time: new poses, each to be checked.
            for (const std::wstring& path : paths_) {
                characters::CPose pose{.picture = path, .description = {}};
                Row shown = model_.MakeRow(pose, true);
                keys_.push_back(shown.key);
                taken_.push_back({.pose = std::move(pose), .row = std::move(shown)});
            }
            // Cleared so that a later redo puts back the taken entries with their old keys instead
            // of making new rows.
            paths_.clear();
        }
        // Counted before Put moves the vector away. taken_ is then cleared so that it holds
        // nothing until undo fills it again.
        const int count = static_cast<int>(taken_.size());
        model_.Put(row, std::move(taken_));
        taken_.clear();
        // The last pose put in is chosen: 3 pictures put at row 2 choose row 4.
        if (count > 0)
            emit model_.RowChosen(row + count - 1);
    }

    void undo() override {
        // Take skips keys whose rows have gone and returns the rest in row order, each with its
        // pose, for the next redo to put back.
        taken_ = model_.Take(keys_);
        // A picture refused meanwhile has gone for good.
        keys_.clear();
        for (const Entry& entry : taken_)
            keys_.push_back(entry.row.key);
        // The row the pictures came after, as if they had never come.
        const int count = model_.rowCount();
        // With row_ 0 the clamp chooses row 0; with row_ 4 and 2 rows left it chooses row 1; an
        // empty list chooses nothing.
        emit model_.RowChosen(count == 0 ? -1 : std::clamp(row_ - 1, 0, count - 1));
    }

private:
    CPosesModel& model_;
    int row_;
    std::vector<std::wstring> paths_;
    std::vector<quint64> keys_;
    std::vector<Entry> taken_;
};

// Reads the key when it is built, so the row must exist at that point; RemovePose checks the range
// before pushing.
class CPosesModel::CRemoveCommand : public QUndoCommand {
public:
    CRemoveCommand(CPosesModel& model, int row)
        : QUndoCommand(CPosesModel::tr("Remove Pose")), model_(model), row_(row),
          key_(model.rows_.at(static_cast<std::size_t>(row)).key) {}

    // If the row has gone meanwhile, nothing is taken, taken_ stays empty, and the following undo
    // does nothing as well.
    void redo() override {
        std::vector<Entry> taken = model_.Take({key_});
        if (taken.empty())
            return;
        taken_ = std::move(taken.front());
        // The next row, or the new last one.
        const int count = model_.rowCount();
        emit model_.RowChosen(count == 0 ? -1 : std::min(row_, count - 1));
    }

    void undo() override {
        if (!taken_)
            return;
        // Clamped in case rows before it have left; the pose returns to its old place, or to the
        // end if the list is now shorter.
        const int row = std::min(row_, model_.rowCount());
        std::vector<Entry> entries;
        entries.push_back(std::move(*taken_));
        taken_.reset();
        model_.Put(row, std::move(entries));
        emit model_.RowChosen(row);
    }

private:
    CPosesModel& model_;
    int row_;
    quint64 key_;
    std::optional<Entry> taken_;
};

// Both ends are row numbers as the rows stand after the move, as moveRows works them out. The row
// is found again by its key on every redo and undo.
class CPosesModel::CMoveCommand : public QUndoCommand {
public:
    CMoveCommand(CPosesModel& model, int from, int to)
        : QUndoCommand(CPosesModel::tr("Move Pose")), model_(model), from_(from), to_(to),
          key_(model.rows_.at(static_cast<std::size_t>(from)).key) {}

    void redo() override { MoveTo(to_); }
    void undo() override { MoveTo(from_); }

private:
    void MoveTo(int target) {
        const int row = model_.RowOf(key_);
        if (row < 0)
            return;
        // The list may have shrunk since the push: a target of 7 in a list of 5 moves the row to
        // 4. Since RowOf found the row, the list has at least one row and the clamp range is
        // valid.
        target = std::clamp(target, 0, model_.rowCount() - 1);
        model_.Move(row, target);
        emit model_.RowChosen(target);
    }

    CPosesModel& model_;
    int from_;
    int to_;
    quint64 key_;
};

// The old and new descriptions are both read when the command is pushed, so undo restores exactly
// the text that was there before.
class CPosesModel::CDescribeCommand : public QUndoCommand {
public:
    CDescribeCommand(CPosesModel& model, int row, std::wstring description)
        : QUndoCommand(CPosesModel::tr("Describe Pose")), model_(model),
          key_(model.rows_.at(static_cast<std::size_t>(row)).key),
          before_(model.Poses().at(static_cast<std::size_t>(row)).description),
          after_(std::move(description)) {}

    void redo() override { Set(after_); }
    void undo() override { Set(before_); }

private:
    // Found by key, not by row number, so a moved row still gets its text, and a row that has gone
    // is skipped.
    void Set(const std::wstring& description) {
        const int row = model_.RowOf(key_);
        if (row < 0)
            return;
        model_.Describe(row, description);
        emit model_.RowChosen(row);
    }

    CPosesModel& model_;
    quint64 key_;
    std::wstring before_;
    std::wstring after_;
};

// keptOriginals_ starts from the current setting, so stack steps that leave the setting alone emit
// nothing.
CPosesModel::CPosesModel(CCharacterDocument& document, QUndoStack& undoStack, QObject* parent)
    : QAbstractTableModel(parent), document_(document), undoStack_(undoStack),
      loader_(new CPictureLoader(this)), makeThumbnail_(MakePoseThumbnail),
      keptOriginals_(document.exportSettings.keepOriginal) {
    connect(loader_, &CPictureLoader::Loaded, this, &CPosesModel::OnThumbnailLoaded);
    // Every change of the settings, and its undo and redo, is a step of the stack.
    connect(&undoStack_, &QUndoStack::indexChanged, this, &CPosesModel::OnSettingsMaybeChanged);
}

CPosesModel::~CPosesModel() {
    // Work still running finishes unseen; nothing lands in rows going away.
    delete loader_;
    loader_ = nullptr;
}

// The document's own vector, held by reference, so even const methods can change it. Index i of
// this vector is row i of rows_.
std::vector<characters::CPose>& CPosesModel::Poses() const {
    return document_.record.character.poses;
}

// A flat table: an index that is valid as a parent has no children.
int CPosesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CPosesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : pose_column::count;
}

QVariant CPosesModel::data(const QModelIndex& index, int role) const {
    // Rows past the count answer nothing rather than read out of range.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto at = static_cast<std::size_t>(index.row());
    const characters::CPose& pose = Poses().at(at);
    const Row& row = rows_[at];
    if (role == PictureRole)
        return QString::fromStdWString(pose.picture);
    switch (index.column()) {
    case pose_column::number:
        if (role == Qt::DisplayRole)
            return QString::number(index.row() + 1);
        // The row as one item: its picture's file name and its description.
        if (role == Qt::AccessibleTextRole) {
            // With a description, "walk.png: Arms up"; with a note as well, "walk.png: Arms up
            // (re-encoded as JPEG)".
            const QString text = pose.description.empty()
                                     ? FileName(pose.picture)
                                     : tr("%1: %2").arg(FileName(pose.picture),
                                                        QString::fromStdWString(pose.description));
            const QString note = Note(index.row());
            return note.isEmpty() ? text : tr("%1 (%2)").arg(text, note);
        }
        break;
    case pose_column::image:
        if (role == ThumbnailRole)
            return QVariant::fromValue(row.thumbnail);
        if (role == ComingRole)
            return row.waiting;
        if (role == MarkRole)
            return row.mark ? QVariant(static_cast<int>(*row.mark)) : QVariant();
        // The trouble's text serves as both the tooltip and the accessible text of the image cell;
        // a pose without trouble has neither.
        if ((role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) && pose.trouble)
            return QString::fromStdWString(TroubleText(pose.trouble));
        break;
    case pose_column::file:
        if (role == Qt::DisplayRole)
            return FileName(pose.picture);
        // The same note is the file cell's tooltip; an empty note gives no value, so no tooltip
        // appears.
        if (role == NoteRole || role == Qt::ToolTipRole) {
            const QString note = Note(index.row());
            return note.isEmpty() ? QVariant() : QVariant(note);
        }
        break;
    case pose_column::description:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return QString::fromStdWString(pose.description);
        break;
    default:
        break;
    }
    return {};
}

// The number column, and any other section, has an empty header.
QVariant CPosesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The page's texts: its translations stay with the page.
    switch (section) {
    case pose_column::image:
        return QCoreApplication::translate("CPosesPage", "Image");
    case pose_column::file:
        return QCoreApplication::translate("CPosesPage", "File");
    case pose_column::description:
        return QCoreApplication::translate("CPosesPage", "Pose description");
    default:
        return QString();
    }
}

Qt::ItemFlags CPosesModel::flags(const QModelIndex& index) const {
    // Drops go in between the rows, never onto one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled;
    // Only the description cell opens an editor, and its edit reaches setData.
    if (index.column() == pose_column::description)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool CPosesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= rowCount() ||
        index.column() != pose_column::description || role != Qt::EditRole)
        return false;
    std::wstring description = value.toString().toStdWString();
    // When nothing changed, nothing is pushed, yet the answer is still true, so the view takes the
    // edit as done.
    if (description != Poses().at(static_cast<std::size_t>(index.row())).description)
        undoStack_.push(new CDescribeCommand(*this, index.row(), std::move(description)));
    return true;
}

QStringList CPosesModel::mimeTypes() const {
    return {poseRowFormat, QStringLiteral("text/uri-list")};
}

QMimeData* CPosesModel::mimeData(const QModelIndexList& indexes) const {
    std::optional<int> row;
    for (const QModelIndex& index : indexes) {
        // Several columns of one row are allowed, but an index of a second row or of another model
        // gives no drag data.
        if (!index.isValid() || index.model() != this || (row && *row != index.row()))
            return nullptr;
        row = index.row();
    }
    return row ? PoseRowDragData(*this, *row) : nullptr;
}

bool CPosesModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int /*row*/,
                                  int /*column*/, const QModelIndex& parent) const {
    // A dragged row is taken as a move or a copy when its row number still lies inside the list.
    // Anything else is taken only as a copy, and only with at least one local file.
    if (parent.isValid() && parent.model() != this)
        return false;
    // A row of this list moves, whatever the drag calls it.
    if (const std::optional<int> from = DraggedPoseRow(data, *this))
        return *from < rowCount() && (action == Qt::MoveAction || action == Qt::CopyAction);
    return action == Qt::CopyAction && !DroppedLocalFiles(data).isEmpty();
}

bool CPosesModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                               const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // Dropped onto row 2 it goes before row 2; a row of -1 appends; a row of 9 in a list of 4
    // appends as well.
    const int before = parent.isValid() ? parent.row()
                       : row < 0        ? rowCount()
                                        : std::min(row, rowCount());
    if (const std::optional<int> from = DraggedPoseRow(data, *this)) {
        // Dropped just above or just below itself, the row stays where it is: there is nothing to
        // move, and the drop is taken all the same.
        (void)moveRows(QModelIndex(), *from, 1, QModelIndex(), before);
        return true;
    }
    std::vector<std::wstring> paths;
    for (const QString& path : DroppedLocalFiles(data))
        paths.push_back(path.toStdWString());
    // AddPictures clamps the place again and pushes one command for all of the files.
    AddPictures(before, paths);
    return true;
}

Qt::DropActions CPosesModel::supportedDropActions() const {
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions CPosesModel::supportedDragActions() const {
    return Qt::MoveAction;
}

bool CPosesModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                           const QModelIndex& destinationParent, int destinationChild) {
    const int rows = rowCount();
    // Only one top-level row at a time; destinationChild may equal the row count, which means the
    // end.
    if (sourceParent.isValid() || destinationParent.isValid() || count != 1 || sourceRow < 0 ||
        sourceRow >= rows || destinationChild < 0 || destinationChild > rows)
        return false;
    // Where the row ends up, counted as the rows are once it has moved.
    const int to = destinationChild > sourceRow ? destinationChild - 1 : destinationChild;
    // Row 1 put before child 4 ends at row 3. Put before child 1 or 2, it stays at row 1, so the
    // move is refused and nothing is pushed.
    if (to == sourceRow)
        return false;
    undoStack_.push(new CMoveCommand(*this, sourceRow, to));
    return true;
}

void CPosesModel::Reload(int itemHeight, qreal ratio) {
    itemHeight_ = itemHeight;
    ratio_ = ratio;
    keptOriginals_ = document_.exportSettings.keepOriginal;
    // Work queued for the old rows is dropped; every new row is queued again below.
    loader_->ForgetAll();
    beginResetModel();
    // The old rows are kept aside only to hand their keys and frame counts on; thumbnails, marks
    // and formats are made anew.
    std::vector<Row> before = std::move(rows_);
    rows_.clear();
    std::size_t next = 0;
    for (const characters::CPose& pose : Poses()) {
        Row row = MakeRow(pose, false);
        // The same picture further on among the rows there were is the same row.
        const auto same =
            std::find_if(before.begin() + static_cast<std::ptrdiff_t>(next), before.end(),
                         [&](const Row& old) { return old.picture == pose.picture; });
        if (same != before.end()) {
            row.key = same->key;
            row.frames = same->frames;
            // The next search starts past this match, so each old row is matched at most once and
            // in order: with old rows A B A and poses A A, the poses take the first and third
            // keys.
            next = static_cast<std::size_t>(same - before.begin()) + 1;
        }
        rows_.push_back(std::move(row));
    }
    endResetModel();
    // Queued only after endResetModel; Queue skips rows that have nothing to decode.
    for (int row = 0; row < rowCount(); ++row)
        Queue(row);
}

void CPosesModel::AddPictures(int row, const std::vector<std::wstring>& paths) {
    if (paths.empty())
        return;
    // The clamp accepts any row number: a negative one puts the pictures first, and one past the
    // end puts them last.
    undoStack_.push(new CAddCommand(*this, std::clamp(row, 0, rowCount()), paths));
}

void CPosesModel::RemovePose(int row) {
    if (row < 0 || row >= rowCount())
        return;
    undoStack_.push(new CRemoveCommand(*this, row));
}

void CPosesModel::MovePose(int from, int to) {
    // Moving row 1 to row 3 passes 4 as the destination, which moveRows turns back into 3.
    if (to < 0 || to >= rowCount())
        return;
    // Refused, a move changes nothing: a row that is not there, or that stays where it is.
    (void)moveRows(QModelIndex(), from, 1, QModelIndex(), to > from ? to + 1 : to);
}

// The image is returned by value; it is null until the loader delivers it.
std::optional<QImage> CPosesModel::Thumbnail(int row) const {
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    return rows_[static_cast<std::size_t>(row)].thumbnail;
}

// A row being checked is also waiting, because MakeRow sets checking only where it sets waiting.
bool CPosesModel::ThumbnailsPending() const {
    return std::any_of(rows_.begin(), rows_.end(), [](const Row& row) { return row.waiting; });
}

void CPosesModel::SetThumbnailMaker(ThumbnailMaker make) {
    makeThumbnail_ = std::move(make);
}

void CPosesModel::PutFirst(int first, int last) {
    std::vector<quint64> keys;
    // The range is cut to the rows there are: first -3 and last 100 in a list of 10 cover rows 0
    // to 9, and only rows still waiting are sent.
    for (int row = std::max(first, 0); row <= last && row < rowCount(); ++row) {
        if (rows_[static_cast<std::size_t>(row)].waiting)
            keys.push_back(rows_[static_cast<std::size_t>(row)].key);
    }
    loader_->PutFirst(keys);
}

void CPosesModel::FinishChecks() {
    std::vector<quint64> keys;
    for (const Row& row : rows_) {
        // A pose whose mask does not fit leaves the character when its thumbnail fails; it must
        // not be taken on to the save before that is known.
        if (row.checking || (row.waiting && row.masked))
            keys.push_back(row.key);
    }
    if (keys.empty())
        return;
    // The wait cursor shows for as long as Finish takes on the given keys.
    CWaitCursor busy;
    loader_->Finish(keys);
}

void CPosesModel::ForgetThumbnails() {
    loader_->ForgetAll();
}

// A linear search; -1 when the key no longer belongs to any row.
int CPosesModel::RowOf(quint64 key) const {
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [key](const Row& row) { return row.key == key; });
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

CPosesModel::Row CPosesModel::MakeRow(const characters::CPose& pose, bool check) {
    const bool troubled = static_cast<bool>(pose.trouble);
    // Each call takes a fresh key, even when Reload then puts an old one in its place. A pose that
    // already has trouble is neither queued nor checked, and shows its mark from the start.
    return Row{.key = nextKey_++,
               .picture = pose.picture,
               .thumbnail = QImage(),
               .waiting = !troubled,
               .checking = check && !troubled,
               .masked = characters::FindMaskBeside(pose.picture).has_value(),
               .mark = MarkOf(pose.trouble),
               // Its first bytes only: cheap enough for the window's thread.
               .format = troubled ? std::nullopt : characters::SniffPictureFormat(pose.picture),
               .frames = 1};
}

void CPosesModel::Queue(int row) {
    // `shown.checking` goes to the loader twice: into the work, which checks the picture, and as
    // the flag that puts the job ahead of the others.
    const Row& shown = rows_[static_cast<std::size_t>(row)];
    if (!shown.waiting)
        return; // there is nothing to decode, or it is done
    // A check goes ahead of the thumbnails: its answer may take the row away again.
    loader_->Queue(shown.key,
                   PoseThumbnailWork(makeThumbnail_, Poses()[static_cast<std::size_t>(row)].picture,
                                     itemHeight_, ratio_, shown.checking),
                   shown.checking);
}

void CPosesModel::Put(int row, std::vector<Entry> entries) {
    if (entries.empty())
        return;
    const int count = static_cast<int>(entries.size());
    // Qt is told of the whole block first; each pose and its row then go in at the same index,
    // which keeps the two vectors parallel.
    beginInsertRows(QModelIndex(), row, row + count - 1);
    auto& poses = Poses();
    for (int i = 0; i < count; ++i) {
        Entry& entry = entries[static_cast<std::size_t>(i)];
        poses.insert(poses.begin() + row + i, std::move(entry.pose));
        rows_.insert(rows_.begin() + row + i, std::move(entry.row));
    }
    endInsertRows();
    // The numbers below the new rows have changed.
    if (row + count < rowCount())
        emit dataChanged(index(row + count, pose_column::number),
                         index(rowCount() - 1, pose_column::number));
    // Queued only once the rows exist, since Queue reads them by number. A row put back whose
    // thumbnail was already made is no longer waiting and is not queued again.
    for (int i = row; i < row + count; ++i)
        Queue(i);
}

std::vector<CPosesModel::Entry> CPosesModel::Take(const std::vector<quint64>& keys) {
    std::vector<int> found;
    for (quint64 key : keys) {
        if (const int row = RowOf(key); row >= 0)
            found.push_back(row);
    }
    // Sorted so that removal can run from the highest row down.
    std::sort(found.begin(), found.end());
    std::vector<Entry> taken;
    auto& poses = Poses();
    // From the last, so that the rows still to go keep their places.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        const int row = *it;
        beginRemoveRows(QModelIndex(), row, row);
        Row shown = std::move(rows_[static_cast<std::size_t>(row)]);
        // Work still pending for the row is dropped along with it.
        loader_->Forget(shown.key);
        if (shown.waiting)
            shown.thumbnail = QImage(); // made again when the row comes back
        taken.push_back(
            {.pose = std::move(poses[static_cast<std::size_t>(row)]), .row = std::move(shown)});
        poses.erase(poses.begin() + row);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
    }
    // Turned back into ascending row order, so that Put restores the rows as they stood.
    std::reverse(taken.begin(), taken.end());
    // Rows from the lowest removed one to the end get new numbers; when only trailing rows were
    // removed, no signal is needed.
    if (!found.empty() && found.front() < rowCount())
        emit dataChanged(index(found.front(), pose_column::number),
                         index(rowCount() - 1, pose_column::number));
    return taken;
}

void CPosesModel::Move(int from, int to) {
    // Row 2 moved to row 5 tells Qt 6; row 5 moved to row 2 tells Qt 2.
    if (from == to)
        return;
    // Qt counts the place the row goes before as the model is now.
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    auto& poses = Poses();
    characters::CPose pose = std::move(poses[static_cast<std::size_t>(from)]);
    poses.erase(poses.begin() + from);
    poses.insert(poses.begin() + to, std::move(pose));
    Row shown = std::move(rows_[static_cast<std::size_t>(from)]);
    rows_.erase(rows_.begin() + from);
    rows_.insert(rows_.begin() + to, std::move(shown));
    endMoveRows();
    // Every row between the two ends now has a new number.
    emit dataChanged(index(std::min(from, to), pose_column::number),
                     index(std::max(from, to), pose_column::number));
}

void CPosesModel::Describe(int row, const std::wstring& description) {
    Poses().at(static_cast<std::size_t>(row)).description = description;
    // The whole row, number through description, is changed, because the accessible text of the
    // number column includes the description.
    emit dataChanged(index(row, pose_column::number), index(row, pose_column::description));
}

void CPosesModel::Changed(int row, int column) {
    emit dataChanged(index(row, column), index(row, column));
}

QString CPosesModel::Note(int row) const {
    const Row& shown = rows_.at(static_cast<std::size_t>(row));
    // A picture that cannot be shown has its mark, which says why.
    if (shown.mark)
        return {};
    const bool keep = document_.exportSettings.keepOriginal;
    // An unknown format counts as one a package keeps, so it gets no re-encoding note.
    const bool packageFormat = !shown.format || characters::IsPackageFormat(*shown.format);
    QStringList notes;
    if (!packageFormat)
        notes << (keep ? tr("re-encoded as JPEG: this format cannot be kept")
                       : tr("re-encoded as JPEG"));
    // Example: a three-frame picture in a format no package keeps, with originals kept, gets both
    // notes joined by "; ".
    if (shown.frames > 1 && (!keep || !packageFormat))
        notes << tr("only the first frame is stored");
    return notes.join(tr("; "));
}

void CPosesModel::OnSettingsMaybeChanged() {
    const bool keep = document_.exportSettings.keepOriginal;
    // std::exchange stores the new setting before the comparison, so each change of the setting is
    // answered once. Only the number column (its accessible text) and the file column (the note)
    // depend on it.
    if (std::exchange(keptOriginals_, keep) == keep || rows_.empty())
        return;
    const int last = rowCount() - 1;
    emit dataChanged(index(0, pose_column::number), index(last, pose_column::number));
    emit dataChanged(index(0, pose_column::file), index(last, pose_column::file));
}

void CPosesModel::OnThumbnailLoaded(quint64 key, const LoadedPicture& picture) {
    const int row = RowOf(key);
    if (row < 0)
        return; // its pose went meanwhile
    Row& shown = rows_[static_cast<std::size_t>(row)];
    switch (picture.trouble) {
    case LoadedPicture::Trouble::none:
        shown.thumbnail = picture.image;
        shown.waiting = false;
        shown.checking = false;
        Changed(row, pose_column::image);
        // A new frame count can change the note, which shows in the file column and in the number
        // column's accessible text.
        if (std::exchange(shown.frames, picture.frames) != picture.frames) {
            Changed(row, pose_column::number);
            Changed(row, pose_column::file);
        }
        break;
    case LoadedPicture::Trouble::notAPicture:
        // No picture at all: the row leaves whether it was just added or has long been in the
        // document.
        Refuse(row);
        break;
    case LoadedPicture::Trouble::unusable: {
        if (shown.checking) {
            // A picture just added whose mask does not fit it is no picture to take.
            Refuse(row);
            break;
        }
        // A pose of the character stays, marked: a save that keeps originals takes its picture
        // as it is.
        characters::CPose& pose = Poses()[static_cast<std::size_t>(row)];
        pose.trouble = characters::UnshowablePicture(pose.picture, picture.failure);
        shown.waiting = false;
        shown.mark = MarkOf(pose.trouble);
        Changed(row, pose_column::image);
        break;
    }
    }
}

void CPosesModel::Refuse(int row) {
    // Copied before Take moves the pose out of the document.
    const std::wstring path = Poses()[static_cast<std::size_t>(row)].picture;
    (void)Take({rows_[static_cast<std::size_t>(row)].key});
    // The row number is the one the picture had before removal; the rows after it have already
    // moved up by one.
    emit PictureRefused(row, path);
}

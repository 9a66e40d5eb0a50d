#pragma once

#include "characters/character/Pose.h"
#include "characters/pictures/gate/PictureFormats.h"
#include "controls/PictureMarks.h"
#include "wizard/poses/PoseRows.h"

#include <QAbstractTableModel>
#include <QImage>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CCharacterDocument;
class QUndoStack;

// The character's poses as a table, one row a pose in the document's order, in the columns of
// pose_column: the number, the thumbnail (or the mark of a picture that cannot be shown, with
// why as its tooltip), the file name, and the description, which is edited here. Row i is pose
// i of the document: both change together, in this class only.
//
// Every change the user makes goes onto the undo stack as one command (adding pictures, removing,
// moving, describing), and is made, undone and redone by that command alone. Each command tells
// which row it leaves to be selected. Rows keep a key of their own however they move, by which
// the commands and the thumbnails find them again. Drags and drops come here the way Qt's item
// views bring them: a row dragged within the list moves by the command the Move buttons push, and
// files dropped from elsewhere come in as the pictures Add brings.
//
// Thumbnails are made on worker threads, the rows asked for first, and land in their rows when
// ready. Pictures just added are checked there too: one that is no picture leaves again, its
// command left with the rest.
class CPosesModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using ThumbnailMaker = PoseThumbnailMaker;

    enum Role : int {
        // The picture's path, in every column.
        PictureRole = Qt::UserRole + 1,
        // In the image column: the thumbnail (QImage), null until it is made; whether it is still
        // coming; the mark (PictureMark as int) that takes its place, or nothing.
        ThumbnailRole,
        ComingRole,
        MarkRole,
        // In the file column: what the save will do to the picture beyond storing it (re-encode a
        // format no package keeps, keep only the first frame of an animation), or nothing. It is
        // the cell's tooltip too, and part of the row's accessible text.
        NoteRole,
    };

    CPosesModel(CCharacterDocument& document, QUndoStack& undoStack, QObject* parent = nullptr);
    ~CPosesModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A new description goes onto the undo stack; the same one again changes nothing.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Drags and drops. A drag carries one row (the list selects one at a time), which this model
    // alone takes, and only to move it (moveRows). A drop of local files adds them as pictures,
    // as AddPictures does, and is taken only as a copy: whoever handed them over keeps them. A
    // drop goes in before `row`, before the row of `parent` when it fell onto a row, and at the
    // end when neither says where.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    // A row only moves, within the list. Nothing is removed after such a drag: this model has no
    // removeRows, which Qt's view calls when a drag ends as a move.
    Qt::DropActions supportedDragActions() const override;
    // One row at a time, as one command: `sourceRow` goes in before `destinationChild`, counted
    // as the rows are before the move. A move that leaves the row where it is changes nothing.
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                  const QModelIndex& destinationParent, int destinationChild) override;

    // The rows again from the document, which others may have changed, each thumbnail made anew
    // for rows of `itemHeight` at `ratio` device pixels per pixel. Rows that still show the same
    // picture keep their keys, so that the commands on the stack find them.
    void Reload(int itemHeight, qreal ratio);

    // The user's changes, one command each. The pictures at `paths` go in before `row` (the row
    // count: at the end) in the order given, each checked to be a picture.
    void AddPictures(int row, const std::vector<std::wstring>& paths);
    void RemovePose(int row);
    // Row `from` becomes row `to` (moveRows).
    void MovePose(int from, int to);

    // Row `row`'s thumbnail, null until it is ready (and for good for a picture that does not
    // decode or has a mark); nothing for a row there is not.
    std::optional<QImage> Thumbnail(int row) const;
    // Whether a thumbnail is still being made, or a picture just added still being checked.
    bool ThumbnailsPending() const;
    void SetThumbnailMaker(ThumbnailMaker make);
    // Has the thumbnails of rows `first` to `last` made before the others.
    void PutFirst(int first, int last);
    // The checks of pictures just added, and the thumbnails of pictures with a mask, end before
    // this returns, so that no picture that is none, and no pose whose mask does not fit, goes
    // on to the character's next steps.
    void FinishChecks();
    // Drops every thumbnail still to be made.
    void ForgetThumbnails();

signals:
    // A change, its undo or its redo leaves `row` to be selected; -1 for none.
    void RowChosen(int row);
    // A picture just added turned out to be none; its row, `row`, has gone already.
    void PictureRefused(int row, const std::wstring& path);

private:
    class CAddCommand;
    class CRemoveCommand;
    class CMoveCommand;
    class CDescribeCommand;

    struct Row {
        // Who the row is to the loader and the commands, kept however the row moves.
        quint64 key = 0;
        // The picture the row was made for, by which Reload knows the row again.
        std::wstring picture;
        QImage thumbnail;
        bool waiting = false;
        // Added just now and not yet known to be a picture.
        bool checking = false;
        // With a mask beside it, which may not fit: then the pose cannot be shown either.
        bool masked = false;
        // In place of a thumbnail, for a picture that is missing or cannot be shown.
        std::optional<PictureMark> mark;
        // Told by the file's first bytes when the row is made, and its frames once its thumbnail
        // is: what the note says.
        std::optional<characters::PictureFormat> format;
        std::uint32_t frames = 1;
    };
    // A pose out of the document with its row, as a command keeps it to put back.
    struct Entry {
        characters::CPose pose;
        Row row;
    };

    std::vector<characters::CPose>& Poses() const;
    int RowOf(quint64 key) const;
    Row MakeRow(const characters::CPose& pose, bool check);
    void Queue(int row);
    // Puts `entries` in before `row`, in order, and queues what they still need.
    void Put(int row, std::vector<Entry> entries);
    // Takes out the rows of `keys` still here, in the order of their rows.
    std::vector<Entry> Take(const std::vector<quint64>& keys);
    void Move(int from, int to);
    void Describe(int row, const std::wstring& description);
    void Changed(int row, int column);
    // The note of `row` for the document's quality settings; empty when there is none.
    QString Note(int row) const;
    // The notes follow the settings, whichever page changed them.
    void OnSettingsMaybeChanged();
    void OnThumbnailLoaded(quint64 key, const LoadedPicture& picture);
    void Refuse(int row);

    CCharacterDocument& document_;
    QUndoStack& undoStack_;
    std::vector<Row> rows_;
    quint64 nextKey_ = 1;
    CPictureLoader* loader_;
    ThumbnailMaker makeThumbnail_;
    int itemHeight_ = 0;
    qreal ratio_ = 1.0;
    bool keptOriginals_ = true; // the settings the notes were last told for
};

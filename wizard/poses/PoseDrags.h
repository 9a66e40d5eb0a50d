#pragma once

#include <QStringList>
#include <optional>

class QMimeData;
class QObject;

// What a drag of a row of the poses list carries, and what a drop onto the list brings. A row is
// known by the list's model it comes from, in this very process: a row of another list, or of
// another run of the program, is none of its rows. The model (CPosesModel) decides with these.

// The MIME type of a dragged row.
extern const QString poseRowFormat;

// The data of a drag of row `row` of `model`.
QMimeData* PoseRowDragData(const QObject& model, int row);

// The row of `model` that `data` carries, if it carries one; whether the row is still there is
// the model's to tell.
std::optional<int> DraggedPoseRow(const QMimeData* data, const QObject& model);

// The local files `data` carries, in the order given; empty when it carries none, or anything
// that is not a local file besides them: a drop that is partly from elsewhere is not half taken.
QStringList DroppedLocalFiles(const QMimeData* data);

/*
 * Encodes a dragged pose row as the process id, the model's address and the row under a private
 * MIME type. Decoding yields a row only when that prefix matches this process and the same model.
 * Dropped local file paths are collected all or none.
 */
#include "wizard/poses/PoseDrags.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QUrl>

const QString poseRowFormat = QStringLiteral("application/x-velmora-pose-row");

namespace {

// The process and the model a row comes from, ahead of its number.
QByteArray Owner(const QObject& model) {
    // For process 4321 and row 3, the data reads "4321:<model address>:3", and the model is told
    // apart only by its address.
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' +
           QByteArray::number(reinterpret_cast<quintptr>(&model)) + ':';
}

} // namespace

QMimeData* PoseRowDragData(const QObject& model, int row) {
    auto* data = new QMimeData;
    data->setData(poseRowFormat, Owner(model) + QByteArray::number(row));
    return data;
}

std::optional<int> DraggedPoseRow(const QMimeData* data, const QObject& model) {
    if (!data || !data->hasFormat(poseRowFormat))
        return std::nullopt;
    const QByteArray carried = data->data(poseRowFormat);
    const QByteArray owner = Owner(model);
    // The prefix ends in ':', so an address that merely begins with the digits of another's never
    // matches.
    if (!carried.startsWith(owner))
        return std::nullopt;
    bool number = false;
    const int row = carried.mid(owner.size()).toInt(&number);
    // A non-numeric or negative remainder carries no row.
    return number && row >= 0 ? std::optional(row) : std::nullopt;
}

QStringList DroppedLocalFiles(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        // A single non-local URL refuses the whole drop.
        if (!url.isLocalFile())
            return {};
        paths.append(url.toLocalFile());
    }
    return paths;
}

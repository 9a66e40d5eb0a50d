#pragma once

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <memory>

namespace testing_support {

// Carries the files at `paths` (local paths) or `urls` as a file manager's drag would.
inline std::unique_ptr<QMimeData> FilesData(const QStringList& paths,
                                            const QList<QUrl>& urls = {}) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> carried = urls;
    for (const QString& path : paths)
        carried.append(QUrl::fromLocalFile(path));
    data->setUrls(carried);
    return data;
}

// What a drag told its target, step by step.
struct DragAnswers {
    bool entered = false;
    bool moved = false;
    bool dropped = false;
};

// Drags `data` onto `target` at `point` and drops it there as the window system would: enter,
// move, drop, each sent only when the step before was taken.
inline DragAnswers DragAndDrop(QWidget* target, const QPoint& point, const QMimeData& data) {
    DragAnswers answers;
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QCoreApplication::sendEvent(target, &enter);
    answers.entered = enter.isAccepted();
    if (!answers.entered)
        return answers;
    QDragMoveEvent move(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
    move.ignore();
    QCoreApplication::sendEvent(target, &move);
    answers.moved = move.isAccepted();
    if (!answers.moved)
        return answers;
    QDropEvent drop(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QCoreApplication::sendEvent(target, &drop);
    answers.dropped = drop.isAccepted();
    return answers;
}

} // namespace testing_support

/*
 * Tests of the poses list's drawing, pointer tracking, scrolling, dragging and dropping.
 * ListFixture builds a standard item model with a recording delegate and a list subclass that
 * records the drags it starts; it sets the column widths, shows the list at a fixed size and
 * records each HotCellChanged and Scrolled signal. Tests either send mouse, wheel and drag events
 * straight to the viewport, or grab the viewport as an image and look for exact colours: the
 * separator colour, or the palette highlight for the drop line. Nothing runs an event loop except
 * the QTRY_ and qWait waits.
 */
#include "support/Drops.h"
#include "wizard/poses/PosesList.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QWheelEvent>
#include <QtTest>

namespace {

// Matched exactly against grabbed pixels, so the list must draw its separators in precisely this
// colour; shots are converted to RGB32 so that their opaque pixels compare equal to this opaque
// qRgb value.
const QRgb separator = qRgb(196, 198, 201);

// Draws every row in plain white, so every other pixel is the list's own, and records which rows
// it drew with their selection.
class RowDelegate : public QAbstractItemDelegate {
public:
    // Every row gets the same height, and sizeHint's width of 0 leaves the row's width to the
    // columns alone.
    explicit RowDelegate(int rowHeight) : rowHeight_(rowHeight) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        // Recorded on each paint call, in the order the view asks for rows, which the selection
        // test compares against.
        drawn.append({index.row(), selected});
        // With colours off every row is white, so any non-white pixel in a shot was drawn by the
        // list itself, not by the delegate.
        painter->fillRect(option.rect, colours ? (selected ? Qt::blue : Qt::green) : Qt::white);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {0, rowHeight_};
    }
    bool colours = false;
    // Mutable because paint is const; tests clear it before the grab they want to inspect.
    mutable QList<QPair<int, bool>> drawn;

private:
    int rowHeight_;
};

// Takes what carries files, as the poses model does, and records each drop: the row it went in
// before, and as what.
class DropModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    struct Drop {
        int row;
        Qt::DropAction action;
        bool operator==(const Drop&) const = default;
    };
    // Action, row and column are ignored: any data carrying URLs is accepted, and anything else,
    // such as plain text, is refused.
    bool canDropMimeData(const QMimeData* data, Qt::DropAction /*action*/, int /*row*/,
                         int /*column*/, const QModelIndex& /*parent*/) const override {
        return data->hasUrls();
    }
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override {
        // A valid parent means a drop onto an item rather than between rows, which this flat model
        // refuses, so every recorded drop is a place between rows.
        if (parent.isValid() || !canDropMimeData(data, action, row, column, parent))
            return false;
        drops.append({row, action});
        return true;
    }
    // Offering both actions lets the list's own choice between copy and move show in the recorded
    // drops.
    Qt::DropActions supportedDropActions() const override {
        return Qt::CopyAction | Qt::MoveAction;
    }
    QList<Drop> drops;
};

// Records the drags the view starts, with the row they take along. The window system the tests
// run on ends each drag at once, taken by nobody.
class DragRecordingList : public CPosesList {
public:
    QList<int> started;

protected:
    void startDrag(Qt::DropActions supportedActions) override {
        // Read before the base class starts the drag, so each entry is the row selected when the
        // drag began.
        started.append(SelectedRow());
        CPosesList::startDrag(supportedActions);
    }
};

// A list of `rows` rows of `rowHeight` pixels under columns of `widths`, recording what the list
// reports with the hot cell and scroll position at each report.
struct ListFixture {
    // The model has one column per width and `rows` rows, but only column 0 holds text, numbered
    // from 1.
    ListFixture(const QList<int>& widths, int rows, int rowHeight = 30)
        : model(rows, static_cast<int>(widths.size())), delegate(rowHeight) {
        for (int i = 0; i < rows; ++i)
            model.setItem(i, 0, new QStandardItem(QString::number(i + 1)));
        list.setItemDelegate(&delegate);
        list.setModel(&model);
        // Widths are set after setModel, since the header has sections to size only once the model
        // gives it columns.
        for (int i = 0; i < widths.size(); ++i)
            list.setColumnWidth(i, widths[i]);
        QObject::connect(&list, &CPosesList::HotCellChanged, [this] {
            // Read when the signal fires, so each entry is the hot cell the list reports at that
            // moment, not at the end of the test.
            hotCells.append({list.HotItem(), list.HotSubItem()});
        });
        QObject::connect(&list, &CPosesList::Scrolled,
                         [this] { scrolledAt.append(list.verticalScrollBar()->value()); });
        // A fixed size keeps pixel positions predictable; at 30 pixels a row, twenty rows overflow
        // the viewport, so vertical scrolling has room.
        list.resize(400, 200);
        list.show();
    }

    void MoveTo(QPoint point) {
        // No button changes and none held: a plain hover, delivered synchronously to the viewport.
        QMouseEvent move(QEvent::MouseMove, point, list.viewport()->mapToGlobal(point),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &move);
    }
    void Leave() {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(list.viewport(), &leave);
    }
    QImage Shot() {
        // Grabs only the viewport, without header or scroll bars, so y 0 is the top of the rows'
        // area.
        return list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    DropModel model;
    RowDelegate delegate;
    DragRecordingList list;
    QList<QPair<int, int>> hotCells;
    QList<int> scrolledAt;
};

// The x positions at which some pixel of the column is the separator colour.
QList<int> SeparatorColumns(const QImage& shot) {
    // Each x appears once however many of its pixels match, and in ascending order, so the
    // comparison with the expected list also fails on any stray separator pixel.
    QList<int> found;
    for (int x = 0; x < shot.width(); ++x) {
        for (int y = 0; y < shot.height(); ++y) {
            if (shot.pixel(x, y) == separator) {
                found.append(x);
                break;
            }
        }
    }
    return found;
}

} // namespace

class PosesListTests : public QObject {
    Q_OBJECT

private slots:
    void separatorsEndEveryColumnButTheLast_data();
    void separatorsEndEveryColumnButTheLast();
    void dashesKeepTheirPhaseToTheRowsWhenScrolled();
    void hotCellIsReportedOnlyWhenItChanges();
    void scrollsByTheUserAreReportedAfterTheListHasMoved();
    void rowsAreDrawnByTheDelegateWithTheirSelection();
    void dragsAreTakenAsTheModelSays_data();
    void dragsAreTakenAsTheModelSays();
    void dropsGoInBeforeTheRowUnderThePointer_data();
    void dropsGoInBeforeTheRowUnderThePointer();
    void whatComesFromElsewhereIsTakenAsACopy();
    void aDragNearTheBottomScrollsTheList();
    void aRowPressedAndMovedIsDragged_data();
    void aRowPressedAndMovedIsDragged();
    void theDropPlaceIsShownUntilTheDragLeaves_data();
    void theDropPlaceIsShownUntilTheDragLeaves();
};

void PosesListTests::separatorsEndEveryColumnButTheLast_data() {
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("scrolledBy");
    QTest::addColumn<QList<int>>("xs");
    // Each separator is the last pixel of its column: 40 - 1 = 39, 40 + 60 - 1 = 99, 40 + 60 + 80
    // - 1 = 179; the last column, ending at 279, gets none.
    QTest::newRow("four columns") << QList<int>{40, 60, 80, 100} << 3 << 0
                                  << QList<int>{39, 99, 179};
    // Even without rows the separator is drawn over the whole empty area.
    QTest::newRow("empty list") << QList<int>{50, 50} << 0 << 0 << QList<int>{49};
    QTest::newRow("one column") << QList<int>{200} << 3 << 0 << QList<int>{};
    // Scrolled 30 pixels: 300 - 1 - 30 = 269 and 500 - 1 - 30 = 469; the second lies beyond the
    // viewport and is dropped below.
    QTest::newRow("scrolled sideways")
        << QList<int>{300, 200, 100} << 3 << 30 << QList<int>{269, 469};
}

void PosesListTests::separatorsEndEveryColumnButTheLast() {
    QFETCH(QList<int>, widths);
    QFETCH(int, rows);
    QFETCH(int, scrolledBy);
    QFETCH(QList<int>, xs);
    ListFixture f(widths, rows);
    f.list.horizontalScrollBar()->setValue(scrolledBy);

    const QImage shot = f.Shot();
    QList<int> expected;
    // The viewport is narrower than all the columns together, so separators past its right edge
    // cannot appear in the shot.
    for (int x : xs) {
        if (x < shot.width())
            expected.append(x);
    }
    QCOMPARE(SeparatorColumns(shot), expected);
    // From the top of the rows' area (just below the header) to its bottom.
    for (int x : expected) {
        bool seenAtTop = false;
        bool seenAtBottom = false;
        // Four pixels at each end, because the line is dashed two on and two off: any four
        // consecutive pixels hold at least one dash pixel.
        for (int y = 0; y < 4; ++y) {
            seenAtTop |= shot.pixel(x, y) == separator;
            seenAtBottom |= shot.pixel(x, shot.height() - 1 - y) == separator;
        }
        QVERIFY(seenAtTop);
        QVERIFY(seenAtBottom);
    }
}

void PosesListTests::dashesKeepTheirPhaseToTheRowsWhenScrolled() {
    // Rows of 61 pixels: scrolling by a row shifts the rows by a distance that is not a
    // multiple of the dash period.
    ListFixture f({50, 50}, 10, 61);
    for (int scroll : {0, 1, 3}) {
        f.list.verticalScrollBar()->setValue(scroll);
        const int row0Top = f.list.visualRect(f.model.index(0, 0)).top();
        const QImage shot = f.Shot();
        for (int y = 0; y < shot.height(); ++y) {
            // Two pixels on, two off, counted from the top of the first row.
            const bool dash = ((y - row0Top) % 4 + 4) % 4 < 2;
            // x 49 is the last pixel of the first, 50-pixel column, where its separator lies.
            QVERIFY2((shot.pixel(49, y) == separator) == dash,
                     qPrintable(QStringLiteral("scrolled by %1, y %2").arg(scroll).arg(y)));
        }
    }
}

void PosesListTests::hotCellIsReportedOnlyWhenItChanges() {
    ListFixture f({40, 60, 80}, 2);
    const QRect row0 = f.list.visualRect(f.model.index(0, 0));
    const int y = row0.center().y();

    // Only the first move and the move into column 1 (x 40 to 99) change the hot cell; the other
    // two stay in the cell they are in.
    f.MoveTo({10, y});
    f.MoveTo({20, y + 2}); // same cell
    f.MoveTo({70, y});     // next column, same row
    f.MoveTo({70, y + 5});
    using Cell = QPair<int, int>;
    QCOMPARE(f.hotCells, (QList<Cell>{{0, 0}, {0, 1}}));

    // Two rows of 30 pixels end at y 60, so both of these points are below the rows; leaving them
    // reports (-1, -1) once, not twice.
    f.MoveTo({70, row0.height() * 2 + 10}); // below the last row
    f.MoveTo({90, row0.height() * 2 + 20});
    QCOMPARE(f.hotCells.size(), 3);
    QCOMPARE(f.hotCells.last(), Cell(-1, -1));

    f.Leave(); // nothing was hot: nothing to report
    QCOMPARE(f.hotCells.size(), 3);
    // x 150 falls in column 2 (x 100 to 179) of row 1; leaving the viewport then clears the hot
    // cell.
    f.MoveTo({150, y + row0.height()});
    f.Leave();
    QCOMPARE(f.hotCells.mid(3), (QList<Cell>{{1, 2}, {-1, -1}}));
}

void PosesListTests::scrollsByTheUserAreReportedAfterTheListHasMoved() {
    ListFixture f({100, 100}, 20);
    QScrollBar* bar = f.list.verticalScrollBar();
    QCOMPARE(bar->value(), 0);

    // An angle delta of -120 is one wheel notch downwards.
    QWheelEvent wheel(QPointF(50, 50), f.list.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f.list.viewport(), &wheel);
    QCOMPARE(f.scrolledAt.size(), 1);
    QVERIFY(f.scrolledAt[0] > 0);

    // Goes through the scroll bar as a click on its arrow would, so it counts as a scroll by the
    // user and must be reported with the value already reached.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(f.scrolledAt.size(), 2);
    QCOMPARE(f.scrolledAt[1], bar->value());
    QVERIFY(f.scrolledAt[1] > f.scrolledAt[0]);

    // The list bringing a row into view by itself is no scroll of the user's.
    f.list.scrollTo(f.model.index(0, 0));
    QCOMPARE(bar->value(), 0);
    QCOMPARE(f.scrolledAt.size(), 2);
}

void PosesListTests::rowsAreDrawnByTheDelegateWithTheirSelection() {
    ListFixture f({30, 40}, 2);
    f.delegate.colours = true;
    f.list.resize(300, 150);
    f.list.SelectRow(1);
    // Cleared after the selection change so that only the rows drawn by the grab below are
    // compared.
    f.delegate.drawn.clear();

    const QImage shot = f.list.viewport()->grab().toImage();
    QCOMPARE(f.delegate.drawn, (QList<QPair<int, bool>>{{0, false}, {1, true}}));
    // Each row spans every column and nothing beyond.
    const QRect row1 = f.list.ItemBounds(1);
    // The two columns are 30 + 40 = 70 pixels wide, so x 1 and x 69 are inside row 1 and x 75 is
    // past its end.
    QCOMPARE(row1.width(), 70);
    QCOMPARE(QColor(shot.pixel(1, row1.center().y())), QColor(Qt::blue));
    QCOMPARE(QColor(shot.pixel(69, row1.center().y())), QColor(Qt::blue));
    QVERIFY(QColor(shot.pixel(75, row1.center().y())) != QColor(Qt::blue));
}

void PosesListTests::dragsAreTakenAsTheModelSays_data() {
    QTest::addColumn<bool>("files"); // or plain text, which the model does not take
    QTest::newRow("files: taken") << true;
    QTest::newRow("text: refused") << false;
}

void PosesListTests::dragsAreTakenAsTheModelSays() {
    QFETCH(bool, files);
    ListFixture f({40, 60}, 3);
    // File URLs, which DropModel accepts; when files is false they are replaced by data holding
    // only text.
    std::unique_ptr<QMimeData> data = testing_support::FilesData({"/tmp/a.png"});
    if (!files) {
        data = std::make_unique<QMimeData>();
        data->setText("/tmp/a.png");
    }
    const testing_support::DragAnswers answers =
        testing_support::DragAndDrop(f.list.viewport(), f.list.ItemBounds(0).center(), *data);
    QCOMPARE(answers.entered, files);
    QCOMPARE(answers.dropped, files);
    QCOMPARE(f.model.drops.size(), files ? 1 : 0);
}

void PosesListTests::dropsGoInBeforeTheRowUnderThePointer_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("row"); // the row the drop goes in before
    QTest::newRow("the top of the first row") << "top 0" << 0;
    QTest::newRow("the middle of the first row") << "middle 0" << 0;
    QTest::newRow("the bottom of the middle row") << "bottom 1" << 1;
    QTest::newRow("the last row") << "middle 2" << 2;
    QTest::newRow("below the last row: after it") << "below" << 3;
}

void PosesListTests::dropsGoInBeforeTheRowUnderThePointer() {
    QFETCH(QString, where);
    QFETCH(int, row);
    ListFixture f({40, 60}, 3);
    const QStringList words = where.split(' ');
    // By default 5 pixels below the last row's bottom and 10 pixels right of its left edge: the
    // empty area under the rows.
    QPoint point = f.list.ItemBounds(2).bottomLeft() + QPoint(10, 5);
    if (words.size() == 2) {
        const QRect bounds = f.list.ItemBounds(words[1].toInt());
        const int y = words[0] == "top"      ? bounds.top()
                      : words[0] == "bottom" ? bounds.bottom()
                                             : bounds.center().y();
        point = QPoint(bounds.center().x(), y);
    }
    const auto data = testing_support::FilesData({"/tmp/a.png", "/tmp/b.png"});

    QVERIFY(testing_support::DragAndDrop(f.list.viewport(), point, *data).dropped);
    // Two files make one drop, recorded with the single row they go in before.
    QCOMPARE(f.model.drops, (QList<DropModel::Drop>{{row, Qt::CopyAction}}));
}

// A file manager proposes a move when asked to (Shift held); the list takes the files as a copy
// all the same, so that they stay where they were.
void PosesListTests::whatComesFromElsewhereIsTakenAsACopy() {
    ListFixture f({40, 60}, 3);
    const auto data = testing_support::FilesData({"/tmp/a.png"});
    const QPoint point = f.list.ItemBounds(1).center();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QWidget* viewport = f.list.viewport();

    QDragEnterEvent enter(point, actions, data.get(), Qt::LeftButton, Qt::ShiftModifier);
    // Holding Shift makes Qt itself propose a move, which the list must turn into a copy at each
    // of the three events.
    QCOMPARE(enter.proposedAction(), Qt::MoveAction);
    QCoreApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDragMoveEvent move(point, actions, data.get(), Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QVERIFY(move.isAccepted());
    QCOMPARE(move.dropAction(), Qt::CopyAction);
    QDropEvent drop(point, actions, data.get(), Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QCOMPARE(f.model.drops, (QList<DropModel::Drop>{{1, Qt::CopyAction}}));
}

// Near the bottom edge the list scrolls on by itself, so that a drop can reach rows out of sight.
void PosesListTests::aDragNearTheBottomScrollsTheList() {
    ListFixture f({40, 60}, 20);
    const auto data = testing_support::FilesData({"/tmp/a.png"});
    // Two pixels above the viewport's bottom edge, inside the band where the list scrolls on by
    // itself.
    const QPoint point(20, f.list.viewport()->height() - 2);
    QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.list.viewport(), &enter);
    QDragMoveEvent move(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.list.viewport(), &move);
    QVERIFY(move.isAccepted());
    // Waits, because the scrolling goes on after the move event rather than within it.
    QTRY_VERIFY(f.list.verticalScrollBar()->value() > 0);

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(f.list.viewport(), &leave);
    const int stopped = f.list.verticalScrollBar()->value();
    // Given time to scroll further, the bar must stay where it was when the drag left.
    QTest::qWait(100);
    QCOMPARE(f.list.verticalScrollBar()->value(), stopped);
}

void PosesListTests::theDropPlaceIsShownUntilTheDragLeaves_data() {
    QTest::addColumn<int>("onRow"); // -1: below the last row
    QTest::addColumn<int>("lineAbove");
    QTest::newRow("on a row: above it") << 1 << 1;
    QTest::newRow("below the last row: after it") << -1 << 3;
}

void PosesListTests::theDropPlaceIsShownUntilTheDragLeaves() {
    QFETCH(int, onRow);
    QFETCH(int, lineAbove);
    ListFixture f({40, 60}, 3);
    const QColor line = f.list.palette().color(QPalette::Highlight);
    const int y =
        lineAbove < 3 ? f.list.ItemBounds(lineAbove).top() : f.list.ItemBounds(2).bottom() + 1;
    const QPoint point = onRow >= 0 ? f.list.ItemBounds(onRow).center()
                                    : f.list.ItemBounds(2).bottomLeft() + QPoint(10, 5);
    const auto data = testing_support::FilesData({"/tmp/a.png"});
    const QPoint lineCentre(20, y);
    QVERIFY(QColor(f.Shot().pixel(lineCentre)) != line);

    QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.list.viewport(), &enter);
    const QImage shown = f.Shot();
    // Across the boundary, and only there.
    QCOMPARE(QColor(shown.pixel(lineCentre)), line);
    // The line covers the boundary pixel and the one above it, but not 4 pixels below, so it is
    // thin and placed on the boundary.
    QCOMPARE(QColor(shown.pixel(lineCentre - QPoint(0, 1))), line);
    QVERIFY(QColor(shown.pixel(lineCentre + QPoint(0, 4))) != line);

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(f.list.viewport(), &leave);
    // After the drag leaves, the pixel must return to something other than the highlight.
    QVERIFY(QColor(f.Shot().pixel(lineCentre)) != line);
}

void PosesListTests::aRowPressedAndMovedIsDragged_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("pressedRow"); // -1: below the last row
    QTest::addColumn<int>("moved");      // in steps of the distance that starts a drag
    QTest::addColumn<QList<int>>("dragged");
    QTest::addColumn<int>("selected");
    QTest::newRow("a row, by the left button")
        << int(Qt::LeftButton) << 1 << 3 << QList<int>{1} << 1;
    QTest::newRow("not as far as a drag") << int(Qt::LeftButton) << 1 << 0 << QList<int>{} << 1;
    QTest::newRow("by the right button") << int(Qt::RightButton) << 1 << 3 << QList<int>{} << 1;
    // Nor does the selection follow the pointer from there.
    QTest::newRow("from below the rows") << int(Qt::LeftButton) << -1 << -3 << QList<int>{} << -1;
}

void PosesListTests::aRowPressedAndMovedIsDragged() {
    QFETCH(int, button);
    QFETCH(int, pressedRow);
    QFETCH(int, moved);
    QFETCH(QList<int>, dragged);
    QFETCH(int, selected);
    ListFixture f({40, 60}, 3);
    QWidget* viewport = f.list.viewport();
    const auto pressed = static_cast<Qt::MouseButton>(button);
    // The press lands in the middle of column 1 of the row.
    const QPoint from = pressedRow >= 0 ? f.list.SubItemBounds(pressedRow, 1).center()
                                        : f.list.ItemBounds(2).bottomLeft() + QPoint(10, 25);
    QTest::mousePress(viewport, pressed, {}, from);
    for (int step = 1; step <= std::abs(moved); ++step) {
        const QPoint at =
            from + QPoint(0, (moved < 0 ? -step : step) * QApplication::startDragDistance());
        // No button changes, but the pressed button is held, as during a drag by hand.
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, pressed,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
    }
    QCOMPARE(f.list.started, dragged);
    QCOMPARE(f.list.SelectedRow(), selected);
}

QTEST_MAIN(PosesListTests)
#include "PosesListTests.moc"

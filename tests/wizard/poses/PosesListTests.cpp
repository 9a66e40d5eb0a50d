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

const QRgb separator = qRgb(196, 198, 201);

// Draws every row in plain white, so every other pixel is the list's own, and records which rows
// it drew with their selection.
class RowDelegate : public QAbstractItemDelegate {
public:
    explicit RowDelegate(int rowHeight) : rowHeight_(rowHeight) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        drawn.append({index.row(), selected});
        painter->fillRect(option.rect, colours ? (selected ? Qt::blue : Qt::green) : Qt::white);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {0, rowHeight_};
    }
    bool colours = false;
    mutable QList<QPair<int, bool>> drawn;

private:
    int rowHeight_;
};

// A list of `rows` rows of `rowHeight` pixels under columns of `widths`, recording what the list
// reports with the hot cell and scroll position at each report.
struct ListFixture {
    ListFixture(const QList<int>& widths, int rows, int rowHeight = 30)
        : model(rows, static_cast<int>(widths.size())), delegate(rowHeight) {
        for (int i = 0; i < rows; ++i)
            model.setItem(i, 0, new QStandardItem(QString::number(i + 1)));
        list.setItemDelegate(&delegate);
        list.setModel(&model);
        for (int i = 0; i < widths.size(); ++i)
            list.setColumnWidth(i, widths[i]);
        QObject::connect(&list, &CPosesList::HotCellChanged, [this] {
            hotCells.append({list.HotItem(), list.HotSubItem()});
        });
        QObject::connect(&list, &CPosesList::Scrolled,
                         [this] { scrolledAt.append(list.verticalScrollBar()->value()); });
        list.resize(400, 200);
        list.show();
    }

    void MoveTo(QPoint point) {
        QMouseEvent move(QEvent::MouseMove, point, list.viewport()->mapToGlobal(point),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &move);
    }
    void Leave() {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(list.viewport(), &leave);
    }
    QImage Shot() {
        return list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QStandardItemModel model;
    RowDelegate delegate;
    CPosesList list;
    QList<QPair<int, int>> hotCells;
    QList<int> scrolledAt;
};

// The x positions at which some pixel of the column is the separator colour.
QList<int> SeparatorColumns(const QImage& shot) {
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
    void dragsAreTakenOnlyWithLocalFilesOrItsOwnRows_data();
    void dragsAreTakenOnlyWithLocalFilesOrItsOwnRows();
    void dropsAreReportedWithWhereTheyFell_data();
    void dropsAreReportedWithWhereTheyFell();
    void theDropPlaceIsShownUntilTheDragLeaves_data();
    void theDropPlaceIsShownUntilTheDragLeaves();
};

void PosesListTests::separatorsEndEveryColumnButTheLast_data() {
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("scrolledBy");
    QTest::addColumn<QList<int>>("xs");
    QTest::newRow("four columns") << QList<int>{40, 60, 80, 100} << 3 << 0
                                  << QList<int>{39, 99, 179};
    QTest::newRow("empty list") << QList<int>{50, 50} << 0 << 0 << QList<int>{49};
    QTest::newRow("one column") << QList<int>{200} << 3 << 0 << QList<int>{};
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
    for (int x : xs) {
        if (x < shot.width())
            expected.append(x);
    }
    QCOMPARE(SeparatorColumns(shot), expected);
    // From the top of the rows' area (just below the header) to its bottom.
    for (int x : expected) {
        bool seenAtTop = false;
        bool seenAtBottom = false;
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
            QVERIFY2((shot.pixel(49, y) == separator) == dash,
                     qPrintable(QStringLiteral("scrolled by %1, y %2").arg(scroll).arg(y)));
        }
    }
}

void PosesListTests::hotCellIsReportedOnlyWhenItChanges() {
    ListFixture f({40, 60, 80}, 2);
    const QRect row0 = f.list.visualRect(f.model.index(0, 0));
    const int y = row0.center().y();

    f.MoveTo({10, y});
    f.MoveTo({20, y + 2}); // same cell
    f.MoveTo({70, y});     // next column, same row
    f.MoveTo({70, y + 5});
    using Cell = QPair<int, int>;
    QCOMPARE(f.hotCells, (QList<Cell>{{0, 0}, {0, 1}}));

    f.MoveTo({70, row0.height() * 2 + 10}); // below the last row
    f.MoveTo({90, row0.height() * 2 + 20});
    QCOMPARE(f.hotCells.size(), 3);
    QCOMPARE(f.hotCells.last(), Cell(-1, -1));

    f.Leave(); // nothing was hot: nothing to report
    QCOMPARE(f.hotCells.size(), 3);
    f.MoveTo({150, y + row0.height()});
    f.Leave();
    QCOMPARE(f.hotCells.mid(3), (QList<Cell>{{1, 2}, {-1, -1}}));
}

void PosesListTests::scrollsByTheUserAreReportedAfterTheListHasMoved() {
    ListFixture f({100, 100}, 20);
    QScrollBar* bar = f.list.verticalScrollBar();
    QCOMPARE(bar->value(), 0);

    QWheelEvent wheel(QPointF(50, 50), f.list.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f.list.viewport(), &wheel);
    QCOMPARE(f.scrolledAt.size(), 1);
    QVERIFY(f.scrolledAt[0] > 0);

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
    f.delegate.drawn.clear();

    const QImage shot = f.list.viewport()->grab().toImage();
    QCOMPARE(f.delegate.drawn, (QList<QPair<int, bool>>{{0, false}, {1, true}}));
    // Each row spans every column and nothing beyond.
    const QRect row1 = f.list.ItemBounds(1);
    QCOMPARE(row1.width(), 70);
    QCOMPARE(QColor(shot.pixel(1, row1.center().y())), QColor(Qt::blue));
    QCOMPARE(QColor(shot.pixel(69, row1.center().y())), QColor(Qt::blue));
    QVERIFY(QColor(shot.pixel(75, row1.center().y())) != QColor(Qt::blue));
}

void PosesListTests::dragsAreTakenOnlyWithLocalFilesOrItsOwnRows_data() {
    QTest::addColumn<QString>("carried");
    QTest::addColumn<bool>("taken");
    QTest::newRow("local files") << "files" << true;
    QTest::newRow("a web address") << "web" << false;
    QTest::newRow("a local file and a web address") << "mixed" << false;
    QTest::newRow("plain text") << "text" << false;
    QTest::newRow("a row of this list") << "own row" << true;
    QTest::newRow("a row of another list") << "other row" << false;
}

void PosesListTests::dragsAreTakenOnlyWithLocalFilesOrItsOwnRows() {
    QFETCH(QString, carried);
    QFETCH(bool, taken);
    ListFixture f({40, 60}, 3);
    ListFixture other({40, 60}, 3);
    const QUrl web(QStringLiteral("https://example.org/a.png"));
    std::unique_ptr<QMimeData> data;
    if (carried == "files") {
        data = testing_support::FilesData({"/tmp/a.png", "/tmp/b.png"});
    } else if (carried == "web") {
        data = testing_support::FilesData({}, {web});
    } else if (carried == "mixed") {
        data = testing_support::FilesData({"/tmp/a.png"}, {web});
    } else if (carried == "text") {
        data = std::make_unique<QMimeData>();
        data->setText("/tmp/a.png");
    } else {
        data.reset((carried == "own row" ? f.list : other.list).RowDragData(1));
    }
    QSignalSpy files(&f.list, &CPosesList::FilesDropped);
    QSignalSpy moved(&f.list, &CPosesList::RowMoved);

    const testing_support::DragAnswers answers =
        testing_support::DragAndDrop(f.list.viewport(), f.list.ItemBounds(0).center(), *data);
    QCOMPARE(answers.entered, taken);
    QCOMPARE(answers.dropped, taken);
    QCOMPARE(files.size() + moved.size(), taken ? 1 : 0);
}

void PosesListTests::dropsAreReportedWithWhereTheyFell_data() {
    QTest::addColumn<int>("dragged");           // -1: two files
    QTest::addColumn<int>("onRow");             // -1: below the last row
    QTest::addColumn<QVariantList>("reported"); // empty: nothing
    QTest::newRow("files on the first row") << -1 << 0 << QVariantList{0};
    QTest::newRow("files on the last row") << -1 << 2 << QVariantList{2};
    QTest::newRow("files below the last row") << -1 << -1 << QVariantList{3};
    QTest::newRow("first row onto the last") << 0 << 2 << QVariantList{0, 1};
    QTest::newRow("first row below the last") << 0 << -1 << QVariantList{0, 2};
    QTest::newRow("last row onto the first") << 2 << 0 << QVariantList{2, 0};
    QTest::newRow("a row onto itself") << 1 << 1 << QVariantList{};
    QTest::newRow("a row onto the one below") << 1 << 2 << QVariantList{};
    QTest::newRow("last row below itself") << 2 << -1 << QVariantList{};
}

void PosesListTests::dropsAreReportedWithWhereTheyFell() {
    QFETCH(int, dragged);
    QFETCH(int, onRow);
    QFETCH(QVariantList, reported);
    ListFixture f({40, 60}, 3);
    QSignalSpy files(&f.list, &CPosesList::FilesDropped);
    QSignalSpy moved(&f.list, &CPosesList::RowMoved);
    std::unique_ptr<QMimeData> data = dragged < 0
                                          ? testing_support::FilesData({"/tmp/a.png", "/tmp/b.png"})
                                          : std::unique_ptr<QMimeData>(f.list.RowDragData(dragged));
    const QPoint point = onRow >= 0 ? f.list.ItemBounds(onRow).center()
                                    : f.list.ItemBounds(2).bottomLeft() + QPoint(10, 5);

    QVERIFY(testing_support::DragAndDrop(f.list.viewport(), point, *data).dropped);
    if (dragged < 0) {
        QCOMPARE(moved.size(), 0);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0][0], reported[0]);
        QCOMPARE(files[0][1].toStringList(), (QStringList{"/tmp/a.png", "/tmp/b.png"}));
    } else {
        QCOMPARE(files.size(), 0);
        QCOMPARE(moved.size(), reported.isEmpty() ? 0 : 1);
        if (!reported.isEmpty())
            QCOMPARE(moved[0], reported);
    }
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
    QCOMPARE(QColor(shown.pixel(lineCentre - QPoint(0, 1))), line);
    QVERIFY(QColor(shown.pixel(lineCentre + QPoint(0, 4))) != line);

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(f.list.viewport(), &leave);
    QVERIFY(QColor(f.Shot().pixel(lineCentre)) != line);
}

QTEST_MAIN(PosesListTests)
#include "PosesListTests.moc"

/*
 * Drives the traffic window as an operator would, with mouse and keyboard, and checks what it
 * records of the exchanges with the camera. A test gets the link past its start-up wait, moves a
 * paint bar to queue a frame, and steps the link by hand until an ACK arrives or the wait runs
 * out. The resulting rows are then read from the window's service, its table, the clipboard or a
 * file. The service outlives the visible window: it goes on listening after a close only while the
 * log is switched on.
 */
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "app/traffic/TrafficText.h"
#include "detail/MonitorWindow.h"
#include "detail/TrafficWindow.h"
#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;

namespace {

// The whole reply of a camera that accepts a frame is this one byte.
const QByteArray kAck(1, ACK);

// The link past its start-up wait, as half a second after the start.
void ready(UiRig& rig) {
    rig.s.link.ackWaitTick();
    rig.s.link.answerWaitTick();
    // Frames queued at start-up would otherwise go out first and add rows that the tests do not
    // expect.
    rig.clearQueue();
}

// The link's part of one exchange: the frame goes out, the ACK comes back.
void exchange(UiRig& rig) {
    // The order matters: the first tick sends the frame, the ACK is fed only when there is a frame
    // to answer, and the second tick reads it and completes the row.
    rig.s.link.tick();
    rig.port->feed(kAck);
    rig.s.link.tick();
}

// Chooses a combo box entry with the keyboard, as the user does.
void choose(QComboBox* box, int index) {
    // Home goes to entry 0 first, so that the number of Down presses equals the index wherever the
    // box stood before.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    // A failed QCOMPARE returns only from this helper; the calling test is marked as failed but
    // runs on.
    QCOMPARE(box->currentIndex(), index);
}

// The rows come from the model after filtering, in the order in which they happened, so last() is
// the newest.
QStringList whats(ui::TrafficWindow& w) {
    QStringList out;
    for (const TrafficRow& r : w.service().model().shownRows())
        out << r.what;
    return out;
}

}  // namespace

// The scratch directory is shared by the tests, while each test makes its own rig and with it its
// own window, link and port.
class TrafficWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test, so the variable is set before any rig exists
    // that could look up the data directory.
    void initTestCase() {
        // The log switch writes into the user's data directory: a scratch one here.
        qputenv("XDG_DATA_HOME", QFile::encodeName(data_.path()));
    }

    void opensFromTheMenuAndFromEitherMonitor_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("File menu") << "menu";
        QTest::newRow("send monitor") << "Form5";
        QTest::newRow("rec monitor") << "Form8";
    }
    void opensFromTheMenuAndFromEitherMonitor() {
        QFETCH(QString, how);
        UiRig rig;
        ui::TrafficWindow* w = rig.main.trafficWindow();
        QVERIFY(!w->isVisible());
        // With the log off, a window that was never shown does not listen; showing it starts that
        // and closing it ends it.
        QVERIFY(!w->service().listening());
        if (how == QLatin1String("menu")) {
            QMenuBar* bar = rig.main.menuBar();
            QTest::mouseClick(
                bar, Qt::LeftButton, Qt::NoModifier,
                bar->actionGeometry(rig.main.findChild<QMenu*>("Filie")->menuAction()).center());
            // The item's position is only of use once the menu is open, so the test waits for it
            // before the second click.
            QTRY_VERIFY(rig.main.findChild<QMenu*>("Filie")->isVisible());
            QTest::mouseClick(rig.main.findChild<QMenu*>("Filie"), Qt::LeftButton, Qt::NoModifier,
                              rig.main.findChild<QMenu*>("Filie")
                                  ->actionGeometry(rig.main.findChild<QAction*>("trafficItem"))
                                  .center());
        } else {
            auto* monitor = rig.main.findChild<ui::MonitorWindow*>(how);
            QVERIFY(monitor->isVisible());
            QTest::mouseDClick(monitor->label(), Qt::LeftButton, Qt::NoModifier,
                               monitor->label()->rect().center());
        }
        QTRY_VERIFY(w->isVisible());
        QVERIFY(w->service().listening());
        w->close();
        QVERIFY(!w->service().listening());
    }

    // The window opened after the trouble shows it: what the link did while the window was
    // closed (and the log off) was kept, and is there when the operator looks.
    void openedAfterAFault_showsTheFault() {
        UiRig rig;
        rig.main.show();
        ui::TrafficWindow* w = rig.main.trafficWindow();
        ready(rig);
        UiRig::moveBar(&rig.main, "VScroll4", 7);
        rig.s.link.tick();
        // No reply is fed, so these ticks use up the whole wait for the ACK and the link gives up
        // on the frame.
        for (int i = 0; i < kAckTimeoutTicks; ++i)
            rig.s.link.ackWaitTick();
        QCOMPARE(rig.s.linkBoxes.texts(), QStringList{"No Acknowledge"});
        QVERIFY(!w->isVisible());
        auto* monitor = rig.main.receiveMonitor();
        QTest::mouseDClick(monitor->label(), Qt::LeftButton, Qt::NoModifier,
                           monitor->label()->rect().center());
        QTRY_VERIFY(w->isVisible());
        const QList<TrafficRow> rows = w->service().model().shownRows();
        // The checks below index from the end, and at() with fewer than two rows would be out of
        // range.
        QVERIFY(rows.size() >= 2);
        // A fault leaves two rows: the frame with its failed result, then the change of the link
        // to not answering.
        QCOMPARE(rows.at(rows.size() - 2).what, QStringLiteral("R GAIN = 7"));
        QCOMPARE(rows.at(rows.size() - 2).result, QStringLiteral("No Acknowledge"));
        QCOMPARE(rows.last().result, QStringLiteral("not answering"));
        QVERIFY(w->view->model()->rowCount() >= 1);
    }

    void rowsAreFilteredPausedCopiedAndCleared() {
        UiRig rig;
        rig.main.trafficWindow()->showWindow();
        ui::TrafficWindow& w = *rig.main.trafficWindow();
        ready(rig);
        UiRig::moveBar(&rig.main, "VScroll4", 5);
        exchange(rig);
        UiRig::moveBar(&rig.main, "VScroll5", -3);
        exchange(rig);
        QCOMPARE(whats(w), (QStringList{"R GAIN = 5", "B GAIN = -3"}));

        choose(w.registerFilter, w.registerFilter->findData(QStringLiteral("B GAIN")));
        QCOMPARE(whats(w), QStringList{"B GAIN = -3"});
        // Entry 0 takes the filter off, so both rows are back before the pause is tried.
        choose(w.registerFilter, 0);

        QTest::mouseClick(w.pauseButton, Qt::LeftButton);
        UiRig::moveBar(&rig.main, "VScroll4", 6);
        exchange(rig);
        // The third exchange has run, yet the paused table still shows two rows. After the second
        // click it must appear, which proves that a pause delays rows and does not lose them.
        QCOMPARE(w.view->model()->rowCount(), 2);
        QTest::mouseClick(w.pauseButton, Qt::LeftButton);
        QCOMPARE(whats(w).last(), QStringLiteral("R GAIN = 6"));

        // Two rows picked with the mouse, copied with the keyboard.
        QTableView* v = w.view;
        // Rows 0 and 2 are picked and row 1 is left out, so the copy must follow the selection and
        // not the range between. Clicks go to the viewport, which is the widget that takes a
        // table's mouse events.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier,
                          v->visualRect(v->model()->index(0, 3)).center());
        QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          v->visualRect(v->model()->index(2, 3)).center());
        QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier);
        const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
        QCOMPARE(lines.size(), 4);  // header, two rows, the final line break
        QVERIFY(lines.at(0).startsWith(QStringLiteral("Time\tCamera")));
        // Fields are counted from 0, so 4 and 5 are what was sent and its result.
        QCOMPARE(lines.at(1).section('\t', 4, 5), QStringLiteral("R GAIN = 5\tACK"));
        QCOMPARE(lines.at(2).section('\t', 4, 5), QStringLiteral("R GAIN = 6\tACK"));

        QTest::mouseClick(w.clearButton, Qt::LeftButton);
        QCOMPARE(v->model()->rowCount(), 0);
        // The second 0 shows that the rows are gone and not merely filtered out.
        QCOMPARE(w.countLabel->text(), QStringLiteral("0 of 0 rows"));
    }

    void export_writesTheRowsShown_andReportsAFailure() {
        UiRig rig;
        ui::TrafficWindow& w = *rig.main.trafficWindow();
        w.showWindow();
        ready(rig);
        UiRig::moveBar(&rig.main, "VScroll4", 9);
        exchange(rig);
        const QString path = rig.dir.filePath(QStringLiteral("traffic.csv"));
        QVERIFY(w.exportTo(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file is opened without text translation, so it must match the CSV of the shown rows
        // byte for byte.
        QCOMPARE(f.readAll(), TrafficCsv(w.service().model().shownRows()));
        // The directory does not exist, so the file cannot be created. Exactly one box at the end
        // also shows that the successful export raised none.
        QVERIFY(!w.exportTo(rig.dir.filePath(QStringLiteral("no/such/dir/traffic.csv"))));
        QCOMPARE(rig.prompter->boxes.size(), 1);
        QVERIFY(rig.prompter->boxes.first().text.startsWith("The traffic could not be exported."));
    }

    void logSwitch_storesThePreference_andLogsWithTheWindowClosed() {
        UiRig rig;
        ui::TrafficWindow& w = *rig.main.trafficWindow();
        w.storeFile = rig.dir.filePath(QStringLiteral("prefs.ini"));
        w.showWindow();
        // The click lands near the left edge, where the check mark is; the middle of a wide check
        // box may lie outside the part that reacts.
        QTest::mouseClick(w.logSwitch, Qt::LeftButton, Qt::NoModifier,
                          QPoint(4, w.logSwitch->height() / 2));
        QVERIFY(rig.s.preferences().trafficLog);
        QVERIFY(Preferences::load(w.storeFile).trafficLog);
        w.close();
        // With the log on, closing the window must not stop the listening, or the exchange below
        // would never reach the file.
        QVERIFY(w.service().listening());
        ready(rig);
        UiRig::moveBar(&rig.main, "VScroll4", 12);
        exchange(rig);
        TrafficLog* log = w.service().log();
        QVERIFY(log);
        QVERIFY(log->filePath().startsWith(data_.path()));
        // The log has to be drained before the file is read, so that the row just made is in it.
        log->drain();
        QFile f(log->filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains(",out,R GAIN = 12,ACK,"));
    }

private:
    // The directory lives as long as the test object and is removed with it, after the last rig is
    // gone.
    QTemporaryDir data_;
};

QTEST_MAIN(TrafficWindowTest)
#include "test_traffic_window.moc"

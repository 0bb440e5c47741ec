// Where the windows open: beside the main window when there is room, where the operator left
// them at the last run, and where they were designed to be when that place is off every screen.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QtTest>

#include "WindowPlaces.h"
#include "support/UiRig.h"
#include "widgets/Design.h"

using namespace orvex;
using orvex::test::UiRig;
using orvex::ui::placeBeside;
using orvex::ui::reachable;

Q_DECLARE_METATYPE(std::optional<QPoint>)
Q_DECLARE_METATYPE(orvex::ui::MainWindow::DetailWindows)

namespace {

// The detail windows made with the main window, or after its first paint as the program makes
// them: placed the same way.
void detailWindowsMade() {
    using orvex::ui::MainWindow;
    QTest::addColumn<MainWindow::DetailWindows>("detail");
    QTest::newRow("with the main window") << MainWindow::DetailWindows::WithMainWindow;
    QTest::newRow("after its first paint") << MainWindow::DetailWindows::AfterFirstPaint;
}

}  // namespace

namespace {

// The two screens the test's platform has side by side (see main below).
const QRect kLeftScreen(0, 0, 1920, 1080);
const QRect kRightScreen(1920, 0, 1280, 1024);

bool overlaps(QWidget* a, QWidget* b) {
    return a->frameGeometry().intersects(b->frameGeometry());
}

}  // namespace

class WindowPlacesTest : public QObject {
    Q_OBJECT
    QTemporaryDir config_;
    QString file() const { return config_.filePath(QStringLiteral("orvex-control.ini")); }

private slots:
    void init() { QFile::remove(file()); }

    void placeBeside_findsRoomRightLeftOrBelow_data() {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QList<QRect>>("taken");
        QTest::addColumn<std::optional<QPoint>>("expected");
        QTest::newRow("room on the right")
            << QRect(0, 0, 600, 400) << QList<QRect>{} << std::optional<QPoint>(QPoint(608, 0));
        QTest::newRow("room only on the left")
            << QRect(400, 50, 600, 400) << QList<QRect>{} << std::optional<QPoint>(QPoint(92, 50));
        QTest::newRow("room only below")
            << QRect(50, 0, 1000, 300) << QList<QRect>{} << std::optional<QPoint>(QPoint(50, 308));
        QTest::newRow("no room") << QRect(0, 0, 1024, 600) << QList<QRect>{}
                                 << std::optional<QPoint>();
        QTest::newRow("under the window already on the right")
            << QRect(0, 0, 600, 400) << QList<QRect>{QRect(608, 0, 300, 250)}
            << std::optional<QPoint>(QPoint(608, 258));
        QTest::newRow("sides full: over another window, never over the main one")
            << QRect(0, 0, 600, 600) << QList<QRect>{QRect(608, 0, 400, 700)}
            << std::optional<QPoint>(QPoint(608, 0));
    }
    void placeBeside_findsRoomRightLeftOrBelow() {
        QFETCH(QRect, main);
        QFETCH(QList<QRect>, taken);
        QFETCH(std::optional<QPoint>, expected);
        const QRect available(0, 0, 1024, 740);
        QCOMPARE(placeBeside(main, QSize(300, 200), available, taken), expected);
    }

    void reachable_needsTheTitleStripOnAScreen_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<bool>("expected");
        QTest::newRow("on the left screen") << QRect(100, 100, 400, 300) << true;
        QTest::newRow("on the right screen") << QRect(2500, 900, 400, 300) << true;
        QTest::newRow("across both") << QRect(1800, 10, 400, 300) << true;
        QTest::newRow("below the shorter screen") << QRect(2500, 1030, 400, 300) << false;
        QTest::newRow("off to the left") << QRect(-600, 100, 400, 300) << false;
        QTest::newRow("far away") << QRect(20000, 20000, 400, 300) << false;
        QTest::newRow("only a corner left on screen") << QRect(1900, -280, 400, 300) << false;
        QTest::newRow("title strip just above the top") << QRect(100, -30, 400, 300) << false;
    }
    void reachable_needsTheTitleStripOnAScreen() {
        QFETCH(QRect, frame);
        QFETCH(bool, expected);
        QCOMPARE(reachable(frame, {kLeftScreen, kRightScreen}), expected);
    }

    void secondaryWindows_openBesideTheMainWindow_data() { detailWindowsMade(); }
    void secondaryWindows_openBesideTheMainWindow() {
        QFETCH(ui::MainWindow::DetailWindows, detail);
        UiRig rig(QByteArray(), false, detail);
        ui::WindowPlaces places(rig.main, file());
        rig.start();  // as the program starts: the monitors show first
        rig.main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.main));
        QTRY_VERIFY(rig.main.hasDetailWindows());
        rig.click(&rig.main, "Sub1");
        rig.click(&rig.main, "Sub2");
        rig.click(&rig.main, "SceneStore");
        rig.main.findChild<QAction*>(QStringLiteral("Setup"))->trigger();
        const QRect screen = rig.main.screen()->availableGeometry();
        for (QWidget* w :
             std::initializer_list<QWidget*>{rig.main.lensWindow(), rig.main.processWindow(),
                                             rig.main.storeDialog(), rig.main.setupDialog()}) {
            QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
            QVERIFY2(!overlaps(w, &rig.main), qPrintable(w->objectName()));
            QVERIFY2(screen.contains(w->frameGeometry()), qPrintable(w->objectName()));
        }
        // The two detail windows, opened first, fit one under the other.
        QVERIFY(!overlaps(rig.main.lensWindow(), rig.main.processWindow()));
        // The monitors and the message window keep their designed places.
        QCOMPARE(rig.main.sendMonitor()->pos(), QPoint(ui::tw(195), ui::tw(7305)));
    }

    void places_areRememberedBetweenRuns_data() { detailWindowsMade(); }
    void places_areRememberedBetweenRuns() {
        QFETCH(ui::MainWindow::DetailWindows, detail);
        const QPoint mainAt(30, 60), detailAt(2000, 120), monitorAt(1960, 900);
        {
            UiRig rig(QByteArray(), false);
            ui::WindowPlaces places(rig.main, file());
            rig.start();
            rig.main.show();
            rig.click(&rig.main, "Sub1");
            rig.main.move(mainAt);
            rig.main.lensWindow()->move(detailAt);
            rig.main.receiveMonitor()->move(monitorAt);
            const QPoint detailClient = rig.main.lensWindow()->geometry().topLeft();
            rig.main.lensWindow()->hide();  // stored as it hides, even before the end
            // The client area's corner, the rectangle that is put back.
            QCOMPARE(QSettings(file(), QSettings::IniFormat).value("windows/Form2").toPoint(),
                     detailClient);
            rig.s.ClosePort();
            rig.main.exitPanel();  // the exit question, answered OK; every window hides
        }

        UiRig rig(QByteArray(), false, detail);
        ui::WindowPlaces places(rig.main, file());
        rig.start();
        // The places are the user's own, never part of the panel's settings file.
        QVERIFY(!QFile::exists(rig.s.filePath(QStringLiteral("ORVX.INI"))));
        rig.main.show();
        QCOMPARE(rig.main.pos(), mainAt);
        QCOMPARE(rig.main.receiveMonitor()->pos(), monitorAt);
        QVERIFY(QTest::qWaitForWindowExposed(&rig.main));
        QTRY_VERIFY(rig.main.hasDetailWindows());
        rig.click(&rig.main, "Sub1");
        QCOMPARE(rig.main.lensWindow()->pos(), detailAt);
    }

    void placeOffEveryScreen_fallsBack() {
        {
            QSettings s(file(), QSettings::IniFormat);
            s.setValue("windows/Form1", QPoint(-5000, 40));   // a screen that is gone
            s.setValue("windows/Form2", QPoint(2500, 1500));  // under the shorter screen
            s.setValue("windows/Form7", QPoint(30000, 30000));
        }
        UiRig rig(QByteArray(), false);
        ui::WindowPlaces places(rig.main, file());
        rig.start();  // as the program starts: the monitors show first
        rig.main.show();
        QCOMPARE(rig.main.pos(), QPoint(ui::tw(60), ui::tw(660)));
        rig.click(&rig.main, "Sub1");
        QVERIFY(!overlaps(rig.main.lensWindow(), &rig.main));  // beside, as never placed before
        QVERIFY(reachable(rig.main.lensWindow()->frameGeometry(), {kLeftScreen, kRightScreen}));
        rig.click(&rig.main, "AutoWhite");
        QCOMPARE(rig.main.messageWindow()->pos(), QPoint(ui::tw(2775), ui::tw(3345)));
    }
};

// Two screens side by side, so that there is room beside the main window and a place can be
// off one screen but on the other.
int main(int argc, char** argv) {
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write(R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96},
        {"name": "right", "x": 1920, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96}
    ]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    if (QGuiApplication::screens().size() != 2)
        qFatal("the offscreen platform did not take the two screens");
    WindowPlacesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_windowplaces.moc"

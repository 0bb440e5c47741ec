// Window places under a real window manager, which frames the windows with a title bar: a
// window nobody moved opens at the next start exactly where it was, run after run, and one
// that was moved opens where it was put. Run by with_window_manager.sh (Xvfb and openbox).
#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QtTest>

#include "WindowPlaces.h"
#include "detail/MonitorWindow.h"
#include "detail/TrafficWindow.h"
#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;

namespace {

// Where the X server has a window: the client area's corner on the screen and its offset
// inside the window manager's frame (0, 0 while it has none yet), as xwininfo tells it.
struct XPlace {
    QPoint client, inFrame;
    bool operator==(const XPlace& o) const { return client == o.client && inFrame == o.inFrame; }
};

XPlace xPlace(QWidget* w) {
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(w->winId())});
    p.waitForFinished(5000);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const auto number = [&](const char* what) {
        const QRegularExpression re(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(what)));
        return re.match(out).captured(1).toInt();
    };
    return {QPoint(number("Absolute upper-left X"), number("Absolute upper-left Y")),
            QPoint(number("Relative upper-left X"), number("Relative upper-left Y"))};
}

// Until the window manager has framed the window and stopped moving it; its place then. There
// is no event for "the window manager is done", so the place must hold over a few looks.
std::optional<XPlace> settledPlace(QWidget* w) {
    XPlace last{};
    int same = 0;
    for (int look = 0; look < 200 && same < 3; ++look) {
        QTest::qWait(20);
        const XPlace now = xPlace(w);
        same = now == last && !now.inFrame.isNull() ? same + 1 : 0;
        last = now;
    }
    if (same < 3)
        return std::nullopt;
    return last;
}

// The window manager's frame round the window, on the screen.
QRect xFrame(QWidget* w) {
    QProcess p;
    p.start(QStringLiteral("xwininfo"),
            {QStringLiteral("-frame"), QStringLiteral("-id"), QString::number(w->winId())});
    p.waitForFinished(5000);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const auto number = [&](const char* what) {
        const QRegularExpression re(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(what)));
        return re.match(out).captured(1).toInt();
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                 number("Height"));
}

// The managed windows from the bottom of the stack to its top.
QList<WId> stacking() {
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    p.waitForFinished(5000);
    QList<WId> ids;
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    for (const QRegularExpressionMatch& m :
         QRegularExpression(QStringLiteral("0x[0-9a-f]+")).globalMatch(out)) {
        ids << WId(m.captured(0).toULongLong(nullptr, 16));
    }
    return ids;
}

struct Places {
    QPoint main, lens;
};

}  // namespace

class WindowPlacesWmTest : public QObject {
    Q_OBJECT
    QTemporaryDir config_;
    QString file() const { return config_.filePath(QStringLiteral("orvex-control.ini")); }

    // One run of the panel: the main window and detail window 1 shown, then File, Exit.
    // moveMainTo: where the operator puts the main window's frame before leaving, if anywhere.
    Places run(std::optional<QPoint> moveMainTo = std::nullopt) {
        Places seen;
        UiRig rig(QByteArray(), false);
        ui::WindowPlaces places(rig.main, file());
        rig.start();
        rig.main.show();
        const auto main = settledPlace(&rig.main);
        rig.click(&rig.main, "Sub1");
        const auto lens = settledPlace(rig.main.lensWindow());
        if (main && lens && moveMainTo) {
            // The frame's corner, as the operator's drag leaves it.
            rig.main.move(*moveMainTo - main->inFrame);
            const auto moved = settledPlace(&rig.main);
            seen = {moved ? moved->client : QPoint(), lens->client};
        } else if (main && lens) {
            seen = {main->client, lens->client};
        }
        rig.s.ClosePort();
        rig.main.exitPanel();
        return seen;
    }

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server with a window manager (run by with_window_manager.sh)");
    }

    void unmovedWindows_openWhereTheyWere_everyStart() {
        QFile::remove(file());
        const Places first = run();
        QVERIFY2(!first.main.isNull() && !first.lens.isNull(), "no window was framed");
        for (int start = 2; start <= 4; ++start) {
            const Places again = run();
            QCOMPARE(again.main, first.main);
            QCOMPARE(again.lens, first.lens);
        }
    }

    void movedWindow_opensWhereItWasPut() {
        QFile::remove(file());
        const Places moved = run(QPoint(200, 150));
        QVERIFY(!moved.main.isNull());
        for (int start = 2; start <= 3; ++start)
            QCOMPARE(run().main, moved.main);
    }

    // The Traffic window opened for the first time covers none of the windows already on the
    // screen: not the main window, not the monitor strips below it (grown for a long read).
    void trafficWindow_firstOpening_coversNoOtherWindow() {
        QFile::remove(file());
        UiRig rig(QByteArray(), false);
        ui::WindowPlaces places(rig.main, file());
        rig.start();
        rig.main.show();
        rig.main.receiveMonitor()->showBytes(QByteArray(kReadChunk, char(0xDD)));
        QList<QWidget*> others{&rig.main, rig.main.sendMonitor(), rig.main.receiveMonitor()};
        for (QWidget* w : others)
            QVERIFY(settledPlace(w));
        // Opened as the operator does, from the keyboard: File, Traffic...
        QTest::keyClick(&rig.main, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_T);
        QTRY_VERIFY(rig.main.trafficWindow()->isVisible());
        QVERIFY(settledPlace(rig.main.trafficWindow()));
        const QRect traffic = xFrame(rig.main.trafficWindow());
        QVERIFY(QGuiApplication::primaryScreen()->geometry().contains(traffic));
        for (QWidget* w : others) {
            QVERIFY2(!xFrame(w).intersects(traffic),
                     qPrintable(w->objectName() + QStringLiteral(" is covered")));
        }
        rig.s.ClosePort();
        rig.main.exitPanel();
    }

    // The AUTO message window stays above the main window when the main window comes to the
    // front again, as it does when a box over both (No Answer) is closed.
    void messageWindow_staysAboveTheMainWindow() {
        UiRig rig;
        rig.main.show();
        QVERIFY(settledPlace(&rig.main));
        rig.click(&rig.main, "AutoWhite");
        QVERIFY(settledPlace(rig.main.messageWindow()));
        rig.main.raise();
        rig.main.activateWindow();
        QVERIFY(settledPlace(&rig.main));
        QTest::qWait(100);
        const QList<WId> stack = stacking();
        const qsizetype main = stack.indexOf(rig.main.winId());
        const qsizetype message = stack.indexOf(rig.main.messageWindow()->winId());
        QVERIFY(main >= 0 && message >= 0);
        QVERIFY2(message > main, "the message window went under the main window");
        rig.s.ClosePort();
        rig.main.exitPanel();
    }
};

QTEST_MAIN(WindowPlacesWmTest)
#include "test_windowplaces_wm.moc"

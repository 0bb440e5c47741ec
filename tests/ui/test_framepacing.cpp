// Painting paced to the screen's frames: a window changed every 2 ms is painted at most once a
// frame, the last change is the one on the screen, and a window changed now and then is
// painted at once each time.
#include <QLabel>
#include <QtTest>

#include "widgets/FramePacing.h"

namespace {

// The texts a label had when it was painted.
struct PaintLog : QObject {
    QStringList painted;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted << static_cast<QLabel*>(watched)->text();
        return false;
    }
};

}  // namespace

class FramePacingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { orvex::ui::FramePacing::install(); }

    void changes_arePaintedAtMostOncePerFrame_data() {
        QTest::addColumn<int>("everyMs");
        QTest::addColumn<int>("changes");
        QTest::newRow("a burst, every 2 ms") << 2 << 150;
        QTest::newRow("now and then, every 60 ms") << 60 << 6;
    }
    void changes_arePaintedAtMostOncePerFrame() {
        QFETCH(int, everyMs);
        QFETCH(int, changes);
        QLabel label(QStringLiteral("start"));
        PaintLog log;
        label.installEventFilter(&log);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QTRY_VERIFY(!log.painted.isEmpty());
        log.painted.clear();
        QElapsedTimer t;
        t.start();
        for (int i = 1; i <= changes; ++i) {
            label.setText(QString::number(i));
            QTest::qWait(everyMs);
        }
        const qint64 tookMs = t.elapsed();
        QTRY_COMPARE(log.painted.isEmpty() ? QString() : log.painted.last(),
                     QString::number(changes));
        const QScreen* screen = QGuiApplication::primaryScreen();
        const double frameMs =
            1000.0 / (screen && screen->refreshRate() >= 20 ? screen->refreshRate() : 60.0);
        // One paint a frame of the time taken, and the one the last change may wait for.
        QVERIFY2(
            log.painted.size() <= tookMs / frameMs + 2,
            qPrintable(QStringLiteral("%1 paints in %2 ms").arg(log.painted.size()).arg(tookMs)));
        if (everyMs > frameMs)  // slower than the frames: every change painted
            QCOMPARE(log.painted.size(), changes);
    }
};

QTEST_MAIN(FramePacingTest)
#include "test_framepacing.moc"

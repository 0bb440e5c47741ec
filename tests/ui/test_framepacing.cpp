// Painting paced to the screen's frames: a window changed every 2 ms is painted at most once a
// frame, the last change is the one on the screen, and a window changed now and then is
// painted at once each time. While frames follow each other on the line, paints fall where no
// reply can come.
#include <QLabel>
#include <QtTest>

#include "widgets/FramePacing.h"

namespace {

// The texts a label had when it was painted, and when.
struct PaintLog : QObject {
    QStringList painted;
    QList<qint64> atNs;
    QElapsedTimer clock;
    PaintLog() { clock.start(); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted << static_cast<QLabel*>(watched)->text();
            atNs << clock.nsecsElapsed();
        }
        return false;
    }
};

// A label on the screen, its first paint done, its paints logged from then on.
struct ShownLabel {
    QLabel label{QStringLiteral("start")};
    PaintLog log;
    bool show() {
        label.installEventFilter(&log);
        label.show();
        if (!QTest::qWaitForWindowExposed(&label) ||
            !QTest::qWaitFor([&] { return !log.painted.isEmpty(); }))
            return false;
        log.painted.clear();
        log.atNs.clear();
        return true;
    }
    QString lastPainted() const { return log.painted.isEmpty() ? QString() : log.painted.last(); }
};

double frameMs() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return 1000.0 / (screen && screen->refreshRate() >= 20 ? screen->refreshRate() : 60.0);
}

}  // namespace

class FramePacingTest : public QObject {
    Q_OBJECT
    orvex::ui::FramePacing* pacing = nullptr;

private slots:
    void initTestCase() {
        pacing = orvex::ui::FramePacing::install();
        QVERIFY(pacing);
        QCOMPARE(orvex::ui::FramePacing::install(), pacing);  // one for the application
    }

    void changes_arePaintedAtMostOncePerFrame_data() {
        QTest::addColumn<int>("everyMs");
        QTest::addColumn<int>("changes");
        QTest::newRow("a burst, every 2 ms") << 2 << 150;
        QTest::newRow("now and then, every 60 ms") << 60 << 6;
    }
    void changes_arePaintedAtMostOncePerFrame() {
        QFETCH(int, everyMs);
        QFETCH(int, changes);
        ShownLabel shown;
        QVERIFY(shown.show());
        const PaintLog& log = shown.log;
        QElapsedTimer t;
        t.start();
        for (int i = 1; i <= changes; ++i) {
            shown.label.setText(QString::number(i));
            QTest::qWait(everyMs);
        }
        const qint64 tookMs = t.elapsed();
        QTRY_COMPARE(shown.lastPainted(), QString::number(changes));
        // One paint a frame of the time taken, and the one the last change may wait for.
        QVERIFY2(
            log.painted.size() <= tookMs / frameMs() + 2,
            qPrintable(QStringLiteral("%1 paints in %2 ms").arg(log.painted.size()).arg(tookMs)));
        if (everyMs > frameMs())  // slower than the frames: every change painted
            QCOMPARE(log.painted.size(), changes);
    }

    // A frame goes out every 10 ms and no reply can come for 8 ms after it; a label changed
    // every millisecond is painted only in those 8 ms (or, held too long, after kMaxHoldFrames),
    // and its last change still reaches the screen.
    void whileFramesFollow_paintsFallWhereNoReplyCanCome() {
        using orvex::ui::FramePacing;
        constexpr qint64 kQuietNs = 8'000'000;
        ShownLabel shown;
        QVERIFY(shown.show());
        const PaintLog& log = shown.log;
        QList<qint64> sentNs;
        QTimer line;
        line.setTimerType(Qt::PreciseTimer);
        QObject::connect(&line, &QTimer::timeout, [&] {
            sentNs << log.clock.nsecsElapsed();
            pacing->lineSent(kQuietNs);
        });
        line.start(10);
        int changes = 0;
        QTimer change;
        QObject::connect(&change, &QTimer::timeout,
                         [&] { shown.label.setText(QString::number(++changes)); });
        change.start(1);
        QTest::qWait(300);
        change.stop();
        line.stop();
        QTRY_COMPARE(shown.lastPainted(), QString::number(changes));
        QVERIFY2(log.painted.size() >= 5, qPrintable(QString::number(log.painted.size())));
        const qint64 heldNs = static_cast<qint64>(FramePacing::kMaxHoldFrames * frameMs() * 1e6);
        const qint64 idleNs =
            kQuietNs + static_cast<qint64>(FramePacing::kLineFollowFrames * frameMs() * 1e6);
        for (int i = 0; i < log.atNs.size(); ++i) {
            const qint64 at = log.atNs[i];
            const auto sent = std::upper_bound(sentNs.cbegin(), sentNs.cend(), at);
            if (sent == sentNs.cbegin() || (i > 0 && at - log.atNs[i - 1] >= heldNs))
                continue;  // before the first frame, or let go after waiting its longest
            const qint64 sinceNs = at - *(sent - 1);
            if (sinceNs >= idleNs)
                continue;  // a loaded machine held the line's timer so long it counts as idle
            QVERIFY2(sinceNs < kQuietNs,
                     qPrintable(QStringLiteral("paint %1 came %2 ms after its frame")
                                    .arg(i)
                                    .arg(sinceNs / 1e6)));
        }
    }
};

QTEST_MAIN(FramePacingTest)
#include "test_framepacing.moc"

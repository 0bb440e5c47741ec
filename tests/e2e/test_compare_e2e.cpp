// Compare with camera against orvex-camsim, whose registers are changed behind the panel's
// back: the simulator is stopped, its state file edited, and started again on the same line.
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QtTest>

#include "E2eRig.h"
#include "app/CameraComparison.h"
#include "app/traffic/TrafficRecorder.h"
#include "app/traffic/TrafficText.h"
#include "detail/CompareWindow.h"
#include "model/RegisterWrites.h"

using namespace orvex;
using orvex::test::E2eRig;

namespace {

// Red gain 12 on the camera becomes 5 while the panel is not looking.
bool changeBehindThePanel(E2eRig& rig) {
    rig.sim.stop();
    // The panel must have noticed the loss before the restart. Otherwise the last wait here could
    // succeed at once on the old connection state.
    if (!QTest::qWaitFor([&] { return rig.s->offline(); }, 5000))
        return false;
    QFile f(rig.sim.statePath());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromLatin1(f.readAll());
    f.close();
    // MultilineOption lets ^ and $ match at each line of the state file, so exactly the entry for
    // 30/18 is replaced and the other lines stay as they were.
    const QRegularExpression red(QStringLiteral("^cam 0 30/18 .*$"),
                                 QRegularExpression::MultilineOption);
    // Without this check a missing entry would leave the file unchanged, and the test would fail
    // only later, at the list of differences.
    if (!text.contains(red))
        return false;
    // The value is in the first of the two bytes: 05 00 is gain 5, just as 12 is the word 0x0C00.
    text.replace(red, QStringLiteral("cam 0 30/18 05 00"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(text.toLatin1());
    f.close();
    // Nothing here reconnects the panel; it has to find the returned line by itself within ten
    // seconds.
    return rig.sim.start({"--log"}) && QTest::qWaitFor([&] { return !rig.s->offline(); }, 10000);
}

// One string per row in the table's order: name, panel value, camera value. The first three cells
// of each row must hold an item, since item() gives null for an empty cell.
QStringList listed(ui::CompareWindow* w) {
    QStringList out;
    QTableWidget* t = w->table();
    for (int r = 0; r < t->rowCount(); ++r)
        out << t->item(r, 0)->text() + ": " + t->item(r, 1)->text() + " / " + t->item(r, 2)->text();
    return out;
}

// What the session went through while a compare ran, so that a failure can be read: every
// exchange as the Traffic window shows it, the link's boxes open, the cameras not answering and
// the simulator's own log of those frames.
class CompareTrace {
public:
    // The log's size at construction marks where this compare begins, so text() leaves out what
    // the simulator logged earlier.
    explicit CompareTrace(E2eRig& rig)
        : s_(*rig.s), sim_(rig.sim), simLogFrom_(rig.sim.log().size()) {
        recorder_.setTvSystem([this] { return s_.settings.system; });
        recorder_.setSink([this](const TrafficRow& row) { rows_ << row; });
        // context_ is the receiver of the connections, so they end with the trace. The session
        // outlives it, and without a receiver the lambdas would later run on a destroyed object.
        QObject::connect(&s_, &Session::linkExchange, &context_,
                         [this](const LinkExchange& step) { recorder_.take(step); });
        QObject::connect(&s_, &Session::linkStateChanged, &context_,
                         [this] { recorder_.lineChanged(!s_.offline()); });
        QObject::connect(
            &s_, &Session::answeringChanged, &context_,
            [this](int camera, bool answers) { recorder_.answeringChanged(camera, answers); });
    }

    // Boxes and silent cameras are read as they stand at the call, while the traffic and the log
    // reach back to construction. Call it before the session moves on.
    QString text() const {
        QStringList boxes;
        for (const LinkBoxes::Box& b : s_.linkBoxes.open())
            boxes << QStringLiteral("%1 (camera %2)").arg(b.shownText()).arg(b.camera);
        QStringList silent;
        for (int camera : s_.answering.notAnswering())
            silent << QStringLiteral("%1 since %2 (%3)")
                          .arg(camera)
                          .arg(s_.answering.silence(camera).since.toString(Qt::ISODateWithMs))
                          .arg(s_.answering.silence(camera).why);
        QStringList out{QStringLiteral("link boxes open: ") + boxes.join(QStringLiteral("; ")),
                        QStringLiteral("not answering: ") + silent.join(QStringLiteral("; ")),
                        QStringLiteral("traffic of the compare:")};
        for (const TrafficRow& row : rows_)
            out << QString::fromUtf8(TrafficCsvLine(row)).trimmed();
        out << QStringLiteral("simulator's log of the compare:")
            << QString::fromLatin1(sim_.log().mid(simLogFrom_)).trimmed();
        return out.join(QLatin1Char('\n'));
    }

private:
    Session& s_;
    const test::SimProcess& sim_;
    const qsizetype simLogFrom_;
    QObject context_;
    TrafficRecorder recorder_;
    QList<TrafficRow> rows_;
};

bool compare(E2eRig& rig) {
    // Built before the trigger, so that the first exchange is recorded too.
    CompareTrace trace(rig);
    rig.main->findChild<QAction*>("compareItem")->trigger();
    // qWaitFor tests its condition first, so this relies on trigger() having started the
    // comparison by the time it returns.
    const bool ended = QTest::qWaitFor([&] { return !rig.main->comparison()->running(); }, 20000);
    if (!ended || !rig.main->comparison()->complete())
        qWarning("compare: ended %d, %d of %d registers answered, prompter's boxes: %s\n%s", ended,
                 rig.main->comparison()->registersAnswered(), int(BlockReadRequests().size()),
                 qPrintable(rig.prompter->texts().join(" | ")), qPrintable(trace.text()));
    // Ending is not enough: a comparison can stop running without being complete, and its list
    // would then prove nothing.
    return ended && rig.main->comparison()->complete();
}

}  // namespace

class CompareEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    // These rows are global data, so each test runs once per pacing; with its own two rows, the
    // take-or-send test runs four times.
    void initTestCase_data() {
        QTest::addColumn<bool>("paceByTick");
        QTest::newRow("sent on completion") << false;
        QTest::newRow("paced by the tick") << true;
    }

    void changedBehindThePanel_takeOrSend_data() {
        QTest::addColumn<bool>("take");
        QTest::newRow("take camera values") << true;
        QTest::newRow("send panel values") << false;
    }
    void changedBehindThePanel_takeOrSend() {
        QFETCH(bool, take);
        E2eRig rig;
        // The log is switched on because CompareTrace quotes it when a compare fails.
        QVERIFY(rig.start(QByteArray(), {"--log"}));
        rig.main->findChild<QAction*>("BlockRead")->trigger();
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.work(Scene::RedGain), 12);
        QVERIFY(compare(rig));
        ui::CompareWindow* window = rig.main->compareWindow();
        // This first compare is the baseline: it shows that the difference found later comes from
        // the edited register alone.
        QCOMPARE(listed(window), QStringList{});
        QVERIFY(window->summary()->text().startsWith("No difference"));

        QVERIFY(changeBehindThePanel(rig));
        QVERIFY(compare(rig));
        QCOMPARE(listed(window), QStringList{"R gain: 12 / 5"});
        QCOMPARE(rig.work(Scene::RedGain), 12);  // the working set untouched
        // The compare leaves the panel's 12 in place but withdraws its confirmation, because the
        // camera answered 5.
        QCOMPARE(rig.s->confirmed.state(Scene::RedGain, 0).state, Confirmation::Failed);
        // Counted after the restart and the compare, so that a later increase can come only from
        // the button pressed below.
        const qint64 writes = rig.camera().count("writes");

        if (take) {
            QTest::mouseClick(window->takeButton(), Qt::LeftButton);
            QCOMPARE(rig.work(Scene::RedGain), 5);
            QCOMPARE(test::UiRig::text(rig.main.get(), "GainRDsp"), QStringLiteral("5"));
            // Waiting for idle gives a wrongly queued write time to reach the simulator before the
            // count is checked.
            QVERIFY(rig.waitIdle());
            QCOMPARE(rig.camera().count("writes"), writes);  // nothing sent back
        } else {
            QTest::mouseClick(window->sendButton(), Qt::LeftButton);
            QVERIFY(rig.waitIdle());
            // One write for the one differing register, not a whole block.
            QCOMPARE(rig.camera().count("writes"), writes + 1);
            QCOMPARE(rig.camera().word(0x18), 0x0C00);
            QCOMPARE(rig.work(Scene::RedGain), 12);
        }
        // Either way panel and camera agree again, on 5 or on 12, so the value counts as confirmed
        // and the next compare lists nothing.
        QCOMPARE(rig.s->confirmed.state(Scene::RedGain, 0).state, Confirmation::Confirmed);
        QVERIFY(compare(rig));
        QCOMPARE(listed(window), QStringList{});
        QCOMPARE(rig.sim.state().violationTotal(), 0);
    }

    void oneWay_compareIsDisabled() {
        E2eRig rig;
        QVERIFY(rig.start("Control mode= KMW\r\n", {"--mode", "kmw"}));
        auto* item = rig.main->findChild<QAction*>("compareItem");
        QVERIFY(!item->isEnabled());
        // Calling start() directly bypasses the disabled menu item: it must refuse by itself and
        // leave no request in the queue.
        QVERIFY(!rig.main->comparison()->start());
        QCOMPARE(rig.s->link.queueLength(), 0);
    }
};

QTEST_MAIN(CompareEndToEndTest)
#include "test_compare_e2e.moc"

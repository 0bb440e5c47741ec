// The automatic white, black and shading set-up with its message window, and the two monitor
// strips of the serial link.
#include <QGroupBox>
#include <QLabel>
#include <QtTest>

#include "main/StatusNotes.h"
#include "support/FakeCamera.h"
#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;

namespace {

// The search starts at the message window because the receive monitor has a Label1 of its own.
// Label1 holds the title of the operation and Label2 its state or result.
QString line1(UiRig& rig) {
    return rig.main.messageWindow()->findChild<QLabel*>("Label1")->text();
}
QString line2(UiRig& rig) {
    return rig.main.messageWindow()->findChild<QLabel*>("Label2")->text();
}

// The two monitors keep their text under different object names, Label7 for sending and Label1 for
// receiving.
QString sendStrip(UiRig& rig) {
    return UiRig::text(rig.main.sendMonitor(), "Label7");
}
QString receiveStrip(UiRig& rig) {
    return UiRig::text(rig.main.receiveMonitor(), "Label1");
}

// Turns the hex digits of a body into a complete frame as the camera would send it. For example
// "403019" becomes 02 03 40 30 19 73 FF, where 03 is the body length and 73 brings the sum
// 03+40+30+19 = 8C up to FF.
QByteArray answer(const char* hexBody) {
    return BuildFrame(FrameTarget{}, QByteArray::fromHex(hexBody));
}

}  // namespace

// Qt Test calls a slot ending in _data first and then runs its namesake once per row. Each test
// builds its own UiRig, so no queue, window or parameter state carries over. Time is stepped by
// hand: link.tick() moves the serial line and countDown() stands for one timeout of the window's
// timer. Tests that check ticksLeft() therefore stop the real timer or return before the event
// loop could fire it.
class AutoSetupTest : public QObject {
    Q_OBJECT
private slots:
    // The second byte of each request is the operation byte that the camera's answer carries back:
    // 10 for white, 20 for black, 30 for shading.
    void button_queuesItsRequestAndShowsDoing_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("title");
        QTest::newRow("WHITE") << "AutoWhite"
                               << "40/10"
                               << "AUTO WHITE";
        QTest::newRow("BLACK") << "AutoBlack"
                               << "40/20"
                               << "AUTO BLACK";
        QTest::newRow("SHAD") << "AutoShad"
                              << "40/30"
                              << "AUTO SHADING";
    }
    void button_queuesItsRequestAndShowsDoing() {
        QFETCH(QString, button);
        QFETCH(QString, request);
        QFETCH(QString, title);
        UiRig rig;
        // Both states of the edit mark are tried, because a press must neither set nor clear it: a
        // set-up is a request to the camera and not an edit of the scene.
        for (bool mark : {false, true}) {
            rig.main.SetEditMark(mark ? 1 : 0);
            // Hidden again before each pass, so that finding it visible below proves that this
            // press has shown it.
            rig.main.messageWindow()->hide();
            rig.clearQueue();
            const ParamTable before = rig.s.table;

            rig.click(&rig.main, button);

            QCOMPARE(rig.queued(), QStringList{request});
            QCOMPARE(rig.s.link.queue().head().kind, 'R');
            QVERIFY(rig.main.messageWindow()->isVisible());
            // Not modal, so the main window stays usable while the camera works.
            QVERIFY(!rig.main.messageWindow()->isModal());
            QCOMPARE(line1(rig), title);
            QCOMPARE(line2(rig), QStringLiteral("doing"));
            // In a 2-way mode the window waits for the result.
            QVERIFY(!rig.main.messageWindow()->countdownTimer().isActive());
            QCOMPARE(rig.main.messageWindow()->ticksLeft(), 0);
            QVERIFY(rig.s.table == before);
            QCOMPARE(rig.editMark(), mark);
        }
    }

    void buttons_workInEveryCameraMode() {
        UiRig rig;
        // Changing the camera mode queues frames of its own, which is why the queue is cleared
        // before the buttons are pressed. The same mode disables the white balance group, but the
        // set-up group has to stay enabled.
        rig.click(&rig.main, "CamModeSel(1)");
        rig.clearQueue();
        QVERIFY(rig.main.findChild<QGroupBox*>("AutoFrm")->isEnabled());
        rig.click(&rig.main, "AutoBlack");
        rig.click(&rig.main, "AutoBlack");  // every press asks again
        QCOMPARE(rig.queued(), (QStringList{"40/20", "40/20"}));
    }

    // The columns hold the two answer bytes in hex, the expected lines and the countdown in ticks
    // of 500 ms. A count of 3 closes the window after 1.5 s and 6 after 3 s. Among the successes,
    // the 5600K result is the one that stays for 6.
    void result_showsItsTextAndCountdown_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        auto row = [](const char* op, const char* code, const char* title, const char* text,
                      int count) {
            // The row is tagged with its two bytes, for example "10 01", so a failure names the
            // answer that caused it.
            QTest::addRow("%s %s", op, code) << op << code << title << text << count;
        };
        const char* w = "AUTO WHITE";
        row("10", "01", w, "OK : COLOR TEMP.=3200K", 3);
        row("10", "02", w, "OK : COLOR TEMP.=5600K", 6);
        row("10", "11", w, "NG : Chage BAR/CAM sw to CAM", 6);
        row("10", "12", w, "NG : Chage WHITE BAL sw to MEMORY", 6);
        row("10", "13", w, "NG : LOW LIGHT", 6);
        row("10", "15", w, "NG : COLOR TEMP. is too high", 6);
        row("10", "16", w, "NG : COLOR TEMP. is too low", 6);
        // Codes are read per operation. 00 is OK for black and shading but unknown for white, and
        // 17 is an iris message for black but unknown here. An unknown code still gets the
        // operation's title and the long countdown.
        row("10", "00", w, "NG : ????", 6);
        row("10", "17", w, "NG : ????", 6);
        const char* b = "AUTO BLACK";
        row("20", "00", b, "OK", 3);
        row("20", "11", b, "NG : Chage BAR/CAM sw to CAM", 6);
        row("20", "17", b, "NG : IRIS is not Closed", 6);
        row("20", "01", b, "NG : ????", 6);
        row("20", "13", b, "NG : ????", 6);
        const char* s = "AUTO SHADING";
        row("30", "00", s, "OK", 3);
        row("30", "11", s, "NG : Chage BAR/CAM sw to CAM", 6);
        row("30", "13", s, "NG : LOW LIGHT", 6);
        row("30", "15", s, "NG : COLOR TEMP. is too high", 6);
        row("30", "16", s, "NG : COLOR TEMP. is too low", 6);
        row("30", "19", s, "NG : CONTROL LIMIT", 6);
        row("30", "12", s, "NG : ????", 6);  // a white-balance code
        row("30", "01", s, "NG : ????", 6);
        // An unknown operation leaves both lines empty but still opens the window for 6 ticks. The
        // next row shows that the whole byte has to match: 11 is not taken for white, even with a
        // code that white knows.
        row("40", "00", "", "", 6);
        row("11", "01", "", "", 6);
    }
    void result_showsItsTextAndCountdown() {
        QFETCH(QString, operation);
        QFETCH(QString, code);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, count);
        UiRig rig;
        // Both lines are filled beforehand, so that the rows expecting empty texts prove that the
        // lines were overwritten and not merely left blank.
        rig.main.messageWindow()->findChild<QLabel*>("Label1")->setText(QStringLiteral("earlier"));
        rig.main.messageWindow()->findChild<QLabel*>("Label2")->setText(QStringLiteral("earlier"));
        const ParamTable before = rig.s.table;
        AutoSetupAnswer result;
        result.operation = static_cast<quint8>(operation.toUInt(nullptr, 16));
        result.code = static_cast<quint8>(code.toUInt(nullptr, 16));
        result.hasCode = true;
        // The signal is emitted directly, so the serial link plays no part and the queue can be
        // checked for stray requests afterwards.
        emit rig.s.autoSetupAnswered(result);  // as the camera's answer reports it
        QVERIFY(rig.main.messageWindow()->isVisible());
        QCOMPARE(line1(rig), title);
        QCOMPARE(line2(rig), text);
        QCOMPARE(rig.main.messageWindow()->ticksLeft(), count);
        QVERIFY(rig.main.messageWindow()->countdownTimer().isActive());
        QCOMPARE(rig.main.messageWindow()->countdownTimer().interval(), 500);
        rig.main.messageWindow()->countdownTimer().stop();
        // A result is for display: it changes no parameter and triggers no further request.
        QVERIFY(rig.s.table == before);
        QVERIFY(rig.queued().isEmpty());
    }

    void white_answeredByTheCamera_closesOnTheThirdTick() {
        UiRig rig;
        test::PastStartUpWait(rig.s.link);
        test::FakeCamera camera(*rig.port);
        // The fake camera's results are keyed by operation byte, so white (10) will be answered
        // with code 01, the 3200K success.
        camera.autoResults[0x10] = 0x01;
        rig.click(&rig.main, "AutoWhite");
        test::RunUntilIdle(rig.s.link, camera, &rig.lineClock);
        rig.main.messageWindow()->countdownTimer().stop();  // the test steps it

        QCOMPARE(camera.received, QStringList{"40/10"});
        QCOMPARE(line1(rig), QStringLiteral("AUTO WHITE"));
        QCOMPARE(line2(rig), QStringLiteral("OK : COLOR TEMP.=3200K"));
        QCOMPARE(rig.main.messageWindow()->ticksLeft(), 3);
        // The count goes from 3 to 1 with the window still open; the third tick reaches 0 and
        // hides it.
        rig.main.messageWindow()->countDown();
        rig.main.messageWindow()->countDown();
        QVERIFY(rig.main.messageWindow()->isVisible());
        rig.main.messageWindow()->countDown();
        QVERIFY(rig.main.messageWindow()->isHidden());
        QCOMPARE(rig.main.messageWindow()->ticksLeft(), 0);
        // Hiding keeps the lines.
        QCOMPARE(line2(rig), QStringLiteral("OK : COLOR TEMP.=3200K"));
    }

    // A set-up the camera never acknowledged or never answered: the message window keeps
    // "doing" as designed, the box says what happened, and the status line keeps it too.
    void failedSetUp_isKeptInTheStatusLine_data() {
        // The expected text stops at the opening parenthesis because the check compares just the
        // beginning; what follows is left open.
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("acknowledged");
        QTest::addColumn<QString>("said");
        QTest::newRow("no ACK") << "Control mode= SVW\r\n" << false
                                << "AUTO WHITE: no result, No Acknowledge (";
        QTest::newRow("ACK, no answer") << "Control mode= SVW\r\n" << true
                                        << "AUTO WHITE: no result, No Answer (";
        QTest::newRow("multi-camera, no ACK")
            << "Control mode= PDM\r\n" << false << "AUTO WHITE: no result, No Acknowledge (";
    }
    void failedSetUp_isKeptInTheStatusLine() {
        QFETCH(QString, settings);
        QFETCH(bool, acknowledged);
        QFETCH(QString, said);
        UiRig rig(settings.toLatin1());
        test::PastStartUpWait(rig.s.link);
        rig.main.show();
        rig.click(&rig.main, "AutoWhite");
        rig.s.link.tick();  // the request goes out
        if (acknowledged) {
            // The ACK ends the first wait and starts the one for the result, so each branch runs
            // out a different timeout. Both are stepped tick by tick without real waiting.
            rig.port->feed(QByteArray(1, ACK));
            rig.s.link.tick();
            for (int i = 0; i < kAnswerTimeoutTicks; ++i)
                rig.s.link.answerWaitTick();
        } else {
            for (int i = 0; i < kAckTimeoutTicks; ++i)
                rig.s.link.ackWaitTick();
        }
        // The failure opens exactly one link box.
        QCOMPARE(rig.s.linkBoxes.open().size(), 1);
        QCOMPARE(line2(rig), QStringLiteral("doing"));
        QVERIFY2(rig.main.statusNotes()->autoText().startsWith(said),
                 qPrintable(rig.main.statusNotes()->autoText()));
    }

    void oneWayMode_closesTheWindowOnTheFourthTick_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("WHITE") << "AutoWhite";
        QTest::newRow("BLACK") << "AutoBlack";
        QTest::newRow("SHAD") << "AutoShad";
    }
    // In this mode the press itself starts the countdown: 4 ticks of 500 ms, so the window closes
    // after 2 s.
    void oneWayMode_closesTheWindowOnTheFourthTick() {
        QFETCH(QString, button);
        UiRig rig("Control mode= KMW\r\n");
        rig.click(&rig.main, button);
        QCOMPARE(rig.main.messageWindow()->ticksLeft(), 4);
        QVERIFY(rig.main.messageWindow()->countdownTimer().isActive());
        QCOMPARE(rig.main.messageWindow()->countdownTimer().interval(), 500);
        rig.main.messageWindow()->countDown();
        rig.main.messageWindow()->countDown();
        // A second press restarts the countdown.
        rig.click(&rig.main, button);
        QCOMPARE(rig.main.messageWindow()->ticksLeft(), 4);
        // Two ticks had already been used before the second press. Without the restart the count
        // would reach 0 on the second pass of this loop and the window would be hidden too early.
        for (int tick = 1; tick <= 3; ++tick) {
            rig.main.messageWindow()->countDown();
            QVERIFY2(rig.main.messageWindow()->isVisible(), qPrintable(QString::number(tick)));
        }
        rig.main.messageWindow()->countDown();
        QVERIFY(rig.main.messageWindow()->isHidden());
        QVERIFY(!rig.main.messageWindow()->countdownTimer().isActive());
        // The link is never ticked here, so both requests are still queued; the second press does
        // not replace the first.
        QCOMPARE(rig.queued().size(), 2);
    }

    // A new press in a 2-way mode changes the lines but not the count. The white result starts at
    // 3, one tick leaves 2, and after two more the window closes although the black set-up has had
    // no answer.
    void twoWayMode_aRunningCountdownGoesOnOverANewOperation() {
        UiRig rig;
        emit rig.s.autoSetupAnswered(AutoSetupAnswer{0x10, 0x01, true});
        QCOMPARE(rig.main.messageWindow()->ticksLeft(), 3);
        rig.main.messageWindow()->countDown();
        rig.click(&rig.main, "AutoBlack");
        QCOMPARE(line2(rig), QStringLiteral("doing"));
        QCOMPARE(rig.main.messageWindow()->ticksLeft(), 2);
        rig.main.messageWindow()->countDown();
        rig.main.messageWindow()->countDown();
        QVERIFY(rig.main.messageWindow()->isHidden());
        QCOMPARE(line1(rig), QStringLiteral("AUTO BLACK"));
    }

    void tick_withNoCountdown_changesNothing() {
        UiRig rig;
        rig.click(&rig.main, "AutoShad");
        QCOMPARE(rig.main.messageWindow()->ticksLeft(), 0);
        // The timer is started by hand to produce ticks while the count is 0. Such a tick must not
        // take the count below 0, hide the window or stop the timer; otherwise a window still
        // waiting for its result would vanish.
        rig.main.messageWindow()->countdownTimer().start(500);
        rig.main.messageWindow()->countDown();
        rig.main.messageWindow()->countDown();
        QVERIFY(rig.main.messageWindow()->isVisible());
        QVERIFY(rig.main.messageWindow()->countdownTimer().isActive());
        rig.main.messageWindow()->countdownTimer().stop();
        QCOMPARE(rig.main.messageWindow()->ticksLeft(), 0);
        QCOMPARE(line1(rig), QStringLiteral("AUTO SHADING"));
        QCOMPARE(line2(rig), QStringLiteral("doing"));
    }

    void lateAnswer_overwritesTheLines() {
        UiRig rig;
        test::PastStartUpWait(rig.s.link);
        rig.click(&rig.main, "AutoWhite");
        rig.s.link.tick();  // 40/10 goes out
        rig.port->feed(QByteArray(1, ACK));
        rig.s.link.tick();  // acknowledged; the result is awaited
        // White still awaits its result, so this request stays in the queue while the window
        // already shows black.
        rig.click(&rig.main, "AutoBlack");
        QCOMPARE(line1(rig), QStringLiteral("AUTO BLACK"));
        QCOMPARE(line2(rig), QStringLiteral("doing"));

        // Operation 10 with code 13: a low-light failure of the white set-up.
        rig.port->feed(answer("401013"));
        rig.s.link.tick();
        rig.main.messageWindow()->countdownTimer().stop();

        // The title follows the operation byte in the answer, not the button pressed last.
        QCOMPARE(line1(rig), QStringLiteral("AUTO WHITE"));
        QCOMPARE(line2(rig), QStringLiteral("NG : LOW LIGHT"));
        QCOMPARE(rig.main.messageWindow()->ticksLeft(), 6);
        // The camera's answer is acknowledged once.
        QCOMPARE(rig.port->replies(), QByteArray(1, ACK));
        // The BLACK request has gone out behind it.
        QCOMPARE(test::FrameTexts(rig.port->frames()), (QStringList{"40/10", "40/20"}));
    }

    // The bar value 20 appears as 14. In the first row 04+30+2B+14+00 = 73, and 8C completes it to
    // FF. KMW puts 06 in front and keeps the same sum. PDM puts 01 20 20 20 in front, and there
    // the three 20s and the 02 count too: D5 + 2A = FF.
    void sendStrip_showsEveryFrameWritten_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("strip");
        QTest::newRow("SVW") << QByteArray("SVW") << "02 04 30 2B 14 00 8C FF ";
        QTest::newRow("KMW") << QByteArray("KMW") << "06 02 04 30 2B 14 00 8C FF ";
        QTest::newRow("PDM") << QByteArray("PDM") << "01 20 20 20 02 04 30 2B 14 00 2A FF ";
    }
    void sendStrip_showsEveryFrameWritten() {
        QFETCH(QByteArray, mode);
        QFETCH(QString, strip);
        UiRig rig("Control mode= " + mode + "\r\n");
        test::PastStartUpWait(rig.s.link);
        QVERIFY(rig.main.sendMonitor()->isVisible());
        QCOMPARE(sendStrip(rig), QString());
        rig.moveBar(&rig.main, "VScroll1", 20);
        rig.s.link.tick();
        QCOMPARE(sendStrip(rig), strip);
        // Each byte takes three characters, two hex digits and a space, so the 8-byte SVW frame
        // gives 24.
        QCOMPARE(sendStrip(rig).size(), 3 * rig.port->frames().first().size());

        // The next frame replaces it.
        rig.port->feed(QByteArray(1, ACK));
        rig.main.findChild<QAction*>("MemorySet")->trigger();
        rig.s.link.tick();
        QCOMPARE(rig.port->frames().size(), 2);
        // Just the common part is compared, since the bytes around it depend on the mode.
        QVERIFY(sendStrip(rig).contains(QStringLiteral("02 01 61 ")));
        QCOMPARE(sendStrip(rig).size(), 3 * rig.port->frames().last().size());
    }

    void receiveStrip_showsEveryChunkRead() {
        UiRig rig;
        test::PastStartUpWait(rig.s.link);
        QVERIFY(rig.main.receiveMonitor()->isVisible());
        QCOMPARE(receiveStrip(rig), QString());
        rig.click(&rig.main, "AutoShad");
        rig.s.link.tick();
        // ACK and answer arrive in one chunk, and the strip shows the raw bytes, the ACK (06)
        // included.
        rig.port->feed(QByteArray(1, ACK) + answer("403019"));
        rig.s.link.tick();
        QCOMPARE(receiveStrip(rig), QStringLiteral("06 02 03 40 30 19 73 FF "));
        // An empty tick leaves it; a chunk longer than a read comes in two parts.
        rig.s.link.tick();
        QCOMPARE(receiveStrip(rig), QStringLiteral("06 02 03 40 30 19 73 FF "));
        // One read takes at most 64 bytes, so 70 arrive as 64 and then 6, and the second part
        // replaces the first in the strip.
        rig.port->feed(QByteArray(70, '\x55'));
        rig.s.link.tick();
        QCOMPARE(receiveStrip(rig), QStringLiteral("55 ").repeated(64));
        rig.s.link.tick();
        QCOMPARE(receiveStrip(rig), QStringLiteral("55 ").repeated(6));
        // The shading answer above has started a countdown, which is stopped before the rig goes
        // away.
        rig.main.messageWindow()->countdownTimer().stop();
    }
};

// Creates the QApplication that the widgets need and runs the slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(AutoSetupTest)
#include "test_autosetup.moc"

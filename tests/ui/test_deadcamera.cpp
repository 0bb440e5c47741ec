// A camera that stops answering in the multi-camera mode: its box informs while the line goes on
// for the others, counts the repeats, offers to cancel the rest of its block, and the camera is
// shown as not answering until it answers again.
#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QtTest>

#include "main/LinkBoxWindows.h"
#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;

namespace {

const QByteArray kAck(1, ACK);

// Three cameras on the unit; camera 2 is the one that stops answering.
struct DeadCameraRig : UiRig {
    DeadCameraRig() : UiRig("Control mode= PDM\r\n") {
        s.table.cameraIds[1] = QStringLiteral("A1");
        s.table.cameraIds[2] = QStringLiteral("B2");
        s.table.cameraIds[3] = QStringLiteral("C3");
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        s.link.ackWaitTick();  // past the start-up wait
        s.link.answerWaitTick();
    }
    // The frame on the line goes unacknowledged for the whole wait.
    void noAcknowledge() {
        for (int i = 0; i < kAckTimeoutTicks; ++i)
            s.link.ackWaitTick();
    }
    // The quiet guard after a give-up passes and the next frame goes.
    void nextFrame() {
        lineClock.advanceMs(kLateReplyGuardMs + kTimer1Ms);
        s.link.tick();
    }
    // The camera ID a frame on the line was addressed to.
    QString lastAddressed() const {
        const QByteArray f = port->frames().last();
        return QString::fromLatin1(f.mid(1, 3)).trimmed();
    }
    QList<QMessageBox*> boxes() const {
        QList<QMessageBox*> out;
        for (QMessageBox* b : main.findChildren<QMessageBox*>(QStringLiteral("LinkBox")))
            if (b->isVisible())
                out << b;
        return out;
    }
    static QAbstractButton* button(QMessageBox* box, const QString& text) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text)
                return b;
        return nullptr;
    }
};

}  // namespace

class DeadCameraTest : public QObject {
    Q_OBJECT
private slots:
    void deadCamera_boxInforms_counts_andItsBlockCanBeCancelled_whileTheOthersGoOn() {
        DeadCameraRig rig;
        rig.click(&rig.main, QStringLiteral("CamSel(2)"));
        rig.main.findChild<QAction*>(QStringLiteral("BlockRead"))->trigger();
        rig.click(&rig.main, QStringLiteral("CamSel(1)"));
        QTest::keyClick(UiRig::find<QScrollBar>(&rig.main, QStringLiteral("VScroll4")), Qt::Key_Up);
        QCOMPARE(rig.s.link.queueLength(), 33);  // camera 2's Read, then camera 1's red gain

        rig.s.link.tick();
        QCOMPARE(rig.lastAddressed(), QStringLiteral("B2"));
        rig.noAcknowledge();
        QCOMPARE(rig.boxes().size(), 1);
        QMessageBox* box = rig.boxes().first();
        QCOMPARE(box->windowTitle(), QStringLiteral("Acknowledge"));
        QCOMPARE(box->text(), QStringLiteral("No Acknowledge"));
        QCOMPARE(box->informativeText(), QStringLiteral("Camera 2, ID B2"));
        QVERIFY(!box->isModal());

        // The box stays open and the line goes on; the same box again counts up.
        rig.nextFrame();
        QCOMPARE(rig.port->frames().size(), 2);
        rig.noAcknowledge();
        QCOMPARE(rig.boxes(), QList<QMessageBox*>{box});
        QCOMPARE(box->text(), QStringLiteral("No Acknowledge (2)"));
        QCOMPARE(rig.s.linkBoxes.texts(), QStringList{"No Acknowledge (2)"});

        // The rest of camera 2's Read is cancelled from the box; camera 1's change goes next.
        QAbstractButton* cancel = DeadCameraRig::button(box, QStringLiteral("Cancel the rest of Read"));
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(rig.boxes().isEmpty());
        QVERIFY(rig.s.linkBoxes.open().isEmpty());
        QVERIFY(!rig.s.blocks.running());
        rig.nextFrame();
        QCOMPARE(rig.lastAddressed(), QStringLiteral("A1"));
        QCOMPARE(rig.s.link.queueLength(), 1);

        // Closed with OK, the next time-out opens a new box, counted from one.
        rig.noAcknowledge();
        QTRY_COMPARE(rig.boxes().size(), 1);
        box = rig.boxes().first();
        QCOMPARE(box->informativeText(), QStringLiteral("Camera 1, ID A1"));
        QVERIFY(!DeadCameraRig::button(box, QStringLiteral("Cancel the rest of Read")));
        QTest::mouseClick(DeadCameraRig::button(box, QStringLiteral("OK")), Qt::LeftButton);
        QTRY_VERIFY(rig.boxes().isEmpty());
        QVERIFY(rig.s.linkBoxes.open().isEmpty());
    }

    void deadCamera_isMarkedNotAnswering_untilItAnswersAgain() {
        DeadCameraRig rig;
        auto* condition = UiRig::find<QLabel>(&rig.main, QStringLiteral("Condition"));
        auto* status = UiRig::find<QLabel>(&rig.main, QStringLiteral("StatusNotAnswering"));
        auto* mark2 = UiRig::find(&rig.main, QStringLiteral("NotAnswering(2)"));
        auto* mark1 = UiRig::find(&rig.main, QStringLiteral("NotAnswering(1)"));
        QVERIFY(!status->isVisible());
        QVERIFY(!mark2->isVisible());

        rig.click(&rig.main, QStringLiteral("CamSel(2)"));
        QTest::keyClick(UiRig::find<QScrollBar>(&rig.main, QStringLiteral("VScroll4")), Qt::Key_Up);
        rig.s.link.tick();
        rig.noAcknowledge();
        QVERIFY(condition->text().endsWith(QStringLiteral("PDM  NO REPLY")));
        QVERIFY(condition->fontMetrics().horizontalAdvance(condition->text()) <=
                condition->contentsRect().width());
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(), QStringLiteral("Camera 2 not answering"));
        QVERIFY(mark2->isVisible());
        QVERIFY(!mark1->isVisible());
        QVERIFY(UiRig::find(&rig.main, QStringLiteral("CamSel(2)"))
                    ->toolTip()
                    .contains(QStringLiteral("not answering")));

        // Camera 1 answers: the condition says nothing of camera 2, the status line still does.
        rig.click(&rig.main, QStringLiteral("CamSel(1)"));
        QVERIFY2(condition->text().endsWith(QStringLiteral("PDM")), qPrintable(condition->text()));
        QCOMPARE(status->text(), QStringLiteral("Camera 2 not answering"));

        // Camera 2 acknowledges its next frame: not answering no more, anywhere.
        rig.click(&rig.main, QStringLiteral("CamSel(2)"));
        QTest::keyClick(UiRig::find<QScrollBar>(&rig.main, QStringLiteral("VScroll4")), Qt::Key_Up);
        rig.nextFrame();
        rig.port->feed(kAck);
        rig.lineClock.advanceMs(kTimer1Ms);
        rig.s.link.tick();
        // The first reply after a give-up counts once no other follows it.
        rig.lineClock.advanceMs(kLateReplyQuietMs);
        rig.s.link.tick();
        QVERIFY(condition->text().endsWith(QStringLiteral("PDM")));
        QVERIFY(!status->isVisible());
        QVERIFY(!mark2->isVisible());
        QVERIFY(!UiRig::find(&rig.main, QStringLiteral("CamSel(2)"))
                     ->toolTip()
                     .contains(QStringLiteral("not answering")));
    }
};

QTEST_MAIN(DeadCameraTest)
#include "test_deadcamera.moc"

// A running Read, Write, scene or PRESET in the main window's status line, and its Cancel.
#include <QAction>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QtTest>

#include "main/BlockStatus.h"
#include "main/StatusNotes.h"
#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;

namespace {

// Wraps a hex body in a frame, standing for the camera's reply to a Read request.
QByteArray answer(const char* hexBody) {
    return BuildFrame(FrameTarget{}, QByteArray::fromHex(hexBody));
}

}  // namespace

// Starts block operations through the real menu items, buttons and shortcuts, feeds the camera's
// replies by hand, and checks what the status line shows. The link moves one step per tick(),
// while the texts may follow through the event loop, hence the QTRY checks and short waits.
class BlockStatusTest : public QObject {
    Q_OBJECT
private slots:
    // In each summary the total splits into frames done, the one on the line and those not sent.
    // For Read that is 1 + 1 + 30 = 32, for Write 1 + 1 + 34 = 36.
    void blockOperation_showsItsProgress_andCancelStopsIt_data() {
        QTest::addColumn<QString>("start");  // a menu item or a button of the main window
        QTest::addColumn<QString>("progress");
        QTest::addColumn<bool>("byEsc");
        QTest::addColumn<QString>("summary");
        QTest::newRow("Read, Cancel button")
            << "BlockRead"
            << "Reading 1 / 32" << false << "Read cancelled at 1 / 32; 30 not sent";
        QTest::newRow("Write, Esc")
            << "BlockWrite"
            << "Writing 1 / 36" << true << "Write cancelled at 1 / 36; 34 not sent";
        QTest::newRow("scene 2, Esc")
            << "LoadScene(2)"
            << "Sending scene 2 1 / 18" << true << "Scene 2 cancelled at 1 / 18; 16 not sent";
        QTest::newRow("PRESET, Cancel button")
            << "Command1"
            << "Sending PRESET 1 / 18" << false << "PRESET cancelled at 1 / 18; 16 not sent";
    }
    void blockOperation_showsItsProgress_andCancelStopsIt() {
        QFETCH(QString, start);
        QFETCH(QString, progress);
        QFETCH(bool, byEsc);
        QFETCH(QString, summary);
        UiRig rig;
        rig.main.show();
        // Key presses reach shortcuts such as Esc only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(&rig.main));
        rig.s.link.ackWaitTick();  // past the start-up wait
        rig.s.link.answerWaitTick();
        QPushButton* cancel = rig.main.blockStatus()->cancelButton();
        QVERIFY(!cancel->isVisible());
        QVERIFY(!rig.main.blockStatus()->cancelAction()->isEnabled());

        // The start column names either a menu action or a button; if no action has that name, it
        // is clicked as a button.
        if (auto* item = rig.main.findChild<QAction*>(start))
            item->trigger();
        else
            rig.click(&rig.main, start);
        rig.s.link.tick();  // the first frame goes out
        // A Read frame is through after its ACK and an answer with data; the other operations need
        // just the ACK.
        rig.port->feed(start == QLatin1String("BlockRead") ? QByteArray(1, ACK) + answer("22000100")
                                                           : QByteArray(1, ACK));
        rig.s.link.tick();  // it is through; the second goes out
        QTRY_COMPARE(rig.main.blockStatus()->progressText(), progress);
        QVERIFY(cancel->isVisible());

        if (byEsc)
            QTest::keyClick(&rig.main, Qt::Key_Escape);
        else
            QTest::mouseClick(cancel, Qt::LeftButton);
        // The summary is escaped so that its characters match literally, and the time of day is
        // matched by its pattern because it differs on each run.
        QVERIFY2(QRegularExpression(QRegularExpression::escape(summary) +
                                    QStringLiteral(" at \\d\\d:\\d\\d:\\d\\d$"))
                     .match(rig.main.statusNotes()->doneText())
                     .hasMatch(),
                 qPrintable(rig.main.statusNotes()->doneText()));
        QCOMPARE(rig.main.blockStatus()->progressText(), QString());
        QVERIFY(!cancel->isVisible());
        QCOMPARE(rig.s.link.queueLength(), 1);  // only the frame on the line, which ends quietly
        // No ACK is fed for the frame on the line, so its wait has to run out before the queue is
        // empty.
        for (int i = 0; i < kAckTimeoutTicks + 1; ++i)
            rig.s.link.ackWaitTick();
        QCOMPARE(rig.s.link.queueLength(), 0);
        // Read and Write account for one prompter box each, scene and PRESET for none; cancelling
        // and the timeout add no more.
        QCOMPARE(rig.prompter->boxes.size(), start.startsWith(QLatin1String("Block")) ? 1 : 0);
    }

    void escWithoutABlock_doesNothing() {
        UiRig rig;
        rig.main.show();
        QVERIFY(QTest::qWaitForWindowActive(&rig.main));
        // Puts one ordinary frame in the queue, which Esc must leave there when no block is
        // running.
        UiRig::moveBar(&rig.main, "VScroll4", 5);
        QTest::keyClick(&rig.main, Qt::Key_Escape);
        QCOMPARE(rig.s.link.queueLength(), 1);
        QCOMPARE(rig.main.statusNotes()->doneText(), QString());
    }

    // Camera, Write from the keyboard, and File, Save while it runs: the status line shows one
    // text at a time (the progress and its Cancel, or a note), the note waits for the block's
    // end and comes after its summary, and nothing touches the window's right edge.
    void duringAWrite_oneTextAtATime_andARightMargin() {
        UiRig rig;
        rig.main.show();
        QVERIFY(QTest::qWaitForWindowActive(&rig.main));
        rig.s.link.ackWaitTick();  // past the start-up wait
        rig.s.link.answerWaitTick();
        QStatusBar* bar = rig.main.statusBar();
        QPushButton* cancel = rig.main.blockStatus()->cancelButton();
        // True when exactly one of the two is showing, so an empty status line fails as well as a
        // crowded one.
        const auto oneText = [&] {
            const bool note = !bar->currentMessage().isEmpty();
            const bool progress = cancel->isVisible();
            return note != progress;
        };
        // Checks direct children only, because geometry() is relative to the parent.
        // QRect::right() is the last pixel inside, so a bar 400 wide ends at 399, and the margin
        // is taken off that.
        const auto clearOfTheEdge = [&] {
            for (QWidget* w : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (w->isVisible() && w->geometry().right() > bar->width() - 1 -
                                                                  ui::StatusNotes::kRightMargin)
                    return false;
            }
            return true;
        };
        QTest::keyClick(&rig.main, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(cancel->isVisible());
        QVERIFY(oneText());
        QTest::keyClick(&rig.main, Qt::Key_S, Qt::ControlModifier);  // File, Save meanwhile
        // One pass for each of Write's 36 frames: send, acknowledge, take the ACK.
        for (int frame = 0; frame < 36; ++frame) {
            rig.s.link.tick();
            rig.port->feed(QByteArray(1, ACK));
            rig.s.link.tick();
            // Lets the event loop deliver pending updates before the status line is checked.
            QTest::qWait(1);
            QVERIFY2(oneText(), qPrintable(QString::number(frame)));
            if (cancel->isVisible()) {
                QVERIFY(clearOfTheEdge());
                QVERIFY(rig.main.statusNotes()->doneText().isEmpty());
            }
        }
        QTRY_VERIFY(!cancel->isVisible());
        const QString text = rig.main.statusNotes()->doneText();
        // The order matters: the block's summary comes first, then the Save note that was held
        // back.
        QVERIFY2(QRegularExpression(QStringLiteral("^Write: 36 / 36 done at \\d\\d:\\d\\d:\\d\\d; "
                                                   "Save: the scenes saved in ORVX.DAT at "))
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        QVERIFY(oneText());
        QVERIFY(clearOfTheEdge());
    }
};

// The shortcuts and widgets need the QApplication that this macro creates.
QTEST_MAIN(BlockStatusTest)
#include "test_blockstatus.moc"

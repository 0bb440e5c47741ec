// The status line: the chosen camera, the last automatic set-up result and what a whole-set
// operation just did.
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "detail/MessageWindow.h"
#include "main/BlockStatus.h"
#include "main/StatusNotes.h"
#include "support/FakeCamera.h"
#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;

namespace {

// Turns a body written in hexadecimal into the complete frame a camera would send, with the
// default target.
QByteArray answer(const char* hexBody) {
    return BuildFrame(FrameTarget{}, QByteArray::fromHex(hexBody));
}

// Returns a list and not one number, so a test fails when two buttons are pressed at once as well
// as when none is.
QList<int> pressedCameras(UiRig& rig) {
    QList<int> pressed;
    for (int n = 1; n <= 8; ++n) {
        if (rig.main.findChild<QPushButton*>(QStringLiteral("CamSel(%1)").arg(n))->isChecked())
            pressed << n;
    }
    return pressed;
}

// Has no start anchor, as it is appended to an escaped text. The end anchor makes sure that
// nothing follows the time.
const QString kClock = QStringLiteral(" at \\d\\d:\\d\\d:\\d\\d$");

}  // namespace

// The tests read the texts from StatusNotes directly, so they work without showing the main
// window.
class StatusTest : public QObject {
    Q_OBJECT
private slots:
    void multiCamera_chosenCameraIsPressedAndNamed() {
        UiRig rig("Control mode= PDM\r\n");
        // Blanks around an ID are dropped, so " C4" is named as C4, and an ID of three blanks
        // counts as no ID.
        rig.s.table.cameraIds[4] = " C4";
        rig.s.table.cameraIds[6] = "   ";
        QCOMPARE(pressedCameras(rig), QList<int>{1});
        QCOMPARE(rig.main.statusNotes()->cameraText(), QStringLiteral("Camera 1 (no ID)"));

        rig.click(&rig.main, "CamSel(4)");
        QCOMPARE(pressedCameras(rig), QList<int>{4});
        QCOMPARE(rig.main.statusNotes()->cameraText(), QStringLiteral("Camera 4, ID C4"));
        // Clicking the chosen camera again leaves it pressed.
        rig.click(&rig.main, "CamSel(4)");
        QCOMPARE(pressedCameras(rig), QList<int>{4});
        rig.click(&rig.main, "CamSel(6)");
        QCOMPARE(rig.main.statusNotes()->cameraText(), QStringLiteral("Camera 6 (no ID)"));

        // A new ID set in detail window 1 shows at once.
        rig.main.lensWindow()->findChild<QLineEdit*>("IdChr")->setText(QStringLiteral("XY6"));
        // The ID takes effect with the click, not while it is typed.
        rig.click(rig.main.lensWindow(), "IdOkSw");
        QCOMPARE(rig.main.statusNotes()->cameraText(), QStringLiteral("Camera 6, ID XY6"));

        // After File, Load brought another camera number the shown camera stays pressed.
        rig.s.table.chosenCamera = 2;
        // The table already says camera 2, so the click causes no switch. A button that can be
        // checked reacts to the click by itself, and the pressed state has to be put back to the
        // camera shown.
        rig.click(&rig.main, "CamSel(2)");
        QCOMPARE(rig.s.currentCamera, 6);
        QCOMPARE(pressedCameras(rig), QList<int>{6});
    }

    void singleCameraModes_pressAndNameNone_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::newRow("standard 2-way") << QByteArray("Control mode= SVW\r\n");
        QTest::newRow("1-way") << QByteArray("Control mode= KMW\r\n");
    }
    void singleCameraModes_pressAndNameNone() {
        QFETCH(QByteArray, settings);
        UiRig rig(settings);
        QVERIFY(pressedCameras(rig).isEmpty());
        // A button that cannot be checked also stays unpressed when clicked, so no camera can look
        // chosen in these modes.
        QVERIFY(
            !rig.main.findChild<QPushButton*>(QStringLiteral("CamSel(%1)").arg(1))->isCheckable());
        QCOMPARE(rig.main.statusNotes()->cameraText(), QString());
    }

    void autoResult_staysOnTheStatusLineAfterTheMessageWindowHides() {
        UiRig rig;
        test::PastStartUpWait(rig.s.link);
        rig.click(&rig.main, "AutoBlack");
        // Sends the queued command, so that the acknowledgement and result fed next have something
        // to answer.
        rig.s.link.tick();
        rig.port->feed(QByteArray(1, ACK) + answer("402017"));
        rig.s.link.tick();
        QCOMPARE(rig.main.messageWindow()->findChild<QLabel*>("Label2")->text(),
                 QStringLiteral("NG : IRIS is not Closed"));
        // Counts the message window down by hand until it hides, which saves waiting for its
        // timer.
        while (rig.main.messageWindow()->isVisible())
            rig.main.messageWindow()->countDown();
        const QRegularExpression shown(
            QStringLiteral("^AUTO BLACK: NG : IRIS is not Closed \\(\\d\\d:\\d\\d:\\d\\d\\)$"));
        QVERIFY2(shown.match(rig.main.statusNotes()->autoText()).hasMatch(),
                 qPrintable(rig.main.statusNotes()->autoText()));
        // A child of a window that is not shown reports itself as not visible, so this is checked
        // only when the main window is shown.
        QVERIFY(rig.main.findChild<QWidget*>(QStringLiteral("StatusAuto"))->isVisible() ||
                !rig.main.isVisible());

        // A later operation's result replaces it; a starting operation does not.
        rig.click(&rig.main, "AutoWhite");
        // The click has started a new operation, but no result has come yet, so the old one stays
        // readable.
        QVERIFY(rig.main.statusNotes()->autoText().startsWith(QStringLiteral("AUTO BLACK: ")));
        // The answer is emitted directly, without a frame passing through the link.
        emit rig.s.autoSetupAnswered(AutoSetupAnswer{0x10, 0x02, true});
        QVERIFY(rig.main.statusNotes()->autoText().startsWith(
            QStringLiteral("AUTO WHITE: OK : COLOR TEMP.=5600K (")));
    }

    // An empty expected text means that this note must stay blank, either because the user
    // cancelled or because the block status reports the operation.
    void wholeSetOperations_sayWhatWasDoneAndWhen_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("said");
        const QByteArray svw = "Control mode= SVW\r\n";
        const QByteArray pdm = "Control mode= PDM\r\n";
        // Write says it with its progress and, at its end, its summary (BlockStatusTest).
        QTest::newRow("write") << svw << "BlockWrite" << true << QString();
        QTest::newRow("write, multi-camera") << pdm << "BlockWrite" << true << QString();
        QTest::newRow("set, multi-camera")
            << pdm << "MemorySet" << true << "Set: store in EEPROM queued for camera 1";
        QTest::newRow("set") << svw << "MemorySet" << true
                             << "Set: store in EEPROM queued for the camera";
        QTest::newRow("save") << svw << "Save" << true << "Save: the scenes saved in ORVX.DAT";
        QTest::newRow("write cancelled") << svw << "BlockWrite" << false << QString();
        QTest::newRow("set cancelled") << svw << "MemorySet" << false << QString();
        QTest::newRow("save cancelled") << svw << "Save" << false << QString();
    }
    void wholeSetOperations_sayWhatWasDoneAndWhen() {
        QFETCH(QByteArray, settings);
        QFETCH(QString, action);
        QFETCH(bool, confirmed);
        QFETCH(QString, said);
        UiRig rig(settings);
        // Without a scripted answer the prompter agrees, so only the cancelled rows need one.
        if (!confirmed)
            rig.prompter->answers << Prompter::Cancel;
        rig.main.findChild<QAction*>(action)->trigger();
        const QString text = rig.main.statusNotes()->doneText();
        if (said.isEmpty()) {
            QCOMPARE(text, QString());
            // For the write rows this tells a started transfer from a cancelled one. For the other
            // cancelled rows it shows that no transfer began.
            QCOMPARE(rig.main.blockStatus()->progressText().startsWith(QStringLiteral("Writing")),
                     confirmed);
            return;
        }
        // The text is escaped because the dot in ORVX.DAT would otherwise match any character.
        QVERIFY2(
            QRegularExpression(QRegularExpression::escape(said) + kClock).match(text).hasMatch(),
            qPrintable(text));
        // It goes after a few seconds (waited for once).
        if (action == QLatin1String("Save")) {
            // Two seconds more than the display time leave room for a slow machine, and the
            // comparison ends as soon as the text is gone.
            QTRY_COMPARE_WITH_TIMEOUT(rig.main.statusNotes()->doneText(), QString(),
                                      ui::StatusNotes::kDoneMs + 2000);
        }
    }

    void failedSave_saysNothingDone() {
        UiRig rig;
        // A directory with the name of the data file makes the save fail without touching
        // permissions.
        QVERIFY(QDir(rig.dir.path()).mkdir(QStringLiteral("ORVX.DAT")));  // cannot be replaced
        rig.main.findChild<QAction*>(QStringLiteral("Save"))->trigger();
        QCOMPARE(rig.prompter->boxes.size(), 2);  // the question and the failure
        // The note is written after a save that succeeded, not when the user agrees to it.
        QCOMPARE(rig.main.statusNotes()->doneText(), QString());
    }
};

// The moc include below has to follow the class, because its code needs the full declaration.
QTEST_MAIN(StatusTest)
#include "test_status.moc"

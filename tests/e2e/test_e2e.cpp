#include <signal.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QtTest>

#include "E2eRig.h"
#include "main/BlockStatus.h"
#include "main/StatusNotes.h"
#include "support/HeldValues.h"

using namespace orvex;
using orvex::test::CamSimState;
using orvex::test::E2eRig;
using orvex::test::UiRig;

namespace {

// What the simulator holds at power-on, as the panel's table must show it after a read.
struct Expect {
    const char* name;
    int entry;
    bool scene;
    int value;
};
const Expect kPowerOn[] = {
    {"ColorTemp", int(Scene::ColorTemp), true, 1},
    {"GainSw", int(Scene::GainSw), true, 1},
    {"IrisMode", int(Scene::IrisMode), true, 1},
    {"WhiteBal", int(Scene::WhiteBal), true, 2},
    {"AgcSw", int(Scene::AgcSw), true, 1},
    {"ShutterMode", int(Scene::ShutterMode), true, 1},
    {"DtlSw", int(Scene::DtlSw), true, 3},
    {"BarSw", int(Scene::BarSw), true, 0},
    {"Contrast", int(Scene::Contrast), true, 1},
    {"CamMode", int(Scene::CamMode), true, 0},
    {"HighGain", int(Scene::HighGain), true, 6},
    {"MaxGain", int(Scene::MaxGain), true, 12},
    {"AgcLimit", int(Scene::AgcLimit), true, 12},
    {"RedGain", int(Scene::RedGain), true, 12},
    {"BlueGain", int(Scene::BlueGain), true, -10},
    {"RedBlack", int(Scene::RedBlack), true, 3},
    {"BlueBlack", int(Scene::BlueBlack), true, -3},
    {"MasterGain", int(Scene::MasterGain), true, 20},
    {"MasterBlack", int(Scene::MasterBlack), true, -15},
    {"IrisLevel", int(Scene::IrisLevel), true, 30},
    {"GammaSw", int(Cam::GammaSw), false, 1},
    {"KneeSw", int(Cam::KneeSw), false, 0},
    {"WhiteClipSw", int(Cam::WhiteClipSw), false, 1},
    {"PresetShutter", int(Cam::PresetShutter), false, 3},
    {"TriggerShutter", int(Cam::TriggerShutter), false, 0},
    {"GOnSyncSw", int(Cam::GOnSyncSw), false, 1},
    {"GlInImpedance", int(Cam::GlInImpedance), false, 0},
    {"IdMode", int(Cam::IdMode), false, 1},
    {"TitleMode", int(Cam::TitleMode), false, 2},
    {"IrisGateMode", int(Cam::IrisGateMode), false, 2},
    {"LensType", int(Cam::LensType), false, 0},
    {"ShadingMode", int(Cam::ShadingMode), false, 1},
    {"FieldFrameSw", int(Cam::FieldFrameSw), false, 0},
    {"IrisGateSize", int(Cam::IrisGateSize), false, 2},
    {"IrisGateH", int(Cam::IrisGateH), false, 7},
    {"IrisGateV", int(Cam::IrisGateV), false, 3},
    {"ScCoarse", int(Cam::ScCoarse), false, 1},
    {"ScFine", int(Cam::ScFine), false, -5},
    {"HPhase", int(Cam::HPhase), false, 8},
    {"VarShutter", int(Cam::VarShutter), false, 300},
    {"LensSpeed", int(Cam::LensSpeed), false, 3},
    {"LensCloseLimit", int(Cam::LensCloseLimit), false, -30},
    {"LensOpenLimit", int(Cam::LensOpenLimit), false, 25},
    {"RedShading", int(Cam::RedShading), false, 4},
    {"GreenShading", int(Cam::GreenShading), false, -4},
    {"BlueShading", int(Cam::BlueShading), false, 7},
};

// Boxes other than the confirmation questions of the menus.
QString problems(const orvex::test::ScriptedPrompter& p) {
    QStringList out;
    for (const auto& b : p.boxes) {
        if (b.type != orvex::Prompter::Question)
            out << b.text;
    }
    return out.join(QStringLiteral(" | "));
}

// How often the link said text in its boxes (each counts its repeats while open).
qint64 timesSaid(const orvex::Session& s, const QString& text) {
    qint64 n = 0;
    for (const orvex::LinkBoxes::Box& b : s.linkBoxes.open()) {
        if (b.text == text)
            n += b.count;
    }
    return n;
}

QStringList wrongValues(E2eRig& rig) {
    QStringList wrong;
    for (const Expect& e : kPowerOn) {
        const int got = e.scene ? rig.work(Scene(e.entry)) : rig.cam(Cam(e.entry));
        if (got != e.value)
            wrong << QStringLiteral("%1=%2 (want %3)").arg(e.name).arg(got).arg(e.value);
    }
    return wrong;
}

// The frames the simulator logged as received writes, in order ("30/18 EC 00").
QStringList writesLogged(const QByteArray& log) {
    QStringList out;
    for (const QByteArray& line : log.split('\n')) {
        const int at = line.indexOf(" write ");
        if (line.contains(" rx ") && at > 0)
            out << QString::fromLatin1(line.mid(at + 7, 11));
    }
    return out;
}

}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() {
        QTest::addColumn<bool>("paceByTick");
        QTest::newRow("sent on completion") << false;
        QTest::newRow("paced by the tick") << true;
    }
    void blockRead_landsTheCamerasValues_andWriteSendsExactlyThemBack() {
        E2eRig rig;
        QVERIFY(rig.start(QByteArray(), {}));
        rig.main->findChild<QAction*>("BlockRead")->trigger();
        QVERIFY(rig.waitIdle());
        QCOMPARE(wrongValues(rig), QStringList());
        // All three windows show them.
        QVERIFY(UiRig::pressed(rig.main.get(), "DtlSel(3)"));
        QCOMPARE(UiRig::text(rig.main.get(), "GainBDsp"), QStringLiteral("-10"));
        QCOMPARE(rig.main->findChild<QScrollBar*>("VScroll1")->value(), -15);
        QCOMPARE(UiRig::text(rig.main.get(), "GainMaxDsp"), QStringLiteral(" 12dB"));
        QCOMPARE(UiRig::text(rig.main->lensWindow(), "PosiHDsp"), QStringLiteral("7"));
        QVERIFY(UiRig::pressed(rig.main->lensWindow(), "ShtPresetSel(3)"));
        QCOMPARE(rig.main->lensWindow()->findChild<QScrollBar*>("VScroll2")->value(), -30);
        QCOMPARE(UiRig::text(rig.main->processWindow(), "ScFvalue"), QStringLiteral("-5"));
        QVERIFY(UiRig::pressed(rig.main->processWindow(), "GammaCont(1)"));
        QCOMPARE(problems(*rig.prompter), QString());

        rig.main->findChild<QAction*>("BlockWrite")->trigger();
        QVERIFY(rig.waitIdle());
        const CamSimState state = rig.sim.state();
        QVERIFY2(state.ok(), qPrintable(state.error));
        QCOMPARE(rig.camera().count("writes"), 36);
        QCOMPARE(rig.camera().count("mismatches"), 0);
        QCOMPARE(state.violationTotal(), 0);
        // What the monitors last showed is on the line.
        QVERIFY(!rig.main->sendMonitor()->label()->text().isEmpty());
        QVERIFY(!rig.main->receiveMonitor()->label()->text().isEmpty());
    }

    void everySingleAdjustment_reachesTheCamerasRegisters() {
        E2eRig rig;
        QVERIFY(rig.start(QByteArray(), {}));
        ui::MainWindow& m = *rig.main;
        UiRig::click(&m, "WhtPresetSel(1)");
        UiRig::click(&m, "WhtPresetSel(0)");
        UiRig::click(&m, "GainSel(2)");
        UiRig::click(&m, "DtlSel(1)");
        UiRig::click(&m, "ContrastSel(1)");
        UiRig::click(&m, "ContrastSel(0)");
        UiRig::click(&m, "BarcamSel(1)");
        m.findChild<QScrollBar*>("VScroll4")->setValue(-20);
        m.findChild<QScrollBar*>("VScroll1")->setValue(5);
        UiRig::click(&m, "AgcSel(2)");  // the AGC limit is in use with AGC ON
        m.findChild<ui::SpinButton*>("AgcLimitAdj")->downArrow()->click();
        UiRig::click(m.lensWindow(), "IdDspSel(2)");
        UiRig::click(m.lensWindow(), "IrisGateSel(3)");
        UiRig::click(m.lensWindow(), "ExtTrigSel(3)");
        UiRig::click(m.lensWindow(), "ShtPresetSel(7)");
        m.lensWindow()->findChild<QScrollBar*>("VScroll3")->setValue(100);
        m.lensWindow()->findChild<ui::SpinButton*>("PosiHAdj")->upArrow()->click();
        UiRig::click(m.lensWindow(), "LensSel(1)");
        m.lensWindow()
            ->findChild<QCheckBox*>("OpenAdjChk")
            ->click();  // the DC iris controls are in use with a DC lens
        m.lensWindow()->findChild<ui::SpinButton*>("SpeedAdj")->upArrow()->click();
        m.lensWindow()->findChild<QLineEdit*>("TitleChr")->setText("STUDIO 1");
        m.lensWindow()->findChild<QPushButton*>("TtOkSw")->click();
        UiRig::click(m.processWindow(), "GSyncCont(1)");
        UiRig::click(m.processWindow(), "GSyncCont(0)");
        UiRig::click(m.processWindow(), "GlInCont(1)");
        m.processWindow()->findChild<QScrollBar*>("VScroll5")->setValue(-1);
        m.processWindow()->findChild<ui::SpinButton*>("Spin2")->upArrow()->click();
        UiRig::click(m.processWindow(), "FldCont(1)");
        UiRig::click(m.processWindow(), "KneeCont(1)");
        QVERIFY(rig.waitIdle());

        const CamSimState::Camera c = rig.camera();
        QCOMPARE(c.bits(0x20, 0x00), 0x00);
        QCOMPARE(c.bits(0x20, 0x01), 0x40);
        QCOMPARE(c.bits(0x20, 0x07), 0x04);
        QCOMPARE(c.bits(0x20, 0x08), 0x01);
        QCOMPARE(c.word(0x18), 0xEC00);
        QCOMPARE(c.word(0x2B), 0x0500);
        QCOMPARE(c.bits(0x20, 0x04), 0x29);
        QCOMPARE(c.bits(0x28, 0x08), 0x11);
        QCOMPARE(c.bits(0x28, 0x00), 0xDA);
        QCOMPARE(c.bits(0x20, 0x05), 0xF9);
        QCOMPARE(c.word(0x38), 0x0064);
        QCOMPARE(c.bits(0x28, 0x04), 0x06);
        QCOMPARE(c.word(0x3A), 0x1000);
        QCOMPARE(c.title, QByteArray("STUDIO 1    "));
        QCOMPARE(c.bits(0x20, 0x11), 0x80);
        QCOMPARE(c.word(0x33), 0x7FC0);
        QCOMPARE(c.bits(0x28, 0x01), 0x55);
        QCOMPARE(c.bits(0x20, 0x02), 0x0E);
        QCOMPARE(rig.sim.state().violationTotal(), 0);
        QVERIFY(rig.prompter->boxes.isEmpty());
    }

    void multiCamera_addressesEachCameraByItsId() {
        E2eRig rig;
        QVERIFY(rig.start("Control mode= PDM\r\n", {"--mode", "pdm", "--ids", "A1,B2"}));
        ui::MainWindow& m = *rig.main;
        m.lensWindow()->findChild<QLineEdit*>("IdChr")->setText("A1");
        m.lensWindow()->findChild<QPushButton*>("IdOkSw")->click();
        m.findChild<QScrollBar*>("VScroll4")->setValue(7);
        m.findChild<QPushButton*>(QStringLiteral("CamSel(%1)").arg(2))->click();
        m.lensWindow()->findChild<QLineEdit*>("IdChr")->setText("B2");
        m.lensWindow()->findChild<QPushButton*>("IdOkSw")->click();
        m.findChild<QScrollBar*>("VScroll4")->setValue(-7);
        QVERIFY(rig.waitIdle());
        const CamSimState state = rig.sim.state();
        QVERIFY(state.cameraById(" A1") && state.cameraById(" B2"));
        QCOMPARE(state.cameraById(" A1")->word(0x18), 0x0700);
        QCOMPARE(state.cameraById(" B2")->word(0x18), 0xF900);
        // A camera the unit does not have never answers: the panel says so and goes on.
        m.findChild<QPushButton*>(QStringLiteral("CamSel(%1)").arg(3))->click();
        m.findChild<QScrollBar*>("VScroll4")->setValue(3);
        m.findChild<QPushButton*>(QStringLiteral("CamSel(%1)").arg(2))->click();
        m.findChild<QScrollBar*>("VScroll5")->setValue(4);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.s->linkBoxes.texts(), QStringList{"No Acknowledge"});
        QCOMPARE(rig.s->linkBoxes.open().first().camera, 3);
        QCOMPARE(rig.sim.state().cameraById(" B2")->word(0x1A), 0x0400);
        QCOMPARE(rig.sim.state().count("foreign"), 1);
        QCOMPARE(rig.sim.state().violationTotal(), 0);
    }

    // What scripts/run --demo-multi sets up: its data file brings the simulator's IDs in.
    void multiCameraDemo_dataFileBringsTheIds_andEachCameraTakesItsOwn() {
        E2eRig rig;
        QVERIFY(QFile::copy(QStringLiteral(DEMO_DAT),
                            QDir(rig.dir.path()).filePath(QStringLiteral("ORVX.DAT"))));
        QVERIFY(rig.start("Control mode= PDM\r\n", {"--mode", "pdm", "--ids", "A1,B2,C3"}));
        ui::MainWindow& m = *rig.main;
        m.loadFile();
        QCOMPARE(m.findChild<QLabel*>(QStringLiteral("CamIDdsp(%1)").arg(2))->text(),
                 QStringLiteral(" B2"));
        for (int cam = 1; cam <= 3; ++cam) {
            m.findChild<QPushButton*>(QStringLiteral("CamSel(%1)").arg(cam))->click();
            m.findChild<QScrollBar*>("VScroll4")->setValue(10 * cam);
        }
        QVERIFY(rig.waitIdle());
        const CamSimState state = rig.sim.state();
        for (const char* id : {" A1", " B2", " C3"})
            QVERIFY2(state.cameraById(id), id);
        QCOMPARE(state.cameraById(" C3")->word(0x18), 0x1E00);
        QCOMPARE(rig.prompter->texts(), QStringList{"Load file ?"});  // no time-out anywhere
        QCOMPARE(state.violationTotal(), 0);
    }

    void oneWay_sendsWithItsPrefix_andReadsNothing() {
        E2eRig rig;
        QVERIFY(rig.start("Control mode= KMW\r\n", {"--mode", "kmw"}));
        rig.main->findChild<QScrollBar*>("VScroll4")->setValue(9);
        UiRig::click(rig.main.get(), "DtlSel(0)");
        rig.main->findChild<QAction*>("MemorySet")->trigger();
        QVERIFY(QTest::qWaitFor([&] { return rig.s->link.queueLength() == 0; }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return rig.camera().count("stores") == 1; }, 5000));
        QCOMPARE(rig.camera().word(0x18), 0x0900);
        QCOMPARE(rig.camera().bits(0x20, 0x07), 0x00);
        QVERIFY(rig.main->sendMonitor()->label()->text().startsWith("06 02 "));
        QVERIFY(rig.main->receiveMonitor()->label()->text().isEmpty());
        QCOMPARE(rig.camera().count("acks"), 0);
        QCOMPARE(rig.sim.state().violationTotal(), 0);
    }

    void faultyLine_blockReadStillEndsWithEveryValueRight() {
        E2eRig rig;
        QVERIFY(rig.start(QByteArray(),
                          {"--seed", "7", "--nak-rate", "0.2", "--split-answers", "--split-gap-ms",
                           "30", "--noise-rate", "0.3", "--bad-answer-rate", "0.1"}));
        rig.main->findChild<QAction*>("BlockRead")->trigger();
        QVERIFY(rig.waitIdle(30000));
        QCOMPARE(wrongValues(rig), QStringList());
        rig.main->findChild<QAction*>("BlockWrite")->trigger();
        QVERIFY(rig.waitIdle(30000));
        const CamSimState state = rig.sim.state();
        QVERIFY2(state.violationTotal() == 0, qPrintable(state.violationSummary()));
        QCOMPARE(rig.camera().count("mismatches"), 0);
        QVERIFY(state.count("injected-naks") > 0);
        QVERIFY(state.count("split-answers") > 0);
        QVERIFY(state.count("noise-bytes") > 0);
        QCOMPARE(problems(*rig.prompter), QString());
    }

    // The camera stops taking bytes for three seconds in the middle of a stream of adjustments
    // and refuses many frames with NAK; what the line held meanwhile reaches it late, and its
    // replies come back in a burst. No parameter may be marked confirmed with a value the
    // camera does not hold, and the frames after the burst wait for their own replies.
    void stoppedLine_underNaks_confirmsOnlyWhatTheCameraHolds_data() {
        QTest::addColumn<int>("seed");
        for (int seed : {1, 2})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void stoppedLine_underNaks_confirmsOnlyWhatTheCameraHolds() {
        QFETCH(int, seed);
        E2eRig rig;
        QVERIFY(rig.start(QByteArray(), {"--seed", QString::number(seed), "--nak-rate", "0.3"}));
        QVERIFY(rig.waitIdle());
        orvex::test::paintAcrossAStop(
            *rig.s, seed, [&] { return rig.sim.pause(); }, [&] { return rig.sim.resume(); });
        QVERIFY(rig.waitIdle(30000));
        QCOMPARE(orvex::test::confirmedButNotHeld(*rig.s, 0, rig.camera()), QStringList());
        // A frame given up while the camera stood still reached it before the reply to the one
        // before had gone out; after those, every frame waited for its own reply.
        const qint64 givenUp = timesSaid(*rig.s, QStringLiteral("No Acknowledge"));
        const CamSimState state = rig.sim.state();
        QVERIFY(givenUp >= 2);
        QVERIFY2(state.violation("ack-pending") <= givenUp, qPrintable(state.violationSummary()));
        QCOMPARE(state.violationTotal(), state.violation("ack-pending"));
    }

    void silentCamera_givesNoAcknowledge_andThePanelGoesOn() {
        E2eRig rig;
        QVERIFY(rig.start(QByteArray(), {"--mute-after", "1"}));
        rig.main->findChild<QScrollBar*>("VScroll4")->setValue(1);
        rig.main->findChild<QScrollBar*>("VScroll5")->setValue(2);
        rig.main->findChild<QScrollBar*>("VScroll6")->setValue(3);
        QVERIFY(rig.waitIdle());
        // One box, which counts the second time while it is open.
        QCOMPARE(rig.s->linkBoxes.texts(), QStringList{"No Acknowledge (2)"});
        QCOMPARE(rig.s->linkBoxes.open()[0].title, QStringLiteral("Acknowledge"));
        QCOMPARE(problems(*rig.prompter), QString());
        QCOMPARE(rig.main->sendMonitor()->label()->text().left(12), QStringLiteral("02 04 30 21 "));
        QCOMPARE(rig.camera().word(0x18), 0x0100);
    }

    // Without cancel a Read of a silent camera takes 32 x 1.2 s, counted in one box.
    void silentCamera_blockReadEndsOnCancel_andRaisesNoBoxOfTheCancelledRequests_data() {
        QTest::addColumn<int>("boxesBefore");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<QString>("summary");
        QTest::newRow("while the first request awaits its ACK")
            << 0 << "Reading 0 / 32" << "Read cancelled at 0 / 32; 31 not sent at ";
        // Its answer is not waited for: the second request is on the line.
        QTest::newRow("after its No Acknowledge")
            << 1 << "Reading 1 / 32" << "Read cancelled at 1 / 32; 30 not sent at ";
    }
    void silentCamera_blockReadEndsOnCancel_andRaisesNoBoxOfTheCancelledRequests() {
        QFETCH(int, boxesBefore);
        QFETCH(QString, progress);
        QFETCH(QString, summary);
        E2eRig rig;
        QVERIFY(rig.start(QByteArray(), {"--mute-after", "0"}));
        rig.main->show();
        rig.main->findChild<QAction*>("BlockRead")->trigger();
        QVERIFY(QTest::qWaitFor([&] { return rig.s->link.ackWait() > 0; }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return !rig.s->linkBoxes.open().isEmpty(); },
                                boxesBefore > 0 ? 5000 : 0) == (boxesBefore > 0));
        if (boxesBefore > 0)
            QVERIFY(QTest::qWaitFor([&] { return rig.s->link.ackWait() > 0; }, 5000));
        QTRY_COMPARE(rig.main->blockStatus()->progressText(), progress);

        QElapsedTimer took;
        took.start();
        QTest::mouseClick(rig.main->blockStatus()->cancelButton(), Qt::LeftButton);
        QVERIFY2(rig.main->statusNotes()->doneText().startsWith(summary),
                 qPrintable(rig.main->statusNotes()->doneText()));
        // The request on the line ends within its acknowledgement wait, quietly.
        QVERIFY(rig.waitIdle(2 * kAckTimeoutTicks * kTimer2Ms));
        QVERIFY(took.elapsed() < 2 * kAckTimeoutTicks * kTimer2Ms);
        QTest::qWait(3 * kTimer3Ms);
        const QStringList boxes = boxesBefore > 0 ? QStringList{"No Acknowledge"} : QStringList{};
        QCOMPARE(rig.s->linkBoxes.texts(), boxes);
        QCOMPARE(problems(*rig.prompter), QString());
        // The panel goes on: the next adjustment goes out.
        rig.main->findChild<QScrollBar*>("VScroll4")->setValue(3);
        QTRY_COMPARE(rig.main->sendMonitor()->label()->text().left(15),
                     QStringLiteral("02 04 30 18 03 "));
    }

    void unpluggedLine_holdsTheQueue_andDeliversItWhenTheDeviceReturns() {
        E2eRig rig;
        QVERIFY(rig.start(QByteArray(), {"--log"}));
        QVERIFY(rig.waitIdle());
        rig.sim.stop();  // the far end goes: the device node and its line vanish
        QVERIFY(QTest::qWaitFor([&] { return rig.s->offline(); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return !rig.prompter->boxes.isEmpty(); }, 5000));
        QVERIFY(rig.main->findChild<QLabel*>("Condition")->text().endsWith("OFFLINE"));
        ui::MainWindow& m = *rig.main;
        m.findChild<QScrollBar*>("VScroll4")->setValue(1);
        m.findChild<QScrollBar*>("VScroll5")->setValue(2);
        m.findChild<QScrollBar*>("VScroll6")->setValue(3);
        m.findChild<QScrollBar*>("VScroll7")->setValue(4);
        QTest::qWait(1500);  // no time-outs while it is gone
        QCOMPARE(rig.prompter->boxes.size(), 1);
        QVERIFY(rig.prompter->boxes[0].text.startsWith("デバイスをオープンできない\n"));
        QCOMPARE(rig.s->link.queueLength(), 4);

        QFile::remove(rig.sim.logPath());
        QVERIFY(rig.sim.start({"--log"}));  // plugged in again, under the same name
        QVERIFY(rig.waitIdle());
        QCOMPARE(writesLogged(rig.sim.log()),
                 (QStringList{"30/18 01 00", "30/1A 02 00", "30/21 03 00", "30/23 04 00"}));
        QCOMPARE(rig.main->findChild<QLabel*>("Condition")->text(),
                 QStringLiteral("NTSC  COM1  9600  SVW"));
        QCOMPARE(rig.prompter->boxes.size(), 1);
        QCOMPARE(rig.sim.state().violationTotal(), 0);
    }

    // The program itself, on offscreen, ended by a signal: the port is closed as by the Exit
    // command (Qt's lock file for the line goes with it), no question is asked (nobody could
    // answer it), and the exit status is 0.
    void signal_endsTheProgramTheOrderlyWay_data() {
        QTest::addColumn<int>("sig");
        QTest::addColumn<bool>("lineThere");  // otherwise a start-up box waits for an answer
        QTest::newRow("SIGTERM") << int(SIGTERM) << true;
        QTest::newRow("SIGHUP") << int(SIGHUP) << true;
        QTest::newRow("SIGINT") << int(SIGINT) << true;
        QTest::newRow("SIGTERM during the start-up box") << int(SIGTERM) << false;
    }
    void signal_endsTheProgramTheOrderlyWay() {
        QFETCH(int, sig);
        QFETCH(bool, lineThere);
        QTemporaryDir dir;
        test::SimProcess sim(QStringLiteral(CAMSIM_EXE), dir.path());
        QVERIFY(sim.start({}));
        // The lock is named after the device's own path (not the link to it), without "/dev/",
        // its slashes made underscores.
        QString lockName = QFileInfo(sim.link()).canonicalFilePath();
        QVERIFY(lockName.startsWith(QLatin1String("/dev/")));
        lockName.remove(0, 5);
        lockName.replace(QLatin1Char('/'), QLatin1Char('_'));
        lockName.prepend(QStringLiteral("LCK.."));
        const auto lockFile = [&] {
            for (const char* d : {"/var/lock", "/run/lock", "/etc/locks", "/var/spool/locks",
                                  "/var/spool/uucp", "/tmp", "/var/tmp", "/var/lock/lockdev"}) {
                const QString path = QDir(QString::fromLatin1(d)).filePath(lockName);
                if (QFileInfo::exists(path))
                    return path;
            }
            return QString();
        };
        // A lock a killed program left for a pseudo-terminal of the same number may be there;
        // it holds nothing (its process is gone) and the panel's open takes its place.
        const auto heldByALiveProgram = [&] {
            const QString path = lockFile();
            qint64 pid = 0;
            QString host, app;
            return !path.isEmpty() && QLockFile(path).getLockInfo(&pid, &host, &app) &&
                   ::kill(pid_t(pid), 0) == 0;
        };
        QVERIFY(!heldByALiveProgram());

        QProcess panel;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ORVX_COM1", lineThere ? sim.link() : dir.filePath("no-such-device"));
        env.insert("ORVX_REPORT_SHOWN", "1");
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        panel.setProcessEnvironment(env);
        panel.setWorkingDirectory(dir.path());
        panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // No API servers: their fixed ports may be held by another run.
        panel.start(QStringLiteral(PANEL_EXE), {QStringLiteral("--no-api")});
        QVERIFY(panel.waitForStarted(5000));
        if (lineThere) {
            QByteArray out;
            while (!out.contains("shown") && panel.waitForReadyRead(10000))
                out += panel.readAllStandardOutput();
            QVERIFY2(out.contains("shown"), out.constData());
            QTRY_VERIFY_WITH_TIMEOUT(!lockFile().isEmpty(), 5000);  // the line is held
        } else {
            // The open error's box holds start-up in its own event loop; the window only
            // shows once it is answered, so there is nothing to wait for but time.
            QTest::qWait(3000);
            QCOMPARE(panel.state(), QProcess::Running);
        }

        QCOMPARE(::kill(pid_t(panel.processId()), sig), 0);
        const bool ended = panel.waitForFinished(10000);
        if (!ended) {
            panel.kill();
            panel.waitForFinished(5000);
        }
        QVERIFY2(ended, "the panel did not end (a question on screen?)");
        QCOMPARE(panel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(panel.exitCode(), 0);
        QVERIFY2(lockFile().isEmpty(), qPrintable(lockFile()));  // closed, not just abandoned
        QVERIFY(sim.stop() == 0);
    }
};

QTEST_MAIN(EndToEndTest)
#include "test_e2e.moc"

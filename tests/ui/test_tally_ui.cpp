// Tally in the windows: the lamps on the CAMERA NO buttons and the status line, the guard's
// question and its refusal with the way to override, a paint drag never held, a fade held only
// for the switches it sets, and the preferences' tally section.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QUdpSocket>

#include "detail/PreferencesDialog.h"
#include "detail/TallyPreferences.h"
#include "main/StatusNotes.h"
#include "main/TallyLamps.h"
#include "support/TallyPackets.h"
#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;

// The test table and QFETCH carry GuardMode inside a QVariant, so Qt has to know the enum as a
// metatype. The macro specialises a Qt template and so must stand at global scope, outside the
// anonymous namespace below.
Q_DECLARE_METATYPE(orvex::GuardMode)

namespace {

// The panel with tally set up in the given guard mode.
struct TallyRig : UiRig {
    // The settings text decides how many cameras the panel has: the default gives the row of
    // camera buttons, an empty one the single-camera panel. Tally is switched on through
    // setPreferences after the base has built the windows, the same path by which the lamp test
    // switches it off again.
    explicit TallyRig(GuardMode mode, const QByteArray& settings = "Control mode= PDM\r\n")
        : UiRig(settings) {
        Preferences prefs;
        prefs.tally.enabled = true;
        // Packets are handed straight to takeDatagram, so no test that uses this rig needs to know
        // a port.
        prefs.tally.port = 0;
        prefs.tally.guard = mode;
        prefs.tally.silenceMs = 0;
        s.setPreferences(prefs);
        // Whatever the set-up queued is dropped, so that the exact comparisons of queued() see
        // only what the test's own actions send.
        clearQueue();
    }
    // Sends one packet with the first display's right lamp red (programme) and the second's green
    // (preview). With several cameras address 2 lights the strip of camera 2; the single camera
    // answers to address 0. To take camera 1 off air again a test names it as the preview, as in
    // tally(3, 1).
    void tally(int programme, int preview) {
        s.tally.takeDatagram(
            test::Umd5Packet(0, {{programme, test::kRightRed}, {preview, test::kRightGreen}}),
            QHostAddress::LocalHost);
    }
    ui::TallyLamps& lamps() { return *main.tallyLamps(); }
    // Turns the eight strips into one string, camera 1 first, so that a single comparison also
    // catches a lamp lit on the wrong camera: "-PV-----" is camera 2 on programme and camera 3 on
    // preview. The dash is the fallback for every other lamp value.
    QString strips() {
        QString out;
        for (int n = 1; n <= 8; ++n) {
            const TallyLamp l = lamps().strip(n);
            out += l == TallyLamp::Programme ? 'P'
                   : l == TallyLamp::Preview ? 'V'
                   : l == TallyLamp::NoTally ? '?'
                                             : '-';
        }
        return out;
    }
    // Keeps only the guard's prompts, which contain ON AIR. A test that allows no box of any kind
    // looks at prompter->boxes instead.
    QStringList questions() const { return prompter->texts().filter(QStringLiteral("ON AIR")); }
};

}  // namespace

// Each test builds its own rig, so no lamp, queued frame or waiting answer carries over to the
// next. A slot ending in _data only fills the table for its namesake, which Qt Test then runs once
// per row.
class TestTallyUi : public QObject {
    Q_OBJECT
private slots:
    void lamps_followTheCutsAndTheChosenCamera();
    void lamps_singleCameraShowsOnlyTheStatusLamp();
    void bar_isAskedOnAir_andCancelLeavesCam();
    void block_saysHowToOverride_andShiftDoesIt();
    void autoBlack_askedOnlyOnTheLiveCamera();
    void paintDrag_onAir_isNeverHeld();
    void fades_onAir_heldOnlyForTheSwitchesTheySet_data();
    void fades_onAir_heldOnlyForTheSwitchesTheySet();
    void heldButtons_goBackAndTheirRulesStay_data();
    void heldButtons_goBackAndTheirRulesStay();
    void preferences_tallySectionIsStoredAndListens();
};

void TestTallyUi::lamps_followTheCutsAndTheChosenCamera() {
    TallyRig rig(GuardMode::Ask);
    // Tally is on but nothing has been heard yet. That must look different from off air, or the
    // operator would take silence for a camera that is free.
    QCOMPARE(rig.strips(), QStringLiteral("????????"));
    QCOMPARE(rig.lamps().statusText(), QStringLiteral("no tally"));
    rig.tally(2, 3);
    QCOMPARE(rig.strips(), QStringLiteral("-PV-----"));
    QCOMPARE(rig.lamps().statusText(), QStringLiteral("off air"));  // camera 1 is chosen
    // No new packet is sent here: the status line has to follow the choice of camera from the
    // state already heard.
    rig.click(&rig.main, QStringLiteral("CamSel(2)"));
    QCOMPARE(rig.lamps().statusText(), QStringLiteral("ON AIR"));
    // The two cameras swap roles while camera 2 stays chosen, so the strips and the status line
    // must both change on the packet alone.
    rig.tally(3, 2);
    QCOMPARE(rig.strips(), QStringLiteral("-VP-----"));
    QCOMPARE(rig.lamps().statusText(), QStringLiteral("PREVIEW"));
    // The strips lie inside their buttons, along the foot: the layout does not move.
    QWidget* button = UiRig::find(&rig.main, QStringLiteral("CamSel(3)"));
    QWidget* strip = UiRig::find(&rig.main, QStringLiteral("TallyStrip(3)"));
    QCOMPARE(strip->parentWidget(), button);
    QVERIFY(strip->isVisibleTo(button));
    QVERIFY(button->rect().contains(strip->geometry()));
    // The strip covers part of its button. Without this attribute a click on that part would go to
    // the strip first and not directly to the button.
    QVERIFY(strip->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Switched off, the strips go dark and the status text is empty, unlike the question marks and
    // "no tally" of a panel that listens but has heard nothing.
    Preferences prefs = rig.s.preferences();
    prefs.tally.enabled = false;
    rig.s.setPreferences(prefs);
    QCOMPARE(rig.strips(), QStringLiteral("--------"));
    QCOMPARE(rig.lamps().statusText(), QString());
}

void TestTallyUi::lamps_singleCameraShowsOnlyTheStatusLamp() {
    TallyRig rig(GuardMode::Ask, QByteArray());
    // Address 0 is on programme, yet the strips stay dark: with one camera the lamp in the status
    // bar alone carries the tally.
    rig.tally(0, 1);
    QCOMPARE(rig.strips(), QStringLiteral("--------"));
    QCOMPARE(rig.lamps().statusText(), QStringLiteral("ON AIR"));
    auto* lamp = UiRig::find(&rig.main, QStringLiteral("StatusTally"));
    QCOMPARE(lamp->parentWidget(), rig.main.statusBar());
}

void TestTallyUi::bar_isAskedOnAir_andCancelLeavesCam() {
    TallyRig rig(GuardMode::Ask);
    rig.tally(1, 2);
    // The question is put while the click is being handled, so the answer must be waiting
    // beforehand. It is used up by the first question; the second click finds the list empty and
    // counts as OK.
    rig.prompter->answers << Prompter::Cancel;
    rig.click(&rig.main, QStringLiteral("BarcamSel(1)"));
    QCOMPARE(rig.questions(),
             QStringList{"Camera 1 is ON AIR: put colour bars on its output (BAR)?"});
    QVERIFY(UiRig::pressed(&rig.main, QStringLiteral("BarcamSel(0)")));
    QCOMPARE(rig.queued(), QStringList());
    // A cancelled press must leave three things alone: the pressed button, the queue to the camera
    // and the value in the working set.
    QCOMPARE(int(rig.work(Scene::BarSw)), 0);
    rig.click(&rig.main, QStringLiteral("BarcamSel(1)"));  // OK this time
    QVERIFY(UiRig::pressed(&rig.main, QStringLiteral("BarcamSel(1)")));
    QCOMPARE(rig.queued(), QStringList{"20/08 01 FE"});
    // Back to CAM is never asked.
    rig.click(&rig.main, QStringLiteral("BarcamSel(0)"));
    // One question for the cancelled press and one for the accepted press; a third would mean that
    // going back to CAM was guarded too.
    QCOMPARE(rig.questions().size(), 2);
}

void TestTallyUi::block_saysHowToOverride_andShiftDoesIt() {
    TallyRig rig(GuardMode::Block);
    rig.tally(1, 2);
    rig.click(&rig.main, QStringLiteral("BarcamSel(1)"));
    QVERIFY(UiRig::pressed(&rig.main, QStringLiteral("BarcamSel(0)")));
    // Block mode refuses through the status bar and not with a box, so this message is the
    // operator's only hint at the override.
    QVERIFY2(rig.main.statusBar()->currentMessage().contains(QLatin1String("Hold Shift")),
             qPrintable(rig.main.statusBar()->currentMessage()));
    QCOMPARE(rig.queued(), QStringList());
    QWidget* bar = UiRig::find(&rig.main, QStringLiteral("BarcamSel(1)"));
    // The event is sent directly because it has to carry the Shift modifier.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::ShiftModifier, bar->rect().center());
    QVERIFY(UiRig::pressed(&rig.main, QStringLiteral("BarcamSel(1)")));
    QCOMPARE(rig.queued(), QStringList{"20/08 01 FE"});
    // Checked at the end, so it covers both the refusal and the override.
    QVERIFY(rig.prompter->boxes.isEmpty());
}

void TestTallyUi::autoBlack_askedOnlyOnTheLiveCamera() {
    TallyRig rig(GuardMode::Ask);
    // Camera 2 is live and camera 1, the chosen one, is on preview. The guard must look at the
    // chosen camera, not at whether some camera is on air.
    rig.tally(2, 1);
    rig.click(&rig.main, QStringLiteral("AutoBlack"));  // camera 1: on preview only
    QVERIFY(rig.questions().isEmpty());
    QCOMPARE(rig.queued(), QStringList{"40/20"});
    rig.clearQueue();
    rig.click(&rig.main, QStringLiteral("CamSel(2)"));
    // Choosing a camera may queue frames of its own; they are cleared so that the empty queue
    // below speaks for the cancelled AUTO BLACK alone.
    rig.clearQueue();
    // The unasked run on camera 1 may have left this window open. Hidden now, it can only be
    // visible at the end if the cancelled run showed it.
    rig.main.messageWindow()->hide();
    rig.prompter->answers << Prompter::Cancel;
    rig.click(&rig.main, QStringLiteral("AutoBlack"));
    QCOMPARE(rig.questions(),
             QStringList{"Camera 2 is ON AIR: run AUTO BLACK (it closes the iris)?"});
    QCOMPARE(rig.queued(), QStringList());
    QVERIFY2(rig.main.messageWindow()->isHidden(), "nothing is shown as doing");
}

void TestTallyUi::paintDrag_onAir_isNeverHeld() {
    // Block is the stricter mode: if the guard held a drag here, the value would stay at 0 and a
    // refusal would appear in the status bar.
    TallyRig rig(GuardMode::Block);
    rig.tally(1, 2);
    auto* bar = UiRig::find<QScrollBar>(&rig.main, QStringLiteral("VScroll4"));
    // At 0 the thumb sits in the middle of the bar.
    const QPoint thumb = bar->rect().center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, thumb);
    // Ten moves of 2 pixels each, up to 20, make many small changes in one gesture, and a guard
    // that acted on any of them would break the drag.
    for (int dy = 2; dy <= 20; dy += 2)
        QTest::mouseMove(bar, thumb - QPoint(0, dy));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, thumb - QPoint(0, 20));
    // Only the sign is checked, since the value reached for 20 pixels depends on the height of the
    // bar and its style.
    QVERIFY2(rig.work(Scene::RedGain) > 0, qPrintable(QString::number(rig.work(Scene::RedGain))));
    QVERIFY(!rig.queued().isEmpty());
    QVERIFY(rig.prompter->boxes.isEmpty());
    QCOMPARE(rig.main.statusBar()->currentMessage(), QString());
}

void TestTallyUi::fades_onAir_heldOnlyForTheSwitchesTheySet_data() {
    QTest::addColumn<GuardMode>("mode");
    QTest::addColumn<QString>("how");  // Ctrl+Shift+3, or scene 3's button with a fade time
    QTest::addColumn<bool>("bars");    // scene 3 has BAR; else it differs in the paint only
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("fades");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("told");
    // An answer of 0 in the table means that none is queued, because no question is expected in
    // that row.
    const int ok = Prompter::Ok;
    const int cancel = Prompter::Cancel;
    QTest::newRow("ask, keys, bars, Cancel")
        << GuardMode::Ask << "keys" << true << cancel << false << true << false;
    QTest::newRow("ask, keys, bars, OK")
        << GuardMode::Ask << "keys" << true << ok << true << true << false;
    QTest::newRow("ask, button, bars, Cancel")
        << GuardMode::Ask << "button" << true << cancel << false << true << false;
    QTest::newRow("ask, keys, paint only")
        << GuardMode::Ask << "keys" << false << 0 << true << false << false;
    // Ctrl+Shift+3 always contains Shift, so Shift cannot also mean "override" there. The fade is
    // refused, and only the scene button offers the way round, as the row with "shift button"
    // shows.
    QTest::newRow("block, keys, bars: their Shift is no override")
        << GuardMode::Block << "keys" << true << 0 << false << false << true;
    QTest::newRow("block, button, bars")
        << GuardMode::Block << "button" << true << 0 << false << false << true;
    QTest::newRow("block, Shift and the button, bars")
        << GuardMode::Block << "shift button" << true << 0 << true << false << false;
    QTest::newRow("block, button, paint only")
        << GuardMode::Block << "button" << false << 0 << true << false << false;
}

// A fade's switches change at its start, at once: a fade to a scene with BAR is asked about or
// held on air as pressing BAR would be; a fade that moves the paint only never is.
void TestTallyUi::fades_onAir_heldOnlyForTheSwitchesTheySet() {
    QFETCH(GuardMode, mode);
    QFETCH(QString, how);
    QFETCH(bool, bars);
    QFETCH(int, answer);
    QFETCH(bool, fades);
    QFETCH(bool, asked);
    QFETCH(bool, told);
    TallyRig rig(mode);
    rig.main.show();
    // The key sequence is meant for the active window, so the test waits until the main window is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(&rig.main));
    rig.tally(1, 2);
    // Scene 3 starts as a copy, and then only red gain and BAR are set, so BAR is the one switch
    // that can bring up the guard.
    rig.s.table.CopyScene(1, 3, 0);
    rig.s.table.at(Scene::RedGain, 1, 3) = 80;
    rig.s.table.at(Scene::BarSw, 1, 3) = bars ? 1 : 0;
    // The keys must fade even with a fade time of 0, while the button fades only with a time set
    // and would otherwise simply load the scene.
    rig.main.fadeTime()->setValue(how == "keys" ? 0.0 : 2.0);
    if (answer)
        rig.prompter->answers << Prompter::Answer(answer);
    rig.clearQueue();
    if (how == "keys") {
        QTest::keySequence(&rig.main, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_3));
    } else {
        QWidget* button = UiRig::find(&rig.main, QStringLiteral("LoadScene(3)"));
        QTest::mouseClick(button, Qt::LeftButton,
                          how == "shift button" ? Qt::ShiftModifier : Qt::NoModifier,
                          button->rect().center());
    }
    QCOMPARE(rig.s.fades.running(), fades);
    QCOMPARE(rig.questions(),
             asked ? QStringList{"Camera 1 is ON AIR: fade to scene 3, which would at once put "
                                 "colour bars on its output (BAR)?"}
                   : QStringList());
    const QString status = rig.main.statusBar()->currentMessage();
    QCOMPARE(status.contains(QLatin1String("did not fade to scene 3")), told);
    // The hint depends on how the fade was asked for: after the keys it sends the operator to the
    // scene button, after the button it is enough to do it again.
    if (told)
        QVERIFY2(status.contains(how == "keys" ? QLatin1String("press the scene button")
                                               : QLatin1String("do it again")),
                 qPrintable(status));
    // A refused fade must leave scene 1's button pressed, or the panel would show a scene that was
    // never loaded.
    QVERIFY(UiRig::pressed(&rig.main, fades ? QStringLiteral("LoadScene(3)")
                                            : QStringLiteral("LoadScene(1)")));
    // A refusal holds back the whole fade, its paint changes included. When a fade with BAR does
    // run, the BAR frame must be first in the queue, because the switches are set before the paint
    // starts to move.
    if (!fades)
        QCOMPARE(rig.queued(), QStringList());
    else if (bars)
        QCOMPARE(rig.queued().first(), QStringLiteral("20/08 01 FE"));
}

// In each row "stays" is the button of the group that is down in a new rig, and "pressed" is the
// one the operator tries on air.
void TestTallyUi::heldButtons_goBackAndTheirRulesStay_data() {
    QTest::addColumn<int>("window");  // 0 main, 1 detail window 1
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<QString>("stays");
    QTest::newRow("camera mode AUTO") << 0 << "CamModeSel(1)"
                                      << "CamModeSel(0)";
    QTest::newRow("ID shown at the top") << 1 << "IdDspSel(1)"
                                         << "IdDspSel(0)";
    QTest::newRow("title shown at the bottom") << 1 << "TtDspSel(2)"
                                               << "TtDspSel(0)";
    QTest::newRow("iris gate ADJUST") << 1 << "IrisGateSel(3)"
                                      << "IrisGateSel(0)";
}

// Cancelled on air, the button goes back, nothing is sent, and what the setting governs stays
// as it was (AUTO would have greyed white balance, AGC, shutter and paint).
void TestTallyUi::heldButtons_goBackAndTheirRulesStay() {
    QFETCH(int, window);
    QFETCH(QString, pressed);
    QFETCH(QString, stays);
    TallyRig rig(GuardMode::Ask);
    rig.tally(1, 2);
    // The cast gives both arms of the conditional the same pointer type.
    QWidget* w = window == 0 ? static_cast<QWidget*>(&rig.main) : rig.main.lensWindow();
    rig.prompter->answers << Prompter::Cancel;
    rig.click(w, pressed);
    QCOMPARE(rig.questions().size(), 1);
    QVERIFY(UiRig::pressed(w, stays));
    QVERIFY(!UiRig::pressed(w, pressed));
    QCOMPARE(rig.queued(), QStringList());
    QVERIFY(UiRig::find(&rig.main, QStringLiteral("WhiteBalFrm"))->isEnabled());
    QVERIFY(UiRig::find(&rig.main, QStringLiteral("PaintFrm"))->isEnabled());
    // The same on a camera off air goes through without a word.
    rig.tally(3, 1);
    // No answer is waiting any more, so a question here would raise the count to 2 and let the
    // press through unnoticed otherwise.
    rig.click(w, pressed);
    QCOMPARE(rig.questions().size(), 1);
    QVERIFY(UiRig::pressed(w, pressed));
    QVERIFY(!rig.queued().isEmpty());
}

void TestTallyUi::preferences_tallySectionIsStoredAndListens() {
    // The plain rig leaves tally at its defaults, so the first checks read what a new user sees:
    // listening off, this computer only, guard set to ask.
    UiRig rig;
    ui::PreferencesDialog& d = *rig.main.preferencesDialog();
    // The dialog writes to a file in the rig's scratch directory and not to the user's own
    // preferences.
    d.storeFile = rig.dir.filePath(QStringLiteral("prefs.ini"));
    d.open();
    ui::TallyPreferences& t = *d.tally;
    QCOMPARE(t.listenAddress->currentData().toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(t.guard->currentData().toInt(), int(GuardMode::Ask));
    QCOMPARE(t.counters->text(), QStringLiteral("Not listening."));
    t.enabled->setChecked(true);
    t.protocol->setCurrentIndex(t.protocol->findData(int(TallyProtocol::Umd31)));
    // Binding to port 0 lets the system pick a free port. The probe must be closed before OK is
    // pressed, or the panel would find the port taken.
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 free = probe.localPort();
    probe.close();
    t.port->setValue(free);
    // Address 12 and screen 4 differ from each other and from the index, so a mix-up of fields or
    // cameras would show in the saved values.
    t.addresses[2]->setValue(12);
    t.screens[2]->setValue(4);
    t.guard->setCurrentIndex(t.guard->findData(int(GuardMode::Block)));
    // The last part, 300, is above 255, so this is no IPv4 address. The dialog must stay open and
    // name the entry.
    t.allowList->setText(QStringLiteral("10.0.0.300"));
    QTest::mouseClick(d.ok, Qt::LeftButton);
    QVERIFY2(d.isVisible(), "an allow-list that is not addresses keeps the window open");
    QVERIFY(d.problem->text().contains(QLatin1String("10.0.0.300")));
    t.allowList->setText(QStringLiteral("127.0.0.1, 10.0.0.5"));
    QTest::mouseClick(d.ok, Qt::LeftButton);
    QVERIFY(d.isHidden());
    // Reading the file back and comparing it with the running preferences proves that OK both
    // stored the settings and applied them.
    const TallyConfig saved = Preferences::load(d.storeFile).tally;
    QVERIFY(saved == rig.s.preferences().tally);
    QVERIFY(saved.enabled);
    QCOMPARE(saved.protocol, TallyProtocol::Umd31);
    QCOMPARE(saved.address[2], 12);
    QCOMPARE(saved.screen[2], 4);
    QCOMPARE(saved.allowList, (QStringList{"127.0.0.1", "10.0.0.5"}));
    QCOMPARE(saved.guard, GuardMode::Block);
    // Listening starts as soon as OK is pressed, on the chosen port and without a restart.
    QVERIFY(rig.s.tally.listening());
    QCOMPARE(rig.s.tally.port(), free);
    d.open();
    // Opened again, the dialog shows a count in place of "Not listening."; it is 0 because nothing
    // was sent to the port.
    QVERIFY2(t.counters->text().startsWith(QLatin1String("Heard: 0 packets")),
             qPrintable(t.counters->text()));
}

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included here
// for the slots to be found.
QTEST_MAIN(TestTallyUi)
#include "test_tally_ui.moc"

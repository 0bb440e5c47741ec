// What the windows switch off, a remote client cannot set, and what they offer, it can: every
// bound control of the three windows, through every combination of what decides it (camera
// mode, AGC mode, lens type, control mode, television system), and after the changes that reach
// the windows without a whole refresh (an operator's click, a camera's answer, a scene recall).
#include <QtTest>

#include "WindowBindings.h"
#include "model/ParameterRules.h"
#include "support/FakeCamera.h"
#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;

namespace {

// A value the parameter takes now, so only whether it is switched off decides the answer.
ParameterValue inRange(UiRig& rig, const ui::Binding& row) {
    const ParameterRow& p = ParameterOf(row.parameter);
    if (p.kind == ParameterKind::Text)
        return QStringLiteral("A");
    return LimitsNow(p, rig.s.parameters.state()).low;
}

bool acceptedRemotely(UiRig& rig, EntryRef p, const ParameterValue& v) {
    const SetResult r = rig.s.parameters.check(p, v, Origin::Remote);
    return !r || r->reason != Rejection::NotAvailable;
}

// Every bound control (every member of an option group) whose enabled state disagrees with
// what a remote client may do, named with the state.
QStringList disagreements(UiRig& rig, const QString& state) {
    const std::pair<QWidget*, ui::BindingTable> windows[] = {
        {&rig.main, ui::MainWindowBindings()},
        {rig.main.lensWindow(), ui::LensWindowBindings()},
        {rig.main.processWindow(), ui::ProcessWindowBindings()}};
    QStringList wrong;
    auto compare = [&](QWidget* control, EntryRef p, const ParameterValue& v) {
        const bool enabled = control->isEnabled();
        if (enabled != acceptedRemotely(rig, p, v)) {
            wrong << QStringLiteral("%1: %2 %3 in the window")
                         .arg(state, control->objectName(), enabled ? "enabled" : "disabled");
        }
    };
    for (const auto& [window, rows] : windows) {
        for (const ui::Binding* row = rows.first; row != rows.last; ++row) {
            if (row->kind != ui::ControlKind::Options) {
                compare(UiRig::find(window, QLatin1String(row->control)), row->parameter,
                        inRange(rig, *row));
                continue;
            }
            const ParameterRow& p = ParameterOf(row->parameter);
            for (int m = 0; m < p.memberCount; ++m) {
                const QString member = QStringLiteral("%1(%2)")
                                           .arg(QLatin1String(row->control))
                                           .arg(p.members[m].value);
                compare(UiRig::find(window, member), row->parameter, p.members[m].value);
            }
        }
    }
    return wrong;
}

// The camera's answer to a read of register 2B/01: camera mode in bit 7, lens type in bit 0.
void answerCameraModeAndLens(UiRig& rig, int cameraMode, int lens) {
    rig.s.link.QueueReadFrame(0x2B, 0x01);
    rig.s.link.tick();
    const char data = static_cast<char>(cameraMode << 7 | lens);
    rig.port->feed(QByteArray(1, ACK) +
                   BuildFrame(FrameTarget{}, QByteArray("\x2A\x01", 2) + data + '\0'));
    rig.s.link.tick();
}

}  // namespace

class ParityTest : public QObject {
    Q_OBJECT
private slots:
    void enabledInTheWindow_isAcceptedRemotely_data() {
        QTest::addColumn<QByteArray>("controlMode");
        QTest::newRow("standard 2-way") << QByteArray("SVW");
        QTest::newRow("multi-camera") << QByteArray("PDM");
        QTest::newRow("1-way") << QByteArray("KMW");
    }
    void enabledInTheWindow_isAcceptedRemotely() {
        QFETCH(QByteArray, controlMode);
        UiRig rig("Control mode= " + controlMode + "\r\n");
        QStringList wrong;
        for (const char* system : {"NTSC", "PAL"}) {
            for (int cameraMode : {0, 1}) {
                for (int agc : {0, 1, 2}) {
                    for (int lens : {0, 1}) {
                        rig.s.settings.system = *TvSystemNamed(QLatin1String(system));
                        rig.work(Scene::CamMode) = qint16(cameraMode);
                        rig.work(Scene::AgcSw) = qint16(agc);
                        rig.cam(Cam::LensType) = qint16(lens);
                        rig.refreshWithWorkingSet();
                        wrong << disagreements(
                            rig, QStringLiteral("%1 %2 camera mode %3, AGC %4, lens %5")
                                     .arg(QLatin1String(controlMode), QLatin1String(system))
                                     .arg(cameraMode)
                                     .arg(agc)
                                     .arg(lens));
                    }
                }
            }
        }
        QCOMPARE(wrong, QStringList());
    }

    // The windows follow each way the deciding settings change, at once.
    void enabledInTheWindow_followsEveryChange() {
        UiRig rig;
        test::PastStartUpWait(rig.s.link);
        QStringList wrong;
        rig.click(&rig.main, "AgcSel(1)");
        wrong << disagreements(rig, QStringLiteral("AGC MANUAL clicked"));
        rig.click(&rig.main, "CamModeSel(1)");
        wrong << disagreements(rig, QStringLiteral("AUTO clicked"));
        rig.clearQueue();
        answerCameraModeAndLens(rig, 0, 1);
        QCOMPARE(rig.work(Scene::CamMode), qint16(0));
        QCOMPARE(rig.cam(Cam::LensType), qint16(1));
        wrong << disagreements(rig, QStringLiteral("MANUAL and a DC lens answered"));
        rig.work(Scene::CamMode) = 1;
        rig.s.table.CopyScene(rig.s.currentCamera, 3, 0);
        rig.work(Scene::CamMode) = 0;
        rig.click(&rig.main, "LoadScene(3)");
        QCOMPARE(rig.work(Scene::CamMode), qint16(1));
        wrong << disagreements(rig, QStringLiteral("a scene in AUTO recalled"));
        QCOMPARE(wrong, QStringList());
    }
};

QTEST_MAIN(ParityTest)
#include "test_parity.moc"

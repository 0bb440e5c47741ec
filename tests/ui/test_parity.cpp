// What the windows switch off, a remote client cannot set, and what they offer, it can: every
// bound control of the three windows, through every combination of what decides it (camera
// mode, AGC mode, lens type, control mode, television system).
#include <QButtonGroup>
#include <QtTest>

#include "WindowBindings.h"
#include "model/ParameterRules.h"
#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;

namespace {

struct Window {
    QWidget* widget;
    ui::BindingTable rows;
};

// A value the parameter takes now, so only whether it is switched off decides the answer.
ParameterValue inRange(const UiRig& rig, const ui::Binding& row) {
    const ParameterRow& p = ParameterOf(row.parameter);
    if (p.kind == ParameterKind::Text)
        return QStringLiteral("A");
    return LimitsNow(p, rig.s.parameters.state()).low;
}

bool acceptedRemotely(UiRig& rig, EntryRef p, const ParameterValue& v) {
    const SetResult r = rig.s.parameters.check(p, v, Origin::Remote);
    return !r || r->reason != Rejection::NotAvailable;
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
        const QList<Window> windows = {{&rig.main, ui::MainWindowBindings()},
                                       {rig.main.lensWindow(), ui::LensWindowBindings()},
                                       {rig.main.processWindow(), ui::ProcessWindowBindings()}};
        QStringList wrong;
        for (const char* system : {"NTSC", "PAL"}) {
            for (int cameraMode : {0, 1}) {
                for (int agc : {0, 1, 2}) {
                    for (int lens : {0, 1}) {
                        rig.s.settings.CamSystem = QLatin1String(system);
                        rig.work(Scene::CamMode) = qint16(cameraMode);
                        rig.work(Scene::AgcSw) = qint16(agc);
                        rig.cam(Cam::LensType) = qint16(lens);
                        rig.refreshWithWorkingSet();
                        const QString state =
                            QStringLiteral("%1 %2 camera mode %3, AGC %4, lens %5")
                                .arg(QLatin1String(controlMode), QLatin1String(system))
                                .arg(cameraMode)
                                .arg(agc)
                                .arg(lens);
                        for (const Window& w : windows) {
                            for (const ui::Binding* row = w.rows.first; row != w.rows.last; ++row) {
                                const ParameterRow& p = ParameterOf(row->parameter);
                                auto compare = [&](QWidget* control, const ParameterValue& v,
                                                   const QString& name) {
                                    const bool enabled = control->isEnabled();
                                    if (enabled != acceptedRemotely(rig, row->parameter, v))
                                        wrong << QStringLiteral("%1: %2 %3 in the window")
                                                     .arg(state, name,
                                                          enabled ? "enabled" : "disabled");
                                };
                                if (row->kind != ui::ControlKind::Options) {
                                    compare(UiRig::find(w.widget, QLatin1String(row->control)),
                                            inRange(rig, *row), QLatin1String(row->control));
                                    continue;
                                }
                                for (int m = 0; m < p.memberCount; ++m) {
                                    const QString name = QStringLiteral("%1(%2)")
                                                             .arg(QLatin1String(row->control))
                                                             .arg(p.members[m].value);
                                    compare(UiRig::find(w.widget, name), p.members[m].value, name);
                                }
                            }
                        }
                    }
                }
            }
        }
        QCOMPARE(wrong, QStringList());
    }
};

QTEST_MAIN(ParityTest)
#include "test_parity.moc"

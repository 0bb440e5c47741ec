#include <QtTest>

#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;

// The windows as observers of the parameter service: a change from anywhere shows in its bound
// control, and showing it sends nothing back.
class BindingsTest : public QObject {
    Q_OBJECT
private slots:
    void remoteChange_showsInItsControl_andSendsOnlyItsFrame_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("window");  // 0 main, 1 detail window 1, 2 detail window 2
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("shown");  // a label's text, or "pressed"/"ticked"
        QTest::addColumn<QString>("frame");
        QTest::newRow("bar and its label") << "paint.red_gain" << 40 << 0 << "GainRDsp"
                                           << "40"
                                           << "30/18 28 00";
        QTest::newRow("option group") << "white_balance.mode" << 2 << 0 << "WhiteBalSel(2)"
                                      << "pressed"
                                      << "20/04 08 F3";
        QTest::newRow("dB display") << "gain.max" << 12 << 0 << "GainMaxDsp"
                                    << " 12dB"
                                    << "28/07 0C E0";
        QTest::newRow("check box") << "lens.open_adjust" << 1 << 1 << "OpenAdjChk"
                                   << "ticked"
                                   << "28/00 10 EF";
        QTest::newRow("lock scan text") << "shutter.lock_scan" << -2 << 1 << "LockDsp"
                                        << " 2/30"
                                        << "30/38 FF FE";
        QTest::newRow("gate size shown one higher") << "iris_gate.size" << 2 << 1 << "GateSizeDsp"
                                                    << "3"
                                                    << "28/01 40 9F";
        QTest::newRow("subcarrier coarse") << "genlock.sc_coarse" << 3 << 2 << "ScCvalue"
                                           << "3"
                                           << "30/33 C0 00";
    }
    void remoteChange_showsInItsControl_andSendsOnlyItsFrame() {
        QFETCH(QString, name);
        QFETCH(int, value);
        QFETCH(int, window);
        QFETCH(QString, control);
        QFETCH(QString, shown);
        QFETCH(QString, frame);
        UiRig rig;
        rig.cam(Cam::LensType) = 1;  // a DC lens: the lens tuning applies
        rig.refreshWithWorkingSet();
        rig.clearQueue();
        QWidget* w = window == 0   ? static_cast<QWidget*>(&rig.main)
                     : window == 1 ? static_cast<QWidget*>(rig.main.lensWindow())
                                   : rig.main.processWindow();
        const SetResult r = rig.s.parameters.set(FindParameter(name)->entry, value, Origin::Remote);
        QVERIFY2(!r, r ? qPrintable(r->message) : "");
        if (shown == QLatin1String("pressed"))
            QVERIFY(rig.pressed(w, control));
        else if (shown == QLatin1String("ticked"))
            QVERIFY(UiRig::find<QAbstractButton>(w, control)->isChecked());
        else
            QCOMPARE(UiRig::text(w, control), shown);
        QCOMPARE(rig.queued(), QStringList{frame});
    }

    // A remote client switching the camera mode meets the same rule as the operator: the
    // windows show what the camera takes over, and only the service's frames go out.
    void remoteCameraMode_appliesTheRuleInEveryWindow() {
        UiRig rig;
        rig.cam(Cam::GammaSw) = 1;
        rig.refreshWithWorkingSet();
        rig.clearQueue();
        QVERIFY(!rig.s.parameters.set(Scene::CamMode, 1, Origin::Remote));
        QVERIFY(rig.pressed(&rig.main, "CamModeSel(1)"));
        QVERIFY(!UiRig::find(&rig.main, "WhiteBalFrm")->isEnabled());
        QVERIFY(rig.pressed(&rig.main, "WhiteBalSel(2)"));
        QVERIFY(!UiRig::find(rig.main.processWindow(), "Frame1")->isEnabled());
        QVERIFY(rig.pressed(rig.main.processWindow(), "GammaCont(0)"));
        QCOMPARE(rig.queued(), (QStringList{"20/02 00 FD", "28/01 80 7F"}));
        QVERIFY(rig.editMark());
    }

    void fillGuard_nests() {
        ui::FillGuard guard;
        QVERIFY(!guard.sending());  // nothing before the first refresh
        guard.start();
        QVERIFY(guard.sending());
        {
            const ui::FillGuard::Scope outer = guard.fill();
            {
                const ui::FillGuard::Scope inner = guard.fill();
                QVERIFY(!guard.sending());
            }
            QVERIFY(!guard.sending());  // the inner scope gives back what the outer holds
        }
        QVERIFY(guard.sending());
    }

    // After a load the service announces every parameter once as coming from the file.
    void loadedFile_isAnnouncedAsTheFilesValues() {
        UiRig rig;
        rig.writeFile("ORVX.DAT", "Red gain=, 9 , 9 , 9 , 9 , 9 \r\n");
        QList<Origin> origins;
        connect(&rig.s.parameters, &ParameterService::changed, this,
                [&](EntryRef p, int, const ParameterValue&, Origin o) {
                    if (p == EntryRef(Scene::RedGain))
                        origins << o;
                });
        rig.prompter->answers << Prompter::Ok;
        rig.main.loadFile();
        QCOMPARE(origins, QList<Origin>{Origin::File});
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("9"));
        QVERIFY(rig.queued().isEmpty());
    }
};

QTEST_MAIN(BindingsTest)
#include "test_bindings.moc"

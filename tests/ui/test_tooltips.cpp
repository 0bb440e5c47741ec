// Tooltips: every control says what it does; a value control its range and current value, from
// the same catalogue as the glossary.
#include <QAbstractButton>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QToolTip>
#include <QtTest>

#include "ControlTips.h"
#include "DesignNames.h"
#include "support/FakeCamera.h"
#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;

namespace {

// The main window or a window it owns, or nullptr.
QWidget* windowNamed(UiRig& rig, const QString& name) {
    if (name == rig.main.objectName())
        return &rig.main;
    for (QWidget* w : rig.main.findChildren<QWidget*>()) {
        if (w->isWindow() && w->objectName() == name)
            return w;
    }
    return nullptr;
}

// What the operator sees when the mouse rests on the control: the help event goes to the
// widget under the mouse (an arrow of a spin button passes it on to the pair).
QString hover(QWidget* control) {
    QWidget* under = control->childAt(control->rect().center());
    if (!under || under->objectName() == QLatin1String("focusEdge"))
        under = control;
    const QPoint at = under->rect().center();
    QHelpEvent e(QEvent::ToolTip, at, under->mapToGlobal(at));
    QApplication::sendEvent(under, &e);
    const QString shown = QToolTip::text();
    QToolTip::hideText();
    return shown;
}

}  // namespace

class TooltipsTest : public QObject {
    Q_OBJECT
private slots:
    void everyControl_hasATooltip_data() {
        QTest::addColumn<QString>("window");
        for (const char* w :
             {"Form1", "Form2", "Form4", "Form3", "Form6", "PreferencesDialog", "trafficWindow"})
            QTest::newRow(w) << w;
    }
    void everyControl_hasATooltip() {
        QFETCH(QString, window);
        UiRig rig("Control mode= PDM\r\n");
        QWidget* win = windowNamed(rig, window);
        if (!win)
            QSKIP("no such window in this build");
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win));
        QStringList without;
        int controls = 0;
        for (QWidget* w : win->findChildren<QWidget*>()) {
            // A control is what the keyboard can reach; the arrows of a spin pair are its parts.
            if (!(w->focusPolicy() & Qt::TabFocus) || w->window() != win)
                continue;
            ++controls;
            w->setEnabled(true);  // the tip shows on disabled controls too; hover needs it on
            w->show();
            if (hover(w).trimmed().isEmpty())
                without << w->objectName();
        }
        QCOMPARE(without, QStringList());
        QVERIFY(controls > 0);
    }

    // A design name may come again in another window: each control says what its own does.
    void commandTip_isItsOwnWindows_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("starts");
        QTest::newRow("main window's PRESET") << "Form1"
                                              << "Command1"
                                              << "PRESET:";
        QTest::newRow("detail window 2's Exit") << "Form4"
                                                << "Command1"
                                                << "Close detail window 2";
        QTest::newRow("detail window 1's Exit") << "Form2"
                                                << "Exit"
                                                << "Close detail window 1";
    }
    void commandTip_isItsOwnWindows() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, starts);
        UiRig rig;
        QWidget* win = windowNamed(rig, window);
        QVERIFY(win);
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win));
        const QString shown = hover(UiRig::find(win, control));
        QVERIFY2(shown.startsWith(starts), qPrintable(shown));
    }

    void menuItems_sayWhatTheyDo() {
        UiRig rig;
        QStringList without;
        for (const char* menu : {"Filie", "CameraFile"}) {
            auto* m = UiRig::find<QMenu>(&rig.main, menu);
            QVERIFY(m->toolTipsVisible());
            for (QAction* item : m->actions()) {
                // An item without a tooltip of its own shows its caption.
                if (!item->isSeparator() && item->toolTip() == item->text().remove('&').trimmed())
                    without << item->objectName();
            }
        }
        QCOMPARE(without, QStringList());
    }

    void boundControl_saysMeaningRangeAndValue_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("tip");
        QTest::newRow("value bar") << "Form1"
                                   << "VScroll4"
                                   << "Paint: red gain against green, to warm or cool the picture\n"
                                      "From -128 to 127, now 12";
        QTest::newRow("spin button in dB")
            << "Form1"
            << "GainMaxAdj"
            << "Gain of the MAX position in dB, above the HIGH gain\nFrom 2dB to 18dB, now 18dB";
        QTest::newRow("lock scan")
            << "Form2"
            << "VScroll3"
            << "Lock scan: a shutter locked to a monitor's scan; above 1 a line offset (shown as a "
               "speed), -1 and below a number of frames; 0 and 1 are skipped\n"
               "From 240/30 to 512 lines, now 1/ 60.4";
        QTest::newRow("picture button")
            << "Form1"
            << "WhiteBalSel(1)"
            << "White balance: a preset colour temperature, the balance stored by AUTO WHITE, or "
               "continuous automatic balance\nThis button: MEMORY\nNow AUTO";
        QTest::newRow("option button")
            << "Form4"
            << "KneeCont(1)"
            << "Knee: compression of the highlights on or off\nThis button: OFF\nNow ON";
        QTest::newRow("check box") << "Form2"
                                   << "OpenAdjChk"
                                   << "ADJUST of the open limit: the lens opens fully while you "
                                      "set the limit\nNow off";
        QTest::newRow("text box") << "Form2"
                                  << "TitleChr"
                                  << "Title the camera can insert into its picture, up to 12 "
                                     "characters\nOk beside it sends what is typed here";
        QTest::newRow("command") << "Form1"
                                 << "LoadScene(3)"
                                 << "Load scene 3 into the working set and send it to the camera "
                                    "(Ctrl+3); with a fade time set beside SCENE FILE, fade to "
                                    "it (Ctrl+Shift+3 fades always)";
    }
    void boundControl_saysMeaningRangeAndValue() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, tip);
        UiRig rig;
        rig.work(Scene::RedGain) = 12;
        rig.work(Scene::WhiteBal) = 2;
        rig.refreshWithWorkingSet();
        QWidget* win = windowNamed(rig, window);
        QVERIFY(win);
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win));
        QWidget* w = UiRig::find(win, control);
        w->setEnabled(true);
        // A bound control's last line is whether the camera holds the value (nothing was
        // exchanged yet); a command has none.
        const QString shown = hover(w);
        if (control.startsWith(QLatin1String("LoadScene"))) {
            QCOMPARE(shown, tip);
        } else {
            QCOMPARE(shown.section(QLatin1Char('\n'), 0, -2), tip);
            QVERIFY2(shown.section(QLatin1Char('\n'), -1).startsWith(QLatin1String("Unknown since ")),
                     qPrintable(shown));
        }
    }

    // The control's tip tells the confirmed state as its value label's does: pending while
    // the frame is out, No Acknowledge when the camera never answered, confirmed on its ACK.
    void controlTip_saysWhetherTheCameraHoldsTheValue() {
        UiRig rig;
        rig.main.show();
        QVERIFY(QTest::qWaitForWindowActive(&rig.main));
        rig.s.link.ackWaitTick();  // past the start-up wait
        rig.s.link.answerWaitTick();
        auto* bar = UiRig::find<QScrollBar>(&rig.main, "VScroll4");
        auto* label = UiRig::find<QLabel>(&rig.main, "GainRDsp");
        const auto lastLine = [](const QString& tip) { return tip.section(QLatin1Char('\n'), -1); };
        bar->setFocus(Qt::TabFocusReason);
        QTest::keyClick(bar, Qt::Key_Up);
        QVERIFY2(lastLine(hover(bar)).startsWith(QLatin1String("Pending since")), qPrintable(hover(bar)));
        rig.s.link.tick();
        for (int i = 0; i < kAckTimeoutTicks; ++i)
            rig.s.link.ackWaitTick();
        QVERIFY2(hover(bar).contains(QLatin1String("No Acknowledge")), qPrintable(hover(bar)));
        QVERIFY(bar->toolTip().contains(QLatin1String("No Acknowledge")));  // kept meanwhile
        QCOMPARE(lastLine(hover(bar)), lastLine(label->toolTip()));
        // The line's quiet after the give-up, then a camera that answers.
        rig.lineClock.advanceMs(qMax(kLateReplyGuardMs, kLateReplyQuietMs));
        rig.s.link.settle();
        test::FakeCamera camera(*rig.port);
        QTest::keyClick(bar, Qt::Key_Up);
        test::RunUntilIdle(rig.s.link, camera, &rig.lineClock);
        QVERIFY2(lastLine(hover(bar)).startsWith(QLatin1String("Confirmed since")), qPrintable(hover(bar)));
        QCOMPARE(lastLine(hover(bar)), lastLine(label->toolTip()));
    }

    void valueTip_followsTheValue_asTheOperatorChangesIt() {
        UiRig rig;
        rig.main.show();
        QVERIFY(QTest::qWaitForWindowActive(&rig.main));
        auto* bar = UiRig::find<QScrollBar>(&rig.main, "VScroll6");
        bar->setFocus(Qt::TabFocusReason);
        // The value is the line before the confirmed state.
        const auto valueLine = [](const QString& tip) { return tip.section(QLatin1Char('\n'), -2, -2); };
        QTest::keyClick(bar, Qt::Key_PageUp);
        QVERIFY2(valueLine(hover(bar)).endsWith(QStringLiteral(", now 4")), qPrintable(hover(bar)));
        QTest::keyClick(bar, Qt::Key_Down);
        QVERIFY2(valueLine(hover(bar)).endsWith(QStringLiteral(", now 3")), qPrintable(hover(bar)));
    }

    // The first line of a bound control's tip is its meaning as the glossary gives it.
    void boundTips_sayWhatTheGlossarySays() {
        UiRig rig;
        const QString glossary = ui::DesignNamesMarkdown();
        for (ui::ControlTips* tips : rig.main.controlTips()) {
            for (QWidget* w : tips->controls()) {
                const QString first = tips->tipFor(w).section(QLatin1Char('\n'), 0, 0);
                QString name = w->objectName();
                name =
                    name.left(name.indexOf(QLatin1Char('(')) < 0 ? name.size() : name.indexOf('('));
                if (!glossary.contains(QStringLiteral("| `%1` |").arg(name)))
                    continue;  // a command, not in the glossary
                QVERIFY2(glossary.contains(first), qPrintable(w->objectName() + ": " + first));
            }
        }
    }
};

QTEST_MAIN(TooltipsTest)
#include "test_tooltips.moc"

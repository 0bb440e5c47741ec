// Painting from the keyboard: Tab reaches every control, the bars and spin buttons take the
// arrow and page keys, the focus shows, and the shortcuts act only where they should.
#include <QAction>
#include <QButtonGroup>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "detail/StoreSceneDialog.h"
#include "main/Shortcuts.h"
#include "support/UiRig.h"
#include "widgets/Design.h"

using namespace orvex;
using orvex::test::UiRig;

namespace {

QWidget* window(UiRig& rig, const QString& name) {
    if (name == QLatin1String("Form1"))
        return &rig.main;
    return name == QLatin1String("Form2") ? static_cast<QWidget*>(rig.main.lensWindow())
                                          : static_cast<QWidget*>(rig.main.processWindow());
}

// The frame (or lone control) of the window that holds w.
QString areaOf(QWidget* w, QWidget* win) {
    QWidget* client = win;
    if (auto* mw = qobject_cast<QMainWindow*>(win))
        client = mw->centralWidget();
    while (w && w->parentWidget() != client && w->parentWidget() != win)
        w = w->parentWidget();
    return w ? w->objectName() : QString();
}

void activate(QWidget* win) {
    win->show();
    win->raise();
    win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win));
}

// Every control Tab reaches from the first, once round.
QList<QWidget*> tabRound(QWidget* win) {
    if (!QApplication::focusWidget())
        QTest::keyClick(win, Qt::Key_Tab);
    QList<QWidget*> seen;
    for (QWidget* f = QApplication::focusWidget(); f && !seen.contains(f) && seen.size() < 300;
         f = QApplication::focusWidget()) {
        seen << f;
        QTest::keyClick(f, Qt::Key_Tab);
    }
    return seen;
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void tab_reachesEveryControl_frameByFrame_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("autoMode");
        // Every frame in order; those whose controls are all disabled now are passed over.
        QTest::addColumn<QStringList>("areas");
        const QStringList mainAreas{
            "CamNoFrm",    "ShutterFrm", "DtlFrm",    "WhiteBalFrm", "CamModeFrm", "IrisSwFrm",
            "ContrastFrm", "BarcamFrm",  "GainSwFrm", "AgcFrm",      "AutoFrm",    "Sub1",
            "Sub2",        "SceneFrm",   "MblkFrm",   "GainValFrm",  "IrisValFrm", "PaintFrm"};
        QTest::newRow("main window, manual camera mode") << "Form1" << false << mainAreas;
        QTest::newRow("main window, automatic camera mode") << "Form1" << true << mainAreas;
        QTest::newRow("detail window 1")
            << "Form2" << false
            << QStringList{"IrisGateFrm", "IdTitleFrm", "LensTypeFrm", "ShutterFrm", "Exit"};
        QTest::newRow("detail window 2")
            << "Form4" << false << QStringList{"Frame8", "Frame7", "Frame1", "Frame2",  "Frame3",
                                               "Frame4", "Frame5", "Frame6", "Command1"};
    }
    void tab_reachesEveryControl_frameByFrame() {
        QFETCH(QString, window);
        QFETCH(bool, autoMode);
        QFETCH(QStringList, areas);
        UiRig rig("Control mode= PDM\r\n");
        if (autoMode)
            rig.click(&rig.main, "CamModeSel(1)");
        UiRig::find<QAbstractButton>(rig.main.lensWindow(), "LensSel(1)")
            ->click();  // a DC lens: its settings take the keyboard too
        QWidget* win = ::window(rig, window);
        activate(win);
        const QList<QWidget*> seen = tabRound(win);

        // Of a group of option buttons Tab stops on the chosen one; the arrows pick the others.
        auto groupOf = [](QWidget* w) -> QObject* {
            auto* b = qobject_cast<QAbstractButton*>(w);
            if (b && b->group() && b->group()->exclusive())
                return b->group();
            if (b && b->autoExclusive())
                return b->parentWidget();
            return nullptr;
        };
        QSet<QObject*> groupsReached;
        for (QWidget* w : seen) {
            if (QObject* g = groupOf(w))
                groupsReached << g;
        }
        QStringList missed, enabledAreas;
        for (QWidget* w : win->findChildren<QWidget*>()) {
            if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(win))
                continue;
            // A spin box's own text line hands its focus to the spin box.
            if (w->focusProxy())
                continue;
            if (!enabledAreas.contains(areaOf(w, win)))
                enabledAreas << areaOf(w, win);
            QObject* g = groupOf(w);
            if (!(g ? groupsReached.contains(g) : seen.contains(w)))
                missed << w->objectName();
        }
        QCOMPARE(missed, QStringList());

        QStringList visited;
        for (QWidget* w : seen) {
            const QString area = areaOf(w, win);
            if (!visited.contains(area))
                visited << area;
            else
                QVERIFY2(visited.last() == area, qPrintable(area + " visited twice"));
        }
        QStringList want;
        for (const QString& a : areas) {
            if (enabledAreas.contains(a))
                want << a;
        }
        QCOMPARE(visited, want);
        QVERIFY(want.size() >= 5);  // not passed for want of anything to reach
    }

    // Tab into a group of picture buttons lands on the pressed member, as in a group of option
    // buttons, from either side: Space on arrival then changes nothing on the live camera.
    // The arrows still choose the neighbours, and Tab leaves the group at once.
    void tabIntoAPictureGroup_landsOnThePressedMember_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("back");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("pressed");
        QTest::newRow("DTL after SHUTTER") << "ShutterSel(0)" << false << "DtlSel" << 2;
        QTest::newRow("DTL before WHITE BAL, backwards") << "WhiteBalSel(1)" << true << "DtlSel" << 2;
        QTest::newRow("SHUTTER after CAMERA NO") << "CamSel(8)" << false << "ShutterSel" << 0;
        QTest::newRow("GAIN after BAR/CAM") << "BarcamSel(0)" << false << "GainSel" << 0;
    }
    void tabIntoAPictureGroup_landsOnThePressedMember() {
        QFETCH(QString, from);
        QFETCH(bool, back);
        QFETCH(QString, group);
        QFETCH(int, pressed);
        UiRig rig("Control mode= PDM\r\n");
        activate(&rig.main);
        UiRig::find(&rig.main, from)->setFocus(Qt::TabFocusReason);
        rig.clearQueue();
        QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), ui::memberName(group, pressed));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(UiRig::pressed(&rig.main, ui::memberName(group, pressed)));
        QCOMPARE(rig.queued(), QStringList());
        // Tab goes on to the next frame, not to the group's next member.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!QApplication::focusWidget()->objectName().startsWith(group + QLatin1Char('(')));
    }

    // The Store dialog from the keyboard: Enter stores (Ok is the default), the arrows choose
    // the scene first, Escape and Chancel with the focus leave every scene as it was.
    void storeDialog_enterStores_escapeCancels_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("into");  // 0: nothing stored
        QTest::newRow("Enter at once: the loaded scene") << QList<int>{Qt::Key_Return} << 2;
        QTest::newRow("Right twice, Enter") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Enter} << 4;
        QTest::newRow("Escape") << QList<int>{Qt::Key_Escape} << 0;
        QTest::newRow("Tab to Chancel, Enter") << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return} << 0;
    }
    void storeDialog_enterStores_escapeCancels() {
        QFETCH(QList<int>, keys);
        QFETCH(int, into);
        UiRig rig;
        rig.s.table.chosenScenes[0] = 2;
        rig.main.RefreshAll();
        rig.work(Scene::RedGain) = 55;
        const ParamTable before = rig.s.table;
        activate(&rig.main);
        rig.click(&rig.main, "SceneStore");
        ui::StoreSceneDialog* d = rig.main.storeDialog();
        activate(d);
        QTRY_COMPARE(QApplication::activeWindow(), d);
        // The keys go to the control that has the dialog's focus, as the window system sends
        // them to the active window's.
        QCOMPARE(d->focusWidget()->objectName(), QStringLiteral("StoreScene(2)"));
        for (int key : keys)
            QTest::keyClick(d->focusWidget(), Qt::Key(key));
        QVERIFY(d->isHidden());
        for (int slot = 1; slot <= 4; ++slot) {
            QCOMPARE(int(rig.s.table.at(Scene::RedGain, 0, slot)),
                     slot == into ? 55 : int(before.at(Scene::RedGain, 0, slot)));
        }
    }

    // Up and Page Up raise a bar's value, as the up arrow and a click above the thumb do.
    void valueBars_takeTheArrowAndPageKeys_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("bar");
        QTest::newRow("main, red paint gain") << "Form1"
                                              << "VScroll4";
        QTest::newRow("main, master black") << "Form1"
                                            << "VScroll1";
        QTest::newRow("detail 1, lock scan") << "Form2"
                                             << "VScroll3";
        QTest::newRow("detail 2, red shading") << "Form4"
                                               << "VScroll1";
    }
    void valueBars_takeTheArrowAndPageKeys() {
        QFETCH(QString, window);
        QFETCH(QString, bar);
        UiRig rig;
        QWidget* win = ::window(rig, window);
        activate(win);
        auto* b = UiRig::find<QScrollBar>(win, bar);
        b->setValue((b->minimum() + b->maximum()) / 2);
        b->setFocus(Qt::TabFocusReason);
        QVERIFY(b->hasFocus());
        rig.clearQueue();
        const int v = b->value();
        const struct {
            Qt::Key key;
            int change;
        } steps[] = {
            {Qt::Key_Up, 1}, {Qt::Key_PageUp, 4}, {Qt::Key_Down, -1}, {Qt::Key_PageDown, -4}};
        int want = v;
        for (const auto& step : steps) {
            QTest::keyClick(b, step.key);
            want += step.change;
            QCOMPARE(b->value(), want);
        }
        QCOMPARE(rig.queued().size() > 0, true);  // the keys send as the mouse does
    }

    void spinButtons_stepTheWayTheArrowsPoint_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("spin");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("raised");  // u = SpinUp, d = SpinDown, in order
        const QList<int> pointing{Qt::Key_Up, Qt::Key_Down, Qt::Key_Right, Qt::Key_Left};
        const QList<int> page{Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_PageUp};
        QTest::newRow("vertical, arrows") << "Form1"
                                          << "GainMaxAdj" << pointing << "ud";
        QTest::newRow("vertical, page") << "Form4"
                                        << "Spin2" << page << "udu";
        QTest::newRow("horizontal, arrows") << "Form2"
                                            << "PosiHAdj" << pointing << "ud";
        QTest::newRow("horizontal, page") << "Form2"
                                          << "PosiHAdj" << page << "udu";
    }
    void spinButtons_stepTheWayTheArrowsPoint() {
        QFETCH(QString, window);
        QFETCH(QString, spin);
        QFETCH(QList<int>, keys);
        QFETCH(QString, raised);
        UiRig rig;
        QWidget* win = ::window(rig, window);
        activate(win);
        auto* s = UiRig::find<ui::SpinButton>(win, spin);
        QString got;
        connect(s, &ui::SpinButton::SpinUp, this, [&] { got += QLatin1Char('u'); });
        connect(s, &ui::SpinButton::SpinDown, this, [&] { got += QLatin1Char('d'); });
        s->setFocus(Qt::TabFocusReason);
        QVERIFY(s->hasFocus());
        for (int key : keys)
            QTest::keyClick(s, Qt::Key(key));
        // A vertical pair takes Up and Down, a horizontal one Right and Left; the other two
        // arrow keys do nothing there.
        QCOMPARE(got, raised);
    }

    // The styles draw no focus on a bar or a spin pair; ours draw a blue edge.
    void focusMark_showsOnTheControlWithTheFocusOnly_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("value bar") << "VScroll4";
        QTest::newRow("spin button") << "GainMaxAdj";
    }
    void focusMark_showsOnTheControlWithTheFocusOnly() {
        QFETCH(QString, control);
        UiRig rig;
        activate(&rig.main);
        QWidget* w = UiRig::find(&rig.main, control);
        auto edge = [&] { return w->grab().toImage().pixelColor(1, w->height() / 2); };
        QVERIFY(edge() != ui::focusMarkColour());
        w->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(edge(), ui::focusMarkColour());
        UiRig::find(&rig.main, "VScroll5")->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(edge() != ui::focusMarkColour());
    }

    void shortcuts_actAsTheMouseWould_butNeverInATextBox_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("box");  // the question asked, if any
        QTest::addColumn<int>("scene");    // the scene loaded
        QTest::addColumn<bool>("takes");   // the shortcut acts
        const QKeySequence read(Qt::CTRL | Qt::Key_R), write(Qt::CTRL | Qt::Key_W),
            save(Qt::CTRL | Qt::Key_S), load(Qt::CTRL | Qt::Key_L), scene3(Qt::CTRL | Qt::Key_3);
        QTest::newRow("scene 3 from a bar") << "Form1"
                                            << "VScroll4" << scene3 << "" << 3 << true;
        QTest::newRow("read") << "Form1"
                              << "VScroll4" << read << "Read data from camera ?" << 1 << true;
        QTest::newRow("write") << "Form1"
                               << "Sub1" << write << "Write data to camera ?" << 1 << true;
        QTest::newRow("save") << "Form1"
                              << "VScroll4" << save << "Save file ?" << 1 << true;
        QTest::newRow("load") << "Form1"
                              << "VScroll4" << load << "Load file ?" << 1 << true;
        QTest::newRow("scene 3 from detail window 2") << "Form4"
                                                      << "VScroll1" << scene3 << "" << 3 << true;
        QTest::newRow("save from detail window 1")
            << "Form2"
            << "VScroll3" << save << "Save file ?" << 1 << true;
        QTest::newRow("save in the title box") << "Form2"
                                               << "TitleChr" << save << "" << 1 << false;
        QTest::newRow("scene 3 in the title box") << "Form2"
                                                  << "TitleChr" << scene3 << "" << 1 << false;
        QTest::newRow("read in the ID box") << "Form2"
                                            << "IdChr" << read << "" << 1 << false;
    }
    void shortcuts_actAsTheMouseWould_butNeverInATextBox() {
        QFETCH(QString, window);
        QFETCH(QString, focus);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, box);
        QFETCH(int, scene);
        QFETCH(bool, takes);
        UiRig rig("Control mode= PDM\r\n");  // the ID box takes typing in this mode
        QWidget* win = ::window(rig, window);
        activate(win);
        QWidget* target = UiRig::find(win, focus);
        target->setFocus(Qt::TabFocusReason);
        QVERIFY(target->hasFocus());
        rig.clearQueue();
        rig.prompter->answers << Prompter::Cancel;
        QTest::keySequence(target, keys);
        QCOMPARE(rig.prompter->texts(), box.isEmpty() ? QStringList{} : QStringList{box});
        QCOMPARE(int(rig.s.table.chosenScenes[rig.s.currentCamera]), scene);
        QCOMPARE(rig.queued().isEmpty(), !(takes && box.isEmpty()));
        QVERIFY(target->hasFocus());
    }

    // The menus show the keys the manual lists beside the designed captions, and the keys act
    // once, from the window and from the open menu alike.
    void menuItems_showTheirShortcuts_besideTheDesignedCaptions_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("question");
        QTest::newRow("Load") << "Filie" << "Load" << "&Load " << QKeySequence(Qt::CTRL | Qt::Key_L)
                              << "Load file ?";
        QTest::newRow("Save") << "Filie" << "Save" << "&Save" << QKeySequence(Qt::CTRL | Qt::Key_S)
                              << "Save file ?";
        QTest::newRow("Read") << "CameraFile" << "BlockRead" << "&Read   "
                              << QKeySequence(Qt::CTRL | Qt::Key_R) << "Read data from camera ?";
        QTest::newRow("Write") << "CameraFile" << "BlockWrite" << "&Write"
                               << QKeySequence(Qt::CTRL | Qt::Key_W) << "Write data to camera ?";
    }
    void menuItems_showTheirShortcuts_besideTheDesignedCaptions() {
        QFETCH(QString, menu);
        QFETCH(QString, item);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, question);
        UiRig rig;
        activate(&rig.main);
        auto* action = UiRig::find<QMenu>(&rig.main, menu)->findChild<QAction*>(item);
        if (!action)
            action = rig.main.findChild<QAction*>(item);
        QVERIFY(action);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut(), keys);
        rig.prompter->answers << Prompter::Cancel;
        QTest::keySequence(UiRig::find(&rig.main, "VScroll4"), keys);
        QCOMPARE(rig.prompter->texts(), QStringList{question});
    }

    void shortcutsAndTheirKeys_areDocumentedInTheManual() {
        UiRig rig;
        QFile manual(QStringLiteral(":/help/manual.md"));
        QVERIFY(manual.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(manual.readAll());
        // Ctrl+1 ... Ctrl+4 as one row of the table.
        for (QAction* a : rig.main.shortcuts()->actions()) {
            QString keys = a->shortcut().toString(QKeySequence::PortableText);
            if (keys.startsWith(QLatin1String("Ctrl+")) && keys.back().isDigit())
                keys = QStringLiteral("Ctrl+1 … Ctrl+4");
            QVERIFY2(text.contains(QStringLiteral("| ") + keys + QStringLiteral(" |")),
                     qPrintable(keys));
        }
        QVERIFY(text.contains(QStringLiteral("Esc")));
    }
};

QTEST_MAIN(KeyboardTest)
#include "test_keyboard.moc"

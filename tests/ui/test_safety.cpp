/*
 * Drives the panel with real mouse and key events against a fake camera and checks what guards the
 * operator against mistakes: marks on values the camera has not confirmed, undo and redo, and
 * comparison with the camera. A test changes a control, which queues frames on the link, and
 * nothing is answered until run() lets link and camera work until idle. The state before run() is
 * thus the pending one, the state after it the confirmed one. Tests that compare the queue first
 * empty it, by run() or clearQueue(), so that only the step under test is left in it.
 */
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyleOptionSlider>
#include <QTableWidget>
#include <QtTest>

#include "app/CameraComparison.h"
#include "app/ParameterHistory.h"
#include "detail/CompareWindow.h"
#include "main/StatusNotes.h"
#include "support/FakeCamera.h"
#include "support/UiRig.h"
#include "widgets/ConfirmationMarks.h"

using namespace orvex;
using orvex::test::UiRig;

namespace {

// Any name but the two detail windows' gives the main window, so a mistyped name in a data row
// would silently test that one.
QWidget* windowNamed(UiRig& rig, const QString& name) {
    if (name == "Form2")
        return rig.main.lensWindow();
    if (name == "Form4")
        return rig.main.processWindow();
    return &rig.main;
}

// The mark is a widget of its own, found by the control's name behind "mark:". Its style says
// nothing about whether it is showing; visibleFrame() tells that.
ui::MarkFrame::Style frameOf(QWidget* window, const QString& target) {
    return UiRig::find<ui::MarkFrame>(window, "mark:" + target)->style();
}

bool visibleFrame(QWidget* window, const QString& target) {
    // isHidden() looks at the mark's own state, where isVisible() would also be false whenever the
    // window around it is not shown.
    return !UiRig::find<ui::MarkFrame>(window, "mark:" + target)->isHidden();
}

// Gives the handle's rectangle in the bar's own coordinates, so that a press lands on the handle
// and starts a drag instead of paging. The option is filled by hand because QScrollBar's
// initStyleOption() is protected.
QRect handleOf(QScrollBar* bar) {
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider,
                                        bar);
}

// The panel shown and active, the link past its start-up wait.
struct Rig : UiRig {
    // The UiRig base is built first, so port already exists when the camera attaches to it.
    test::FakeCamera camera{*port};
    explicit Rig(const QByteArray& settings = QByteArray()) : UiRig(settings) {
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        test::PastStartUpWait(s.link);
    }
    void run() { test::RunUntilIdle(s.link, camera, &lineClock); }
    QString status() const { return main.statusNotes()->unconfirmedText(); }
    // Keys go to the active window as a user's would, which is why the constructor waits for
    // activation. Events are processed afterwards so the result can be checked straight away.
    void keys(QKeySequence keys) {
        QTest::keySequence(QApplication::activeWindow(), keys);
        QCoreApplication::processEvents();
    }
};

}  // namespace

class SafetyTest : public QObject {
    Q_OBJECT
private slots:
    // The same marks in all three windows: italics and a dotted frame while pending, red frames
    // when failed, none once confirmed; the tooltips tell the state and its time.
    void marks_followTheConfirmedState_data() {
        // One bar and its label from each window; the same sequence of pending, failed and
        // confirmed must hold for all three.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("label");
        QTest::newRow("main window, red gain") << "Form1"
                                               << "VScroll4"
                                               << "GainRDsp";
        QTest::newRow("detail window 1, lock scan") << "Form2"
                                                    << "VScroll3"
                                                    << "LockDsp";
        QTest::newRow("detail window 2, red shading") << "Form4"
                                                      << "VScroll1"
                                                      << "ShdRvalue";
    }
    void marks_followTheConfirmedState() {
        QFETCH(QString, window);
        QFETCH(QString, bar);
        QFETCH(QString, label);
        Rig rig;
        QWidget* w = windowNamed(rig, window);
        w->show();
        auto* b = UiRig::find<QScrollBar>(w, bar);
        auto* l = UiRig::find<QLabel>(w, label);
        // Kept to compare the whole font at the end, not just its italics.
        const QFont designed = l->font();
        QVERIFY(!designed.italic());
        QVERIFY(!visibleFrame(w, bar));
        QVERIFY(l->toolTip().contains("Unknown since"));

        QTest::keyClick(b, Qt::Key_Up);
        QVERIFY(!l->font().italic());  // what is acknowledged at once never flickers
        QTRY_VERIFY(l->font().italic());
        QCOMPARE(frameOf(w, bar), ui::MarkFrame::Dotted);
        QVERIFY(visibleFrame(w, bar));
        // While pending, the label shows it by italics alone and the dotted frame belongs to the
        // bar; after a failure both get a red frame.
        QVERIFY(!visibleFrame(w, label));
        QVERIFY(l->toolTip().contains("Pending since"));
        QTRY_COMPARE(rig.status(), QStringLiteral("1 unconfirmed"));

        // The tick gets the link going and the loop lets the full acknowledge wait run out. run()
        // is not called in between, so the camera does not answer and the change fails.
        rig.s.link.tick();
        for (int i = 0; i < kAckTimeoutTicks; ++i)
            rig.s.link.ackWaitTick();
        QCOMPARE(rig.s.linkBoxes.open().size(), 1);  // the box stays as it was
        QVERIFY(!l->font().italic());
        QCOMPARE(frameOf(w, bar), ui::MarkFrame::Red);
        QCOMPARE(frameOf(w, label), ui::MarkFrame::Red);
        QVERIFY(visibleFrame(w, label));
        QVERIFY(b->toolTip().contains("No Acknowledge"));
        // A failed value still counts as unconfirmed: one value gives 1 in both places, not 2 in
        // total.
        QCOMPARE(rig.status(), QStringLiteral("1 unconfirmed (1 failed)"));

        // A new change of the same value, answered this time, must clear every trace of the
        // failure.
        QTest::keyClick(b, Qt::Key_Up);
        rig.run();
        QCOMPARE(l->font(), designed);
        QVERIFY(!visibleFrame(w, bar));
        QVERIFY(!visibleFrame(w, label));
        QVERIFY(l->toolTip().contains("Confirmed since"));
        QTRY_COMPARE(rig.status(), QString());
    }

    // A drag of a bar with the mouse is one step; the keys undo and redo it through the
    // normal path.
    void dragOfABar_isOneStep_keysUndoAndRedo() {
        Rig rig;
        auto* bar = UiRig::find<QScrollBar>(&rig.main, "VScroll4");
        const QPoint from = handleOf(bar).center();
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, from);
        // Ten moves of 4 pixels, up to 40. Each may change the value, yet the undo stack must end
        // with one step from the first value to the last.
        for (int dy = 4; dy <= 40; dy += 4)
            QTest::mouseMove(bar, from - QPoint(0, dy));
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, from - QPoint(0, 40));
        QCoreApplication::processEvents();
        const int dragged = rig.work(Scene::RedGain);
        QVERIFY(dragged > 3);
        QUndoStack& steps = rig.main.history()->stack(0);
        QCOMPARE(steps.count(), 1);
        auto* undo = rig.main.findChild<QAction*>("undoItem");
        QCOMPARE(undo->text(), QString::fromUtf8("&Undo R gain 0 → %1").arg(dragged));
        // Sends the drag's frames first, so the queue compared after the undo holds the undo's own
        // frame and nothing else.
        rig.run();

        rig.keys(QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(rig.work(Scene::RedGain), 0);
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("0"));
        QCOMPARE(bar->value(), 0);
        QCOMPARE(rig.queued(), QStringList{"30/18 00 00"});
        rig.run();
        rig.keys(QKeySequence(Qt::CTRL | Qt::Key_Y));
        QCOMPARE(rig.work(Scene::RedGain), dragged);
        // Undone once more so that the second redo key, Ctrl+Shift+Z, has something to redo;
        // Ctrl+Y was tried above.
        rig.keys(QKeySequence(Qt::CTRL | Qt::Key_Z));
        rig.keys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        QCOMPARE(rig.work(Scene::RedGain), dragged);
        // Undo and redo move along the stack and must not push steps of their own, though they
        // change the value by the same path.
        QCOMPARE(steps.count(), 1);
    }

    // Held, the spin arrow repeats; the hold is one step.
    void holdOfASpinArrow_isOneStep() {
        Rig rig;
        rig.s.table.work(Scene::AgcSw, 0) = 0;
        QToolButton* down = UiRig::find<ui::SpinButton>(&rig.main, "GainMaxAdj")->downArrow();
        QTest::mousePress(down, Qt::LeftButton);
        // Long enough for the arrow's auto-repeat to begin.
        QTest::qWait(900);
        QTest::mouseRelease(down, Qt::LeftButton);
        QCoreApplication::processEvents();
        const int held = rig.work(Scene::MaxGain);
        // Starting from 18, a single press would give 17; anything lower proves that the arrow
        // repeated.
        QVERIFY2(held < 17, "the arrow repeated while held");
        QCOMPARE(rig.main.history()->stack(0).count(), 1);
        QCOMPARE(rig.main.history()->stack(0).undoText(),
                 QString::fromUtf8("Max gain 18dB → %1dB").arg(held));
    }

    // A scene recall from its button is one step; undo brings the working set back.
    void sceneRecall_isOneStep() {
        Rig rig;
        // Only red gain is made different in scene 3, so undoing the recall has one value to send
        // back.
        rig.s.table.at(Scene::RedGain, 0, 3) = 9;
        UiRig::click(&rig.main, "LoadScene(3)");
        QCOMPARE(rig.work(Scene::RedGain), 9);
        QCOMPARE(rig.main.history()->stack(0).undoText(), QStringLiteral("Scene 3"));
        rig.clearQueue();
        rig.keys(QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(rig.work(Scene::RedGain), 0);
        // Undo restores the chosen scene along with the values, and the scene's button must follow
        // it.
        QCOMPARE(rig.s.table.chosenScenes[0], 1);
        QVERIFY(UiRig::pressed(&rig.main, "LoadScene(1)"));
        QCOMPARE(rig.queued(), QStringList{"30/18 00 00"});
    }

    // Camera, Compare with camera from the menu: the differences listed, the camera's values
    // taken with one click, the windows showing them, and one undo step.
    void compareFromTheMenu_takeCameraValues() {
        Rig rig;
        // The low byte comes first, so 0C00 is 12; the panel still holds 0, which makes the
        // difference to be found.
        rig.camera.values[0x18] = QByteArray::fromHex("0C00");  // behind the panel's back
        QMenuBar* bar = rig.main.menuBar();
        auto* menu = rig.main.findChild<QMenu*>("CameraFile");
        auto* item = rig.main.findChild<QAction*>("compareItem");
        QVERIFY(item->isEnabled());
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          bar->actionGeometry(menu->menuAction()).center());
        // The menu must be on screen before the position of its item can be clicked.
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(item).center());
        ui::CompareWindow* result = rig.main.compareWindow();
        QVERIFY(result);
        QVERIFY(result->isVisible());
        // The window opens before any answer has come; the rows are there only after run() has let
        // the reading finish.
        QVERIFY(result->summary()->text().startsWith("Reading"));
        rig.run();
        QTableWidget* table = result->table();
        // Other parameters may differ as well, so the row is looked up by its name and not by its
        // place.
        QVERIFY(table->rowCount() >= 1);
        int red = -1;
        for (int r = 0; r < table->rowCount(); ++r) {
            if (table->item(r, 0)->text() == "R gain")
                red = r;
        }
        QVERIFY(red >= 0);
        QCOMPARE(table->item(red, 1)->text(), QStringLiteral("0"));
        QCOMPARE(table->item(red, 2)->text(), QStringLiteral("12"));
        // Comparing only reports: value and label stay at 0, and the red frame alone tells that
        // the camera has something else.
        QCOMPARE(rig.work(Scene::RedGain), 0);
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("0"));
        QCOMPARE(frameOf(&rig.main, "GainRDsp"), ui::MarkFrame::Red);

        QTest::mouseClick(result->takeButton(), Qt::LeftButton);
        QCOMPARE(rig.work(Scene::RedGain), 12);
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("12"));
        // The list empties and the red frame goes without another run(), as the values taken are
        // the ones just read from the camera.
        QCOMPARE(result->table()->rowCount(), 0);
        QVERIFY(result->summary()->text().startsWith("No difference"));
        QCOMPARE(rig.main.history()->stack(0).undoText(), QStringLiteral("Take camera values"));
        QVERIFY(!visibleFrame(&rig.main, "GainRDsp"));
    }

    // Comparing has to read the camera's values, so in this mode it is unavailable together with
    // the block read.
    void oneWay_compareIsDisabledLikeRead() {
        Rig rig("Control mode= KMW\r\n");
        QVERIFY(!rig.main.findChild<QAction*>("BlockRead")->isEnabled());
        QVERIFY(!rig.main.findChild<QAction*>("compareItem")->isEnabled());
    }
};

QTEST_MAIN(SafetyTest)
#include "test_safety.moc"

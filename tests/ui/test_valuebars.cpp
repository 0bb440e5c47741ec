/*
 * Drives the value bars of the panel's three windows with synthetic mouse, key and wheel events
 * and checks that up on the screen means a higher value, by how much, and what the panel then
 * stores and queues. Helpers find a part of a bar through the style and click or drag it, while
 * BarRig supplies shown windows with the bars enabled. Data functions name window, bar and input
 * as plain values; the test bodies turn them back into a widget and an event. A start value is set
 * before parts are measured, since thumb and troughs move with it.
 */
#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;

namespace {

// What an operator does to a bar, each through the event the window system would deliver.
enum class Input {
    ArrowUp,
    ArrowDown,
    TroughAbove,
    TroughBelow,
    KeyUp,
    KeyDown,
    KeyPageUp,
    KeyPageDown,
    WheelUp,
    WheelDown
};

// Asks the bar's own style for the rectangle of one part, in the bar's coordinates, so clicks land
// right whatever style is running. The option is filled by hand because QScrollBar keeps
// initStyleOption protected. The answer holds only for the present value and size: measure again
// after the bar has moved.
QRect partOf(QScrollBar* bar, QStyle::SubControl part) {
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
    opt.subControls = QStyle::SC_All;
    if (bar->orientation() == Qt::Horizontal)
        opt.state |= QStyle::State_Horizontal;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}

// An empty rectangle, such as a trough with no room left, is recorded as a failure. QVERIFY2 then
// returns from this helper only, so no click is sent and the calling test goes on to its own
// comparison.
void clickPart(QScrollBar* bar, QStyle::SubControl part) {
    const QRect r = partOf(bar, part);
    QVERIFY2(!r.isEmpty(), "the style shows no such part");
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, r.center());
}

// Qt counts wheel turns in eighths of a degree: 120 is one notch of an ordinary mouse, and a
// positive y turns away from the user. So -1 notch gives (0, -120). sendEvent delivers at once,
// and the value can be read on return.
void wheel(QScrollBar* bar, int notches) {
    const QPoint at = bar->rect().center();
    QWheelEvent e(at, bar->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &e);
}

void apply(QScrollBar* bar, Input input) {
    switch (input) {
        case Input::ArrowUp:
            return clickPart(bar, QStyle::SC_ScrollBarSubLine);
        case Input::ArrowDown:
            return clickPart(bar, QStyle::SC_ScrollBarAddLine);
        case Input::TroughAbove:
            return clickPart(bar, QStyle::SC_ScrollBarSubPage);
        case Input::TroughBelow:
            return clickPart(bar, QStyle::SC_ScrollBarAddPage);
        case Input::KeyUp:
            return QTest::keyClick(bar, Qt::Key_Up);
        case Input::KeyDown:
            return QTest::keyClick(bar, Qt::Key_Down);
        case Input::KeyPageUp:
            return QTest::keyClick(bar, Qt::Key_PageUp);
        case Input::KeyPageDown:
            return QTest::keyClick(bar, Qt::Key_PageDown);
        case Input::WheelUp:
            return wheel(bar, 1);
        case Input::WheelDown:
            return wheel(bar, -1);
    }
}

// A drag of the thumb by pixels (up is positive) in moves of a few pixels, with the modifiers
// the window system would put on each move.
void dragThumb(QScrollBar* bar, int pixels, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Taken once, before the press: the thumb moves during the drag, and every later position is
    // an offset from this fixed point.
    const QPoint from = partOf(bar, QStyle::SC_ScrollBarSlider).center();
    QTest::mousePress(bar, Qt::LeftButton, modifiers, from);
    const int step = pixels > 0 ? 3 : -3;
    for (int moved = 0; moved != pixels;) {
        // Advances by 3 and makes the last, shorter move exactly, so the loop's != test is sure to
        // end it: 10 pixels go 3, 6, 9, 10 and -7 go -3, -6, -7. With 0 pixels no move is sent,
        // just the press and the release.
        moved = qAbs(pixels - moved) < 3 ? pixels : moved + step;
        const QPoint at = from - QPoint(0, moved);
        // Built by hand because QTest::mouseMove takes no modifiers. A move has no button of its
        // own, hence NoButton, while the held left button stands in the buttons state. Far drags
        // give positions outside the bar, as under a mouse grab.
        QMouseEvent e(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                      modifiers);
        QApplication::sendEvent(bar, &e);
    }
    QTest::mouseRelease(bar, Qt::LeftButton, modifiers, from - QPoint(0, pixels));
}

// Lines per notch are the application's setting, so the expected change follows it: with 3 lines
// and a single step of 1, a notch changes the value by 3.
int wheelStep() {
    return QApplication::wheelScrollLines();
}

// Every window shown, with the frames of the bars in use enabled: a DC lens (iris, lens
// limits) and manual AGC (master gain).
struct BarRig : UiRig {
    // The entries are set before refreshWithWorkingSet, so that the refresh finds them and enables
    // the frames. A disabled widget ignores mouse, key and wheel events, and its bar would stay
    // still.
    BarRig() {
        cam(Cam::LensType) = 1;
        work(Scene::AgcSw) = 1;
        refreshWithWorkingSet();
        main.show();
        main.lensWindow()->show();
        main.processWindow()->show();
    }
    // The windows reuse the names VScroll1 and so on, so a bar is identified by window number and
    // name together. Any n other than 0 and 1 means the process window.
    QWidget* window(int n) {
        if (n == 0)
            return &main;
        if (n == 1)
            return main.lensWindow();
        return main.processWindow();
    }
    QScrollBar* bar(int n, const QString& name) {
        auto* b = find<QScrollBar>(window(n), name);
        b->setFocus();  // keys go to the focused bar
        return b;
    }
};

}  // namespace

class ValueBarsTest : public QObject {
    Q_OBJECT
private slots:
    // Fifteen bars times ten inputs give 150 rows. The expected changes fix the size of the steps
    // as well as their direction: 1 for an arrow or arrow key, 4 for a trough or page key.
    void everyBar_risesUpwardsWithEveryInput_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("change");
        struct Bar {
            int window;
            const char* name;
            const char* caption;
        };
        const Bar bars[] = {
            {0, "VScroll1", "M.BLK"},         {0, "VScroll2", "GAIN"},
            {0, "VScroll3", "IRIS"},          {0, "VScroll4", "paint gain R"},
            {0, "VScroll5", "paint gain B"},  {0, "VScroll6", "paint black R"},
            {0, "VScroll7", "paint black B"}, {1, "VScroll1", "OPEN LIMIT"},
            {1, "VScroll2", "CLOSE LIMIT"},   {1, "VScroll3", "LOCK SCAN"},
            {2, "VScroll1", "shading R"},     {2, "VScroll2", "shading G"},
            {2, "VScroll3", "shading B"},     {2, "VScroll4", "H PHASE"},
            {2, "VScroll5", "SC FINE"},
        };
        const struct {
            Input input;
            const char* name;
            int change;
        } inputs[] = {
            {Input::ArrowUp, "up arrow", 1},
            {Input::ArrowDown, "down arrow", -1},
            {Input::TroughAbove, "trough above the thumb", 4},
            {Input::TroughBelow, "trough below the thumb", -4},
            {Input::KeyUp, "Up key", 1},
            {Input::KeyDown, "Down key", -1},
            {Input::KeyPageUp, "PageUp key", 4},
            {Input::KeyPageDown, "PageDown key", -4},
            {Input::WheelUp, "wheel up", wheelStep()},
            {Input::WheelDown, "wheel down", -wheelStep()},
        };
        for (const Bar& b : bars) {
            for (const auto& in : inputs) {
                QTest::addRow("%s, %s", b.caption, in.name)
                    << b.window << b.name << int(in.input) << in.change;
            }
        }
    }
    void everyBar_risesUpwardsWithEveryInput() {
        QFETCH(int, window);
        QFETCH(QString, bar);
        QFETCH(int, input);
        QFETCH(int, change);
        BarRig rig;
        QScrollBar* b = rig.bar(window, bar);
        // Away from the lock scan's gap, so every input moves by its plain step.
        const int start = window == 1 && bar == QLatin1String("VScroll3") ? 100 : 10;
        // From 10, twelve single steps down end at -2 and would cross 0 and 1; from 100, four
        // pages down end at 84, well clear of them.
        b->setValue(start);
        const int thumbTop = partOf(b, QStyle::SC_ScrollBarSlider).top();
        apply(b, Input(input));
        QCOMPARE(b->value(), start + change);
        // A few more, so that the thumb moves by whole pixels on the shortest bar.
        const int times = qMax(4, 12 / qAbs(change));
        // One input has been applied already, so the loop starts at 1. A step of 1 is given 12
        // times, 12 in all; a page of 4 gives 12 / 4 = 3, raised to 4 times, 16 in all.
        for (int i = 1; i < times; ++i)
            apply(b, Input(input));
        QCOMPARE(b->value(), start + times * change);
        const int moved = partOf(b, QStyle::SC_ScrollBarSlider).top() - thumbTop;
        // Up on the screen is a higher value: the thumb moves against the value.
        QVERIFY2(change > 0 ? moved < 0 : moved > 0, qPrintable(QString::number(moved)));
    }

    // Home and End would slam a live bar to an end of its range, and the scroll bar's menu
    // offers the same (Top, Bottom): on a value bar they do nothing at all.
    void homeEndAndTheMenu_leaveTheBarAlone_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("bar");
        QTest::newRow("paint gain R") << 0 << "VScroll4";
        QTest::newRow("IRIS") << 0 << "VScroll3";
        QTest::newRow("LOCK SCAN") << 1 << "VScroll3";
        QTest::newRow("H PHASE") << 2 << "VScroll4";
    }
    void homeEndAndTheMenu_leaveTheBarAlone() {
        QFETCH(int, window);
        QFETCH(QString, bar);
        BarRig rig;
        QScrollBar* b = rig.bar(window, bar);
        b->setValue(10);
        // Cleared after the bar is set to 10, so that an empty queue at the end shows that neither
        // the keys nor the menu event sent anything.
        rig.clearQueue();
        for (const Qt::Key key : {Qt::Key_Home, Qt::Key_End}) {
            QTest::keyClick(b, key);
            QCOMPARE(b->value(), 10);
        }
        bool menuOpened = false;
        // A context menu run with exec would hold the sendEvent below in its own event loop. The
        // timer fires inside that loop and closes the popup, so the test reports the menu instead
        // of hanging.
        QTimer::singleShot(200, b, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                menuOpened = true;
                popup->close();
            }
        });
        const QPoint at = b->rect().center();
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, b->mapToGlobal(at));
        QApplication::sendEvent(b, &menu);
        // Longer than the timer's 200 ms: without a menu the timer fires here, while menuOpened,
        // which the lambda holds by reference, still exists.
        QTest::qWait(250);
        QVERIFY(!menuOpened);
        QCOMPARE(b->value(), 10);
        QVERIFY(rig.queued().isEmpty());
    }

    // The thumb dragged with the mouse moves two settings per pixel (the bars' own travel gives
    // some eight), and with Shift one setting per two pixels; the press alone moves nothing,
    // and the ends of the range are still reached.
    void thumbDrag_isFine_andFinerWithShift_data() {
        // From 0, ten pixels at two settings each give 20, and with Shift at half a setting give
        // 5. Seven pixels down with Shift make -3.5, expected as -3, rounded towards zero. 400
        // pixels would make 800, so those rows expect the end of the range.
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("change");
        const struct {
            int window;
            const char* name;
            const char* caption;
        } bars[] = {{0, "VScroll4", "paint gain R"},
                    {0, "VScroll1", "M.BLK"},
                    {1, "VScroll1", "OPEN LIMIT"},
                    {2, "VScroll4", "H PHASE"}};
        for (const auto& b : bars) {
            QTest::addRow("%s, 10 px up", b.caption) << b.window << b.name << 10 << false << 20;
            QTest::addRow("%s, 10 px down", b.caption) << b.window << b.name << -10 << false << -20;
            QTest::addRow("%s, Shift, 10 px up", b.caption) << b.window << b.name << 10 << true << 5;
            QTest::addRow("%s, Shift, 7 px down", b.caption)
                << b.window << b.name << -7 << true << -3;
            QTest::addRow("%s, far up: the top", b.caption)
                << b.window << b.name << 400 << false << 127;
        }
    }
    void thumbDrag_isFine_andFinerWithShift() {
        QFETCH(int, window);
        QFETCH(QString, bar);
        QFETCH(int, pixels);
        QFETCH(bool, shift);
        QFETCH(int, change);
        BarRig rig;
        QScrollBar* b = rig.bar(window, bar);
        b->setValue(0);
        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier,
                          partOf(b, QStyle::SC_ScrollBarSlider).center());
        QCOMPARE(b->value(), 0);
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier,
                            partOf(b, QStyle::SC_ScrollBarSlider).center());
        rig.clearQueue();
        dragThumb(b, pixels, shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(b->value(), qMin(change, b->maximum()));
        QVERIFY(!rig.queued().isEmpty());
    }

    // Shift pressed in the middle of a drag goes on from where the bar is, without a jump.
    void shiftDuringADrag_goesOnFromHere() {
        BarRig rig;
        QScrollBar* b = rig.bar(0, "VScroll4");
        b->setValue(0);
        const QPoint from = partOf(b, QStyle::SC_ScrollBarSlider).center();
        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, from);
        const auto move = [&](int up, Qt::KeyboardModifiers m) {
            const QPoint at = from - QPoint(0, up);
            QMouseEvent e(QEvent::MouseMove, at, b->mapToGlobal(at), Qt::NoButton,
                          Qt::LeftButton, m);
            QApplication::sendEvent(b, &e);
        };
        move(6, Qt::NoModifier);
        QCOMPARE(b->value(), 12);
        // Each change of modifier starts a new count from the present value and mouse position. 6
        // px gave 12; with Shift the next 4 px add 2, making 14, whereas all 10 px at the fine
        // rate would give 5. Without Shift again, going from 10 back to 5 px takes off 10 and
        // leaves 4.
        move(6, Qt::ShiftModifier);
        QCOMPARE(b->value(), 12);
        move(10, Qt::ShiftModifier);
        QCOMPARE(b->value(), 14);
        move(10, Qt::NoModifier);
        QCOMPARE(b->value(), 14);
        move(5, Qt::NoModifier);
        QCOMPARE(b->value(), 4);
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, from - QPoint(0, 5));
        QCOMPARE(int(rig.work(Scene::RedGain)), 4);
    }

    // The operator's first complaint: the up arrow of RED GAIN sent 30/18 FF 00.
    void redGainUpArrow_sendsPlusOne_andHoldingItKeepsRaising() {
        BarRig rig;
        QScrollBar* b = rig.bar(0, "VScroll4");
        clickPart(b, QStyle::SC_ScrollBarSubLine);
        QCOMPARE(rig.queued(), QStringList{"30/18 01 00"});
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("1"));
        const QPoint arrow = partOf(b, QStyle::SC_ScrollBarSubLine).center();
        // The click made 1 and this press makes 2, so a value above 2 after the wait shows that
        // the held arrow repeats.
        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, arrow);
        QTest::qWait(900);  // past the repeat delay
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, arrow);
        QVERIFY2(b->value() > 2, qPrintable(QString::number(b->value())));
        QCOMPARE(int(rig.work(Scene::RedGain)), b->value());
        // After the release the mouse no longer turns anything round.
        b->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(int(rig.work(Scene::RedGain)), b->value());
        QVERIFY(b->value() > 3);
    }

    // Held in the trough above the thumb, the bar pages upwards until the thumb is under the
    // mouse, and stays there.
    void holdingTheTroughAboveTheThumb_pagesUpToTheMouse() {
        BarRig rig;
        QScrollBar* b = rig.bar(1, "VScroll3");
        b->setValue(100);
        // Measured before the press, because this trough shrinks as the thumb climbs.
        const QRect trough = partOf(b, QStyle::SC_ScrollBarSubPage);
        const QPoint at(trough.center().x(), trough.bottom() - 24);  // some 80 settings up
        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, at);
        // At 4 settings per page, 80 settings are some 20 repeats, which have to fit into this
        // wait. The bar must then stop by itself, with the button still down.
        QTest::qWait(2500);
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY2(b->value() > 150, qPrintable(QString::number(b->value())));
        const QRect thumb = partOf(b, QStyle::SC_ScrollBarSlider);
        QVERIFY2(qAbs(thumb.center().y() - at.y()) <= thumb.height(),
                 qPrintable(QStringLiteral("thumb %1..%2, mouse %3")
                                .arg(thumb.top())
                                .arg(thumb.bottom())
                                .arg(at.y())));
        QCOMPARE(int(rig.cam(Cam::VarShutter)), b->value());
    }

    // 0 and 1 are no lock-scan settings: whatever moves the bar steps over them.
    void lockScan_stepsOverZeroAndOne_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("text");
        auto row = [](const char* name, int from, Input in, int to, const char* text) {
            QTest::newRow(name) << from << int(in) << to << text;
        };
        // The direction decides which side of the gap is taken: 2 - 1 = 1 becomes -1, and -1 + 1 =
        // 0 becomes 2. Some rows clear the gap by themselves, such as 3 - 4 = -1 for the trough
        // and -2 + 4 = 2 for PageUp. The wheel rows need more than one line per notch: with 3
        // lines, 3 - 3 = 0 becomes -1.
        row("down arrow from 2", 2, Input::ArrowDown, -1, " 1/30");
        row("up arrow from -1", -1, Input::ArrowUp, 2, "1/ 60.4");
        row("Down key from 2", 2, Input::KeyDown, -1, " 1/30");
        row("Up key from -1", -1, Input::KeyUp, 2, "1/ 60.4");
        row("trough below from 4", 4, Input::TroughBelow, -1, " 1/30");
        row("trough below from 3", 3, Input::TroughBelow, -1, " 1/30");
        row("trough above from -3", -3, Input::TroughAbove, 2, "1/ 60.4");
        row("PageDown key from 5", 5, Input::KeyPageDown, -1, " 1/30");
        row("PageUp key from -2", -2, Input::KeyPageUp, 2, "1/ 60.4");
        row("wheel down from 3", 3, Input::WheelDown, -1, " 1/30");
        row("wheel up from -2", -2, Input::WheelUp, 2, "1/ 60.4");
        row("down arrow from 3 is plain", 3, Input::ArrowDown, 2, "1/ 60.4");
        row("up arrow from -2 is plain", -2, Input::ArrowUp, -1, " 1/30");
    }
    void lockScan_stepsOverZeroAndOne() {
        QFETCH(int, from);
        QFETCH(int, input);
        QFETCH(int, to);
        QFETCH(QString, text);
        BarRig rig;
        rig.cam(Cam::VarShutter) = qint16(from);
        rig.main.RefreshAll();
        QScrollBar* b = rig.bar(1, "VScroll3");
        QCOMPARE(b->value(), from);
        apply(b, Input(input));
        QCOMPARE(b->value(), to);
        QCOMPARE(int(rig.cam(Cam::VarShutter)), to);
        QCOMPARE(UiRig::text(rig.main.lensWindow(), "LockDsp"), text);
        QVERIFY(!rig.queued().isEmpty());
        // This setting goes high byte first, unlike the red paint gain: 2 is 00 02 and -1 is FF
        // FF, the mask keeping just the low byte of the negative number. toUpper is needed because
        // arg writes lower-case hex digits.
        QCOMPARE(rig.queued().last(),
                 to > 0 ? QStringLiteral("30/38 00 %1").arg(to, 2, 16, QLatin1Char('0')).toUpper()
                        : QStringLiteral("30/38 FF %1").arg(to & 0xFF, 2, 16).toUpper());
    }
};

QTEST_MAIN(ValueBarsTest)
#include "test_valuebars.moc"

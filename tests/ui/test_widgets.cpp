/*
 * Clicks real widgets with synthetic mouse events, then checks which events they raised and which
 * pixels they painted. Qt Test runs each private slot in turn; a slot ending in _data fills a
 * table, and the slot of the same name without that ending runs once per row, reading it through
 * QFETCH. Every test builds its own widgets, so no state passes between them.
 */
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "widgets/ControlArray.h"
#include "widgets/SSRibbon.h"
#include "widgets/SpinButton.h"

using namespace orvex::ui;

class WidgetsTest : public QObject {
    Q_OBJECT
private slots:
    void pictureGroup_raisesItsHandlerExactlyWhenThePressedMemberChanges() {
        QWidget w;
        // Declared after w, so the group is destroyed first, while its parent widget still exists.
        OptionArray<SSRibbon> group(&w);
        // The indices leave gaps on purpose: 2 has no button, which the has(2) and select(2)
        // checks below rely on.
        for (int i : {0, 1, 3, 5})
            group.add(i, new SSRibbon(QString::number(i), SSRibbon::Look::Standard, &w));
        QList<int> clicks;
        group.onClick([&](int i) { clicks << i; });
        group.select(3);
        group.select(3);  // already pressed: nothing
        QTest::mouseClick(group(3), Qt::LeftButton);
        QTest::mouseClick(group(5), Qt::LeftButton);
        group.select(0);
        // select(3) gives the 3, and repeating it or clicking button 3 adds nothing. The click on
        // 5 and select(0) add the rest, so a change made in code raises the handler just as a
        // click does.
        QCOMPARE(clicks, (QList<int>{3, 5, 0}));
        QVERIFY(group(0)->isChecked() && !group(5)->isChecked());
        QVERIFY(!group.has(2));
        // A value no member stands for leaves none pressed and raises nothing.
        group.select(2);
        QCOMPARE(group.selected(), -1);
        QCOMPARE(clicks.size(), 3);
        // Nothing is pressed at this point, so a click that got through to the disabled button
        // would turn -1 into 1.
        group(1)->setEnabled(false);
        QTest::mouseClick(group(1), Qt::LeftButton);
        QCOMPARE(group.selected(), -1);
    }

    void pictureButton_drawsItsLook_data() {
        QTest::addColumn<int>("look");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<QColor>("face");
        QTest::newRow("up") << int(SSRibbon::Look::Standard) << false << QColor(0xC0, 0xC0, 0xC0);
        QTest::newRow("pressed") << int(SSRibbon::Look::Standard) << true << QColor(64, 64, 64);
        // Same face as the pressed Standard row; only the ink, cyan instead of yellow, tells the
        // two looks apart.
        QTest::newRow("camera mode pressed")
            << int(SSRibbon::Look::CamMode) << true << QColor(64, 64, 64);
        QTest::newRow("scene pressed") << int(SSRibbon::Look::Scene) << true << QColor(Qt::cyan);
    }
    void pictureButton_drawsItsLook() {
        QFETCH(int, look);
        QFETCH(bool, pressed);
        QFETCH(QColor, face);
        SSRibbon b(QStringLiteral("AUTO"), SSRibbon::Look(look));
        b.resize(48, 24);
        b.setChecked(pressed);
        const QImage image = b.grab().toImage();
        QCOMPARE(image.pixelColor(3, 3), face);
        // The word is drawn in the look's ink.
        const QColor ink = !pressed                                ? QColor(Qt::black)
                           : look == int(SSRibbon::Look::Standard) ? QColor(Qt::yellow)
                           : look == int(SSRibbon::Look::CamMode)  ? QColor(Qt::cyan)
                                                                   : QColor(Qt::black);
        bool found = false;
        for (int y = 0; y < image.height() && !found; ++y) {
            // Skips four columns at each side, so a 48 pixel wide image is searched from x = 4 to
            // 43. The match is exact: one pixel of pure ink is enough, but blended edge pixels
            // don't count.
            for (int x = 4; x < image.width() - 4 && !found; ++x)
                found = image.pixelColor(x, y) == ink;
        }
        QVERIFY(found);
    }

    void spinButton_raisesItsEventsFromTheArrowsOnly_data() {
        QTest::addColumn<int>("orientation");
        QTest::newRow("vertical") << int(Qt::Vertical);
        QTest::newRow("horizontal") << int(Qt::Horizontal);
    }
    void spinButton_raisesItsEventsFromTheArrowsOnly() {
        QFETCH(int, orientation);
        SpinButton spin{Qt::Orientation(orientation)};
        spin.resize(orientation == Qt::Vertical ? QSize(18, 30) : QSize(36, 18));
        spin.show();
        QSignalSpy up(&spin, &SpinButton::SpinUp);
        QSignalSpy down(&spin, &SpinButton::SpinDown);
        QTest::mouseClick(spin.upArrow(), Qt::LeftButton);
        QTest::mouseClick(spin.upArrow(), Qt::LeftButton);
        QTest::mouseClick(spin.downArrow(), Qt::LeftButton);
        // Two clicks against one, so swapped signals would fail here.
        QCOMPARE(up.count(), 2);
        QCOMPARE(down.count(), 1);
        // Up is the top arrow, or the right one.
        if (orientation == Qt::Vertical) {
            QVERIFY(spin.upArrow()->geometry().top() < spin.downArrow()->geometry().top());
        } else {
            QVERIFY(spin.upArrow()->geometry().left() > spin.downArrow()->geometry().left());
        }
        // Held, an arrow repeats.
        QVERIFY(spin.upArrow()->autoRepeat());
        // Disabling the parent disables its child arrows too, so the count stays at 2.
        spin.setEnabled(false);
        QTest::mouseClick(spin.upArrow(), Qt::LeftButton);
        QCOMPARE(up.count(), 2);
    }
};

// Supplies main() with the application object the widgets need.
QTEST_MAIN(WidgetsTest)
#include "test_widgets.moc"

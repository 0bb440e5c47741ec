// Help: the designed version box, then the manual shipped inside the program.
#include <QMenuBar>
#include <QTextBrowser>
#include <QtTest>

#include "app/Version.h"
#include "detail/ManualWindow.h"
#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;

namespace {

// Looks the action up by object name and sends a real left click to the middle of its place in the
// menu bar, so the window must be shown first for that place to be laid out.
void clickHelp(UiRig& rig) {
    QMenuBar* bar = rig.main.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      bar->actionGeometry(rig.main.findChild<QAction*>("Help")).center());
}

}  // namespace

class HelpTest : public QObject {
    Q_OBJECT
private slots:
    void manual_coversWhatAnOperatorNeeds_data() {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("windows") << "The windows"
                                 << "Rec Monitor";
        QTest::newRow("modes and units") << "Control modes and the three units"
                                         << "Kemlo unit";
        QTest::newRow("edit mark") << "The edit mark"
                                   << "Active ! !";
        QTest::newRow("scenes") << "Scenes, the working set, and what File, Save keeps"
                                << "store it into a scene first";
        QTest::newRow("IDs") << "Multi-camera IDs"
                             << "ID SET";
        QTest::newRow("keyboard") << "The keyboard"
                                  << "What exists now";
        QTest::newRow("files") << "Files and where they live"
                               << "ORVX.DAT";
        QTest::newRow("environment") << "Environment variables"
                                     << "ORVX_COM1";
    }
    // Reads the manual straight from its resource, with no window built, and looks for each phrase
    // only inside the section under its heading; the same phrase elsewhere does not count.
    void manual_coversWhatAnOperatorNeeds() {
        QFETCH(QString, heading);
        QFETCH(QString, mentions);
        QFile f(ui::ManualWindow::resourcePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // The line breaks on both sides make the heading match a whole line, so a longer heading
        // that starts the same way is not taken for it.
        const int at = text.indexOf(QStringLiteral("\n## ") + heading + QLatin1Char('\n'));
        QVERIFY2(at >= 0, qPrintable(heading));
        // Starting at at + 1 steps past the heading just found. With at 100 and next 340 the
        // section is 240 characters; for the last section next is -1 and mid() runs to the end.
        const int next = text.indexOf(QStringLiteral("\n## "), at + 1);
        QVERIFY2(text.mid(at, next < 0 ? -1 : next - at).contains(mentions), qPrintable(mentions));
    }

    void help_showsTheBoxThenTheManual_readOnly() {
        UiRig rig;
        rig.main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.main));
        // Starts as true so that the check below also fails if the box never opens and the
        // callback never runs.
        bool manualBeforeBox = true;
        rig.prompter->whileOpen = [&] {
            manualBeforeBox = rig.main.manualWindow() && rig.main.manualWindow()->isVisible();
        };
        clickHelp(rig);
        // Comparing the whole list also proves that one click asked exactly one box.
        QCOMPARE(rig.prompter->texts(),
                 QStringList{QStringLiteral("Orvex control\rVersion %1").arg(kVersion)});
        QCOMPARE(rig.prompter->boxes.first().type, Prompter::Information);
        QVERIFY(!manualBeforeBox);
        ui::ManualWindow* manual = rig.main.manualWindow();
        QVERIFY(manual && manual->isVisible());
        QVERIFY(!manual->isModal());
        QVERIFY(manual->text()->isReadOnly());
        QVERIFY(manual->text()->toPlainText().contains(QStringLiteral("Orvex Control — manual")));
        QVERIFY(!manual->text()->toPlainText().contains(QStringLiteral("## ")));  // rendered

        // Once hidden, Help shows the same window again.
        manual->hide();
        clickHelp(rig);
        // The prompter keeps its boxes from the first click, so 2 means the second click showed
        // the box again.
        QCOMPARE(rig.prompter->boxes.size(), 2);
        QCOMPARE(rig.main.manualWindow(), manual);
        QVERIFY(manual->isVisible());
        // Counting the children catches a second manual window created beside the one returned.
        QCOMPARE(rig.main.findChildren<ui::ManualWindow*>().size(), 1);
    }
};

QTEST_MAIN(HelpTest)
#include "test_help.moc"

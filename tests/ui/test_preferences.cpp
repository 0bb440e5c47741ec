#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

#include "app/Preferences.h"
#include "detail/PreferencesDialog.h"
#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;

namespace {

// File > Preferences... with the mouse, as the user opens it.
void openFromMenu(ui::MainWindow& main) {
    QMenuBar* bar = main.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      bar->actionGeometry(main.findChild<QMenu*>("Filie")->menuAction()).center());
    QTRY_VERIFY(main.findChild<QMenu*>("Filie")->isVisible());
    QTest::mouseClick(main.findChild<QMenu*>("Filie"), Qt::LeftButton, Qt::NoModifier,
                      main.findChild<QMenu*>("Filie")
                          ->actionGeometry(main.findChild<QAction*>("preferencesItem"))
                          .center());
}

const QStringList kReopened{"dtr off",        "close", "open COM1 1024 128", "flush 0", "flush 1",
                            "state 9600 8N1", "dtr on"};

}  // namespace

class PreferencesTest : public QObject {
    Q_OBJECT
private slots:
    void preferencesWindow_storesWhatIsTyped_andReopensOnANewLine_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pace");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("reopened");
        QTest::newRow("a new line")
            << ""
            << " rfc2217://camera-box:2001" << false << "rfc2217://camera-box:2001" << true;
        QTest::newRow("pacing only")
            << "tcp://10.0.0.5:4001"
            << "tcp://10.0.0.5:4001" << true << "tcp://10.0.0.5:4001" << false;
        QTest::newRow("line cleared: the COM port again") << "tcp://10.0.0.5:4001"
                                                          << "" << false << "" << true;
    }
    void preferencesWindow_storesWhatIsTyped_andReopensOnANewLine() {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(bool, pace);
        QFETCH(QString, stored);
        QFETCH(bool, reopened);
        UiRig rig;
        Preferences start;
        start.networkLine = before;
        rig.s.setPreferences(start);
        ui::PreferencesDialog& d = *rig.main.preferencesDialog();
        d.storeFile = rig.dir.filePath("prefs.ini");
        openFromMenu(rig.main);
        QTRY_VERIFY(d.isVisible());
        QCOMPARE(d.networkLine->text(), before);
        d.networkLine->selectAll();
        QTest::keyClick(d.networkLine, Qt::Key_Delete);
        QTest::keyClicks(d.networkLine, typed);
        if (pace)
            QTest::mouseClick(d.paceByTick, Qt::LeftButton, Qt::NoModifier,
                              d.paceByTick->rect().center());
        QCOMPARE(d.paceByTick->isChecked(), pace);
        rig.port->calls.clear();
        QTest::mouseClick(d.ok, Qt::LeftButton);

        QVERIFY(d.isHidden());
        const Preferences saved = Preferences::load(d.storeFile);
        QCOMPARE(saved.networkLine, stored);
        QCOMPARE(saved.paceByTick, pace);
        QVERIFY(rig.s.preferences() == saved);
        QCOMPARE(rig.port->lineOverride, stored);
        QCOMPARE(rig.port->calls, reopened ? kReopened : QStringList());
        QCOMPARE(rig.s.Timer1.isActive(), reopened);  // the rig keeps it stopped otherwise
        QVERIFY(rig.prompter->boxes.isEmpty());
    }

    void malformedLine_staysInTheWindowWithTheReason_andNothingChanges() {
        UiRig rig;
        ui::PreferencesDialog& d = *rig.main.preferencesDialog();
        d.storeFile = rig.dir.filePath("prefs.ini");
        openFromMenu(rig.main);
        QTRY_VERIFY(d.isVisible());
        QTest::keyClicks(d.networkLine, "tcp://camera-box");
        rig.port->calls.clear();
        QTest::keyClick(d.networkLine, Qt::Key_Return);
        QVERIFY(d.isVisible());
        QVERIFY(d.problem->isVisible());
        QVERIFY2(d.problem->text().contains("port number"), qPrintable(d.problem->text()));
        QCOMPARE(d.networkLine->text(), QStringLiteral("tcp://camera-box"));
        QVERIFY(!QFile::exists(d.storeFile));
        QTest::mouseClick(d.cancel, Qt::LeftButton);
        QVERIFY(d.isHidden());
        QVERIFY(rig.s.preferences() == Preferences());
        QVERIFY(rig.port->calls.isEmpty());
        QVERIFY(rig.prompter->boxes.isEmpty());
    }
};

QTEST_MAIN(PreferencesTest)
#include "test_preferences.moc"

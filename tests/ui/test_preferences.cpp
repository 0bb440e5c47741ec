/*
 * Works the Preferences dialog with mouse and keys and checks three places against each other: the
 * stored file, the preferences in force in the session and the calls made on the fake serial port.
 * Each test takes the dialog from a fresh rig, replaces its callbacks or store file where needed,
 * and opens it through the menu. OK checks the fields, stores them and puts them into force; the
 * port is reopened only when the line changes. A field that is refused keeps the dialog open with
 * nothing stored. Options given for one run lie over the stored preferences and stay out of the
 * file.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "app/Preferences.h"
#include "detail/PreferencesDialog.h"
#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;

namespace {

// File > Preferences... with the mouse, as the user opens it.
void openFromMenu(ui::MainWindow& main) {
    // A menu entry is not a widget of its own, so the click goes to the bar at the centre of the
    // rectangle that the entry occupies.
    QMenuBar* bar = main.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      bar->actionGeometry(main.findChild<QMenu*>("Filie")->menuAction()).center());
    // The menu has to be on screen before its item has a place to click. On failure this macro
    // leaves only the helper, so callers wait for the dialog to be visible themselves.
    QTRY_VERIFY(main.findChild<QMenu*>("Filie")->isVisible());
    QTest::mouseClick(main.findChild<QMenu*>("Filie"), Qt::LeftButton, Qt::NoModifier,
                      main.findChild<QMenu*>("Filie")
                          ->actionGeometry(main.findChild<QAction*>("preferencesItem"))
                          .center());
}

// What the fake port records, in this order, when the line is closed and opened again. COM1 stands
// here even when a network line is in use, since that line reaches the port through lineOverride,
// which is checked separately.
const QStringList kReopened{"dtr off",        "close", "open COM1 1024 128", "flush 0", "flush 1",
                            "state 9600 8N1", "dtr on"};

}  // namespace

// The rig records message boxes instead of showing them. Several tests end by checking that there
// were none, because problems belong in the dialog itself.
class PreferencesTest : public QObject {
    Q_OBJECT
private slots:
    // The rows separate what is stored from what touches the port. Only a change of line reopens
    // it, whether the new value is a network line or empty.
    void preferencesWindow_storesWhatIsTyped_andReopensOnANewLine_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pace");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("reopened");
        // The blank typed before the address is missing from the stored value: the field is
        // trimmed.
        QTest::newRow("a new line")
            << ""
            << " rfc2217://camera-box:2001" << false << "rfc2217://camera-box:2001" << true;
        // The same line is typed again and only the pacing changes. The preferences are stored,
        // but a working connection is not interrupted.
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
        // Points the dialog at a file in the rig's own directory, so OK writes there and the test
        // can load the result back.
        d.storeFile = rig.dir.filePath("prefs.ini");
        openFromMenu(rig.main);
        QTRY_VERIFY(d.isVisible());
        QCOMPARE(d.networkLine->text(), before);
        // The old line is selected and deleted first, since typed keys would otherwise be added to
        // it. In the last row nothing is typed afterwards, which leaves the field empty.
        d.networkLine->selectAll();
        QTest::keyClick(d.networkLine, Qt::Key_Delete);
        QTest::keyClicks(d.networkLine, typed);
        // On the box itself: a check box takes clicks on its box and words only.
        if (pace)
            QTest::mouseClick(d.paceByTick, Qt::LeftButton, Qt::NoModifier,
                              QPoint(8, d.paceByTick->height() / 2));
        QCOMPARE(d.paceByTick->isChecked(), pace);
        // Drops the calls made while the rig was set up, so the comparison below sees only what OK
        // causes.
        rig.port->calls.clear();
        QTest::mouseClick(d.ok, Qt::LeftButton);

        QVERIFY(d.isHidden());
        // Read back from the file and not from the dialog, so that the writing and the loading are
        // both covered. The session must then hold the same preferences.
        const Preferences saved = Preferences::load(d.storeFile);
        QCOMPARE(saved.networkLine, stored);
        QCOMPARE(saved.paceByTick, pace);
        QVERIFY(rig.s.preferences() == saved);
        QCOMPARE(rig.port->lineOverride, stored);
        QCOMPARE(rig.port->calls, reopened ? kReopened : QStringList());
        QCOMPARE(rig.s.tickTimer.isActive(), reopened);  // the rig keeps it stopped otherwise
        QVERIFY(rig.prompter->boxes.isEmpty());
    }

    // The address has a scheme and a host but no port number. The refusal must leave the typed
    // text in place for correction, with no file written, no call on the port and the session's
    // preferences unchanged.
    void malformedLine_staysInTheWindowWithTheReason_andNothingChanges() {
        UiRig rig;
        ui::PreferencesDialog& d = *rig.main.preferencesDialog();
        d.storeFile = rig.dir.filePath("prefs.ini");
        openFromMenu(rig.main);
        QTRY_VERIFY(d.isVisible());
        QTest::keyClicks(d.networkLine, "tcp://camera-box");
        rig.port->calls.clear();
        // The Return key in the field does the work of the OK button, so the keyboard path goes
        // through the same check.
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

    // The control API's fields: what is typed is stored and taken into force; the tokens are
    // shown and renewed in place; an allow-list entry that is no address keeps the window open.
    void apiFields_areStored_andTheTokensShownAndRenewed() {
        UiRig rig;
        ui::PreferencesDialog& d = *rig.main.preferencesDialog();
        d.storeFile = rig.dir.filePath("prefs.ini");
        QStringList tokens;
        // Stands in for the source of the tokens. It reads the local list on each call, so what
        // renewTokens puts there appears the next time the dialog asks.
        d.tokens = [&] { return tokens; };
        d.renewTokens = [&](QString*) {
            tokens = {QString(32, 'a'), QString(32, 'b')};
            return true;
        };
        openFromMenu(rig.main);
        QTRY_VERIFY(d.isVisible());
        // The defaults: both servers on, reachable from this computer only, WebSocket port 9460.
        // Until tokens exist, the field holds an explanation in their place.
        QVERIFY(d.apiWebSocket->isChecked() && d.apiOsc->isChecked());
        QVERIFY(!d.apiAllInterfaces->isChecked());  // the loopback only, until chosen
        QCOMPARE(d.apiWebSocketPort->value(), 9460);
        QVERIFY(d.observeToken->text().startsWith("(made when"));
        QTest::mouseClick(d.renew, Qt::LeftButton);
        // The order in the list matters: the first token belongs to the observe field and the
        // second to the control field. Renewing updates both without closing the dialog.
        QCOMPARE(d.observeToken->text(), QString(32, 'a'));
        QCOMPARE(d.controlToken->text(), QString(32, 'b'));

        QTest::mouseClick(d.apiOsc, Qt::LeftButton, Qt::NoModifier, d.apiOsc->rect().center());
        QTest::mouseClick(d.apiAllInterfaces, Qt::LeftButton, Qt::NoModifier,
                          d.apiAllInterfaces->rect().center());
        d.apiWebSocketPort->selectAll();
        QTest::keyClicks(d.apiWebSocketPort, "9470");
        // The first entry is a valid address and the second is not; one bad entry is enough to
        // refuse the whole dialog. The list is checked even though the OSC server has just been
        // switched off.
        QTest::keyClicks(d.apiOscAllowList, "192.168.1.20, hub");
        QTest::mouseClick(d.ok, Qt::LeftButton);
        QVERIFY(d.isVisible());
        QVERIFY2(d.problem->text().contains("hub is not an address"),
                 qPrintable(d.problem->text()));
        // The other fields were valid, yet nothing was written: the preferences are stored
        // together or not at all.
        QVERIFY(!QFile::exists(d.storeFile));

        // Five backspaces remove the comma, the blank and the three letters of \"hub\", which
        // leaves just the valid address.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(d.apiOscAllowList, Qt::Key_Backspace);
        QTest::mouseClick(d.ok, Qt::LeftButton);
        QVERIFY(d.isHidden());
        const Preferences saved = Preferences::load(d.storeFile);
        QVERIFY(saved.apiWebSocketEnabled);
        QVERIFY(!saved.apiOscEnabled);
        QVERIFY(saved.apiAllInterfaces);
        QCOMPARE(saved.apiWebSocketPort, 9470);
        QCOMPARE(saved.apiOscAllowList, QStringList{"192.168.1.20"});
        QVERIFY(rig.s.preferences() == saved);
        QVERIFY(rig.prompter->boxes.isEmpty());
    }

    // The two servers' Port fields stand one under the other, captions and boxes alike.
    void serverPortFields_areAligned() {
        UiRig rig;
        ui::PreferencesDialog& d = *rig.main.preferencesDialog();
        openFromMenu(rig.main);
        QTRY_VERIFY(d.isVisible());
        // A widget's own x() is relative to its parent. Mapping to the dialog gives both rows a
        // common origin, so they can be compared even if their parents differ.
        const auto x = [&](QWidget* w) { return w->mapTo(&d, QPoint(0, 0)).x(); };
        QCOMPARE(x(UiRig::find(&d, "apiWebSocketPortCaption")),
                 x(UiRig::find(&d, "apiOscPortCaption")));
        QCOMPARE(x(d.apiWebSocketPort), x(d.apiOscPort));
        QCOMPARE(d.apiWebSocketPort->width(), d.apiOscPort->width());
    }

    // The code is meant for a device that has to reach the page over the network. With no address,
    // or only the loopback one, there is nothing another machine could open, so the hint says what
    // to switch on instead.
    void tabletPage_addressShown_withACodeOnlyForOtherMachines_data() {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("code");
        QTest::addColumn<QString>("hint");
        QTest::newRow("WebSocket server off")
            << QStringList() << "(not served)" << false << "turn it on";
        QTest::newRow("this computer only")
            << QStringList{"http://127.0.0.1:9460/"} << "http://127.0.0.1:9460/" << false
            << "tick \"Listen on every network interface\"";
        // With several addresses the first is the one shown, and the others are named in the hint.
        QTest::newRow("the network")
            << QStringList{"http://192.168.1.5:9460/", "http://10.0.0.2:9460/"}
            << "http://192.168.1.5:9460/" << true << "Also at http://10.0.0.2:9460/.";
    }
    void tabletPage_addressShown_withACodeOnlyForOtherMachines() {
        QFETCH(QStringList, addresses);
        QFETCH(QString, shown);
        QFETCH(bool, code);
        QFETCH(QString, hint);
        UiRig rig;
        ui::PreferencesDialog& d = *rig.main.preferencesDialog();
        // Replaces the source of the addresses, so the rows do not depend on a running server or
        // on this computer's network. It has to be set before the dialog opens and fills the page.
        d.pageAddresses = [&] { return addresses; };
        openFromMenu(rig.main);
        QTRY_VERIFY(d.isVisible());
        auto* frame = d.findChild<QWidget*>("pageFrame");
        QCOMPARE(frame->findChild<QLabel*>("pageAddress")->text(), shown);
        QVERIFY2(frame->findChild<QLabel*>("pageHint")->text().contains(hint),
                 qPrintable(frame->findChild<QLabel*>("pageHint")->text()));
        QLabel* picture = frame->findChild<QLabel*>("pageCode");
        QCOMPARE(picture->isVisible(), code);
        // The rows without a code end here; the rest reads the picture, which only the network row
        // has.
        if (!code)
            return;
        // A QR code: the three finder squares in their corners, inside a white quiet zone.
        const QImage image = picture->pixmap().toImage();
        QCOMPARE(image.width(), image.height());
        // Each module is drawn 4 pixels wide, with a margin of 4 modules on each side. A code of
        // 25 modules is therefore (25 + 8) * 4 = 132 pixels wide, and 132 / 4 - 8 gives 25 again.
        const int scale = 4, quiet = 4, modules = image.width() / scale - 2 * quiet;
        // QR codes come in sizes of 21, 25, 29 and so on, in steps of 4 modules. Another result
        // would mean that the scale or margin assumed above does not match the picture.
        QVERIFY(modules >= 21 && (modules - 21) % 4 == 0);
        const auto dark = [&](int mx, int my) {
            // Samples the middle of a module to stay clear of its edges: module 0 is read at pixel
            // (0 + 4) * 4 + 2 = 18. Index -1 still lies inside the picture, in the margin.
            return qGray(image.pixel((mx + quiet) * scale + scale / 2,
                                     (my + quiet) * scale + scale / 2)) < 128;
        };
        // The finder squares are 7 modules wide, hence modules - 7 for the far ones. The bottom
        // right corner has none.
        for (const QPoint corner : {QPoint(0, 0), QPoint(modules - 7, 0), QPoint(0, modules - 7)}) {
            for (int i = 0; i < 7; ++i) {
                // Distance from the square's edge along its diagonal: for i from 0 to 6 it is 0,
                // 1, 2, 3, 2, 1, 0. The outer ring and the 3 by 3 centre are dark, and only ring 1
                // between them is light, at i = 1 and i = 5.
                const int ring = std::min({i, 6 - i});
                QCOMPARE(dark(corner.x() + i, corner.y() + i), ring != 1);
                QVERIFY(dark(corner.x() + i, corner.y()));  // the outer ring
            }
        }
        QVERIFY(!dark(-1, -1) && !dark(modules, modules));
    }

    // A run with --no-api and --line: the window shows the stored preferences and names the
    // two options as this run's; OK, changed or not, stores no override, and they stay in
    // force until the panel ends.
    void oneRunOverrides_areShownAsSuch_andNeverStored_data() {
        QTest::addColumn<bool>("tickPacing");
        QTest::newRow("OK without a change") << false;
        QTest::newRow("OK with pacing ticked") << true;
    }
    void oneRunOverrides_areShownAsSuch_andNeverStored() {
        QFETCH(bool, tickPacing);
        UiRig rig;
        ui::PreferencesDialog& d = *rig.main.preferencesDialog();
        d.storeFile = rig.dir.filePath("prefs.ini");
        RunOverrides overrides;
        overrides.line = QStringLiteral("/dev/ttyUSB7");
        overrides.api.off = true;
        rig.s.setRunOverrides(overrides);
        // The file does not exist yet, so this loads the defaults, with both servers on. That they
        // read as off in the next check is the work of the overrides alone.
        rig.s.setPreferences(Preferences::load(d.storeFile));
        QVERIFY(!rig.s.preferences().apiWebSocketEnabled && !rig.s.preferences().apiOscEnabled);

        openFromMenu(rig.main);
        QTRY_VERIFY(d.isVisible());
        // The dialog shows what is stored and not what is in force. If it were filled from the
        // session, OK would write the options of this run into the file.
        QVERIFY(d.apiWebSocket->isChecked() && d.apiOsc->isChecked());
        QCOMPARE(d.networkLine->text(), QString());
        QVERIFY(d.runOverrides->isVisible());
        for (const char* named : {"--no-api", "--line /dev/ttyUSB7", "not stored"})
            QVERIFY2(d.runOverrides->text().contains(named), qPrintable(d.runOverrides->text()));
        if (tickPacing)
            QTest::mouseClick(d.paceByTick, Qt::LeftButton, Qt::NoModifier,
                              QPoint(8, d.paceByTick->height() / 2));
        rig.port->calls.clear();
        QTest::mouseClick(d.ok, Qt::LeftButton);

        QVERIFY(d.isHidden());
        // The file holds the defaults and, in the second row, the ticked pacing. Neither the
        // switched-off servers nor the line of this run may appear in it.
        const Preferences stored = Preferences::load(d.storeFile);
        QVERIFY(stored.apiWebSocketEnabled && stored.apiOscEnabled);
        QCOMPARE(stored.networkLine, QString());
        QCOMPARE(stored.paceByTick, tickPacing);
        // This run keeps its options, and its line was not reopened.
        QVERIFY(!rig.s.preferences().apiWebSocketEnabled && !rig.s.preferences().apiOscEnabled);
        // The stored line is empty while the line in force is the one from the options. OK must
        // not take that difference for a change, or it would reopen the port. The pacing, which no
        // option covers, does take effect at once.
        QCOMPARE(rig.s.preferences().networkLine, overrides.line);
        QCOMPARE(rig.s.preferences().paceByTick, tickPacing);
        QVERIFY(rig.port->calls.isEmpty());
        // Without options the note is not there.
        rig.s.setRunOverrides(RunOverrides());
        // The dialog is opened a second time because the note has to follow the overrides of the
        // moment, not those of the first opening.
        openFromMenu(rig.main);
        QTRY_VERIFY(d.isVisible());
        QVERIFY(d.runOverrides->isHidden());
    }
};

// Supplies main() and runs the private slots one after another, each row as a test of its own.
QTEST_MAIN(PreferencesTest)
#include "test_preferences.moc"

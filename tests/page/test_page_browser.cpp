// The tablet page in headless Chromium against the running panel (its windows, link, port
// layer and control API) and orvex-camsim on a pseudo-terminal.
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include "E2eRig.h"
#include "api/ApiHost.h"
#include "app/PanelActions.h"
#include "support/BrowserDriver.h"

using namespace orvex;
using orvex::test::BrowserDriver;
using orvex::test::E2eRig;
using orvex::test::UiRig;

namespace {

// The panel of E2eRig with its control API, and so the page, on a free loopback port.
struct PageRig : E2eRig {
    // Owns the control API apart from the session, so a test can drop it with reset() and leave
    // the windows, the link and the simulator running. As a member of the derived struct it is
    // destroyed before the base's members, among them the session it was built on.
    std::unique_ptr<api::ApiHost> host;
    // Zero until the first startApi(), which lets the system pick a free port; after that it holds
    // the port in use, so a later startApi() asks for the same one.
    quint16 port = 0;

    // Starts the base rig first, because startApi() needs its session and directory. The result is
    // false if either half fails, so callers check it before they use url() or host.
    bool startPanel(const QByteArray& ini = QByteArray(), const QStringList& simOptions = {},
                    bool loopbackTrusted = true) {
        if (!start(ini, simOptions))
            return false;
        // Must be set before startApi(), which copies it into the preferences; open() reads it as
        // well to know whether the page can go live by itself.
        trusted = loopbackTrusted;
        return startApi();
    }
    // The API on the same port as before, as a panel started again would have it.
    bool startApi() {
        // The token file lies in the rig's own directory under a fixed name, so a second start
        // works on the same file. Assigning here builds the new host before an old one is
        // destroyed; a test that restarts the API therefore resets host first, so that the old one
        // has let go of the port.
        host = std::make_unique<api::ApiHost>(*s, dir.filePath(QStringLiteral("api-tokens")));
        Preferences prefs = s->preferences();
        // Zero on the first call means any free port. On later calls it is the number from before,
        // which a page that is already open needs in order to find the panel again.
        prefs.apiWebSocketPort = port;
        prefs.apiOscEnabled = false;
        prefs.apiLoopbackTrusted = trusted;
        // apply() returns a problem text, and an empty one counts as success. The page server is
        // checked too, because the next step takes the port from it.
        if (!host->apply(prefs).isEmpty() || !host->page())
            return false;
        port = host->page()->port();
        return true;
    }
    // Usable only after startApi() has succeeded, since the port is still 0 before that.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port); }
    // findChild() gives null for an unknown name, and the tests use the result directly, so the
    // name has to be that of an existing scroll bar. The same holds for label() and its QLabel
    // names.
    QScrollBar* bar(const char* name) const { return main->findChild<QScrollBar*>(name); }
    QString label(const char* name) const { return main->findChild<QLabel*>(name)->text(); }

    // Whether a client on the loopback gets in without a token. It outlives the host, so an API
    // started again keeps the same rule.
    bool trusted = true;
};

// The register word the camera should hold for a panel value: the low byte moves to the high byte
// and the rest is zero. 33 gives 0x2100; a negative value goes in as two's complement, so -4 is
// 0xFC and gives 0xFC00.
int word(int v) {
    return (v & 0xFF) << 8;
}

// JavaScript: the text a fader shows.
QString faderText(const char* name) {
    // Gives a JavaScript expression, not its result: the tests pass it to eval() or build a
    // condition around it.
    return QStringLiteral("document.querySelector('[data-param=\"%1\"] .value').textContent")
        .arg(QLatin1String(name));
}
// A strict comparison of text, so -7 becomes a test against '-7'. The dash of a disconnected page
// matches no number, which means that waiting for this also waits for the value to arrive.
QString faderShows(const char* name, int value) {
    return faderText(name) + QStringLiteral(" === '%1'").arg(value);
}
// Indexed by the stored white balance value, so the order must follow the parameter's members. The
// load test puts a star after the chosen name: a stored 1 gives PRESET,MEMORY*,AUTO.
const char* const kWhiteBalance[] = {"PRESET", "MEMORY", "AUTO"};
// True once the page has a connection and has been let in; a page that is waiting for a token
// keeps the class and stays not live.
const QString kLive = QStringLiteral("!document.body.classList.contains('disconnected')");

}  // namespace

// One browser serves all the tests, as starting it is costly, while each test builds its own
// PageRig on its stack. Pages are known to the driver by short names such as "a" and "b", so pages
// left over from one test have to be gone before the next one uses the names again.
class TestPageBrowser : public QObject {
    Q_OBJECT

    std::unique_ptr<BrowserDriver> browser;

    // Opens the page as a tab of its own and waits until it shows the panel's values.
    bool open(PageRig& rig, const QString& page = QStringLiteral("a"), int width = 1280,
              int height = 800, bool touch = false) {
        // The driver answers with the HTTP status of the page. A call that failed gives no number,
        // toInt() makes that 0, and so it is reported like any status other than 200.
        const QJsonValue status = browser->call(QStringLiteral("open"), {{"page", page},
                                                                         {"url", rig.url()},
                                                                         {"width", width},
                                                                         {"height", height},
                                                                         {"touch", touch}});
        if (status.toInt() != 200) {
            qWarning() << "open:" << status << browser->error;
            return false;
        }
        // Without loopback trust the page stops at the token box and cannot go live yet, so
        // waiting here would only time out; the test goes on from the box itself.
        return !rig.trusted || browser->waitFor(page, kLive);
    }
    // Called at the end of a test while the rig still exists, so the pages go before the panel
    // does.
    void closeAll(std::initializer_list<const char*> pages) {
        for (const char* p : pages)
            browser->call(QStringLiteral("close"), {{"page", QLatin1String(p)}});
    }
    // As a string list, the errors of several pages can be added up and compared with an empty
    // list in one step.
    QStringList errors(const QString& page) {
        QStringList out;
        for (const QJsonValue& e :
             browser->call(QStringLiteral("errors"), {{"page", page}}).toArray())
            out << e.toString();
        return out;
    }

    // The page sent at most one value a frame, and the last was this one.
    bool oneValueAFrame(const QString& page, const QString& name, int last) {
        // The page's probe keeps one entry for each send, with its frame number and the values
        // sent. Two sends in one frame leave fewer distinct frames than entries: frames 10, 11, 11
        // are three entries but two frames, and the check fails.
        const QJsonArray sets = browser->eval(page, "window.__probe.sets").toArray();
        QSet<int> frames;
        for (const QJsonValue& s : sets)
            frames.insert(s.toObject().value("frame").toInt());
        const int sent =
            sets.isEmpty() ? 0
                           : sets.last().toObject().value("values").toObject().value(name).toInt();
        // An empty list fails as well, so a gesture that sent nothing cannot pass as one that kept
        // to the limit.
        if (sets.isEmpty() || frames.size() != sets.size() || sent != last) {
            qWarning("%d values in %d frames, the last %d", int(sets.size()), int(frames.size()),
                     sent);
            return false;
        }
        return true;
    }

private slots:
    // Runs before each test. A failing QVERIFY returns from the test at once and skips its
    // closeAll(), and some tests have no such call, so pages left open are closed here.
    void init() {
        if (browser)
            browser->call(QStringLiteral("closeAll"));
    }
    void initTestCase() {
        // start() returns what went wrong as text, and an empty text means the browser is running.
        browser = std::make_unique<BrowserDriver>(QStringLiteral(PAGE_DRIVER));
        const QString missing = browser->start();
        if (!missing.isEmpty()) {
            // Copied before reset(), which destroys the driver that holds the flag. The text in
            // missing is a string of its own and stays valid.
            const bool unavailable = browser->unavailable;
            browser.reset();
            // scripts/test installs Chromium and the driver's package; only a machine where
            // they cannot be had skips. A browser that is there and fails is a failure.
            if (unavailable)
                QSKIP(qPrintable(QStringLiteral("no browser for the page tests: ") + missing));
            QFAIL(qPrintable(QStringLiteral("the browser did not start: ") + missing));
        }
    }
    // Also runs after a skip or failure in initTestCase(), when the pointer is already null;
    // reset() does nothing then.
    void cleanupTestCase() { browser.reset(); }
    // Global test data: Qt Test runs the tests once for each row here, on top of the rows a test
    // has of its own. A second row would run the whole class twice.
    void initTestCase_data() {
        QTest::addColumn<bool>("paceByTick");
        QTest::newRow("sent on completion") << false;
    }

    void page_loadsWithThePanelsValues_andNoErrors() {
        PageRig rig;
        QVERIFY(rig.startPanel());
        // Set before the page is opened, so the page has to fetch the value when it loads; a page
        // that only listened for changes would not show it.
        rig.bar("VScroll4")->setValue(-7);
        QVERIFY(rig.waitIdle());
        QVERIFY(open(rig));
        QVERIFY(browser->waitFor("a", faderShows("paint.red_gain", -7)));
        QVERIFY(browser->waitFor("a",
                                 "document.querySelector('#link').textContent"
                                 ".startsWith('online')"));
        // White balance buttons come from the parameter's members; the panel's value is chosen.
        QCOMPARE(browser
                     ->eval("a",
                            "Array.from(document.querySelectorAll("
                            "'[data-param=\"white_balance.mode\"] button'))"
                            ".map(b => b.textContent + (b.classList.contains('chosen') "
                            "? '*' : '')).join()")
                     .toString(),
                 QStringList({"PRESET", "MEMORY", "AUTO"})
                     .replaceInStrings(
                         QLatin1String(kWhiteBalance[rig.work(Scene::WhiteBal)]),
                         QLatin1String(kWhiteBalance[rig.work(Scene::WhiteBal)]) + QLatin1Char('*'))
                     .join(','));
        QCOMPARE(errors("a"), QStringList());  // no script error, nothing the policy blocked
        closeAll({"a"});
    }

    void faderDrag_reachesTheCamera_theWindow_andTheOtherPage() {
        PageRig rig;
        QVERIFY(rig.startPanel());
        QVERIFY(open(rig, "a"));
        // A second page of phone size with touch. It is open before the drag, so what it shows
        // afterwards must have reached it as a live change.
        QVERIFY(open(rig, "b", 390, 844, true));
        // Waiting for the starting 0 makes sure the drag begins from a value the page has already
        // received.
        QVERIFY(browser->waitFor("a", faderShows("paint.red_gain", 0)));

        // A mouse drag up: the value rises, one value a frame at most, the last one sent.
        QVERIFY(
            !browser
                 ->call(QStringLiteral("drag"), {{"page", "a"},
                                                 {"selector", "[data-param=\"paint.red_gain\"]"},
                                                 {"dy", -120},
                                                 {"steps", 24}})
                 .isUndefined());
        // The drag returns before its last value has gone all the way through, so the session is
        // read only when the rig is idle. That value is then the measure for the page, the camera,
        // the scroll bar and its label.
        QVERIFY(rig.waitIdle());
        const int value = rig.work(Scene::RedGain);
        // Only a lower bound, so the test does not depend on the exact number of pixels per step
        // of the fader.
        QVERIFY2(value > 20, qPrintable(QString::number(value)));
        QVERIFY(browser->waitFor("a", faderShows("paint.red_gain", value)));
        QVERIFY(oneValueAFrame("a", "paint.red_gain", value));
        // Polled, because the word reaches the simulator over the line in its own time. A value of
        // 40 would be expected as 0x2800.
        QTRY_COMPARE(rig.camera().word(0x18), word(value));
        QCOMPARE(rig.bar("VScroll4")->value(), value);
        QCOMPARE(rig.label("GainRDsp"), QString::number(value));
        QVERIFY(browser->waitFor("b", faderShows("paint.red_gain", value)));

        // Keys come faster than frames and are not merged by the browser: still one value a
        // frame, and the last one reaches the camera.
        browser->eval("a", "window.__probe.sets = []");
        QVERIFY(
            !browser
                 ->call(QStringLiteral("keys"), {{"page", "a"},
                                                 {"selector", "[data-param=\"paint.red_gain\"]"},
                                                 {"key", "ArrowDown"},
                                                 {"count", 15}})
                 .isUndefined());
        // Each key press lowers the value by one, so 15 of them from 40 must end at 25. None may
        // be lost when presses are merged into one send.
        QVERIFY(browser->waitFor("a", faderShows("paint.red_gain", value - 15)));
        QVERIFY(rig.waitIdle());
        QVERIFY(oneValueAFrame("a", "paint.red_gain", value - 15));
        // Fewer sends than presses proves that the page did merge; 15 sends for 15 keys would mean
        // the limit was never put to the test.
        QVERIFY(browser->eval("a", "window.__probe.sets.length").toInt() < 15);
        QTRY_COMPARE(rig.camera().word(0x18), word(value - 15));

        // A finger on the phone: a touch drag down on blue gain, and no jump where it lands.
        QVERIFY(
            !browser
                 ->call(QStringLiteral("drag"), {{"page", "b"},
                                                 {"selector", "[data-param=\"paint.blue_gain\"]"},
                                                 {"dy", 40},
                                                 {"steps", 8},
                                                 {"touch", true}})
                 .isUndefined());
        // The blue gain drag is again judged from the session once idle. Only the sign is fixed,
        // since a drag down must lower the value, and the window's label and the other page are
        // compared with whatever came out.
        QVERIFY(rig.waitIdle());
        const int blue = rig.work(Scene::BlueGain);
        QVERIFY2(blue < 0, qPrintable(QString::number(blue)));
        QCOMPARE(rig.label("GainBDsp"), QString::number(blue));
        QVERIFY(browser->waitFor("a", faderShows("paint.blue_gain", blue)));
        // A touch without a move changes nothing.
        QVERIFY(!browser
                     ->call(QStringLiteral("drag"), {{"page", "b"},
                                                     {"selector", "[data-param=\"master.black\"]"},
                                                     {"dy", 0},
                                                     {"steps", 1},
                                                     {"touch", true}})
                     .isUndefined());
        // The probe of page "b" still holds the sends of the blue gain drag, so only entries that
        // name master.black are counted.
        QCOMPARE(browser
                     ->eval("b",
                            "window.__probe.sets.filter(s => 'master.black' in s.values)"
                            ".length")
                     .toInt(),
                 0);
        QCOMPARE(errors("a") + errors("b"), QStringList());
        closeAll({"a", "b"});
    }

    void desktopChange_showsOnThePage() {
        PageRig rig;
        QVERIFY(rig.startPanel());
        QVERIFY(open(rig));
        rig.main->show();
        // A widget gets keyboard focus only in an active window, so the focus and the keys have to
        // wait for this.
        QVERIFY(QTest::qWaitForWindowActive(rig.main.get()));
        QScrollBar* blueGain = rig.bar("VScroll5");
        blueGain->setFocus(Qt::TabFocusReason);
        QTest::keyClick(blueGain, Qt::Key_PageUp);
        QTest::keyClick(blueGain, Qt::Key_Up);
        // The bar is checked before the page, so that a failure in the wait below points to the
        // page and not to the key handling.
        QCOMPARE(blueGain->value(), 5);
        QVERIFY(browser->waitFor("a", faderShows("paint.blue_gain", 5), 2000));
        // Index 2 is AUTO, as in kWhiteBalance, and the page must mark the button with that name.
        UiRig::click(rig.main.get(), "WhiteBalSel(2)");
        QVERIFY(browser->waitFor("a",
                                 "document.querySelector('[data-param=\"white_balance.mode\"]"
                                 " button.chosen').textContent === 'AUTO'",
                                 2000));
        closeAll({"a"});
    }

    void sceneRecall_fromThePage_reachesTheCameraAndTheWindow() {
        PageRig rig;
        QVERIFY(rig.startPanel());
        // The stored scene gets 33 and the bar is then moved to -4. Without that move the recall
        // would bring back the value already there and prove nothing.
        rig.bar("VScroll6")->setValue(33);
        QVERIFY(rig.waitIdle());
        StoreScene(*rig.s, 2);
        rig.bar("VScroll6")->setValue(-4);
        QVERIFY(rig.waitIdle());
        QVERIFY(open(rig));
        // The page must show -4 before the click; otherwise the 33 awaited after it could not be
        // put down to the recall.
        QVERIFY(browser->waitFor("a", faderShows("paint.red_black", -4)));
        QVERIFY(!browser
                     ->call(QStringLiteral("click"),
                            {{"page", "a"}, {"selector", "button[data-scene=\"2\"]"}})
                     .isUndefined());
        QVERIFY(browser->waitFor("a", faderShows("paint.red_black", 33)));
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.bar("VScroll6")->value(), 33);
        // 33 in the high byte is 0x2100; the recall has to reach the camera's register as well as
        // the window.
        QCOMPARE(rig.camera().word(0x21), word(33));
        closeAll({"a"});
    }

    // The multi-camera unit: the camera buttons carry the IDs, a choice on the page is the
    // panel's choice, and a choice on the desktop shows on the page.
    void cameraChoice_inTheMultiCameraMode_followsBothWays() {
        PageRig rig;
        // QFile::copy() does not overwrite, so this works only while the directory has no file of
        // that name. The data is read later, by loadFile().
        QVERIFY(QFile::copy(QStringLiteral(DEMO_DAT),
                            QDir(rig.dir.path()).filePath(QStringLiteral("ORVX.DAT"))));
        // Both ends must be in the same mode: the settings text sets the panel and the options set
        // the simulator. The simulator gets three IDs, and the fourth button is expected to show
        // its number alone.
        QVERIFY(rig.startPanel("Control mode= PDM\r\n", {"--mode", "pdm", "--ids", "A1,B2,C3"}));
        rig.main->loadFile();
        QVERIFY(rig.waitIdle());
        QVERIFY(open(rig));
        // The first four buttons as one string, number and ID together with a star after the
        // chosen one: "1A1*,2B2,3C3,4" means camera 1 is chosen. One comparison thus covers the
        // labels and the choice.
        const QString cameras =
            "Array.from(document.querySelectorAll('#cameras button')).slice(0, 4)"
            ".map(b => b.textContent + (b.classList.contains('chosen') ? '*' : '')).join()";
        QVERIFY(browser->waitFor("a", cameras + " === '1A1*,2B2,3C3,4'"));
        browser->call(QStringLiteral("click"),
                      {{"page", "a"}, {"selector", "#cameras button[data-camera=\"2\"]"}});
        // The session's number is checked first: the click has to change the panel's own choice,
        // not just the mark on the page.
        QTRY_COMPARE(rig.s->currentCamera, 2);
        QVERIFY(browser->waitFor("a", cameras + " === '1A1,2B2*,3C3,4'"));
        rig.bar("VScroll4")->setValue(22);  // the page shows camera 2 now, live
        QVERIFY(browser->waitFor("a", faderShows("paint.red_gain", 22)));
        QVERIFY(rig.waitIdle());
        // The simulator looks the camera up by its ID with a leading space, although the option
        // above gives it without one. Asking for this camera by name shows that the value went to
        // camera 2.
        QCOMPARE(rig.sim.state().cameraById(" B2")->word(0x18), word(22));
        rig.main->findChild<QPushButton*>(QStringLiteral("CamSel(3)"))->click();
        QVERIFY(browser->waitFor("a", cameras + " === '1A1,2B2,3C3*,4'"));
        // The expected number is read from the session when this line runs, so it must come after
        // the switch to camera 3. Read earlier, it would be the value of camera 2.
        QVERIFY(browser->waitFor("a", faderShows("paint.red_gain", rig.work(Scene::RedGain))));
        QVERIFY(browser->eval("a", "document.querySelector('#cameraName').textContent")
                    .toString()
                    .startsWith(QStringLiteral("Camera 3 · C3")));
    }

    // What the windows grey, the page greys: by the lens and the AGC mode at first, then camera
    // mode AUTO takes the paint faders and white balance away too; a drag on a greyed fader
    // sends nothing.
    void cameraModeAuto_greysThePaintFaders() {
        PageRig rig;
        QVERIFY(rig.startPanel());
        QVERIFY(open(rig));
        // The greyed controls as a sorted, comma-separated list, to be compared as text with the
        // list that windowGreys() builds.
        const QString pageGreys =
            "Array.from(document.querySelectorAll('.fader.unavailable, .choice.unavailable'))"
            ".map(e => e.dataset.param).sort().join()";
        const auto windowGreys = [&] {
            // Kept in alphabetical order of the parameter names, because the page's list is sorted
            // and the two are compared as plain strings. A control added to the page needs its
            // entry here at the right place. The first white balance button stands for the whole
            // group.
            const std::pair<const char*, const char*> controls[] = {
                {"iris.level", "VScroll3"},      {"master.black", "VScroll1"},
                {"master.gain", "VScroll2"},     {"paint.blue_black", "VScroll7"},
                {"paint.blue_gain", "VScroll5"}, {"paint.red_black", "VScroll6"},
                {"paint.red_gain", "VScroll4"},  {"white_balance.mode", "WhiteBalSel(0)"}};
            QStringList out;
            for (const auto& [param, widget] : controls)
                if (!UiRig::find(rig.main.get(), widget)->isEnabled())
                    out << QLatin1String(param);
            return out.join(',');
        };
        // Taken from the windows and not written out, so the page is held to what the windows
        // really do. The check below it rules out an empty list, with which the comparison would
        // say little.
        const QString manual = windowGreys();
        QVERIFY(manual.contains("iris.level"));  // a VIDEO lens drives its own iris
        QVERIFY2(browser->waitFor("a", pageGreys + " === '" + manual + "'"),
                 qPrintable(browser->eval("a", pageGreys).toString()));
        UiRig::click(rig.main.get(), "CamModeSel(1)");
        const QString automatic = windowGreys();
        // Makes sure the mode change has greyed these controls in the window; if it had not, the
        // page would only be compared with the old list again.
        QVERIFY(automatic.contains("paint.red_gain") && automatic.contains("white_balance.mode"));
        QVERIFY2(browser->waitFor("a", pageGreys + " === '" + automatic + "'"),
                 qPrintable(browser->eval("a", pageGreys).toString()));
        // Emptied first, so that the count after the drag covers this drag alone.
        browser->eval("a", "window.__probe.sets = []");
        browser->call(QStringLiteral("drag"), {{"page", "a"},
                                               {"selector", "[data-param=\"paint.red_gain\"]"},
                                               {"dy", -80},
                                               {"steps", 8}});
        QCOMPARE(browser->eval("a", "window.__probe.sets.length").toInt(), 0);
        UiRig::click(rig.main.get(), "CamModeSel(0)");
        // Back in the first mode the page must free exactly what it had greyed, so the list saved
        // at the start is used again.
        QVERIFY(browser->waitFor("a", pageGreys + " === '" + manual + "'"));
    }

    // The vision mixer's tally, where the panel hears it: ON AIR beside the camera's name, and
    // a mixer gone silent says so rather than "off air".
    void tally_showsOnThePage() {
        PageRig rig;
        // Uses start() and not startPanel(), because the tally settings have to be in the
        // session's preferences before startApi() copies them for the host.
        QVERIFY(rig.start(QByteArray(), {}));
        QUdpSocket probe;
        // Binding to port 0 makes the system choose a free port. The number is read while the
        // socket is bound, and the socket is closed so that the panel can bind the port itself.
        QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
        const quint16 tallyPort = probe.localPort();
        probe.close();
        Preferences prefs = rig.s->preferences();
        prefs.tally.enabled = true;
        prefs.tally.port = tallyPort;
        // Short enough for the silence to set in well within the 5000 allowed by the last wait of
        // this test, yet long enough for the two packets before it.
        prefs.tally.silenceMs = 1500;
        rig.s->setPreferences(prefs);
        QVERIFY(rig.startApi());
        QVERIFY(open(rig));
        // A hidden lamp counts as an empty string, so text left in the hidden element cannot be
        // taken for a state being shown.
        const QString lamp =
            "(t => t.hidden ? '' : t.textContent)(document.querySelector('#tally'))";
        QVERIFY(browser->waitFor("a", lamp + " === 'NO TALLY'"));  // nothing heard yet
        // TSL UMD 5.0 packets for index 0: on programme (right lamp red), then neither.
        QUdpSocket mixer;
        // The first two bytes give, low byte first, the number of bytes that follow: 0x000A is 10,
        // in a packet of 12. The second packet differs from this one in a single byte, c1 against
        // c0, so the lamp is all that changes.
        mixer.writeDatagram(QByteArray::fromHex("0a00000000000000c1000000"),
                            QHostAddress(QHostAddress::LocalHost), tallyPort);
        QVERIFY(browser->waitFor("a", lamp + " === 'ON AIR'"));
        mixer.writeDatagram(QByteArray::fromHex("0a00000000000000c0000000"),
                            QHostAddress(QHostAddress::LocalHost), tallyPort);
        // An empty lamp here means heard and off air, a state that lasts only until the silence
        // time has run out; the next wait relies on no further packet being sent.
        QVERIFY(browser->waitFor("a", lamp + " === ''"));
        QVERIFY(browser->waitFor("a", lamp + " === 'NO TALLY'", 5000));  // the mixer went silent
    }

    // AUTO WHITE from the page: the camera runs it, and the page shows the result in the words
    // the desktop's message window uses.
    void autoWhite_fromThePage_showsTheResultText() {
        PageRig rig;
        QVERIFY(rig.startPanel());
        QVERIFY(open(rig));
        browser->call(QStringLiteral("click"),
                      {{"page", "a"}, {"selector", "button[data-op=\"auto.white\"]"}});
        const QString result = "document.querySelector('#result').textContent";
        // The prefix alone already shows while the operation is running, so this proves that it
        // started; the result is compared further down.
        QVERIFY(browser->waitFor("a", result + ".startsWith('AUTO WHITE: ')"));
        // The label first holds its own name and then "doing" during the run. Any other text is
        // the result, so both are waited out before the text is used.
        auto* text = rig.main->messageWindow()->findChild<QLabel*>("Label2");
        QTRY_VERIFY_WITH_TIMEOUT(text->text() != QLatin1String("doing") &&
                                     text->text() != QLatin1String("Label2"),
                                 15000);
        // The window's text is read only now, when it is final, and the page must show the same
        // words after its prefix.
        QVERIFY2(browser->waitFor("a", result + " === 'AUTO WHITE: " + text->text() + "'"),
                 qPrintable(browser->eval("a", result).toString() + " / " + text->text()));
    }

    void lostLine_showsOffline() {
        PageRig rig;
        QVERIFY(rig.startPanel());
        QVERIFY(open(rig));
        rig.sim.stop();  // the far end goes
        // The session has to notice the loss first. Waiting for it separately tells a link that
        // did not go offline from a page that did not say so.
        QVERIFY(QTest::qWaitFor([&] { return rig.s->offline(); }, 5000));
        QVERIFY(browser->waitFor("a",
                                 "document.querySelector('#link').textContent"
                                 ".startsWith('OFFLINE')"));
        closeAll({"a"});
    }

    void panelStoppedAndStartedAgain_pageGreysThenReconnects() {
        PageRig rig;
        QVERIFY(rig.startPanel());
        rig.bar("VScroll7")->setValue(12);
        QVERIFY(open(rig));
        QVERIFY(browser->waitFor("a", faderShows("paint.blue_black", 12)));
        // Only the API goes away. The session and the windows live on, which is why the scroll bar
        // can still be moved while the page is cut off.
        rig.host.reset();
        // Greyed, said so, and no value left standing as if live.
        QVERIFY(browser->waitFor("a", "document.body.classList.contains('disconnected')"));
        // Read without waiting: by the time the page marks itself disconnected, the old 12 must
        // already be gone.
        QCOMPARE(browser->eval("a", faderText("paint.blue_black")).toString(), QStringLiteral("—"));
        QVERIFY(browser->eval("a", "document.querySelector('#connection').textContent")
                    .toString()
                    .startsWith(QStringLiteral("Not connected to the panel")));
        rig.bar("VScroll7")->setValue(-9);  // changed while the page could not see it
        // Comes back on the same port, so the open page can reconnect at the address it already
        // has, without a reload.
        QVERIFY(rig.startApi());
        QVERIFY(browser->waitFor("a", kLive, 15000));
        // The change to -9 was made while nothing was connected, so the page can show it only if
        // it fetches the values afresh; keeping what it had would show 12.
        QVERIFY(browser->waitFor("a", faderShows("paint.blue_black", -9)));
        closeAll({"a"});
    }

    void offTheLoopback_theTokenIsAskedOnce_andAWrongOneRefused() {
        PageRig rig;
        QVERIFY(rig.startPanel(QByteArray(), {}, false));  // loopback clients need a token too
        const QString control = rig.host->tokens().controlToken();
        QVERIFY(!control.isEmpty());
        // Returns as soon as the page is loaded, as open() does not wait for a live page when the
        // loopback is not trusted.
        QVERIFY(open(rig));
        QVERIFY(browser->waitFor("a", "!document.querySelector('#tokenBox').hidden"));
        QCOMPARE(browser->eval("a", faderText("paint.red_gain")).toString(), QStringLiteral("—"));
        // While the operator types, the page holds no connection the panel would time out.
        QTRY_COMPARE(rig.host->webSocket()->clientCount(), 0);
        browser->call(QStringLiteral("fill"),
                      {{"page", "a"}, {"selector", "#tokenInput"}, {"text", "0123456789abcdef"}});
        browser->call(QStringLiteral("click"), {{"page", "a"}, {"selector", "#tokenSend"}});
        QVERIFY(browser->waitFor("a",
                                 "document.querySelector('#tokenProblem').textContent"
                                 ".startsWith('The token was refused')"));
        // A refusal must leave the page as it was, still not live, before the right token is
        // tried.
        QVERIFY(browser->eval("a", "document.body.classList.contains('disconnected')").toBool());
        browser->call(QStringLiteral("fill"),
                      {{"page", "a"}, {"selector", "#tokenInput"}, {"text", control}});
        browser->call(QStringLiteral("click"), {{"page", "a"}, {"selector", "#tokenSend"}});
        QVERIFY(browser->waitFor("a", kLive));
        // Kept for this tab only: a reload goes straight in, a new tab asks again.
        browser->eval("a", "window.beforeReload = true; location.reload()");
        // The mark was set on the window of the old document, and a reloaded document has a new
        // one without it. Testing for its absence keeps the old page, which is still live for a
        // moment, from satisfying the wait.
        QVERIFY(browser->waitFor("a", "!window.beforeReload && " + kLive));
        QVERIFY2(browser->eval("a", "document.querySelector('#tokenBox').hidden").toBool(),
                 qPrintable(browser
                                ->eval("a",
                                       "document.querySelector('#tokenProblem')"
                                       ".textContent")
                                .toString()));
        // Opened while "a" is logged in, so a token shared between tabs would let this one
        // straight in.
        QVERIFY(open(rig, "b"));
        QVERIFY(browser->waitFor("b", "!document.querySelector('#tokenBox').hidden"));
        // Local storage and cookies are shared by the tabs of one origin, so both must be empty if
        // the token is to stay with its tab.
        QVERIFY(browser->eval("b", "localStorage.length === 0 && document.cookie === ''").toBool());
        closeAll({"a", "b"});
    }

    void pathsOutsideThePage_give404AndNothingElse() {
        PageRig rig;
        QVERIFY(rig.startPanel());
        QVERIFY(open(rig));
        // Percent-encoded forms reach the server as written: %2e is a dot, %2f a slash, %5c a
        // backslash and %00 a zero byte. The plain names check that a file is not served just
        // because its name is a likely one.
        for (const char* path : {"/%2e%2e%2fpage.js", "/..%2f..%2fetc%2fpasswd", "/..%5cpage.js",
                                 "/page.js%00", "/nothing", "/index.html", "/ORVX.INI"}) {
            const QJsonObject r =
                browser->call(QStringLiteral("fetch"), {{"page", "a"}, {"path", path}}).toObject();
            // Status and body are the same for each path, so the answer does not tell whether such
            // a file exists. A failed fetch gives status 0 and does not pass.
            QCOMPARE(r.value("status").toInt(), 404);
            QCOMPARE(r.value("body").toString(), QStringLiteral("Not Found\n"));
        }
        // A browser tidies "/../" and "/%2e%2e/" away before sending them; a raw client does not.
        for (const char* path : {"/../", "/%2e%2e/", "/../../ORVX.INI"}) {
            QTcpSocket raw;
            raw.connectToHost(QHostAddress(QHostAddress::LocalHost), rig.port);
            QVERIFY(raw.waitForConnected(3000));
            raw.write(QByteArray("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            QByteArray answer;
            // The API runs in this same process, so the wait has to keep the event loop going or
            // the request would not be answered. It ends when the server closes the connection,
            // which marks the answer as complete.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    // Read before the state is tested, so bytes that arrive together with the
                    // close are still collected.
                    answer += raw.readAll();
                    return raw.state() == QAbstractSocket::UnconnectedState;
                },
                5000));
            QVERIFY2(answer.startsWith("HTTP/1.1 404 "), path);
            // The body must be the very last thing sent, with nothing after it.
            QVERIFY(answer.endsWith("\r\n\r\nNot Found\n"));
        }
        closeAll({"a"});
    }

    void cameraTitleWithMarkup_showsAsText() {
        PageRig rig;
        QVERIFY(rig.startPanel());
        QVERIFY(open(rig));
        auto* title = rig.main->lensWindow()->findChild<QLineEdit*>("TitleChr");
        title->setText(QStringLiteral("<script>"));
        // The title takes effect with this button, not with setText() alone.
        rig.main->lensWindow()->findChild<QPushButton*>("TtOkSw")->click();
        QVERIFY(browser->waitFor(
            "a", "document.querySelector('#cameraName').textContent.includes('<script>')"));
        // Markup taken as HTML would have become a child element; as text it leaves none. The
        // count of scripts below covers the whole document, where the page's own is the only one.
        QCOMPARE(
            browser->eval("a", "document.querySelector('#cameraName').children.length").toInt(), 0);
        QCOMPARE(browser->eval("a", "document.scripts.length").toInt(), 1);
        closeAll({"a"});
    }

    // Every size the page is meant for: nothing spills sideways, every fader has room to
    // move, every control is on screen. ORVX_UPDATE_DOCS=1 writes the pictures into docs/.
    void layout_fitsTabletAndPhone_inBothOrientations_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("picture");
        QTest::newRow("tablet landscape") << 1280 << 800 << "page-tablet-landscape.png";
        QTest::newRow("tablet portrait") << 800 << 1280 << "page-tablet-portrait.png";
        QTest::newRow("phone portrait") << 390 << 844 << "page-phone-portrait.png";
        QTest::newRow("phone landscape") << 844 << 390 << "page-phone-landscape.png";
    }
    void layout_fitsTabletAndPhone_inBothOrientations() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, picture);
        PageRig rig;
        QVERIFY(rig.startPanel());
        // Values of different sign and length, and a title, so that the layout is measured with
        // real text in the labels.
        rig.bar("VScroll4")->setValue(18);
        rig.bar("VScroll5")->setValue(-6);
        rig.bar("VScroll2")->setValue(3);
        auto* title = rig.main->lensWindow()->findChild<QLineEdit*>("TitleChr");
        title->setText(QStringLiteral("STUDIO 1"));
        rig.main->lensWindow()->findChild<QPushButton*>("TtOkSw")->click();
        QVERIFY(rig.waitIdle());
        // Below 900 pixels wide the page gets touch: 800, 390 and 844 do, and the tablet in
        // landscape with 1280 does not.
        QVERIFY(open(rig, "a", width, height, width < 900));
        QVERIFY(browser->waitFor("a", faderShows("paint.red_gain", 18)));
        // Collects what does not fit. Each track and button must lie inside the window, with half
        // a pixel allowed at the right and bottom for fractional sizes. Text wider than its box is
        // listed as cut, with one pixel allowed for rounding. The document as a whole must not be
        // wider than the window, and the smallest track height and width are returned for the
        // limits below.
        const QJsonObject fit =
            browser
                ->eval(
                    "a",
                    "(() => { const vw = innerWidth, vh = innerHeight;"
                    "  const out = []; const tracks = [];"
                    "  for (const el of document.querySelectorAll('.fader .track, main button')) {"
                    "    const r = el.getBoundingClientRect();"
                    "    if (r.left < 0 || r.right > vw + 0.5 || r.top < 0 || r.bottom > vh + 0.5)"
                    "      out.push(el.closest('[data-param], button').textContent.trim());"
                    "    if (el.classList.contains('track')) tracks.push(r.height);"
                    "  }"
                    "  for (const b of document.querySelectorAll('button, .fader .value'))"
                    "    if (b.scrollWidth > b.clientWidth + 1) out.push('cut: ' + b.textContent);"
                    "  return { spill: document.documentElement.scrollWidth > vw,"
                    "           outside: out.join(), shortest: Math.min(...tracks),"
                    "           narrowest: Math.min(...Array.from(document.querySelectorAll("
                    "             '.fader .track')).map(t => t.getBoundingClientRect().width)) };"
                    "})()")
                .toObject();
        QVERIFY(!fit.value("spill").toBool());
        // The list holds the labels of the offending controls, so a failure prints which ones they
        // are.
        QCOMPARE(fit.value("outside").toString(), QString());
        QVERIFY2(fit.value("shortest").toDouble() >= 110,
                 qPrintable(QString::number(fit.value("shortest").toDouble())));
        QVERIFY(fit.value("narrowest").toDouble() >= 30);  // a finger's width
        // Reached only when the checks above have passed, so a layout that fails them does not get
        // into the pictures.
        if (qEnvironmentVariableIsSet("ORVX_UPDATE_DOCS")) {
            const QString path = QDir(QStringLiteral(ORVX_SOURCE_DIR "/docs")).filePath(picture);
            QVERIFY(!browser->call(QStringLiteral("screenshot"), {{"page", "a"}, {"path", path}})
                         .isUndefined());
        }
        closeAll({"a"});
    }
};

// Supplies main() with the application object the windows need. The moc file has to be included in
// this source, after the class, because a class with Q_OBJECT is defined here and not in a header.
QTEST_MAIN(TestPageBrowser)
#include "test_page_browser.moc"

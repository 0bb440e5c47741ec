// What decides who may reach the API: tokens and their file, the preferences and the command
// line; and the generated part of the API document.
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "api/AccessTokens.h"
#include "api/ApiConfig.h"
#include "api/CatalogueDoc.h"
#include "api/PanelBackend.h"
#include "support/FakeControlBackend.h"

using namespace orvex;
using namespace orvex::api;

namespace {

// Readable and writable by its owner, by nobody else.
bool ownerOnly(const QString& path) {
    const QFileDevice::Permissions p = QFile::permissions(path);
    // The mask holds group and other bits only, so mode 0600 passes and 0604 fails on ReadOther.
    // The owner's execute bit is not looked at.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (p & others) == 0 && (p & QFileDevice::ReadOwner) && (p & QFileDevice::WriteOwner);
}

}  // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the slot of the same name without it. There are no fields to carry state between tests,
// and those that write scratch files make their own QTemporaryDir.
class TestApiConfig : public QObject {
    Q_OBJECT
private slots:
    void tokens_areFreshPrivateAndKept();
    void tokens_badFileIsReplaced_data();
    void tokens_badFileIsReplaced();
    void tokens_unwritablePlace_isReported();
    void constantTimeEquals_data();
    void constantTimeEquals();
    void preferences_roundTrip_andBadPortsAreKeptToBeReported();
    void commandLine_data();
    void commandLine();
    void serverOptions_followThePreferences();
    void catalogueDocument_listsEveryParameterAndOperation();
    void generatedPart_isReplacedInPlace();
    void apiDocument_isCurrent();
};

void TestApiConfig::tokens_areFreshPrivateAndKept() {
    QTemporaryDir dir;
    // QTemporaryDir creates only its own directory, so "sub" does not exist yet and ensure() has
    // to create it along with the file.
    const QString path = dir.filePath(QStringLiteral("sub/api-tokens"));
    AccessTokens tokens(path);
    QVERIFY(tokens.ensure());
    QVERIFY(ownerOnly(path));
    // 32 hex digits of 4 bits each make the 128 bits of a token.
    QCOMPARE(tokens.controlToken().size(), 32);
    QVERIFY(tokens.controlToken() != tokens.observeToken());
    QCOMPARE(tokens.levelFor(tokens.controlToken()), AccessLevel::Control);
    QCOMPARE(tokens.levelFor(tokens.observeToken()), AccessLevel::Observe);
    QCOMPARE(tokens.levelFor(QString()), AccessLevel::None);
    // The extra digit makes this 33 characters, one more than a token has.
    QCOMPARE(tokens.levelFor(tokens.controlToken().toUpper() + "0"), AccessLevel::None);

    // The next run reads the same tokens, and tightens a file someone loosened.
    QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    // A second object on the same path stands for a restart. The first one stays alive to hold the
    // original tokens for the comparisons below.
    AccessTokens again(path);
    QVERIFY(again.ensure());
    QCOMPARE(again.controlToken(), tokens.controlToken());
    QVERIFY(ownerOnly(path));

    // Renewing replaces both, in memory and on disk.
    QVERIFY(again.renew());
    // The first object has not read the file again, so it still holds the token from before the
    // renewal. The third object below loads from disk and must refuse that old token.
    QVERIFY(again.controlToken() != tokens.controlToken());
    AccessTokens third(path);
    QVERIFY(third.ensure());
    QCOMPARE(third.controlToken(), again.controlToken());
    QCOMPARE(third.levelFor(tokens.controlToken()), AccessLevel::None);
    QVERIFY(ownerOnly(path));

    // 128 bits from the system's generator: no two alike over many draws.
    QSet<QByteArray> seen;
    // The set drops duplicates, so its size reaches 1000 only if every draw was different.
    for (int i = 0; i < 1000; ++i)
        seen.insert(AccessTokens::generate());
    QCOMPARE(seen.size(), 1000);
}

// The rows with text each break a different rule for the file: two tokens present, 32 digits each,
// hex only, and not equal to each other.
void TestApiConfig::tokens_badFileIsReplaced_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("short tokens") << QByteArray("observe 1234\ncontrol 5678\n");
    QTest::newRow("one missing") << QByteArray("control 0123456789abcdef0123456789abcdef\n");
    QTest::newRow("the same twice") << QByteArray(
        "observe 0123456789abcdef0123456789abcdef\ncontrol 0123456789abcdef0123456789abcdef\n");
    // Both tokens have the right length and differ, so only the final "g" of the first one can get
    // this file refused.
    QTest::newRow("not hex") << QByteArray(
        "observe 0123456789abcdef0123456789abcdeg\ncontrol 1123456789abcdef0123456789abcdef\n");
}

void TestApiConfig::tokens_badFileIsReplaced() {
    QFETCH(QByteArray, contents);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("api-tokens"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contents);
    // Closing flushes the buffered bytes to disk. Without it AccessTokens could find an empty file
    // and the row would not test its own contents.
    f.close();
    AccessTokens tokens(path);
    QVERIFY(tokens.ensure());
    QCOMPARE(tokens.controlToken().size(), 32);
    // Nothing may be salvaged from a bad file. In the "one missing" row the control token is well
    // formed by itself, and keeping it would fail here.
    QVERIFY(!contents.contains(tokens.controlToken().toLatin1()));
    QVERIFY(ownerOnly(path));
}

void TestApiConfig::tokens_unwritablePlace_isReported() {
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    // Opening for writing creates the file. A path below a plain file cannot be created even by a
    // user whom permission bits do not stop, so the failure does not depend on who runs the test.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AccessTokens tokens(dir.filePath(QStringLiteral("file/api-tokens")));  // below a plain file
    QString error;
    QVERIFY(!tokens.ensure(&error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!tokens.isLoaded());
    // After a failed ensure() there is no token to match, and a caller who presents none must
    // still get no access.
    QCOMPARE(tokens.levelFor(QString()), AccessLevel::None);
}

void TestApiConfig::constantTimeEquals_data() {
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same") << QByteArray("abcd") << QByteArray("abcd") << true;
    QTest::newRow("both empty") << QByteArray() << QByteArray() << true;
    QTest::newRow("last byte") << QByteArray("abcd") << QByteArray("abce") << false;
    QTest::newRow("first byte") << QByteArray("abcd") << QByteArray("bbcd") << false;
    QTest::newRow("prefix") << QByteArray("abc") << QByteArray("abcd") << false;
    // The explicit length 4 keeps the zero byte in the array. Without it the constructor would
    // stop at that byte and the row would compare "abc" with itself.
    QTest::newRow("zero padded") << QByteArray("abc") << QByteArray("abc\0", 4) << false;
    QTest::newRow("empty and not") << QByteArray() << QByteArray("a") << false;
}

void TestApiConfig::constantTimeEquals() {
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, equal);
    QCOMPARE(ConstantTimeEquals(a, b), equal);
    // The swapped call catches a comparison that goes by the length of one side only: "abc"
    // against "abcd" would look equal over the first three bytes.
    QCOMPARE(ConstantTimeEquals(b, a), equal);
}

void TestApiConfig::preferences_roundTrip_andBadPortsAreKeptToBeReported() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prefs.ini"));
    // The file does not exist yet, so what is loaded here are the defaults.
    const Preferences defaults = Preferences::load(file);
    QVERIFY(defaults.apiWebSocketEnabled && defaults.apiOscEnabled);
    QVERIFY(!defaults.apiAllInterfaces);
    QVERIFY(defaults.apiLoopbackTrusted);
    QCOMPARE(defaults.apiWebSocketPort, int(kDefaultWebSocketPort));
    QCOMPARE(defaults.apiOscPort, int(kDefaultOscPort));
    QCOMPARE(defaults.apiOscReplyPort, 0);

    Preferences p;
    p.apiWebSocketEnabled = false;
    p.apiAllInterfaces = true;
    p.apiWebSocketPort = 19460;
    p.apiOscPort = 19461;
    p.apiOscAllowList = {QStringLiteral("192.0.2.7"), QStringLiteral("2001:db8::1")};
    p.apiOscReplyPort = 8000;
    p.apiLoopbackTrusted = false;
    QVERIFY(p.save(file));
    QCOMPARE(Preferences::load(file), p);
    // QSettings writes a one-element list to an INI file like a plain string, so loading has to
    // turn it back into a list.
    p.apiOscAllowList = {QStringLiteral("192.0.2.9")};  // a list of one stays a list
    QVERIFY(p.save(file));
    QCOMPARE(Preferences::load(file), p);

    {
        // The inner scope matters: the destructor of QSettings writes the pending values to the
        // file before it is loaded again below.
        QSettings s(file, QSettings::IniFormat);
        s.setValue("api/webSocketPort", 0);
        s.setValue("api/oscPort", "x");
        s.setValue("api/oscReplyPort", 70000);
    }
    // What is no port is kept as such, never quietly replaced by another port.
    const Preferences bad = Preferences::load(file);
    // Zero and text that is no number both load as -1 for the two listening ports. For the reply
    // port zero is the default and therefore a legal value.
    QCOMPARE(bad.apiWebSocketPort, -1);
    QCOMPARE(bad.apiOscPort, -1);
    // The field must be wider than 16 bits to keep this: cut down to a quint16, 70000 would become
    // 4464 and pass for a real port.
    QCOMPARE(bad.apiOscReplyPort, 70000);
}

// The values in each row must follow the order of these columns. In rows with ok false the later
// columns are not compared, because commandLine() returns before it reaches them.
void TestApiConfig::commandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("allInterfaces");
    QTest::addColumn<int>("wsPort");
    QTest::addColumn<int>("oscPort");
    QTest::addColumn<QStringList>("allow");
    // 9460 and 9461 are the default ports written out, so a change of the defaults has to be made
    // in these rows too.
    QTest::newRow("nothing") << QStringList{} << true << true << false << 9460 << 9461
                             << QStringList{};
    QTest::newRow("off") << QStringList{"--no-api"} << true << false << false << 9460 << 9461
                         << QStringList{};
    QTest::newRow("all interfaces and allow")
        << QStringList{"--api-all-interfaces", "--api-osc-allow", "192.0.2.7", "--api-osc-allow",
                       "::1"}
        << true << true << true << 9460 << 9461 << QStringList{"192.0.2.7", "::1"};
    QTest::newRow("ports") << QStringList{"--api-websocket-port", "1234", "--api-osc-port", "1235"}
                           << true << true << false << 1234 << 1235 << QStringList{};
    QTest::newRow("port zero") << QStringList{"--api-websocket-port", "0"} << false << true << false
                               << 9460 << 9461 << QStringList{};
    // 65536 is one above the largest port number.
    QTest::newRow("port too big") << QStringList{"--api-osc-port", "65536"} << false << true
                                  << false << 9460 << 9461 << QStringList{};
    QTest::newRow("not an address") << QStringList{"--api-osc-allow", "mixer.local"} << false
                                    << true << false << 9460 << 9461 << QStringList{};
}

void TestApiConfig::commandLine() {
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    QFETCH(bool, enabled);
    QFETCH(bool, allInterfaces);
    QFETCH(int, wsPort);
    QFETCH(int, oscPort);
    QFETCH(QStringList, allow);
    QCommandLineParser parser;
    AddApiOptions(parser);
    // parse() takes the first element as the program name, so one is put in front. Unlike
    // process(), it reports an error by returning false and does not end the test program.
    QVERIFY(parser.parse(QStringList{"orvex-control"} + args));
    Preferences prefs;
    QString error;
    QCOMPARE(ApplyApiOptions(parser, prefs, &error), ok);
    QCOMPARE(error.isEmpty(), ok);
    if (!ok) {
        QCOMPARE(prefs, Preferences());  // nothing half-applied
        return;
    }
    // One expected value serves both servers, since --no-api switches off WebSocket and OSC
    // together.
    QCOMPARE(prefs.apiWebSocketEnabled, enabled);
    QCOMPARE(prefs.apiOscEnabled, enabled);
    QCOMPARE(prefs.apiAllInterfaces, allInterfaces);
    QCOMPARE(int(prefs.apiWebSocketPort), wsPort);
    QCOMPARE(int(prefs.apiOscPort), oscPort);
    QCOMPARE(prefs.apiOscAllowList, allow);
}

void TestApiConfig::serverOptions_followThePreferences() {
    Preferences p;
    QCOMPARE(WebSocketOptionsFrom(p).address, QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(OscOptionsFrom(p).address, QHostAddress(QHostAddress::LocalHost));
    QVERIFY(!TokensNeeded(p));
    p.apiAllInterfaces = true;
    p.apiOscAllowList = {QStringLiteral("192.0.2.7"), QStringLiteral("junk")};
    p.apiOscReplyPort = 8000;
    QCOMPARE(WebSocketOptionsFrom(p).address, QHostAddress(QHostAddress::Any));
    const OscOptions osc = OscOptionsFrom(p);
    QCOMPARE(osc.address, QHostAddress(QHostAddress::Any));
    // An entry that is no address is dropped here and the rest of the list is kept, whereas the
    // command line refuses such an entry outright.
    QCOMPARE(osc.allowList, QList<QHostAddress>{QHostAddress(QStringLiteral("192.0.2.7"))});
    QCOMPARE(osc.replyPort, quint16(8000));
    QVERIFY(TokensNeeded(p));
    // The tokens file appears the first time network access is on, not before.
    QTemporaryDir dir;
    // One object serves both calls below, so the file's absence after the first and presence after
    // the second come from the preferences alone.
    AccessTokens tokens(dir.filePath(QStringLiteral("api-tokens")));
    Preferences local;
    QVERIFY(PrepareTokens(local, tokens));
    QVERIFY(!QFile::exists(tokens.filePath()));
    QVERIFY(PrepareTokens(p, tokens));
    QVERIFY(QFile::exists(tokens.filePath()));
    // Loopback alone still needs tokens once it is not trusted. Switching off WebSocket then ends
    // the need although OSC is still enabled, so the tokens serve the WebSocket side.
    p.apiAllInterfaces = false;
    p.apiLoopbackTrusted = false;
    QVERIFY(TokensNeeded(p));
    p.apiWebSocketEnabled = false;
    QVERIFY(!TokensNeeded(p));
}

void TestApiConfig::catalogueDocument_listsEveryParameterAndOperation() {
    test::FakeControlBackend backend;
    const QString md = CatalogueMarkdown(backend.catalogue());
    // The backticks and bars around the name make it match a whole table cell, so a name that is
    // merely part of a longer one does not count as listed.
    for (const ParameterInfo& p : backend.catalogue())
        QVERIFY2(md.contains(QStringLiteral("| `%1` |").arg(p.name)), qPrintable(p.name));
    for (const Operation op : AllOperations())
        QVERIFY(md.contains(QStringLiteral("| `%1` |").arg(OperationName(op))));
    QVERIFY(md.contains("`/orvex/<camera>/paint/red_gain`"));
    QVERIFY(md.contains("| number | 0 … 255 | scene | yes |"));
    // The numbers in brackets are the stored values, not positions in the list: `lock` is third
    // but has the value 3, and `aes` after it has 5.
    QVERIFY(md.contains("`off` (0), `preset` (1), `lock` (3), `aes` (5), `ext` (7)"));
    QVERIFY(md.contains("up to 16 characters | camera"));
    QVERIFY(md.contains("`/orvex/<camera>/scene/recall/<1-4> 1` | no | 1 … 4"));
    QVERIFY(md.contains("| `block.read` | `/orvex/<camera>/block/read 1` | yes | no |"));
}

void TestApiConfig::generatedPart_isReplacedInPlace() {
    const QString begin = QString::fromLatin1(kGeneratedBegin);
    const QString end = QString::fromLatin1(kGeneratedEnd);
    const QString doc =
        "# API\n\nhand-written\n\n" + begin + "\nold table\n" + end + "\n\n## After\n";
    const QString updated = WithGeneratedPart(doc, "new table\n");
    QCOMPARE(updated,
             "# API\n\nhand-written\n\n" + begin + "\nnew table\n" + end + "\n\n## After\n");
    // Applying the same part twice must change nothing, because apiDocument_isCurrent() takes any
    // difference to mean the document is stale.
    QCOMPARE(WithGeneratedPart(updated, "new table\n"), updated);  // stable
    // A document without the markers gets them appended after a blank line, with the part between
    // them.
    QCOMPARE(WithGeneratedPart("# API", "t\n"), "# API\n\n" + begin + "\nt\n" + end + "\n");
}

// docs/api.md carries the generated tables; ORVX_UPDATE_DOCS=1 writes them afresh.
void TestApiConfig::apiDocument_isCurrent() {
    const QString path = QStringLiteral(ORVX_SOURCE_DIR "/docs/api.md");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString current = QString::fromUtf8(file.readAll());
    file.close();
    // The expected text is built from the file's own contents, so edits outside the markers do not
    // make it stale.
    const QString wanted = WithGeneratedPart(current, CatalogueMarkdown(PanelCatalogue()));
    // Only the presence of the variable counts, so ORVX_UPDATE_DOCS=0 rewrites the file as well.
    if (wanted != current && qEnvironmentVariableIsSet("ORVX_UPDATE_DOCS")) {
        // The same QFile is opened a second time, which works only because it was closed after
        // reading. Truncate removes the old tail when the new text is shorter.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(wanted.toUtf8());
        return;
    }
    QVERIFY2(wanted == current,
             "docs/api.md is stale: run test_api_config with ORVX_UPDATE_DOCS=1");
}

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestApiConfig)
#include "test_api_config.moc"

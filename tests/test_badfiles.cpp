// Whatever the two files hold, loading ends, keeps the table whole except for what was validly
// read, and says so when the user asked for the load; a save that cannot be made is reported
// and leaves the previous file whole.
#include <unistd.h>
#include <QRandomGenerator>
#include <QtTest>

#include "app/Session.h"
#include "model/DataFile.h"
#include "support/FakeSerialPort.h"
#include "support/ScriptedPrompter.h"

using namespace orvex;

namespace {

struct Rig {
    QTemporaryDir dir;
    test::FakeSerialPort* port = new test::FakeSerialPort;
    test::ScriptedPrompter* prompter = new test::ScriptedPrompter;
    Session s{std::unique_ptr<SerialPort>(port), std::unique_ptr<Prompter>(prompter), dir.path()};

    Rig() { s.table.InitDefaults(); }
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(s.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& name) {
        QFile f(s.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

QByteArray junk(int size, quint32 seed) {
    QByteArray out(size, '\0');
    QRandomGenerator rng(seed);
    for (char& c : out)
        c = static_cast<char>(rng.bounded(256));
    return out;
}

}  // namespace

class BadFilesTest : public QObject {
    Q_OBJECT
private slots:
    void dataFile_badContent_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("masterGain");  // slot 1 of camera 0 afterwards; 0 = untouched
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("binary") << junk(4096, 1) << 0;
        QTest::newRow("10 MB of junk") << junk(10 * 1024 * 1024, 2) << 0;
        QTest::newRow("NUL bytes") << QByteArray("Master gain=,\0 5,\0", 18) << 0;
        QTest::newRow("truncated mid-value") << QByteArray("Master gain=, 7 , 8 , -1") << 7;
        QTest::newRow("CR only") << QByteArray("'c\rMaster gain=, 9 , 9 \rRed gain=, 1 ") << 9;
        QTest::newRow("LF only") << QByteArray("'c\nMaster gain=, -9 , 9 \n") << -9;
        QTest::newRow("runs of commas and quotes")
            << QByteArray(",,,\"\"\"\",\"Master gain=\",3\r\n") << 3;
    }
    void dataFile_badContent() {
        QFETCH(QByteArray, content);
        QFETCH(int, masterGain);
        Rig rig;
        rig.write("ORVX.DAT", content);
        ParamTable expected = rig.s.table;
        QVERIFY(rig.s.LoadDataFile());
        QVERIFY(rig.prompter->boxes.isEmpty());
        QCOMPARE(int(rig.s.table.at(Scene::MasterGain, 0, 1)), masterGain);
        // Usable numbers whatever the file said.
        QVERIFY(rig.s.table.CamNo >= 1 && rig.s.table.CamNo <= 8);
        for (qint16 scene : rig.s.table.SceneNo)
            QVERIFY(IsSceneSlot(scene));
        if (masterGain == 0 && content.size() < 100)
            QVERIFY(rig.s.table == expected);
    }

    // The values of the examples: none of them reaches the table, and one message
    // counts them and names the first few.
    void dataFile_valuesOutsideTheirRange_areRefused_inOneMessage_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << QByteArray("Gamma SW=, 7 \r\n")
                             << "1 value in the data file is outside its range and was not "
                                "loaded; its setting keeps its value.\nGamma SW= camera 0: 7";
        // Values are taken by count: every line but the last is complete.
        auto full = [](const char* key, QList<int> values, int count) {
            while (values.size() < count)
                values << 0;
            QByteArray l(key);
            for (int v : values)
                l += ", " + QByteArray::number(v) + ' ';
            return l + "\r\n";
        };
        QTest::newRow("more than shown")
            << full("Master black=", {300, 5}, 36) + full("Red gain=", {-300}, 36) +
                   full("Gamma SW=", {7}, 9) + "Camera No=, 9 \r\n" +
                   "Lens speed=, 1 , 8 , 9 , 10 \r\n"
            << "7 values in the data file are outside their range and were not loaded; those "
               "settings keep their values.\nMaster black= camera 0, scene 1: 300\nRed gain= "
               "camera 0, scene 1: -300\nGamma SW= camera 0: 7\nCamera No=: 9\nLens speed= "
               "camera 1: 8\nand 2 more";
    }
    void dataFile_valuesOutsideTheirRange_areRefused_inOneMessage() {
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        Rig rig;
        rig.write("ORVX.DAT", content);
        const ParamTable before = rig.s.table;
        QVERIFY(rig.s.LoadDataFile());
        QCOMPARE(rig.prompter->boxes.size(), 1);
        QCOMPARE(rig.prompter->boxes[0].title, QStringLiteral("File load"));
        QCOMPARE(rig.prompter->boxes[0].text, text);
        QCOMPARE(rig.s.table.at(Scene::MasterBlack, 0, 1), before.at(Scene::MasterBlack, 0, 1));
        QCOMPARE(rig.s.table.at(Scene::RedGain, 0, 1), before.at(Scene::RedGain, 0, 1));
        QCOMPARE(rig.s.table.at(Cam::GammaSw, 0), before.at(Cam::GammaSw, 0));
        QCOMPARE(rig.s.table.CamNo, before.CamNo);
        if (content.contains("Master black="))
            QCOMPARE(rig.s.table.at(Scene::MasterBlack, 0, 2), qint16(5));
    }

    void dataFile_thatCannotBeRead_isReported_andTheTableStays_data() {
        QTest::addColumn<bool>("directory");
        QTest::newRow("missing") << false;
        QTest::newRow("a directory") << true;
    }
    void dataFile_thatCannotBeRead_isReported_andTheTableStays() {
        QFETCH(bool, directory);
        Rig rig;
        if (directory)
            QVERIFY(QDir(rig.dir.path()).mkdir("ORVX.DAT"));
        rig.s.table.at(Scene::RedGain, 2, 3) = 33;
        const ParamTable before = rig.s.table;
        QVERIFY(!rig.s.LoadDataFile());
        QCOMPARE(rig.prompter->boxes.size(), 1);
        QCOMPARE(rig.prompter->boxes[0].title, QStringLiteral("File load"));
        QVERIFY(rig.prompter->boxes[0].text.contains("ORVX.DAT"));
        QVERIFY(rig.s.table == before);
    }

    void dataFile_unreadableFile_isReported() {
        if (geteuid() == 0)
            QSKIP("root reads files without read permission");
        Rig rig;
        rig.write("ORVX.DAT", "Master gain=, 5 \r\n");
        QFile::setPermissions(rig.s.filePath("ORVX.DAT"), QFile::WriteOwner);
        QVERIFY(!rig.s.LoadDataFile());
        QCOMPARE(rig.prompter->boxes.size(), 1);
        QCOMPARE(int(rig.s.table.at(Scene::MasterGain, 0, 1)), 0);
    }

    void dataFile_saveThatCannotReplaceTheFile_isReported() {
        Rig rig;
        QVERIFY(QDir(rig.dir.path()).mkdir("ORVX.DAT"));
        QVERIFY(!rig.s.SaveDataFile());
        QCOMPARE(rig.prompter->boxes.size(), 1);
        QCOMPARE(rig.prompter->boxes[0].title, QStringLiteral("File save"));
        QVERIFY(QFileInfo(rig.s.filePath("ORVX.DAT")).isDir());
        QCOMPARE(QDir(rig.dir.path()).entryList(QDir::Files), QStringList());  // no leftovers
    }

    void dataFile_saveIntoAReadOnlyDirectory_keepsThePreviousFile() {
        if (geteuid() == 0)
            QSKIP("root writes into read-only directories");
        Rig rig;
        rig.write("ORVX.DAT", "previous\r\n");
        QFile::setPermissions(rig.dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        const bool saved = rig.s.SaveDataFile();
        QFile::setPermissions(rig.dir.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!saved);
        QCOMPARE(rig.prompter->boxes.size(), 1);
        QCOMPARE(rig.read("ORVX.DAT"), QByteArray("previous\r\n"));
    }

    void dataFile_saveReplacesTheWholeFile() {
        Rig rig;
        rig.write("ORVX.DAT", junk(100000, 3));
        QVERIFY(rig.s.SaveDataFile());
        QCOMPARE(rig.read("ORVX.DAT"), DataFileText(rig.s.table));
    }

    void settingsFile_badContent_givesValidSettings_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("system");
        QTest::newRow("empty") << QByteArray() << "NTSC";
        QTest::newRow("10 MB of junk") << junk(10 * 1024 * 1024, 4) << "NTSC";
        QTest::newRow("NUL inside the value")
            << QByteArray("Camera system= PAL\0\r\n", 21) << "NTSC";
        QTest::newRow("CR only") << QByteArray("x\rCamera system= PAL\r") << "PAL";
        QTest::newRow("truncated") << QByteArray("Camera system= PA") << "NTSC";
    }
    void settingsFile_badContent_givesValidSettings() {
        QFETCH(QByteArray, content);
        QFETCH(QString, system);
        Rig rig;
        rig.write("ORVX.INI", content);
        rig.s.ReadSettings();
        QCOMPARE(rig.s.settings.CamSystem, system);
        QVERIFY(QStringList({"COM1", "COM2", "COM3"}).contains(rig.s.settings.ComPort));
        QVERIFY(QStringList({"2400", "4800", "9600"}).contains(rig.s.settings.ComSpeed));
        QVERIFY(QStringList({"KMW", "SVW", "PDM"}).contains(rig.s.settings.CtlMode));
        QVERIFY(rig.prompter->boxes.isEmpty());
    }
};

QTEST_GUILESS_MAIN(BadFilesTest)
#include "test_badfiles.moc"

// Whatever the two files hold, loading ends, keeps the table whole except for what was validly
// read, and says so when the user asked for the load; a save that cannot be made is reported
// and leaves the previous file whole.
#include <unistd.h>
#include <QRandomGenerator>
#include <QtTest>
#include <cerrno>
#include <cstring>

#include "app/Session.h"
#include "model/DataFile.h"
#include "support/FakeSerialPort.h"
#include "support/LimitedChild.h"
#include "support/ScriptedPrompter.h"

using namespace orvex;

namespace {

// A session on a temporary directory with a fake port and a scripted prompter. The session owns
// port and prompter through the unique_ptrs it is given; the raw pointers stay here only so that a
// test can look at them. The order of the members matters: dir, port and prompter are used to
// build s and must be declared before it, and dir is then removed only after s is gone.
struct Rig {
    QTemporaryDir dir;
    test::FakeSerialPort* port = new test::FakeSerialPort;
    test::ScriptedPrompter* prompter = new test::ScriptedPrompter;
    Session s{std::unique_ptr<SerialPort>(port), std::unique_ptr<Prompter>(prompter), dir.path()};

    Rig() { s.table.InitDefaults(); }
    // Puts the bytes in place of whatever the file held. A failed QVERIFY marks the test as failed
    // but returns from this helper only, so the calling test runs on.
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(s.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened reads as empty, so a missing file and an empty one look the
    // same here; files() tells them apart.
    QByteArray read(const QString& name) {
        QFile f(s.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Hidden files are listed too, so a leftover temporary file is seen even when its name starts
    // with a dot.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    // The save of `name` (ORVX.DAT or ORVX.INI) made in a limited child; the first line of the
    // answer is 1 when the save said it succeeded, the rest the boxes' texts.
    QStringList saveInChild(const QString& name, test::ChildLimit kind, rlim_t bytes) {
        bool ok = false;
        // The result and the box texts come back as one byte string. They are joined with the
        // control character 0x1F and not with a newline, because a box text can itself have
        // several lines.
        const QByteArray answer = test::InLimitedChild(
            kind, bytes,
            [&] {
                const bool saved = name == DataFileName() ? s.SaveDataFile() : s.WriteSettings();
                return (QStringList{saved ? "1" : "0"} + prompter->texts()).join('\x1f').toUtf8();
            },
            &ok);
        // An empty list means that the child did not deliver an answer. A delivered one has at
        // least the "1" or "0", so callers can tell the two apart by isEmpty().
        if (!ok)
            return QStringList();
        return QString::fromUtf8(answer).split('\x1f');
    }
};

// Pseudo-random bytes over the full range 0 to 255. The seed is fixed by the caller, so a row gets
// the same bytes in each run and a failure can be repeated.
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
        QTest::newRow("1 MB of junk") << junk(1000 * 1000, 2) << 0;  // below the size limit
        // The length is given because the text holds NUL bytes: built from the bare literal, the
        // array would end before the first of them. It counts 13 characters up to the comma, a
        // NUL, the three of " 5," and the last NUL, 18 in all.
        QTest::newRow("NUL bytes") << QByteArray("Master gain=,\0 5,\0", 18) << 0;
        // The line breaks off long before it has a value for every slot; the values that are there
        // still count, so slot 1 gets 7.
        QTest::newRow("truncated mid-value") << QByteArray("Master gain=, 7 , 8 , -1") << 7;
        QTest::newRow("CR only") << QByteArray("'c\rMaster gain=, 9 , 9 \rRed gain=, 1 ") << 9;
        QTest::newRow("LF only") << QByteArray("'c\nMaster gain=, -9 , 9 \n") << -9;
        // Empty fields and a field of nothing but quotes stand before the key, and the key is
        // itself quoted. It is still found, and the 3 after it goes to slot 1.
        QTest::newRow("runs of commas and quotes")
            << QByteArray(",,,\"\"\"\",\"Master gain=\",3\r\n") << 3;
    }
    void dataFile_badContent() {
        QFETCH(QByteArray, content);
        QFETCH(int, masterGain);
        Rig rig;
        rig.write("ORVX.DAT", content);
        ParamTable expected = rig.s.table;
        // Content without a usable value is no failure: the load returns true and shows no box,
        // even for an empty file or junk.
        QVERIFY(rig.s.LoadDataFile());
        QVERIFY(rig.prompter->boxes.isEmpty());
        QCOMPARE(int(rig.s.table.at(Scene::MasterGain, 0, 1)), masterGain);
        // Usable numbers whatever the file said.
        QVERIFY(rig.s.table.chosenCamera >= 1 && rig.s.table.chosenCamera <= 8);
        for (qint16 scene : rig.s.table.chosenScenes)
            QVERIFY(IsSceneSlot(scene));
        // Holds for the empty row and the NUL row, which must leave every element as it was. The
        // two junk rows are larger and are held only to the checks above.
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
        // Seven values are refused: 300, -300, 7, 9 and the lens speeds 8, 9 and 10. The message
        // names the first five in file order, so 9 and 10 are the "2 more". The 5 after the 300
        // and the lens speed 1 of camera 0 are in range and not counted.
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
        // Refused values do not make the load fail; the box is the only sign of them.
        QVERIFY(rig.s.LoadDataFile());
        QCOMPARE(rig.prompter->boxes.size(), 1);
        QCOMPARE(rig.prompter->boxes[0].title, QStringLiteral("File load"));
        QCOMPARE(rig.prompter->boxes[0].text, text);
        QCOMPARE(rig.s.table.at(Scene::MasterBlack, 0, 1), before.at(Scene::MasterBlack, 0, 1));
        QCOMPARE(rig.s.table.at(Scene::RedGain, 0, 1), before.at(Scene::RedGain, 0, 1));
        QCOMPARE(rig.s.table.at(Cam::GammaSw, 0), before.at(Cam::GammaSw, 0));
        QCOMPARE(rig.s.table.chosenCamera, before.chosenCamera);
        // A refused value does not take its line with it: the 5 behind the 300 still reaches scene
        // 2 of the same camera.
        if (content.contains("Master black="))
            QCOMPARE(rig.s.table.at(Scene::MasterBlack, 0, 2), qint16(5));
    }

    void dataFile_thatCannotBeRead_isReported_andTheTableStays_data() {
        QTest::addColumn<bool>("directory");
        QTest::newRow("missing") << false;
        // The name exists but has no content to read, which is a different failure from a missing
        // file.
        QTest::newRow("a directory") << true;
    }
    void dataFile_thatCannotBeRead_isReported_andTheTableStays() {
        QFETCH(bool, directory);
        Rig rig;
        if (directory)
            QVERIFY(QDir(rig.dir.path()).mkdir("ORVX.DAT"));
        // A value away from its default, so that a failed load which reset the table to defaults
        // would show in the comparison below.
        rig.s.table.at(Scene::RedGain, 2, 3) = 33;
        const ParamTable before = rig.s.table;
        QVERIFY(!rig.s.LoadDataFile());
        QCOMPARE(rig.prompter->boxes.size(), 1);
        QCOMPARE(rig.prompter->boxes[0].title, QStringLiteral("File load"));
        QVERIFY(rig.prompter->boxes[0].text.contains("ORVX.DAT"));
        QVERIFY(rig.s.table == before);
    }

    // Far larger than any file of ours: refused with the load-failure box and not read (the
    // files are sparse, so even 3 GiB, past any int length, costs nothing to make).
    void oversizedFile_isRefusedUnread_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("refused");
        // The limit itself, 1048576 bytes, is still accepted; the first refused size is 1048577.
        const qint64 limit = 1024 * 1024;
        QTest::newRow("ORVX.DAT at the limit") << "ORVX.DAT" << limit << false;
        QTest::newRow("ORVX.DAT a byte over") << "ORVX.DAT" << limit + 1 << true;
        QTest::newRow("ORVX.DAT 200 MB") << "ORVX.DAT" << qint64(200) * 1000 * 1000 << true;
        // The cast comes before the shift because 3 << 30 is 3221225472, more than a 32-bit int
        // can hold.
        QTest::newRow("ORVX.DAT 3 GiB") << "ORVX.DAT" << (qint64(3) << 30) << true;
        QTest::newRow("ORVX.INI at the limit") << "ORVX.INI" << limit << false;
        QTest::newRow("ORVX.INI a byte over") << "ORVX.INI" << limit + 1 << true;
        QTest::newRow("ORVX.INI 3 GiB") << "ORVX.INI" << (qint64(3) << 30) << true;
    }
    void oversizedFile_isRefusedUnread() {
        QFETCH(QString, file);
        QFETCH(qint64, size);
        QFETCH(bool, refused);
        Rig rig;
        const bool data = file == DataFileName();
        // The file starts with a valid line that differs from the default. If a refused file were
        // loaded after all, the gain of 5 or the PAL system would show.
        rig.write(file, data ? "Master gain=, 5 \r\n" : "Camera system= PAL\r\n");
        // Growing the file appends zero bytes. At the limit the valid line must therefore still be
        // read correctly with a long run of NULs behind it.
        QVERIFY(QFile::resize(rig.s.filePath(file), size));

        if (data) {
            QCOMPARE(rig.s.LoadDataFile(), !refused);
            QCOMPARE(int(rig.s.table.at(Scene::MasterGain, 0, 1)), refused ? 0 : 5);
        } else {
            // The outcome is judged by the settings alone: NTSC is what remains when the file was
            // refused, PAL is what the file says.
            rig.s.ReadSettings();
            QCOMPARE(rig.s.settings.system, refused ? TvSystem::Ntsc : TvSystem::Pal);
        }
        QCOMPARE(rig.prompter->boxes.size(), refused ? 1 : 0);
        if (refused) {
            const QString text = rig.prompter->boxes[0].text;
            QVERIFY2(text.contains(rig.s.filePath(file)) && text.contains("too large"),
                     qPrintable(text));
            if (data)
                QCOMPARE(rig.prompter->boxes[0].title, QStringLiteral("File load"));
        }
    }

    void dataFile_unreadableFile_isReported() {
        Rig rig;
        // A file every read of which fails, for root too.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), rig.s.filePath("ORVX.DAT")));
        QVERIFY(!rig.s.LoadDataFile());
        QCOMPARE(rig.prompter->boxes.size(), 1);
        QCOMPARE(int(rig.s.table.at(Scene::MasterGain, 0, 1)), 0);
    }

    void dataFile_saveThatCannotReplaceTheFile_isReported() {
        Rig rig;
        // A directory under the target's name cannot be replaced by a file, so the save has to
        // fail at its last step.
        QVERIFY(QDir(rig.dir.path()).mkdir("ORVX.DAT"));
        QVERIFY(!rig.s.SaveDataFile());
        QCOMPARE(rig.prompter->boxes.size(), 1);
        QCOMPARE(rig.prompter->boxes[0].title, QStringLiteral("File save"));
        QVERIFY(QFileInfo(rig.s.filePath("ORVX.DAT")).isDir());
        QCOMPARE(QDir(rig.dir.path()).entryList(QDir::Files), QStringList());  // no leftovers
    }

    void dataFile_saveThatCannotCreateItsTemporaryFile_keepsThePreviousFile() {
        Rig rig;
        // A save here first: a sanitizer checks a virtual call by reading memory through a
        // pipe, which the child without a free descriptor cannot make; the check the parent
        // made is remembered in the child.
        QVERIFY(rig.s.SaveDataFile());
        // Replaces the text of that first save with a known one, so that a change made by the
        // child can be seen.
        rig.write("ORVX.DAT", "previous\r\n");
        const QStringList answer = rig.saveInChild("ORVX.DAT", test::ChildLimit::NoFreeFile, 0);
        // One entry for the result and one for the single box.
        QCOMPARE(answer.size(), 2);
        QCOMPARE(answer[0], QStringLiteral("0"));
        QCOMPARE(rig.read("ORVX.DAT"), QByteArray("previous\r\n"));
        QCOMPARE(rig.files(), QStringList{"ORVX.DAT"});
    }

    // Writes that fail after the file was opened (a full disk; here a file-size limit) must
    // not put a short file in place of the previous one, nor report success.
    void save_thatRunsOutOfRoom_keepsThePreviousFileWhole_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("room");        // bytes the file may take...
        QTest::addColumn<bool>("fromWhole");  // ...or, when set, added to the whole text's size
        QTest::addColumn<bool>("saved");
        QTest::newRow("ORVX.DAT, no room") << "ORVX.DAT" << 0 << false << false;
        QTest::newRow("ORVX.DAT, 2 KB") << "ORVX.DAT" << 2048 << false << false;
        QTest::newRow("ORVX.DAT, 4 KB") << "ORVX.DAT" << 4096 << false << false;
        // With fromWhole set, room is an offset to the size of the complete text: -1 leaves out
        // the last byte, and 0 is the smallest limit under which the save can succeed.
        QTest::newRow("ORVX.DAT, one byte short") << "ORVX.DAT" << -1 << true << false;
        QTest::newRow("ORVX.DAT, just enough") << "ORVX.DAT" << 0 << true << true;
        QTest::newRow("ORVX.INI, no room") << "ORVX.INI" << 0 << false << false;
        QTest::newRow("ORVX.INI, one byte short") << "ORVX.INI" << -1 << true << false;
        QTest::newRow("ORVX.INI, just enough") << "ORVX.INI" << 0 << true << true;
    }
    void save_thatRunsOutOfRoom_keepsThePreviousFileWhole() {
        QFETCH(QString, file);
        QFETCH(int, room);
        QFETCH(bool, fromWhole);
        QFETCH(bool, saved);
        Rig rig;
        // Values away from the defaults, here and in the table, so that the expected text is not
        // simply that of a fresh session.
        rig.s.settings =
            Settings{TvSystem::Pal, ComPort::Com2, LineSpeed::Baud4800, ControlMode::MultiCamera};
        rig.s.table.at(Scene::RedGain, 4, 2) = -7;
        const QByteArray whole =
            file == DataFileName() ? DataFileText(rig.s.table) : SettingsText(rig.s.settings);
        // Keeps the fixed rows meaningful: if the data file's text were 4096 bytes or less, the 4
        // KB row would succeed instead of failing.
        QVERIFY(whole.size() > 4096 || file != DataFileName());
        const QByteArray previous("previous\r\n");
        rig.write(file, previous);

        // The sum is made with signed numbers and converted afterwards, so that a room of -1 means
        // one byte less and not a huge limit.
        const QStringList answer = rig.saveInChild(file, test::ChildLimit::FileSize,
                                                   rlim_t(fromWhole ? whole.size() + room : room));
        QVERIFY2(!answer.isEmpty(), "the child did not end normally");
        QCOMPARE(answer[0], QString::fromLatin1(saved ? "1" : "0"));
        // There is no third outcome: the file holds either the complete new text or the complete
        // old one.
        QCOMPARE(rig.read(file), saved ? whole : previous);
        QCOMPARE(rig.files(), QStringList{file});  // no temporary file left behind
        if (saved) {
            QCOMPARE(answer.size(), 1);
        } else {
            QCOMPARE(answer.size(), 2);  // one box, naming the file and the system's reason
            QVERIFY2(answer[1].contains(rig.s.filePath(file)), qPrintable(answer[1]));
            // A write beyond the file-size limit fails with EFBIG, so the box must carry the
            // system's text for that very error.
            QVERIFY2(answer[1].contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
                     qPrintable(answer[1]));
        }
    }

    void dataFile_saveReplacesTheWholeFile() {
        Rig rig;
        // Old content of 100000 bytes: if a save wrote over it in place, the tail of a longer old
        // file would remain and the comparison would fail.
        rig.write("ORVX.DAT", junk(100000, 3));
        QVERIFY(rig.s.SaveDataFile());
        QCOMPARE(rig.read("ORVX.DAT"), DataFileText(rig.s.table));
    }

    void settingsFile_badContent_givesValidSettings_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("system");
        QTest::newRow("empty") << QByteArray() << "NTSC";
        QTest::newRow("1 MB of junk") << junk(1000 * 1000, 4) << "NTSC";
        // The NUL belongs to the value, so it is not equal to "PAL" and the default stays. The
        // length 21 is 18 characters, the NUL and the line end.
        QTest::newRow("NUL inside the value")
            << QByteArray("Camera system= PAL\0\r\n", 21) << "NTSC";
        QTest::newRow("CR only") << QByteArray("x\rCamera system= PAL\r") << "PAL";
        // The start of a known name is not enough: "PA" is not taken for PAL.
        QTest::newRow("truncated") << QByteArray("Camera system= PA") << "NTSC";
    }
    void settingsFile_badContent_givesValidSettings() {
        QFETCH(QByteArray, content);
        QFETCH(QString, system);
        Rig rig;
        rig.write("ORVX.INI", content);
        rig.s.ReadSettings();
        QCOMPARE(SettingText(rig.s.settings.system), system);
        // Whatever the file held, each setting must come out as one of the texts it can have, so
        // that no invalid number reaches the code that uses it.
        QVERIFY(QStringList({"COM1", "COM2", "COM3"}).contains(SettingText(rig.s.settings.port)));
        QVERIFY(QStringList({"2400", "4800", "9600"}).contains(SettingText(rig.s.settings.speed)));
        QVERIFY(QStringList({"KMW", "SVW", "PDM"}).contains(SettingText(rig.s.settings.mode)));
        // Unknown values in the settings file fall back silently, unlike values out of range in
        // the data file, which bring up a box.
        QVERIFY(rig.prompter->boxes.isEmpty());
    }
};

QTEST_GUILESS_MAIN(BadFilesTest)
#include "test_badfiles.moc"

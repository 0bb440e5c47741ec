// What a camera reports comes back exactly through the data file: Camera, Read, a scene stored,
// File, Save, File, Load into a fresh panel and Camera, Write send what a Write right after the
// read would have sent, for camera values at and between every field's limits; and a file the
// earlier release wrote from such reads loads whole.
#include <QtTest>

#include "app/PanelActions.h"
#include "app/Session.h"
#include "model/DataFile.h"
#include "model/RegisterWrites.h"
#include "support/FakeCamera.h"
#include "support/FakeSerialPort.h"
#include "support/ScriptedPrompter.h"

using namespace orvex;

namespace {

// What a camera's registers hold: every bit-field register the same byte, every value register
// but the subcarrier phase and the lock scan the same two bytes. All ones and all zeros put
// every bit field at its highest and lowest (shutter mode 7 and 0, gate position 15 and 0,
// gains 31 and 0, iris gate mode 3 and 0), the words their signed extremes (127 and -128, lens
// speed 7 and -8, lock scan 32767 and -256, subcarrier fine 127/-128 with coarse 3/0); the
// patterns between give the shutter modes 1-6 and iris gate mode 1 no button shows.
struct CameraPattern {
    const char* name;
    quint8 bits;
    const char* word;
    const char* subcarrier;  // 30/33
    const char* lockScan;    // 30/38
};
constexpr CameraPattern kPatterns[] = {
    {"all ones", 0xFF, "7FFF", "DFC0", "7FFF"}, {"all zeros", 0x00, "8000", "2000", "FF00"},
    {"55", 0x55, "55AA", "55AA", "0106"},       {"AA", 0xAA, "AA55", "AA55", "FFF0"},
    {"96", 0x96, "9669", "9669", "0002"},       {"69", 0x69, "6996", "6996", "FFFF"},
    {"33", 0x33, "33CC", "33CC", "0138"},       {"CC", 0xCC, "CC33", "CC33", "1000"},
};

void setRegisters(test::FakeCamera& camera, const CameraPattern& p) {
    for (const FieldRow& f : kFieldRows) {
        if (f.encoding == Encoding::Bits) {
            camera.bits[test::FakeCamera::key(f.group, f.address)] = p.bits;
        } else if (f.encoding != Encoding::Text) {
            const char* hex = f.address == 0x33   ? p.subcarrier
                              : f.address == 0x38 ? p.lockScan
                                                  : p.word;
            camera.values[f.address] = QByteArray::fromHex(hex);
        }
    }
}

// A session in the standard 2-way mode on a fake line, with a camera behind it, working in dir.
struct Panel {
    explicit Panel(const QString& dir)
        : s(std::unique_ptr<SerialPort>(port), std::unique_ptr<Prompter>(prompter), dir) {
        s.table.InitDefaults();
        s.OpenPort();
        test::PastStartUpWait(s.link);
    }
    void run() { test::RunUntilIdle(s.link, camera, nullptr, 5000); }
    // Camera, Write, as the camera receives it.
    QStringList write() {
        camera.received.clear();
        if (WriteAllSettings(s, Origin::Operator))
            return {};
        run();
        return camera.received;
    }

    test::FakeSerialPort* port = new test::FakeSerialPort;
    test::ScriptedPrompter* prompter = new test::ScriptedPrompter;
    Session s;
    test::FakeCamera camera{*port};
};

// The camera's values as a read leaves them: the working set and the camera entries. The two
// adjust switches are never kept in the file (they start every run at 0), so they are left out.
QStringList heldValues(const ParamTable& t, int cam, int slot) {
    QStringList out;
    for (const ParameterRow& row : NumericParameters()) {
        if (!row.key)
            continue;
        const int v = row.entry.kind == EntryRef::SceneEntry ? t.at(row.entry.scene(), cam, slot)
                                                             : t.at(row.entry.camera(), cam);
        out << QStringLiteral("%1 %2").arg(QLatin1String(row.key)).arg(v);
    }
    return out;
}

QStringList writesOf(const ParamTable& t, int cam) {
    QStringList out;
    for (Block b : {Block::Main, Block::Sub1, Block::Sub2}) {
        for (const RegisterWrite& w : BlockWrites(b, t, cam)) {
            out << QStringLiteral("%1/%2 %3 %4 '%5'")
                       .arg(w.group, 2, 16, QLatin1Char('0'))
                       .arg(w.address, 2, 16, QLatin1Char('0'))
                       .arg(w.data1, 2, 16, QLatin1Char('0'))
                       .arg(w.data2, 2, 16, QLatin1Char('0'))
                       .arg(w.text);
        }
    }
    return out;
}

// A panel that has read a camera holding pattern p, with the adjust switches off.
void readCamera(Panel& panel, const CameraPattern& p) {
    setRegisters(panel.camera, p);
    ReadAllSettings(panel.s);
    panel.run();
    panel.s.table.at(Cam::OpenAdjust, 0) = 0;
    panel.s.table.at(Cam::CloseAdjust, 0) = 0;
}

}  // namespace

class FileRoundTripTest : public QObject {
    Q_OBJECT
private slots:
    void readSaveLoadWrite_sendsWhatTheCameraReported_data() {
        QTest::addColumn<int>("pattern");
        for (int i = 0; i < int(std::size(kPatterns)); ++i)
            QTest::newRow(kPatterns[i].name) << i;
    }
    void readSaveLoadWrite_sendsWhatTheCameraReported() {
        QFETCH(int, pattern);
        QTemporaryDir dir;
        Panel before(dir.path());
        readCamera(before, kPatterns[pattern]);
        QVERIFY(before.prompter->boxes.isEmpty());
        before.s.parameters.set(EntryRef::title(), QStringLiteral("STUDIO 1"), Origin::Operator);
        before.run();
        StoreScene(before.s, 1);
        const QStringList held = heldValues(before.s.table, 0, 0);
        QVERIFY(before.s.SaveDataFile());
        const QStringList sent = before.write();
        QCOMPARE(sent.size(), 36);

        Panel after(dir.path());
        QVERIFY(after.s.LoadDataFile());
        QCOMPARE(after.prompter->texts(), QStringList());  // nothing refused
        ReloadWorkingSet(after.s);
        QCOMPARE(heldValues(after.s.table, 0, 0), held);
        QCOMPARE(after.s.table.cameraTitles[0], QStringLiteral("STUDIO 1    "));
        QCOMPARE(after.write(), sent);
    }

    // The earlier release read eight cameras of the multi-camera unit, one pattern each, stored
    // each reading as scene 1, set the IDs A1-H8 and two titles, and saved (made by running the
    // panel of commit 96f1f48 against orvex-camsim holding these registers). Every value loads,
    // and each camera's Write is what this panel's own read of that camera would send.
    void fileOfTheEarlierRelease_loadsWhole_andWritesWhatWasRead() {
        QFile fixture(QFINDTESTDATA("fixtures/ORVX-eight-cameras-96f1f48.DAT"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QByteArray text = fixture.readAll();
        ParamTable loaded;
        loaded.InitDefaults();
        QCOMPARE(LoadDataFileText(text, &loaded).size(), 0);
        QCOMPARE(DataFileText(loaded), text);
        QCOMPARE(loaded.cameraIds[1], QStringLiteral("A1"));
        QCOMPARE(loaded.cameraIds[8], QStringLiteral("H8"));
        QCOMPARE(loaded.cameraTitles[1], QStringLiteral("STUDIO 1    "));
        QCOMPARE(loaded.cameraTitles[2], QStringLiteral("CAM, 2      "));
        for (int cam = 1; cam <= 8; ++cam) {
            QTemporaryDir dir;
            Panel reader(dir.path());
            readCamera(reader, kPatterns[cam - 1]);
            loaded.CopyScene(cam, 0, 1);
            QCOMPARE(heldValues(loaded, cam, 1), heldValues(reader.s.table, 0, 0));
            reader.s.table.cameraTitles[0] = loaded.cameraTitles[cam];  // titles are not read back
            QCOMPARE(writesOf(loaded, cam), writesOf(reader.s.table, 0));
        }
    }
};

QTEST_GUILESS_MAIN(FileRoundTripTest)
#include "test_fileroundtrip.moc"

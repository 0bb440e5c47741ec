/*
 * Checks the conversion between a ParamTable and the data file's text. DataFileText writes a table
 * out, and LoadDataFileText reads text into an existing table and returns the values it refused.
 * Most load tests follow one path: start from filled(), load some text, then have differences()
 * compare the result with an expected table, so an entry the text should leave alone is checked as
 * closely as one it sets. The data rows therefore state only what changes from filled(), and
 * altering that helper shifts the starting point of all those rows and of several literal lines in
 * the save test.
 */
#include <QtTest>

#include "model/DataFile.h"
#include "model/ParamTable.h"
#include "model/RegisterMap.h"

using namespace orvex;

// Lets ParamTable be the type of a test data column, as addColumn and QFETCH need a registered
// metatype. It stands outside any namespace and ahead of its first use.
Q_DECLARE_METATYPE(orvex::ParamTable)

namespace {

// The n-th value of an entry's range, counting on from its lowest and wrapping round.
qint16 inRange(const ParameterRow& row, int n) {
    // With low -3 and high 3 the span is 7, so n = 12 starts at -3 + 12 % 7 = 2. Both ends of the
    // range count.
    const int span = row.high - row.low + 1;
    // The loop has no end of its own: the entry must accept at least one value in its range, or
    // the search never returns. Values the entry rejects are stepped over, wrapping from high back
    // to low.
    for (int i = 0;; ++i) {
        const int v = row.low + (n + i) % span;
        if (ParameterAccepts(row, v))
            return qint16(v);
    }
}

// Every element of the table set to a value its entry takes, neighbours mostly different, so a
// value in the wrong place shows; negative numbers included.
ParamTable filled() {
    ParamTable t;
    // One counter runs through both kinds of entry and is advanced before use, so the first scene
    // entry gets n = 7 and the next n = 14.
    int n = 0;
    for (int cam = 0; cam < kCameras; ++cam) {
        for (int slot = 0; slot < kSlots; ++slot) {
            for (const SceneEntryInfo& e : SceneEntries())
                t.at(e.entry, cam, slot) = inRange(ParameterOf(e.entry), n += 7);
        }
        for (const CamEntryInfo& e : CamEntries())
            t.at(e.entry, cam) = inRange(ParameterOf(e.entry), n += 3);
        // Gives 3, 4, 1, 2, 3, 4, 1, 2, 3 for cameras 0 to 8, the sequence the save test expects
        // on its "Scene number=" line. The result stays within 1..4, as the loader ignores other
        // numbers.
        t.chosenScenes[cam] = qint16(1 + (cam + 2) % 4);
        // Odd cameras get an ID with a comma in it, such as "1,1", so a reader that split inside
        // quotes would be caught. The IDs keep to three characters, because the loader refuses
        // longer ones.
        t.cameraIds[cam] = cam % 2 ? QStringLiteral("%1,%1").arg(cam) : QStringLiteral("C%1").arg(cam);
        // Padding to 12 characters makes the trailing blanks part of the value, so losing them in
        // a round trip shows up.
        t.cameraTitles[cam] = QStringLiteral("TITLE %1").arg(cam).leftJustified(12);
    }
    // These fixed values cover special forms: a negative shutter value, a comma inside a title and
    // a null title. The save test looks for the -240 and for the empty pair of quotes.
    t.at(Cam::VarShutter, 6) = -240;
    t.cameraTitles[3] = QStringLiteral("CAFE, ROOM 2");
    t.cameraTitles[7] = QString();
    t.chosenCamera = 6;
    t.storeScene = 3;
    return t;
}

// Another table that agrees with t only where the file keeps nothing: the working sets, the
// adjust switches, camera 0's ID and the store dialog's scene.
ParamTable differentIn(const ParamTable& t) {
    // Starting from the defaults means that an entry the loader fails to set keeps its default and
    // shows up, provided the default differs from the value in t.
    ParamTable o;
    o.InitDefaults();
    // What the file does not keep has to be copied by hand, or differences() would report it after
    // a correct load.
    for (int cam = 0; cam < kCameras; ++cam) {
        for (const SceneEntryInfo& e : SceneEntries())
            o.work(e.entry, cam) = t.work(e.entry, cam);
        o.at(Cam::OpenAdjust, cam) = t.at(Cam::OpenAdjust, cam);
        o.at(Cam::CloseAdjust, cam) = t.at(Cam::CloseAdjust, cam);
    }
    o.cameraIds[0] = t.cameraIds[0];
    o.storeScene = t.storeScene;
    return o;
}

// The differences between two tables, one line for each element that differs.
QStringList differences(const ParamTable& want, const ParamTable& got) {
    QStringList out;
    for (int cam = 0; cam < kCameras; ++cam) {
        for (const SceneEntryInfo& e : SceneEntries()) {
            for (int slot = 0; slot < kSlots; ++slot) {
                if (want.at(e.entry, cam, slot) != got.at(e.entry, cam, slot))
                    out << QStringLiteral("%1 cam %2 slot %3: want %4 got %5")
                               .arg(QLatin1String(e.key))
                               .arg(cam)
                               .arg(slot)
                               .arg(want.at(e.entry, cam, slot))
                               .arg(got.at(e.entry, cam, slot));
            }
        }
        // The adjust switches are entries without a key, hence the substitute name below; passing
        // their null key on would leave the message without a name.
        for (const CamEntryInfo& e : CamEntries()) {
            if (want.at(e.entry, cam) != got.at(e.entry, cam))
                out << QStringLiteral("%1 cam %2: want %3 got %4")
                           .arg(QLatin1String(e.key ? e.key : "adjust switch"))
                           .arg(cam)
                           .arg(want.at(e.entry, cam))
                           .arg(got.at(e.entry, cam));
        }
        if (want.chosenScenes[cam] != got.chosenScenes[cam])
            out << QStringLiteral("chosen scene cam %1: want %2 got %3")
                       .arg(cam)
                       .arg(want.chosenScenes[cam])
                       .arg(got.chosenScenes[cam]);
        // Both texts go into a single arg() call, which fills the two places at once, so a percent
        // sign and digit inside an ID are not taken for a place marker. The titles below are
        // handled the same way.
        if (want.cameraIds[cam] != got.cameraIds[cam])
            out << QStringLiteral("camera ID cam %1: want [%2] got [%3]")
                       .arg(cam)
                       .arg(want.cameraIds[cam], got.cameraIds[cam]);
        if (want.cameraTitles[cam] != got.cameraTitles[cam])
            out << QStringLiteral("camera title cam %1: want [%2] got [%3]")
                       .arg(cam)
                       .arg(want.cameraTitles[cam], got.cameraTitles[cam]);
    }
    if (want.chosenCamera != got.chosenCamera)
        out << QStringLiteral("chosen camera: want %1 got %2").arg(want.chosenCamera).arg(got.chosenCamera);
    // The file does not carry this field, so a difference here means that loading changed
    // something it should have left alone.
    if (want.storeScene != got.storeScene)
        out << QStringLiteral("store scene changed");
    return out;
}

// A value line as a person might write it: the key, then the values, blank-padded.
QByteArray line(const char* key, const QList<int>& values) {
    // line("Camera No=", {9}) gives "Camera No=, 9 " and a CR LF. A comma goes before each value,
    // the first included, so the key is a field of its own.
    QByteArray l(key);
    for (int v : values)
        l += ", " + QByteArray::number(v) + ' ';
    return l + "\r\n";
}

// Counts up by one: sequence(-100, 20) runs from -100 to -81.
QList<int> sequence(int first, int count) {
    QList<int> out;
    for (int i = 0; i < count; ++i)
        out << first + i;
    return out;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself but
// supplies the rows for the slot with the same name before the suffix, which then runs once per
// row.
class DataFileTest : public QObject {
    Q_OBJECT
private slots:
    void save_afterStartup_isTheDefaultFile() {
        ParamTable t;
        t.InitDefaults();
        QFile fixture(QFINDTESTDATA("fixtures/ORVX-defaults.DAT"));
        // Opened without the Text flag, so the carriage returns stay in and the line ends are
        // compared as well.
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QList<QByteArray> want = fixture.readAll().split('\n');
        const QList<QByteArray> got = DataFileText(t).split('\n');
        // Line by line first, so a difference names its line.
        for (int i = 0; i < qMin(want.size(), got.size()); ++i)
            QVERIFY2(got.at(i) == want.at(i), qPrintable(QStringLiteral("line %1").arg(i + 1)));
        // The loop stops at the shorter of the two, so only this check notices missing or
        // additional lines at the end.
        QCOMPARE(got.size(), want.size());
    }

    void save_writesNumbersAndTextsInFileForm() {
        ParamTable t = filled();
        t.at(Scene::RedGain, 2, 3) = -32768;
        t.at(Scene::BlueGain, 8, 4) = 32767;
        t.cameraTitles[1] = QStringLiteral("SAY \"HI\"    ");
        t.cameraTitles[3] = QStringLiteral("CAFÉ, ROOM 2");  // one byte a character, as on the line
        // Splitting at LF leaves the CR on each line, which is why the expected lines end in \r.
        // The indexes below count from 0 and fix the order of the lines in the file.
        const QList<QByteArray> lines = DataFileText(t).split('\n');
        // A number that is not negative has a blank before and after it; a negative one has its
        // sign in place of the leading blank, as in ",-32768 ," below.
        QCOMPARE(lines.at(5), QByteArray("Camera No=, 6 \r"));
        // The ID line starts with camera 1, because camera 0's ID is not stored. The title line
        // does include camera 0.
        QVERIFY(lines.at(6).startsWith("Camera ID=,\"1,1\",\"C2\",\"3,3\","));
        QVERIFY(!lines.at(6).contains("C0"));
        // Double quotes inside a text are written as apostrophes, since a double quote ends the
        // text in the file.
        QVERIFY(lines.at(7).startsWith("Camera Title=,\"TITLE 0     \",\"SAY 'HI'    \","));
        QVERIFY(lines.at(7).contains(",\"CAF\xC9, ROOM 2\","));
        // Camera 7's null title is still written as an empty pair of quotes, which keeps the
        // titles after it in their places.
        QVERIFY(lines.at(7).contains(",\"\","));
        QCOMPARE(lines.at(8), QByteArray("Scene number=, 3 , 4 , 1 , 2 , 3 , 4 , 1 , 2 , 3 \r"));
        QVERIFY(lines.at(22).startsWith("Red gain=,"));
        QVERIFY(lines.at(22).contains(",-32768 ,"));
        // Camera 8, scene 4 is the last value on its line: values run through the scenes of one
        // camera before going on to the next camera.
        QVERIFY(lines.at(23).endsWith(", 32767 \r"));
        // The spelling of this key belongs to the file format. Keys are matched exactly, so
        // changing it would cut off files that already use it.
        QVERIFY(lines.at(37).startsWith("Valiable shutter=,"));
        QVERIFY(lines.at(37).contains(",-240 ,"));
    }

    void saveThenLoad_givesTheSameTable_data() {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("CR LF") << QByteArray("\r\n");
        QTest::newRow("CR only") << QByteArray("\r");
        QTest::newRow("LF only") << QByteArray("\n");
    }

    void saveThenLoad_givesTheSameTable() {
        QFETCH(QByteArray, lineEnd);
        const ParamTable saved = filled();
        ParamTable loaded = differentIn(saved);
        // Guards the test itself: if the two tables were equal beforehand, a loader that did
        // nothing would pass.
        QVERIFY(loaded != saved);
        LoadDataFileText(DataFileText(saved).replace("\r\n", lineEnd), &loaded);
        QCOMPARE(differences(saved, loaded), QStringList());
    }

    void load_neverTouchesWhatTheFileDoesNotKeep() {
        const ParamTable other = filled();
        ParamTable t;
        t.InitDefaults();
        // These values are set by hand on top of the defaults; the checks below cover them and
        // also some untouched neighbours, which must still be 0.
        t.at(Cam::OpenAdjust, 2) = 1;
        t.at(Cam::CloseAdjust, 5) = 1;
        t.work(Scene::MasterGain, 4) = 77;
        t.cameraIds[0] = QStringLiteral("X");
        LoadDataFileText(DataFileText(other), &t);
        QCOMPARE(t.at(Cam::OpenAdjust, 2), qint16(1));
        QCOMPARE(t.at(Cam::CloseAdjust, 5), qint16(1));
        QCOMPARE(t.at(Cam::OpenAdjust, 3), qint16(0));
        QCOMPARE(t.work(Scene::MasterGain, 4), qint16(77));
        QCOMPARE(t.work(Scene::RedGain, 4), qint16(0));
        QCOMPARE(t.cameraIds[0], QStringLiteral("X"));
    }

    void load_quoteInsideATextReadsBackAsApostrophe() {
        ParamTable t = filled();
        t.cameraIds[2] = QStringLiteral("\"A");
        t.cameraTitles[4] = QStringLiteral("\"QUOTED\", X ");
        ParamTable loaded = differentIn(t);
        LoadDataFileText(DataFileText(t), &loaded);
        // The expected table is changed only after saving, to the form in which the quotes come
        // back: the writer replaced them, and the loader cannot restore them.
        t.cameraIds[2] = QStringLiteral("'A");
        t.cameraTitles[4] = QStringLiteral("'QUOTED', X ");
        QCOMPARE(differences(t, loaded), QStringList());
    }

    void load_cases_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<ParamTable>("expected");
        // Has to be the same table load_cases() starts from. Each row that expects a change resets
        // want to base first, or changes from the row before would leak in.
        const ParamTable base = filled();
        ParamTable want;

        QTest::newRow("empty") << QByteArray() << base;
        QByteArray binary;
        // 151 is odd, so the 1024 bytes run through all 256 byte values four times, with commas,
        // quotes and line ends among them.
        for (int i = 0; i < 1024; ++i)
            binary += char((i * 151 + 17) & 0xFF);
        QTest::newRow("binary") << binary << base;
        // The length 18 is given because the bytes include a zero, at which the constructor would
        // otherwise stop.
        QTest::newRow("binary behind a key")
            << QByteArray("Red gain=,\x01\xFE\x00\"\x9F,\r\xFF", 18) << base;

        want = base;
        for (int cam = 0; cam < kCameras; ++cam) {
            // A value names its own place: camera 3, scene 2 gets 32. A mix-up of camera and scene
            // order would show at once.
            for (int slot = 1; slot <= kScenes; ++slot)
                want.at(Scene::MasterGain, cam, slot) = qint16(cam * 10 + slot);
        }
        QList<int> masterGain;
        for (int cam = 0; cam < kCameras; ++cam) {
            for (int slot = 1; slot <= kScenes; ++slot)
                masterGain << cam * 10 + slot;
        }
        QTest::newRow("master gain line only") << line("Master gain=", masterGain) << want;

        want = base;
        // Nine cameras with four scenes make 36 values; index 5 belongs to camera 1, scene 2. The
        // 37th red gain, -36, is surplus and must neither land in a table entry nor keep the next
        // key from being found.
        for (int i = 0; i < 36; ++i) {
            want.at(Scene::RedGain, i / 4, 1 + i % 4) = qint16(-i);
            want.at(Scene::BlueGain, i / 4, 1 + i % 4) = qint16(i);
        }
        QList<int> red37;
        for (int i = 0; i < 37; ++i)
            red37 << -i;
        QTest::newRow("37 red gains")
            << line("Red gain=", red37) + line("Blue gain=", sequence(0, 36)) << want;

        want = base;
        for (int cam = 0; cam < kCameras; ++cam)
            want.chosenScenes[cam] = qint16(1 + cam % 4);
        for (int i = 0; i < 36; ++i)
            want.at(Scene::BlueBlack, i / 4, 1 + i % 4) = qint16(-100 + i);
        // The nine scene numbers are spread over four lines as 2 + 2 + 4 + 1, so a line end parts
        // values just as a comma does. For the blue blacks, mid(2) cuts the leading comma and
        // blank from the second line; that comma would otherwise add an empty field.
        QTest::newRow("values across lines")
            << QByteArray("Scene number=, 1 , 2 \r\n 3 , 4 \r\n1,2,3,4\r\n1\r\n") +
                   line("Blue black=", sequence(-100, 20)) + line("", sequence(-80, 16)).mid(2)
            << want;

        want = base;
        want.at(Scene::HighGain, 0, 1) = 5;
        want.at(Scene::HighGain, 0, 2) = 6;
        want.at(Scene::HighGain, 0, 3) = 7;
        QTest::newRow("ends inside a number line") << QByteArray("High gain=, 5 , 6 , 7 ") << want;
        want = base;
        want.cameraIds[1] = QStringLiteral("AB");
        want.cameraIds[2] = QStringLiteral("C,D");
        // The closing quote is missing, yet the text up to the end of the data is taken, with its
        // comma.
        QTest::newRow("ends inside a quoted text") << QByteArray("Camera ID=,\"AB\",\"C,D") << want;

        want = base;
        want.at(Cam::LensOpenLimit, 0) = 3;
        want.at(Cam::LensOpenLimit, 2) = 5;
        want.at(Cam::LensOpenLimit, 5) = 7;
        want.at(Cam::LensOpenLimit, 6) = 8;
        want.at(Cam::LensOpenLimit, 7) = 9;
        want.at(Cam::LensOpenLimit, 8) = -10;
        // The nine fields go to cameras 0 to 8. Those for cameras 1, 3 and 4 (x, empty, 1.5) leave
        // the entry alone but still use up their camera, while the quoted 7 for camera 5 counts as
        // a number.
        QTest::newRow("fields that are not numbers keep their place")
            << QByteArray("Lens open limit=, 3 ,x, 5 ,,1.5,\"7\", 8 ,9,-10\r\n") << want;

        want = base;
        want.chosenScenes[0] = 2;
        want.chosenScenes[2] = 3;
        // The 2 goes to camera 0, the empty field after the comma uses up camera 1, and the 3 on
        // the next line reaches camera 2.
        QTest::newRow("a comma at the line end promises an empty field")
            << QByteArray("Scene number=, 2 ,\r\n 3 ") << want;

        // Cut down to 16 bits, 40000 would become -25536 and pass for an ordinary number, so the
        // check has to come before the narrowing.
        QTest::newRow("numbers beyond 16 bits are refused")
            << line("H phase=", {40000, -40000, 2147483647}) << base;

        want = base;
        want.chosenScenes[3] = 4;
        want.chosenScenes[4] = 1;
        want.chosenScenes[6] = 2;
        QTest::newRow("scene numbers outside 1..4 are ignored")
            << line("Scene number=", {0, 5, -1, 4, 1, 77, 2}) << want;

        // The starting table has camera 6 chosen, so accepting any of these would show. 8 is the
        // highest number taken, as the next row confirms.
        for (int no : {0, 9, -1, 300}) {
            QTest::addRow("camera number %d is ignored", no) << line("Camera No=", {no}) << base;
        }
        want = base;
        want.chosenCamera = 8;
        QTest::newRow("camera number 8") << line("Camera No=", {8}) << want;

        want = base;
        want.chosenCamera = 3;
        want.at(Cam::LensType, 0) = 1;
        want.at(Cam::LensType, 1) = 0;
        // "Camera No=" takes a single value, so the field after the 3 is looked at as a key, even
        // in the middle of a line.
        QTest::newRow("a surplus value is read as a key")
            << QByteArray("Camera No=, 3 ,Lens type=, 1 , 0 \r\n") << want;

        want = base;
        for (int cam = 0; cam < kCameras; ++cam)
            want.at(Cam::KneeSw, cam) = qint16(cam % 2);
        want.cameraTitles[0] = QStringLiteral("A, B");
        want.cameraTitles[1] = QStringLiteral("  C  ");
        QTest::newRow("keys in any order, comments and unknown keys skipped")
            << QByteArray("' a comment, with a comma\r\n\r\n") +
                   line("Knee SW=", {0, 1, 0, 1, 0, 1, 0, 1, 0}) +
                   "Unknown=, 4 \r\nCamera Title=,\"A, B\",\"  C  \"\r\n"
            << want;

        // None of these matches "Master gain=": wrong case, a blank before the equals sign, no
        // equals sign, and added characters around it. Their values must be passed over too.
        QTest::newRow("keys match exactly")
            << line("master gain=", sequence(0, 36)) + line("Master gain =", sequence(0, 36)) +
                   line("Master gain", sequence(0, 36)) + line(" Master gain=x", {1})
            << base;
    }

    void load_cases() {
        QFETCH(QByteArray, text);
        QFETCH(ParamTable, expected);
        // A fresh table for each row, equal to the base the expected tables were built on. The
        // list of refused values is not looked at here; the next test covers it.
        ParamTable t = filled();
        LoadDataFileText(text, &t);
        QCOMPARE(differences(expected, t), QStringList());
    }

    // A value is taken whenever its register field can hold it, with or without a button for it
    // (what Camera, Read stores); one the field cannot hold, and a text the camera cannot take,
    // leaves the entry as it was and is reported; the values around it are taken.
    void load_refusesWhatItsFieldCannotHold_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<ParamTable>("expected");
        QTest::addColumn<QStringList>("refused");  // key, camera, scene, value as the file has it
        const ParamTable base = filled();
        ParamTable want;

        // The four values fall to scenes 1 to 4 of camera 0. 127 and -128 are the ends of a signed
        // byte and are taken; 300 and -129 are refused, but still use up scenes 1 and 4.
        want = base;
        want.at(Scene::MasterBlack, 0, 2) = 127;
        want.at(Scene::MasterBlack, 0, 3) = -128;
        QTest::newRow("master black beyond a signed byte")
            << line("Master black=", {300, 127, -128, -129}) << want
            << QStringList{"Master black= 0 1 300", "Master black= 0 4 -129"};

        // A key's values are taken by count, so each of these rows ends inside its one line.
        want = base;
        const int shutterModes[] = {5, 2, 7, 4, 6};
        // The fifth mode goes to camera 1, scene 1, so the refused 8 and -1 are reported for
        // scenes 2 and 3 of that camera.
        for (int i = 0; i < 5; ++i)
            want.at(Scene::ShutterMode, i / 4, 1 + i % 4) = qint16(shutterModes[i]);
        QTest::newRow("shutter modes without a button, not beyond three bits")
            << line("Shutter mode=", {5, 2, 7, 4, 6, 8, -1}) << want
            << QStringList{"Shutter mode= 1 2 8", "Shutter mode= 1 3 -1"};
        want = base;
        want.at(Scene::IrisMode, 0, 1) = 0;
        want.at(Scene::IrisMode, 0, 2) = 1;
        want.at(Scene::IrisMode, 0, 3) = 3;
        QTest::newRow("iris modes of two bits")
            << line("Iris mode=", {0, 1, 3, 4}) << want << QStringList{"Iris mode= 0 4 4"};
        want = base;
        want.at(Cam::IrisGateMode, 0) = 1;
        want.at(Cam::IrisGateMode, 1) = 2;
        // The report gives scene 0 for entries held once per camera, as here: the 4 is refused for
        // camera 2.
        QTest::newRow("iris gate mode 1")
            << line("Iris gate mode=", {1, 2, 4}) << want << QStringList{"Iris gate mode= 2 0 4"};
        want = base;
        want.at(Cam::GammaSw, 1) = 1;
        // 7 is refused outright and not reduced to its lowest bit, which would have switched
        // camera 0 on.
        QTest::newRow("a switch of one bit")
            << line("Gamma SW=", {7, 1}) << want << QStringList{"Gamma SW= 0 0 7"};
        want = base;
        want.at(Cam::LensSpeed, 1) = -7;
        want.at(Cam::LensSpeed, 2) = -8;
        // A signed nibble holds -8 to 7, so 8 and -9 are each one step too far.
        QTest::newRow("lens speed in a signed nibble")
            << line("Lens speed=", {8, -7, -8, -9}) << want
            << QStringList{"Lens speed= 0 0 8", "Lens speed= 3 0 -9"};
        want = base;
        want.at(Cam::IrisGateV, 0) = 9;
        want.at(Cam::IrisGateV, 1) = 15;
        QTest::newRow("gate position V to four bits")
            << line("Iris gate V=", {9, 15, 16}) << want << QStringList{"Iris gate V= 2 0 16"};
        want = base;
        want.at(Scene::AgcLimit, 0, 1) = 5;
        want.at(Scene::AgcLimit, 0, 2) = 0;
        want.at(Scene::AgcLimit, 0, 3) = 31;
        QTest::newRow("AGC limit to five bits")
            << line("Agc limit=", {5, 0, 31, 32}) << want << QStringList{"Agc limit= 0 4 32"};
        want = base;
        want.at(Cam::VarShutter, 0) = -256;
        want.at(Cam::VarShutter, 1) = 32767;
        want.at(Cam::VarShutter, 2) = 0;
        want.at(Cam::VarShutter, 3) = 1;
        want.at(Cam::VarShutter, 5) = -240;
        // Only the lower limit is tighter than 16 bits here: -256 is taken and -257 refused, while
        // 32767 still fits.
        QTest::newRow("lock scan as its register holds it")
            << line("Valiable shutter=", {-256, 32767, 0, 1, -257, -240}) << want
            << QStringList{"Valiable shutter= 4 0 -257"};

        want = base;
        want.cameraTitles[1] = QStringLiteral("OK");
        want.cameraTitles[4] = QStringLiteral("12 CHARS MAX");
        // Thirteen characters are one too many and twelve are taken. Control characters and the
        // byte C9 get a title refused; the report shows such bytes as \x escapes. "OK" is stored
        // as it stands, without padding.
        QTest::newRow("titles the camera cannot take")
            << QByteArray(
                   "Camera Title=,\"0123456789ABC\",\"OK\",\"\x01\x02 BAD\x7F\",\"CAF\xC9\","
                   "\"12 CHARS MAX\"\r\n")
            << want
            << QStringList{"Camera Title= 0 0 \"0123456789ABC\"",
                           "Camera Title= 2 0 \"\\x01\\x02 BAD\\x7F\"",
                           "Camera Title= 3 0 \"CAF\\xC9\""};
        want = base;
        want.cameraIds[2] = QStringLiteral("B2");
        // The first ID belongs to camera 1, so "ABCD" is reported there and "B2" still reaches
        // camera 2.
        QTest::newRow("an ID longer than three") << QByteArray("Camera ID=,\"ABCD\",\"B2\"\r\n")
                                                 << want << QStringList{"Camera ID= 1 0 \"ABCD\""};
        // Keeps the report short whatever the file holds: just the start of the text and its
        // length, where the 13-character title above is quoted in full.
        QTest::newRow("a title of a million characters is named by its length")
            << "Camera Title=,\"" + QByteArray(1000000, 'A') + "\"\r\n"
            << base
            << QStringList{"Camera Title= 0 0 \"AAAAAAAAAAAAAAAA\"... (1000000 characters)"};

        // The chosen camera belongs to no single camera's settings, so its refusal carries -1 as
        // the camera. Refusals are listed in the order of the file.
        QTest::newRow("camera and scene numbers")
            << line("Camera No=", {9}) + line("Scene number=", {0, 5}) << base
            << QStringList{"Camera No= -1 0 9", "Scene number= 0 0 0", "Scene number= 1 0 5"};

        // The report holds the digits from the file, not a number that has already been narrowed.
        QTest::newRow("beyond 16 bits, as written")
            << QByteArray("Red gain=, 70000 ,-99999\r\n") << base
            << QStringList{"Red gain= 0 1 70000", "Red gain= 0 2 -99999"};

        // Fields that are no number at all are passed over without a report; only numbers and
        // texts that do not fit are listed.
        QTest::newRow("not a number is not counted")
            << QByteArray("Red gain=,x,,1.5\r\n") << base << QStringList();
    }
    void load_refusesWhatItsFieldCannotHold() {
        QFETCH(QByteArray, text);
        QFETCH(ParamTable, expected);
        QFETCH(QStringList, refused);
        ParamTable t = filled();
        QStringList got;
        for (const RefusedValue& r : LoadDataFileText(text, &t))
            got << QStringLiteral("%1 %2 %3 %4").arg(r.key).arg(r.camera).arg(r.scene).arg(r.value);
        // Compares the order of the refusals as well as their content. It comes before the table
        // check, which is not reached if this one fails.
        QCOMPARE(got, refused);
        QCOMPARE(differences(expected, t), QStringList());
    }
};

// Runs the tests with a core application and no GUI. The moc include after it is needed because
// the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(DataFileTest)
#include "test_datafile.moc"

/*
 * Feeds single register answers to the two decoders, ApplySwitchReply for bit fields and
 * ApplyValueReply for values, and checks which table elements change. A row's hex strings become a
 * RegisterAnswer, which is applied to a copy of a marked baseline table. The two tables are then
 * diffed into sorted "Entry=value" texts, so a stray write fails a row just as a missing one does.
 * Small direct checks on the bit, sign and clamp helpers run alongside.
 */
#include <QRegularExpression>
#include <QtTest>

#include "app/RegisterTransfer.h"
#include "model/AnswerDecoding.h"
#include "model/ParamTable.h"

using namespace orvex;

namespace {

// Not camera 0, so a decoder that ignored its camera argument would show up as a change at
// "[0,0]".
constexpr int kCam = 4;
constexpr qint16 kUntouched = -999;  // no answer can decode to this

// Indexed by the numeric value of the scene entry, so the order here must follow that enumeration.
const char* const kSceneNames[] = {
    "CamMode",   "BarSw",    "DtlSw",     "ShutterMode", "GainSw",     "AgcSw",     "WhiteBal",
    "ColorTemp", "Contrast", "IrisMode",  "MasterBlack", "MasterGain", "IrisLevel", "RedGain",
    "BlueGain",  "RedBlack", "BlueBlack", "MaxGain",     "HighGain",   "AgcLimit",
};
const char* const kCamNames[] = {
    "IrisGateMode",   "IrisGateH",   "IrisGateV",   "IrisGateSize",  "PresetShutter",
    "TriggerShutter", "VarShutter",  "IdMode",      "TitleMode",     "LensType",
    "OpenAdjust",     "CloseAdjust", "LensSpeed",   "LensOpenLimit", "LensCloseLimit",
    "GammaSw",        "KneeSw",      "WhiteClipSw", "GOnSyncSw",     "GlInImpedance",
    "FieldFrameSw",   "ShadingMode", "RedShading",  "GreenShading",  "BlueShading",
    "ScFine",         "ScCoarse",    "HPhase",
};
// These check the counts alone: two swapped names would still compile and mislabel the reported
// changes.
static_assert(std::size(kSceneNames) == kSceneEntries);
static_assert(std::size(kCamNames) == kCamEntries);

// Every element marked untouched, but the iris mode of kCam's working set, which gates the
// iris-level answers.
ParamTable baseline(int irisMode) {
    ParamTable t;
    for (int cam = 0; cam < kCameras; ++cam) {
        for (int slot = 0; slot < kSlots; ++slot) {
            for (const SceneEntryInfo& e : SceneEntries())
                t.at(e.entry, cam, slot) = kUntouched;
        }
        for (const CamEntryInfo& e : CamEntries())
            t.at(e.entry, cam) = kUntouched;
    }
    // Both compared tables start with this mode, so an answer that stores the same mode shows no
    // change. A row expecting "IrisMode=1" must therefore start from another mode, such as 2.
    t.work(Scene::IrisMode, kCam) = qint16(irisMode);
    return t;
}

// What changed, as "Entry=value" for kCam's working set and camera entries, and with the
// camera (and slot) named for any element elsewhere, which no answer may touch.
QStringList changedEntries(const ParamTable& before, const ParamTable& after) {
    QStringList out;
    for (int cam = 0; cam < kCameras; ++cam) {
        for (const SceneEntryInfo& e : SceneEntries()) {
            for (int slot = 0; slot < kSlots; ++slot) {
                const qint16 v = after.at(e.entry, cam, slot);
                // A write that repeats the old value can't be seen here, which is why the baseline
                // uses a marker outside the decoded values.
                if (v == before.at(e.entry, cam, slot))
                    continue;
                // A stray write to slot 1 of camera 0 reads "RedGain[0,1]=40", which matches no
                // expected text.
                const QString where = cam == kCam && slot == 0
                                          ? QString()
                                          : QStringLiteral("[%1,%2]").arg(cam).arg(slot);
                out << QStringLiteral("%1%2=%3")
                           .arg(QLatin1String(kSceneNames[int(e.entry)]), where)
                           .arg(v);
            }
        }
        for (const CamEntryInfo& e : CamEntries()) {
            const qint16 v = after.at(e.entry, cam);
            if (v == before.at(e.entry, cam))
                continue;
            const QString where = cam == kCam ? QString() : QStringLiteral("[%1]").arg(cam);
            out << QStringLiteral("%1%2=%3")
                       .arg(QLatin1String(kCamNames[int(e.entry)]), where)
                       .arg(v);
        }
    }
    // The walk yields table order; sorting both sides lets a row list its fields in any order.
    out.sort();
    return out;
}

QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

}  // namespace

// Qt Test runs the private slots without parameters and feeds each from the slot of the same name
// ending in _data. answerOf sits among them but takes parameters, so it is not run as a test.
class DecodingTest : public QObject {
    Q_OBJECT
private slots:
    // The helpers are called here, while the rows are built; the test body just compares the
    // finished numbers.
    void helpers_data() {
        QTest::addColumn<int>("got");
        QTest::addColumn<int>("want");
        // Arguments are the byte, the lowest bit and the width. 0x06 is 0000 0110, so bits 0-1
        // give 2 and bits 2-3 give 1.
        QTest::newRow("bits: low field") << GetBits(0x06, 0, 2) << 2;
        QTest::newRow("bits: middle field") << GetBits(0x06, 2, 2) << 1;
        QTest::newRow("bits: top bit") << GetBits(0x80, 7, 1) << 1;
        QTest::newRow("bits: other bits ignored") << GetBits(0xFF, 3, 3) << 7;
        QTest::newRow("signed: 127 stays") << SignedByte(0x7F) << 127;
        QTest::newRow("signed: 128") << SignedByte(0x80) << -128;
        QTest::newRow("signed: F6") << SignedByte(0xF6) << -10;
        QTest::newRow("signed: FF") << SignedByte(0xFF) << -1;
        // ClampValue changes its argument in place, so this wrapper gives it a variable and
        // returns the result.
        auto clamped = [](int x, int low, int high) {
            qint16 v = qint16(x);
            ClampValue(v, low, high);
            return int(v);
        };
        QTest::newRow("clamp: raised") << clamped(0, 1, 2) << 1;
        QTest::newRow("clamp: lowered") << clamped(3, 1, 2) << 2;
        QTest::newRow("clamp: inside") << clamped(5, 1, 7) << 5;
        // With the limits crossed, 0 is raised to 5 and then lowered to 3. Applying the limits in
        // the other order would give 5.
        QTest::newRow("clamp: the upper limit wins") << clamped(0, 5, 3) << 3;
    }

    void helpers() {
        QFETCH(int, got);
        QFETCH(int, want);
        QCOMPARE(got, want);
    }

    void answer_storesItsRow_data() {
        QTest::addColumn<bool>("value");  // which decoder: false bit fields, true values
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("data1");
        QTest::addColumn<QString>("data2");
        QTest::addColumn<int>("irisMode");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QStringList>("changes");

        // The expected return value is derived from the list: an empty list means the answer must
        // be refused. A row for an accepted answer must therefore name at least one change.
        auto sw = [](const char* name, const char* g, const char* a, const char* d1,
                     QStringList want, int iris = 1) {
            QTest::newRow(name) << false << QString(g) << QString(a) << QString(d1) << QString()
                                << iris << !want.isEmpty() << want;
        };
        auto val = [](const char* name, const char* a, const char* d1, const char* d2,
                      QStringList want, int iris = 1) {
            QTest::newRow(name) << true << QStringLiteral("32") << QString(a) << QString(d1)
                                << QString(d2) << iris << !want.isEmpty() << want;
        };

        sw("22 00 colour temperature", "22", "00", "FF", {"ColorTemp=1"});
        sw("22 01 gain switch", "22", "01", "20", {"GainSw=1"});
        // Bits 5-6 of 0x60 hold 3, which is limited to 2; 0x20 in the row before holds 1.
        sw("22 01 gain switch limited to MAX", "22", "01", "60", {"GainSw=2"});
        sw("22 02 gamma, knee, white clip", "22", "02", "0E",
           {"GammaSw=1", "KneeSw=1", "WhiteClipSw=1"});
        sw("22 02 knee only", "22", "02", "F4", {"GammaSw=0", "KneeSw=1", "WhiteClipSw=0"});
        sw("22 04 06", "22", "04", "06", {"IrisMode=2", "WhiteBal=1", "AgcSw=0"});
        sw("22 04 00 raises the iris mode to REMOTE", "22", "04", "00",
           {"IrisMode=1", "WhiteBal=0", "AgcSw=0"}, 2);
        sw("22 04 3F lowers all three", "22", "04", "3F", {"IrisMode=2", "WhiteBal=2", "AgcSw=2"});
        // Split from the bottom into 3, 3 and 2 bits, 0x06 gives 6, 0 and 0, and the preset's 0 is
        // raised to 1. The next row's 0xFD gives 5, 7 and 3 with no limit reached.
        sw("22 05 shutter mode 6 kept as reported", "22", "05", "06",
           {"ShutterMode=6", "PresetShutter=1", "TriggerShutter=0"});
        sw("22 05 all fields", "22", "05", "FD",
           {"ShutterMode=5", "PresetShutter=7", "TriggerShutter=3"});
        sw("22 07 detail", "22", "07", "0C", {"DtlSw=3"});
        sw("22 08 bars and contrast", "22", "08", "02", {"BarSw=0", "Contrast=1"});
        sw("22 11 sync and line impedance", "22", "11", "A0", {"GOnSyncSw=1", "GlInImpedance=1"});
        // Both two-bit modes hold 3 and come down to 2, while the iris gate mode in the top two
        // bits keeps its 3.
        sw("2A 00 all fields, modes limited", "2A", "00", "FF",
           {"IdMode=2", "TitleMode=2", "OpenAdjust=1", "CloseAdjust=1", "IrisGateMode=3"});
        sw("2A 00 iris gate mode 1 kept as reported", "2A", "00", "46",
           {"IdMode=2", "TitleMode=1", "OpenAdjust=0", "CloseAdjust=0", "IrisGateMode=1"});
        sw("2A 01 80 camera mode AUTO", "2A", "01", "80",
           {"LensType=0", "ShadingMode=0", "FieldFrameSw=0", "IrisGateSize=0", "CamMode=1"});
        sw("2A 01 lens, shading, field/frame, gate size", "2A", "01", "75",
           {"LensType=1", "ShadingMode=1", "FieldFrameSw=1", "IrisGateSize=3", "CamMode=0"});
        // The low four bits count: 0xFB gives 0xB, which is 11.
        sw("2A 04 gate position H", "2A", "04", "FB", {"IrisGateH=11"});
        sw("2A 05 gate position V", "2A", "05", "08", {"IrisGateV=8"});
        sw("2A 06 high gain", "2A", "06", "E9", {"HighGain=9"});
        sw("2A 07 max gain as reported", "2A", "07", "1F", {"MaxGain=31"});
        sw("2A 08 12", "2A", "08", "12", {"AgcLimit=18"});

        val("32 18 red gain", "18", "28", "00", {"RedGain=40"});
        val("32 1A blue gain", "1A", "EC", "00", {"BlueGain=-20"});
        val("32 21 red black", "21", "80", "00", {"RedBlack=-128"});
        val("32 23 blue black", "23", "7F", "00", {"BlueBlack=127"});
        val("32 2A master gain", "2A", "07", "00", {"MasterGain=7"});
        val("32 2B F6", "2B", "F6", "00", {"MasterBlack=-10"});
        // The iris mode decides which address may set the level: 2E under REMOTE (1), 39 under
        // AUTO (2). The other address is refused and leaves the level as it was.
        val("32 2E with iris REMOTE", "2E", "14", "00", {"IrisLevel=20"}, 1);
        val("32 2E with iris AUTO is ignored", "2E", "14", "00", {}, 2);
        val("32 39 with iris AUTO", "39", "EC", "00", {"IrisLevel=-20"}, 2);
        val("32 39 with iris REMOTE is ignored", "39", "EC", "00", {}, 1);
        // The two bytes form one bit string: the top two bits are the coarse step and the next
        // eight the signed fine value. 81 40 gives coarse 2 and fine 1 * 4 + 1 = 5; BF 40 gives
        // fine 0xFD, or -3.
        val("32 33 81 40", "33", "81", "40", {"ScCoarse=2", "ScFine=5"});
        val("32 33 negative fine", "33", "BF", "40", {"ScCoarse=2", "ScFine=-3"});
        val("32 33 top of both", "33", "DF", "C0", {"ScCoarse=3", "ScFine=127"});
        val("32 34 H phase", "34", "FF", "00", {"HPhase=-1"});
        val("32 38 01 2C", "38", "01", "2C", {"VarShutter=300"});
        val("32 38 FF 10", "38", "FF", "10", {"VarShutter=-240"});
        val("32 38 largest word", "38", "7F", "FF", {"VarShutter=32767"});
        // A high byte above 127 counts as -1, whatever its other bits: 80 05 gives -256 + 5 =
        // -251, just as FF 10 above gives -256 + 16 = -240.
        val("32 38 high byte above 127", "38", "80", "05", {"VarShutter=-251"});
        // The high four bits are a signed number: 9 stands for 9 - 16 = -7, and the range runs
        // from -8 to 7.
        val("32 3A 90", "3A", "90", "00", {"LensSpeed=-7"});
        val("32 3A fastest", "3A", "70", "00", {"LensSpeed=7"});
        val("32 3A 80", "3A", "80", "00", {"LensSpeed=-8"});
        val("32 3A low nibble ignored", "3A", "1F", "00", {"LensSpeed=1"});
        val("32 3B close limit", "3B", "CE", "00", {"LensCloseLimit=-50"});
        val("32 3C open limit", "3C", "3C", "00", {"LensOpenLimit=60"});
        val("32 8F red shading", "8F", "81", "00", {"RedShading=-127"});
        val("32 90 green shading", "90", "01", "00", {"GreenShading=1"});
        val("32 91 blue shading", "91", "64", "00", {"BlueShading=100"});
        val("one data byte is enough for a plain value", "18", "05", "", {"RedGain=5"});
        val("lower-case hex digits", "2B", "f6", "", {"MasterBlack=-10"});

        // Nothing changes.
        sw("unlisted bit-field address", "22", "03", "FF", {});
        sw("unlisted second-bank address", "2A", "02", "FF", {});
        sw("read-request group", "23", "00", "FF", {});
        sw("value group to the bit-field decoder", "32", "18", "05", {});
        // This row and the four malformed ones below reach the decoder with no data at all,
        // because answerOf drops what is not two hex digits.
        sw("missing data", "22", "00", "", {});
        sw("one digit", "22", "00", "1", {});
        sw("three digits", "22", "00", "001", {});
        sw("not hex", "22", "00", "G1", {});
        sw("sign", "22", "00", "+1", {});
        val("unlisted value address", "00", "05", "00", {});
        val("missing data", "18", "", "00", {});
        val("not hex", "18", "0x", "00", {});
        val("subcarrier without its second byte", "33", "81", "", {});
        // The bad second byte ends the data after 01, so this also checks that a two-byte value is
        // not stored from its first byte alone.
        val("lock scan with a bad second byte", "38", "01", "2G", {});
        // Written out in full because val fixes the group at 32.
        QTest::newRow("bit-field group to the value decoder")
            << true << QStringLiteral("22") << QStringLiteral("00") << QStringLiteral("FF")
            << QStringLiteral("00") << 1 << false << QStringList();
    }

    // The answer a row describes by its two-digit hex strings; a data string that is not two
    // hex digits ends the data.
    static RegisterAnswer answerOf(const QString& group, const QString& address,
                                   const QStringList& data) {
        RegisterAnswer a;
        a.group = static_cast<quint8>(group.toUInt(nullptr, 16));
        a.address = static_cast<quint8>(address.toUInt(nullptr, 16));
        // Conversion alone would read "1" and "001" as 1, so the pattern insists on exactly two
        // digits.
        static const QRegularExpression twoDigits(QStringLiteral("^[0-9A-Fa-f]{2}$"));
        for (const QString& d : data) {
            // Stopping, rather than skipping, keeps a later byte from moving up: with "" and "00"
            // the 00 would otherwise become the first byte and set a gain to 0.
            if (!twoDigits.match(d).hasMatch())
                break;
            a.data.append(static_cast<char>(d.toUInt(nullptr, 16)));
        }
        return a;
    }

    void answer_storesItsRow() {
        QFETCH(bool, value);
        QFETCH(QString, group);
        QFETCH(QString, address);
        QFETCH(QString, data1);
        QFETCH(QString, data2);
        QFETCH(int, irisMode);
        QFETCH(bool, applied);
        QFETCH(QStringList, changes);

        const ParamTable before = baseline(irisMode);
        ParamTable t = before;
        const bool got = value ? ApplyValueReply(t, kCam, answerOf(group, address, {data1, data2}))
                               : ApplySwitchReply(t, kCam, answerOf(group, address, {data1}));
        // Compared before the return value, since a failed QCOMPARE leaves the function and the
        // list of changes tells more.
        QCOMPARE(changedEntries(before, t), sorted(changes));
        QCOMPARE(got, applied);
    }

    void answer_forACameraOutsideTheTable_changesNothing() {
        const ParamTable before = baseline(1);
        ParamTable t = before;
        // The nearest numbers outside the table on either side. Both answers are ones the decoders
        // accept for a listed camera, so the camera number alone must cause the refusal.
        for (int cam : {-1, kCameras}) {
            QVERIFY(!ApplySwitchReply(t, cam, answerOf("22", "00", {"01"})));
            QVERIFY(!ApplyValueReply(t, cam, answerOf("32", "18", {"05", "00"})));
        }
        QVERIFY(t == before);
    }
};

// Runs the tests on a core application, without a display. The moc output is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(DecodingTest)
#include "test_decoding.moc"

// The register map is the one description of every field: these checks keep it consistent and
// pin what is derived from it against the registers the camera knows.
#include <QtTest>

#include "model/RegisterMap.h"
#include "model/RegisterWrites.h"

using namespace orvex;

// Qt Test keeps its data columns as QVariant, which needs the type registered. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(orvex::EntryRef)

namespace {

// Both numbers are padded to two digits, so 30h and 8h give "30/08" and names of equal length
// compare cleanly.
QString registerName(quint8 group, quint8 address) {
    return QStringLiteral("%1/%2")
        .arg(group, 2, 16, QLatin1Char('0'))
        .arg(address, 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString hexByte(quint8 b) {
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

// A write as "GG/AA D1 D2" (the keep-mask second for bit fields) or "GG/AA 'TEXT'".
QString writeText(const RegisterWrite& w) {
    // Text writes return before the data bytes are looked at. For a 16-bit value the two bytes are
    // its high and low half, not a value and a mask.
    const QString head = registerName(w.group, w.address);
    if (w.kind == RegisterWrite::Text)
        return head + QStringLiteral(" '") + w.text + QLatin1Char('\'');
    return head + QLatin1Char(' ') + hexByte(w.data1) + QLatin1Char(' ') + hexByte(w.data2);
}

// Keeps the order of the writes, so a comparison with the result checks the sequence as well as
// the content.
QStringList writeTexts(const QList<RegisterWrite>& writes) {
    QStringList out;
    for (const RegisterWrite& w : writes)
        out << writeText(w);
    return out;
}

// The register's width in bits by how it is encoded.
int registerBits(const FieldRow& f) {
    return f.encoding == Encoding::Bits ? 8 : 16;
}

// Not the first camera, so a write that took its value from camera 0 would send the default and
// fail.
constexpr int kCam = 3;

// Returned by value: a test may change its table without affecting the others.
ParamTable defaults() {
    ParamTable t;
    t.InitDefaults();
    return t;
}

}  // namespace

// The field rows are checked first for consistency, then through what is built from them: accepted
// ranges, read requests, block writes and single writes. Expected writes are spelled as text, so a
// failure shows the register and both bytes. When a field moves or a default changes, the literals
// here have to change with it.
class RegisterMapTest : public QObject {
    Q_OBJECT
private slots:
    // No two fields share a bit, no field leaves its register, and the fields of one register
    // are encoded alike.
    void fields_fitTheirRegistersWithoutOverlap() {
        // Collects the bits taken so far in each register, so an overlap is found whichever of the
        // two fields comes first.
        QHash<quint16, quint16> used;
        QHash<quint16, Encoding> encodings;
        for (const FieldRow& f : kFieldRows) {
            const QString name = registerName(f.group, f.address);
            // These two encodings take the whole register. Marking all sixteen bits makes a later
            // field on the same register fail the overlap check, and the contains() test catches
            // an earlier one.
            if (f.encoding == Encoding::Text || f.encoding == Encoding::LockScan) {
                QVERIFY2(!used.contains(f.registerKey()), qPrintable(name));
                used.insert(f.registerKey(), 0xFFFF);
                continue;
            }
            // A field of width 3 at shift 5 ends at bit 8 and just fits a bit register; at shift 6
            // it would end at 9 and fail.
            QVERIFY2(f.width >= 1 && f.shift + f.width <= registerBits(f), qPrintable(name));
            // value() gives 0 for a register not seen yet, so its first field passes.
            QVERIFY2((used.value(f.registerKey()) & f.bitMask()) == 0, qPrintable(name));
            used[f.registerKey()] |= f.bitMask();
            // Without the contains() test the first field of a register would be compared with a
            // default encoding.
            if (encodings.contains(f.registerKey()))
                QVERIFY2(encodings.value(f.registerKey()) == f.encoding, qPrintable(name));
            encodings.insert(f.registerKey(), f.encoding);
            const bool bank = f.group == kSwitchBank1 || f.group == kSwitchBank2;
            // Compares both ways: a switch bank register must be encoded as bits, and a bit field
            // must lie in a switch bank.
            QCOMPARE(f.encoding == Encoding::Bits, bank);
        }
    }

    // Every numeric entry is carried by exactly one field, but the iris level, which has one
    // register for each iris mode.
    void everyEntry_hasItsField() {
        for (const ParameterRow& e : NumericParameters()) {
            QStringList registers;
            for (const FieldRow& f : kFieldRows) {
                if (f.entry == e.entry)
                    registers << registerName(f.group, f.address);
            }
            // An entry may have no key, and QLatin1String then gets a substitute name for the
            // failure message.
            const QString key = QLatin1String(e.key ? e.key : "adjust switch");
            if (e.entry == EntryRef(Scene::IrisLevel)) {
                // The registers are gathered in row order, so swapping the two rows fails here
                // too.
                QCOMPARE(registers, QStringList({"30/2E", "30/39"}));
            } else {
                QVERIFY2(registers.size() == 1, qPrintable(key + registers.join(',')));
            }
            // The preset must lie in the entry's own range, or a table filled with defaults would
            // hold a value that is refused.
            QVERIFY2(ParameterAccepts(e, e.preset), qPrintable(key));
        }
        // The loop above goes through numeric entries, so the title's single field is counted
        // separately.
        int titles = 0;
        for (const FieldRow& f : kFieldRows)
            titles += f.entry == EntryRef::title() ? 1 : 0;
        QCOMPARE(titles, 1);
    }

    void ranges_leaveOutTheMembersNoButtonHas_data() {
        QTest::addColumn<EntryRef>("entry");
        QTest::addColumn<QList<int>>("taken");
        QTest::addColumn<QList<int>>("refused");
        // The refused values include gaps inside the range, 2, 4 and 6, which a plain minimum and
        // maximum check would let through.
        QTest::newRow("shutter mode") << EntryRef(Scene::ShutterMode) << QList<int>{0, 1, 3, 5, 7}
                                      << QList<int>{-1, 2, 4, 6, 8};
        QTest::newRow("iris mode")
            << EntryRef(Scene::IrisMode) << QList<int>{1, 2} << QList<int>{0, 3};
        QTest::newRow("iris gate mode")
            << EntryRef(Cam::IrisGateMode) << QList<int>{0, 2, 3} << QList<int>{1, 4};
        QTest::newRow("preset shutter")
            << EntryRef(Cam::PresetShutter) << QList<int>{1, 7} << QList<int>{0, 8};
        // 300 cut down to a byte would be 44 and look valid, so the check has to see the full
        // number.
        QTest::newRow("signed byte") << EntryRef(Scene::MasterBlack) << QList<int>{-128, 0, 127}
                                     << QList<int>{-129, 128, 300};
        QTest::newRow("lens speed")
            << EntryRef(Cam::LensSpeed) << QList<int>{-7, 7} << QList<int>{-8, 8};
        // Two separate ranges, -240 to -1 and 2 to 512, with 0 and 1 refused between them.
        QTest::newRow("lock scan") << EntryRef(Cam::VarShutter) << QList<int>{-240, -1, 2, 512}
                                   << QList<int>{-241, 0, 1, 513};
        QTest::newRow("gate position V, PAL bound")
            << EntryRef(Cam::IrisGateV) << QList<int>{0, 8} << QList<int>{-1, 9};
        QTest::newRow("AGC limit")
            << EntryRef(Scene::AgcLimit) << QList<int>{6, 18} << QList<int>{5, 19};
    }
    void ranges_leaveOutTheMembersNoButtonHas() {
        QFETCH(EntryRef, entry);
        QFETCH(QList<int>, taken);
        QFETCH(QList<int>, refused);
        for (int v : taken)
            QVERIFY2(ParameterAccepts(ParameterOf(entry), v), qPrintable(QString::number(v)));
        for (int v : refused)
            QVERIFY2(!ParameterAccepts(ParameterOf(entry), v), qPrintable(QString::number(v)));
    }

    void blockRead_isEveryReadableRegisterOnce() {
        QStringList got;
        for (const RegisterRead& r : BlockReadRequests())
            got << registerName(r.group, r.address);
        // Listed in ascending order without repeats, though several fields share a register. The
        // block writes below use the same addresses with groups 20, 28 and 30, each three lower;
        // the title's 48/00 is written but not read here.
        const QStringList want = {
            "23/00", "23/01", "23/02", "23/04", "23/05", "23/07", "23/08", "23/11",
            "2B/00", "2B/01", "2B/04", "2B/05", "2B/06", "2B/07", "2B/08", "33/18",
            "33/1A", "33/21", "33/23", "33/2A", "33/2B", "33/2E", "33/33", "33/34",
            "33/38", "33/39", "33/3A", "33/3B", "33/3C", "33/8F", "33/90", "33/91",
        };
        QCOMPARE(got, want);
    }

    // The block writes of the defaults: which registers each sends, with which keep-masks.
    void blockWrites_ofTheDefaults_data() {
        QTest::addColumn<int>("block");
        QTest::addColumn<QStringList>("writes");
        // Bits set in the keep-mask stay as they are in the camera. In 20/04 06 C0 the low six
        // bits are written: white balance 1 at shift 2 gives 04 and iris mode 2 gives 02. Both
        // iris level registers are sent, whatever the mode.
        QTest::newRow("main window")
            << int(Block::Main)
            << QStringList{"20/00 00 FE", "20/01 00 9F", "20/04 06 C0", "20/05 00 F8",
                           "20/07 08 F3", "20/08 00 FC", "28/01 00 7F", "28/06 09 E0",
                           "28/07 12 E0", "28/08 12 E0", "30/18 00 00", "30/1A 00 00",
                           "30/21 00 00", "30/23 00 00", "30/2A 00 00", "30/2B 00 00",
                           "30/2E 00 00", "30/39 00 00"};
        // Shares 20/05 with the main window: mask 07 writes the upper five bits and F8 there the
        // lower three, so neither block disturbs the other.
        QTest::newRow("detail window 1")
            << int(Block::Sub1)
            << QStringList{"20/05 08 07", "28/00 00 00", "28/01 20 9E", "28/04 05 F0",
                           "28/05 04 F0", "30/38 00 02", "30/3A 00 00", "30/3B 00 00",
                           "30/3C 00 00", "48/00 ''"};
        // The third part of 28/01: the masks 7F, 9E and EB clear the bits 80, 61 and 14, which do
        // not overlap.
        QTest::newRow("detail window 2")
            << int(Block::Sub2)
            << QStringList{"20/02 00 F1", "20/11 00 5F", "28/01 00 EB", "30/33 00 00",
                           "30/34 00 00", "30/8F 00 00", "30/90 00 00", "30/91 00 00"};
    }
    void blockWrites_ofTheDefaults() {
        QFETCH(int, block);
        QFETCH(QStringList, writes);
        QCOMPARE(writeTexts(BlockWrites(Block(block), defaults(), kCam)), writes);
    }

    // The single write of an entry is what its control sends: the field alone under its own
    // keep-mask, or the whole value register.
    void fieldWrite_isTheControlsWrite_data() {
        QTest::addColumn<EntryRef>("entry");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("write");
        // For a bit field the expected mask is the complement of the field's own bits, so contrast
        // 1 at shift 1 gives 02 and FD.
        auto row = [](const char* name, EntryRef e, int v, const char* w) {
            QTest::newRow(name) << e << v << QString(w);
        };
        row("white balance AUTO", Scene::WhiteBal, 2, "20/04 08 F3");
        row("colour temperature", Scene::ColorTemp, 1, "20/00 01 FE");
        row("camera mode AUTO", Scene::CamMode, 1, "28/01 80 7F");
        row("shutter EXT", Scene::ShutterMode, 7, "20/05 07 F8");
        row("contrast ON", Scene::Contrast, 1, "20/08 02 FD");
        row("bars", Scene::BarSw, 1, "20/08 01 FE");
        row("detail HIGH", Scene::DtlSw, 3, "20/07 0C F3");
        row("iris mode REMOTE", Scene::IrisMode, 1, "20/04 01 FC");
        row("AGC ON", Scene::AgcSw, 2, "20/04 20 CF");
        row("gain MAX", Scene::GainSw, 2, "20/01 40 9F");
        row("AGC limit", Scene::AgcLimit, 12, "28/08 0C E0");
        row("max gain", Scene::MaxGain, 16, "28/07 10 E0");
        row("high gain", Scene::HighGain, 4, "28/06 04 E0");
        // A signed byte goes out in the first data byte as two's complement, -10 as F6, and the
        // second byte is 00.
        row("master black", Scene::MasterBlack, -10, "30/2B F6 00");
        row("red gain", Scene::RedGain, 40, "30/18 28 00");
        row("lens type DC", Cam::LensType, 1, "28/01 01 FE");
        row("close adjust", Cam::CloseAdjust, 1, "28/00 20 DF");
        row("open adjust", Cam::OpenAdjust, 1, "28/00 10 EF");
        row("open limit", Cam::LensOpenLimit, 60, "30/3C 3C 00");
        row("close limit", Cam::LensCloseLimit, -50, "30/3B CE 00");
        row("lock scan negative", Cam::VarShutter, -240, "30/38 FF 10");
        // Zero is sent as FF00h, not 0000h. The range test refuses 0 for this entry, yet a write
        // is still built, so FieldWrite does not apply that range.
        row("lock scan zero", Cam::VarShutter, 0, "30/38 FF 00");
        row("lock scan 300", Cam::VarShutter, 300, "30/38 01 2C");
        row("lock scan 256", Cam::VarShutter, 256, "30/38 01 00");
        // The speed sits in the upper four bits of the byte: -7 times 16 is -112, which is 90h.
        row("lens speed -7", Cam::LensSpeed, -7, "30/3A 90 00");
        row("lens speed 7", Cam::LensSpeed, 7, "30/3A 70 00");
        row("gate position H", Cam::IrisGateH, 11, "28/04 0B F0");
        row("gate position V", Cam::IrisGateV, 8, "28/05 08 F0");
        row("gate size", Cam::IrisGateSize, 3, "28/01 60 9F");
        row("gate mode ADJUST", Cam::IrisGateMode, 3, "28/00 C0 3F");
        row("ID display BOTTOM", Cam::IdMode, 2, "28/00 02 FC");
        row("title display TOP", Cam::TitleMode, 1, "28/00 04 F3");
        row("external trigger EXT", Cam::TriggerShutter, 3, "20/05 C0 3F");
        row("preset shutter 1/10000", Cam::PresetShutter, 7, "20/05 38 C7");
        row("gamma OFF", Cam::GammaSw, 1, "20/02 02 FD");
        row("knee OFF", Cam::KneeSw, 1, "20/02 04 FB");
        row("white clip OFF", Cam::WhiteClipSw, 1, "20/02 08 F7");
        row("G on sync ON", Cam::GOnSyncSw, 1, "20/11 20 DF");
        row("line impedance HIGH", Cam::GlInImpedance, 1, "20/11 80 7F");
        row("frame mode", Cam::FieldFrameSw, 1, "28/01 10 EF");
        row("shading COLOR", Cam::ShadingMode, 1, "28/01 04 FB");
        row("red shading", Cam::RedShading, -128, "30/8F 80 00");
        row("H phase", Cam::HPhase, -1, "30/34 FF 00");
        // Both subcarrier entries go in one word; the other one is the default 0.
        row("subcarrier fine -1", Cam::ScFine, -1, "30/33 3F C0");
        // Coarse takes the top two bits, 3 shifted by 14 giving C000h. Fine is a signed byte
        // shifted by 6, so -1 gives 3FC0h and -128 gives 2000h.
        row("subcarrier coarse 3", Cam::ScCoarse, 3, "30/33 C0 00");
        row("subcarrier fine -128", Cam::ScFine, -128, "30/33 20 00");
    }
    void fieldWrite_isTheControlsWrite() {
        QFETCH(EntryRef, entry);
        QFETCH(int, value);
        QFETCH(QString, write);
        ParamTable t = defaults();
        // EntryValue gives access to the stored value itself, so the assignment changes the table
        // that FieldWrite reads next.
        EntryValue(t, kCam, entry) = qint16(value);
        const std::optional<RegisterWrite> w = FieldWrite(entry, t, kCam);
        // Must come before the dereference below, which is undefined for an empty optional.
        QVERIFY(w);
        QCOMPARE(writeText(*w), write);
    }

    void fieldWrite_ofTheIrisLevel_followsTheIrisMode_data() {
        QTest::addColumn<int>("irisMode");
        QTest::addColumn<QString>("write");  // empty: nothing to send
        // -20 is ECh as a signed byte. The mode changes the register and leaves the data alone.
        QTest::newRow("REMOTE") << 1 << "30/2E EC 00";
        QTest::newRow("AUTO") << 2 << "30/39 EC 00";
        QTest::newRow("no mode") << 0 << "";
    }
    void fieldWrite_ofTheIrisLevel_followsTheIrisMode() {
        QFETCH(int, irisMode);
        QFETCH(QString, write);
        ParamTable t = defaults();
        t.work(Scene::IrisMode, kCam) = qint16(irisMode);
        t.work(Scene::IrisLevel, kCam) = -20;
        const std::optional<RegisterWrite> w = FieldWrite(Scene::IrisLevel, t, kCam);
        // No write becomes a null QString, which compares equal to the empty text of the "no mode"
        // row.
        QCOMPARE(w ? writeText(*w) : QString(), write);
    }

    void writes_forACameraOutsideTheTable_areNone() {
        const ParamTable t = defaults();
        // The two nearest indexes outside the table, one below the first camera and one past the
        // last. Both functions must return nothing instead of reading beyond it.
        for (int cam : {-1, kCameras}) {
            QVERIFY(BlockWrites(Block::Main, t, cam).isEmpty());
            QVERIFY(!FieldWrite(Scene::RedGain, t, cam));
        }
    }
};

// Runs the slots without a display, since the checks need nothing from the GUI.
QTEST_GUILESS_MAIN(RegisterMapTest)
#include "test_registermap.moc"

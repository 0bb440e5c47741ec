/*
 * Checks the exact frames that the register transfer queues for a camera, byte for byte. A sample
 * table with distinct values goes through the send functions into a link without a port, and the
 * queued frames are turned back into hex text and compared with fixed lists. The same lists serve
 * for each sequence alone, for variations of single values and for all three sequences in a row.
 * Further tests cover the read requests, the merging of writes to one register and camera numbers
 * outside the table.
 */
#include <QtTest>
#include <functional>

#include "app/RegisterTransfer.h"
#include "link/Frames.h"
#include "link/Link.h"
#include "model/ParamTable.h"
#include "support/ScriptedPrompter.h"

using namespace orvex;

// The types used as test data columns must be known to Qt's meta-type system. The macro
// specialises a template of Qt, so it stands outside all namespaces and takes the full type names.
Q_DECLARE_METATYPE(orvex::ParamTable)
Q_DECLARE_METATYPE(orvex::EntryRef)
Q_DECLARE_METATYPE(std::function<void(orvex::Link&)>)

namespace {

constexpr int kCam = 5;

// Every setting of camera kCam away from its default. Other cameras and the stored scenes of
// kCam hold other values, so a sequence that reads the wrong element shows in its bytes.
ParamTable sample() {
    // First everything is filled with 0x55, for all cameras and slots, and then the working values
    // of kCam are set one by one. A sequence that takes a wrong camera or a stored scene therefore
    // puts 0x55 into its frame.
    ParamTable t;
    t.InitDefaults();
    for (int cam = 0; cam < kCameras; ++cam) {
        for (int slot = 0; slot < kSlots; ++slot) {
            for (const SceneEntryInfo& e : SceneEntries())
                t.at(e.entry, cam, slot) = 0x55;
        }
        for (const CamEntryInfo& e : CamEntries())
            t.at(e.entry, cam) = 0x55;
        t.cameraTitles[cam] = QStringLiteral("OTHER CAMERA");
    }
    // Writes the working values of the camera, not one of its stored scenes; the send functions
    // are expected to read these.
    auto w = [&](Scene e, int v) { t.work(e, kCam) = qint16(v); };
    w(Scene::CamMode, 1);
    w(Scene::BarSw, 1);
    w(Scene::DtlSw, 3);
    w(Scene::ShutterMode, 5);
    w(Scene::GainSw, 2);
    w(Scene::AgcSw, 1);
    w(Scene::WhiteBal, 2);
    w(Scene::ColorTemp, 1);
    w(Scene::Contrast, 1);
    w(Scene::IrisMode, 1);
    w(Scene::MasterBlack, -10);
    w(Scene::MasterGain, 7);
    w(Scene::IrisLevel, -3);
    w(Scene::RedGain, 40);
    w(Scene::BlueGain, -20);
    w(Scene::RedBlack, -128);
    w(Scene::BlueBlack, 127);
    w(Scene::MaxGain, 16);
    w(Scene::HighGain, 4);
    w(Scene::AgcLimit, 12);
    // Per-camera values have no scene slots, so they are set directly. Negative ones and the
    // limits -128 and 127 are among the samples to show the two's complement bytes, such as -10 as
    // F6.
    auto c = [&](Cam e, int v) { t.at(e, kCam) = qint16(v); };
    c(Cam::IrisGateMode, 3);
    c(Cam::IrisGateH, 11);
    c(Cam::IrisGateV, 8);
    c(Cam::IrisGateSize, 2);
    c(Cam::PresetShutter, 6);
    c(Cam::TriggerShutter, 2);
    c(Cam::VarShutter, 300);
    c(Cam::IdMode, 2);
    c(Cam::TitleMode, 1);
    c(Cam::LensType, 1);
    c(Cam::OpenAdjust, 1);
    c(Cam::CloseAdjust, 0);
    c(Cam::LensSpeed, -7);
    c(Cam::LensOpenLimit, 60);
    c(Cam::LensCloseLimit, -50);
    c(Cam::GammaSw, 1);
    c(Cam::KneeSw, 0);
    c(Cam::WhiteClipSw, 1);
    c(Cam::GOnSyncSw, 1);
    c(Cam::GlInImpedance, 1);
    c(Cam::FieldFrameSw, 1);
    c(Cam::ShadingMode, 1);
    c(Cam::RedShading, -128);
    c(Cam::GreenShading, 1);
    c(Cam::BlueShading, 100);
    c(Cam::ScFine, -3);
    c(Cam::ScCoarse, 2);
    c(Cam::HPhase, -1);
    // Already twelve characters long with its four blanks, so the plain sample needs neither
    // padding nor cutting.
    t.cameraTitles[kCam] = QStringLiteral("STUDIO A    ");
    return t;
}

// Takes the table by value and returns the changed copy. The sample stays as it is for the next
// row, and calls can be nested to change two entries.
ParamTable with(ParamTable t, Cam e, int v) {
    t.at(e, kCam) = qint16(v);
    return t;
}

ParamTable titled(ParamTable t, const QString& title) {
    t.cameraTitles[kCam] = title;
    return t;
}

// The main-window frames of sample(), as GROUP ADDRESS DATA1 DATA2.
const QStringList kMainFrames = {
    "20 00 01 FE", "20 01 40 9F", "20 04 19 C0", "20 05 05 F8", "20 07 0C F3", "20 08 03 FC",
    "28 01 80 7F", "28 06 04 E0", "28 07 10 E0", "28 08 0C E0", "30 18 28 00", "30 1A EC 00",
    "30 21 80 00", "30 23 7F 00", "30 2A 07 00", "30 2B F6 00", "30 2E FD 00", "30 39 FD 00",
};
// Detail window 1: preset 6 and trigger 2 in 20/05; ID 2, title 1, open adjust, gate mode 3
// in 28/00; lens type and gate size 2 in 28/01; lock scan 300; lens speed -7; the title last.
const QStringList kSub1Frames = {
    "20 05 B0 07", "28 00 D6 00",
    "28 01 41 9E", "28 04 0B F0",
    "28 05 08 F0", "30 38 01 2C",
    "30 3A 90 00", "30 3B CE 00",
    "30 3C 3C 00", "48 00 53 54 55 44 49 4F 20 41 20 20 20 20 00",
};
// Detail window 2: coarse 2 and fine -3 packed into one word.
const QStringList kSub2Frames = {
    "20 02 0A F1", "20 11 A0 5F", "28 01 14 EB", "30 33 BF 40",
    "30 34 FF 00", "30 8F 80 00", "30 90 01 00", "30 91 64 00",
};

// A link on no port: frames only collect in its queue.
struct Rig {
    test::ScriptedPrompter prompter;
    // Built from the prompter, so it has to be declared after it.
    Link link{prompter};

    // Each queued frame as its kind and body, after checking its envelope.
    QStringList bodies(char kind) const {
        QStringList out;
        for (const QueuedFrame& f : link.queue().frames()) {
            const QByteArray& b = f.bytes;
            // The size is tested first because the following tests read the first two bytes. A
            // frame is STX, a length byte, the body and two closing bytes, so the length must be
            // the size less 4: a body of 4 bytes makes a frame of 8.
            if (b.size() < 4 || b.at(0) != STX || quint8(b.at(1)) != b.size() - 4 ||
                CheckReplyFrame(b, b.size()) != 0 || f.kind != kind) {
                // A bad frame becomes an entry of the list and is not dropped, so the comparison
                // in the test fails and shows its bytes.
                out << QStringLiteral("bad frame ") + QChar::fromLatin1(f.kind) + ' ' +
                           MonitorText(b);
                continue;
            }
            out << MonitorText(b.mid(2, b.size() - 4)).trimmed();
        }
        return out;
    }
};

}  // namespace

class CatalogueTest : public QObject {
    Q_OBJECT
private slots:
    void requestAll_queuesTheReadRequestsInOrder() {
        Rig rig;
        RequestAllSettings(rig.link);
        // Each register of the three write sequences is asked for once, with 3 added to the group:
        // 20 is read as 23, 28 as 2B and 30 as 33. The title, group 48, is not requested.
        const QStringList want = {
            "23 00", "23 01", "23 02", "23 04", "23 05", "23 07", "23 08", "23 11",
            "2B 00", "2B 01", "2B 04", "2B 05", "2B 06", "2B 07", "2B 08", "33 18",
            "33 1A", "33 21", "33 23", "33 2A", "33 2B", "33 2E", "33 33", "33 34",
            "33 38", "33 39", "33 3A", "33 3B", "33 3C", "33 8F", "33 90", "33 91",
        };
        QCOMPARE(rig.bodies('R'), want);
    }

    void sequence_framesFromTheCurrentCamera_data() {
        QTest::addColumn<int>("sequence");
        QTest::addColumn<ParamTable>("table");
        QTest::addColumn<QStringList>("frames");

        const ParamTable t = sample();
        QTest::newRow("main window") << 0 << t << kMainFrames;
        QTest::newRow("detail window 1") << 1 << t << kSub1Frames;
        QTest::newRow("detail window 2") << 2 << t << kSub2Frames;

        QStringList frames = kSub1Frames;
        // -240 as a 16-bit two's complement number is FF10, sent high byte first.
        frames[5] = "30 38 FF 10";
        QTest::newRow("negative lock scan") << 1 << with(t, Cam::VarShutter, -240) << frames;
        frames = kSub1Frames;
        frames[5] = "30 38 00 02";
        QTest::newRow("default lock scan") << 1 << with(t, Cam::VarShutter, 2) << frames;
        frames = kSub1Frames;
        // The speed sits in the upper half of the byte: 7 times 16 is 70 hex, while the sample's
        // -7 gives 90.
        frames[6] = "30 3A 70 00";
        QTest::newRow("fastest lens") << 1 << with(t, Cam::LensSpeed, 7) << frames;
        frames = kSub1Frames;
        // A title that was never set is sent as the closing 00 alone and not as twelve blanks.
        frames[9] = "48 00 00";
        QTest::newRow("title never set") << 1 << titled(t, QString()) << frames;

        // No value reaches beyond its own field, and the title is always twelve characters.
        frames = kSub1Frames;
        // The ID mode has the lowest two bits. 7 is cut to 3, so D6 becomes D7 and the title bit
        // above stays as it was.
        frames[1] = "28 00 D7 00";
        QTest::newRow("ID mode too wide for its field") << 1 << with(t, Cam::IdMode, 7) << frames;
        frames = kSub1Frames;
        // The preset has three bits, starting at bit 3. 14 is cut to 6, and 6 times 8 is 30 hex;
        // uncut, it would set a bit of the trigger field, which has to stay 0 here.
        frames[0] = "20 05 30 07";
        QTest::newRow("preset shutter too wide, trigger 0")
            << 1 << with(with(t, Cam::PresetShutter, 14), Cam::TriggerShutter, 0) << frames;
        frames = kSub1Frames;
        // Two letters, ten blanks and the closing 00.
        frames[9] = "48 00 41 42 20 20 20 20 20 20 20 20 20 20 00";
        QTest::newRow("short title padded") << 1 << titled(t, "AB") << frames;
        frames[9] = "48 00 " + QString("58 ").repeated(12) + "00";
        QTest::newRow("long title cut") << 1 << titled(t, QString(1000, 'X')) << frames;
        frames = kSub2Frames;
        // The same frame as in the sample: of 7 only the lowest bit is kept, which equals the
        // sample's 1.
        frames[0] = "20 02 0A F1";
        QTest::newRow("gamma too wide for its bit") << 2 << with(t, Cam::GammaSw, 7) << frames;
        // The lowest bit of -2 is 0, so only the gamma bit goes out and 0A becomes 08; the sign
        // must not spill into the other bits.
        frames[0] = "20 02 08 F1";
        QTest::newRow("negative gamma") << 2 << with(t, Cam::GammaSw, -2) << frames;

        frames = kSub2Frames;
        // Coarse fills the top two bits, and fine times 64 the 14 bits below. 3 gives C000 and 127
        // gives 1FC0, together DFC0.
        frames[3] = "30 33 DF C0";
        QTest::newRow("subcarrier at its top")
            << 2 << with(with(t, Cam::ScCoarse, 3), Cam::ScFine, 127) << frames;
        // -128 times 64 is -8192, which is 2000 in 14 bits. Cut to its field, the negative fine
        // value leaves the coarse bits at 0.
        frames[3] = "30 33 20 00";
        QTest::newRow("subcarrier at its bottom")
            << 2 << with(with(t, Cam::ScCoarse, 0), Cam::ScFine, -128) << frames;
    }

    void sequence_framesFromTheCurrentCamera() {
        QFETCH(int, sequence);
        QFETCH(ParamTable, table);
        QFETCH(QStringList, frames);
        Rig rig;
        // With merging off, each write stays a frame of its own, so the list shows exactly what
        // the sequence queued.
        rig.link.setMergeWrites(false);
        switch (sequence) {
            case 0:
                SendMainSettings(rig.link, table, kCam);
                break;
            case 1:
                SendSub1Settings(rig.link, table, kCam);
                break;
            default:
                SendSub2Settings(rig.link, table, kCam);
                break;
        }
        QCOMPARE(rig.bodies('S'), frames);
    }

    // The register merge of the link must not swallow any frame of the write-all order.
    void blockWrite_queuesAllThreeSequencesInOrder_data() {
        QTest::addColumn<bool>("merge");
        QTest::newRow("writes merged") << true;
        QTest::newRow("writes kept apart") << false;
    }

    void blockWrite_queuesAllThreeSequencesInOrder() {
        QFETCH(bool, merge);
        Rig rig;
        rig.link.setMergeWrites(merge);
        const ParamTable t = sample();
        SendMainSettings(rig.link, t, kCam);
        SendSub1Settings(rig.link, t, kCam);
        SendSub2Settings(rig.link, t, kCam);
        // 18 frames of the main window, 10 of detail window 1 and 8 of detail window 2. Registers
        // 20 05 and 28 01 occur in more than one sequence with different masks, so losing one of
        // these frames would lose settings.
        QCOMPARE(rig.link.queueLength(), 36);
        QCOMPARE(rig.bodies('S'), kMainFrames + kSub1Frames + kSub2Frames);
    }

    // A single write from the map and the same write built from hex text are one register
    // write to the link: queued one after the other, the later replaces the unsent earlier.
    void fieldWrite_andTheHexTextWrite_areTheSameRegisterWrite_data() {
        QTest::addColumn<EntryRef>("entry");
        QTest::addColumn<std::function<void(Link&)>>("textWrite");
        QTest::addColumn<QString>("frame");
        // The text write carries 0 and the table 2. Only the later value may remain: 2 shifted by
        // two bits is 08, with the mask F3.
        QTest::newRow("bit field")
            << EntryRef(Scene::WhiteBal)
            << std::function<void(Link&)>([](Link& l) { l.QueueBitsFrame(0x20, 0x04, 0, 2, 0xF3); })
            << "20 04 08 F3";
        QTest::newRow("value register")
            << EntryRef(Scene::MasterBlack)
            << std::function<void(Link&)>([](Link& l) { l.QueueWriteFrame(0x30, 0x2B, 1, 0); })
            << "30 2B F6 00";
        // Fine has no register of its own: writing it sends the whole word, with the coarse part
        // from the table.
        QTest::newRow("subcarrier word")
            << EntryRef(Cam::ScFine)
            << std::function<void(Link&)>([](Link& l) { l.QueueWriteFrame(0x30, 0x33, 0, 0); })
            << "30 33 BF 40";
    }
    void fieldWrite_andTheHexTextWrite_areTheSameRegisterWrite() {
        QFETCH(EntryRef, entry);
        QFETCH(std::function<void(Link&)>, textWrite);
        QFETCH(QString, frame);
        Rig rig;
        const ParamTable t = sample();
        // Queued first, with a value other than the table's. If the link took the two for
        // different registers, two frames would be left instead of one.
        textWrite(rig.link);
        QVERIFY(QueueFieldWrite(rig.link, t, kCam, entry));
        QCOMPARE(rig.bodies('S'), QStringList{frame});
    }

    void cameraOutsideTheTable_queuesNothing() {
        Rig rig;
        const ParamTable t = sample();
        // The nearest invalid numbers on both sides, as valid ones run from 0 to kCameras - 1.
        // Each sequence must refuse them before it reads the table.
        for (int cam : {-1, kCameras}) {
            SendMainSettings(rig.link, t, cam);
            SendSub1Settings(rig.link, t, cam);
            SendSub2Settings(rig.link, t, cam);
        }
        QCOMPARE(rig.link.queueLength(), 0);
    }
};

QTEST_GUILESS_MAIN(CatalogueTest)
#include "test_catalogue.moc"

/*
 * Exercises the parameter service through a real Session whose serial port and prompter are fakes.
 * A typical test builds a Rig, puts the session's table into a starting state by writing it
 * directly, makes one or more service calls, and then compares the results: the table entry, the
 * frames waiting in the link's queue, the edit mark and the announced changes. The tests never run
 * the link's tick, so queued frames stay in the queue, where they are read back as text. Tests
 * with a _data function run once per row, each time with a new Rig if they use one.
 */
#include <QtTest>
#include <set>

#include "app/ParameterService.h"
#include "app/Session.h"
#include "model/RegisterWrites.h"
#include "support/FakeSerialPort.h"
#include "support/FrameText.h"
#include "support/ScriptedPrompter.h"

using namespace orvex;

namespace {

// One announcement of the service. The value is held as a copy, because the signal passes it by
// reference and the tests read it after the call has returned.
struct Change {
    EntryRef parameter;
    int camera;
    ParameterValue value;
    Origin origin;
};

// A session with the defaults in its table, nothing sent yet, and a record of what the service
// announced.
struct Rig {
    // Declared before the session, which takes its path: members are built in order of declaration
    // and destroyed in reverse, so the directory exists for as long as the session does.
    QTemporaryDir dir;
    Session session{std::make_unique<test::FakeSerialPort>(),
                    std::make_unique<test::ScriptedPrompter>(), dir.path()};
    // An alias for the service the session owns, so it has to come after the session.
    ParameterService& service = session.parameters;
    QList<Change> changes;
    QList<bool> marks;

    // The signals are connected last, so whatever the preparation of the table might announce is
    // not recorded. The mode name has to be one that ControlModeNamed knows, as its result is
    // dereferenced unchecked.
    explicit Rig(const QString& ctlMode = QStringLiteral("SVW"), int camera = 0) {
        session.settings.mode = *ControlModeNamed(ctlMode);
        session.table.InitDefaults();
        session.currentCamera = camera;
        // A connection to a lambda without a context object is direct: the record is complete when
        // the service call returns, and the tests need no event loop.
        QObject::connect(&service, &ParameterService::changed,
                         [this](EntryRef p, int cam, const ParameterValue& v, Origin o) {
                             changes.append({p, cam, v, o});
                         });
        QObject::connect(&service, &ParameterService::editMarkChanged,
                         [this](bool shown) { marks.append(shown); });
    }
    // A frame reads "30/18 28 00": two header bytes, then the payload in hex. For a bit field the
    // payload is the value followed by a mask of the bits to keep.
    QStringList frames() const { return test::FrameTexts(session.link.queue()); }
    // Returns a reference into the table. Writing through it bypasses the service, so a test can
    // set a starting state without queuing a frame, announcing a change or setting the edit mark.
    qint16& work(Scene e) { return session.table.work(e, session.currentCamera); }
    qint16& cam(Cam e) { return session.table.at(e, session.currentCamera); }
};

// A name missing from the catalogue is a mistake in the test itself and leaves no entry to return,
// so the run is aborted rather than one check failed.
EntryRef named(const QString& name) {
    const ParameterRow* row = FindParameter(name);
    if (!row)
        qFatal("no parameter %s", qPrintable(name));
    return row->entry;
}

// Turns a data column into the service's value type. Text is tested for first because QVariant
// would convert "5" to the number 5, and the row that passes text for a number would then test
// nothing.
ParameterValue valueOf(const QVariant& v) {
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return v.toInt();
}

}  // namespace

class ParameterServiceTest : public QObject {
    Q_OBJECT
private slots:
    void catalogue_namesEveryEntryOnceAndFindsItByName() {
        std::set<QString> names;
        for (const ParameterRow& row : kParameterRows) {
            const QString name = QLatin1String(row.name);
            QVERIFY2(names.insert(name).second, qPrintable(name));
            QVERIFY(name.contains(QLatin1Char('.')));
            // Comparing addresses shows that both lookups give the catalogue's own row and not
            // merely an equal one.
            QCOMPARE(FindParameter(name), &row);
            QCOMPARE(&ParameterOf(row.entry), &row);
            QVERIFY(QString::fromUtf8(row.meaning).size() > 10);
        }
        QCOMPARE(FindParameter(u"paint.no_such"), nullptr);
        QCOMPARE(ParameterMaxLength(*FindParameter(u"id.title")), 12);
        QCOMPARE(ParameterMaxLength(*FindParameter(u"id.camera")), 3);
        // These free functions know the catalogue only. Bounds that depend on the television
        // system come from the service, as the gate test shows.
        QCOMPARE(ParameterMinimum(*FindParameter(u"shutter.lock_scan")), -240);
        QCOMPARE(ParameterMaximum(*FindParameter(u"shutter.mode")), 7);
    }

    // One set: the value in the current camera's table, one frame queued through the register
    // map, the edit mark for scene parameters only, and the change announced with its origin.
    void set_storesQueuesOneFrameAndAnnounces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("origin");
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<bool>("editMark");
        const int op = int(Origin::Operator);
        const int remote = int(Origin::Remote);
        QTest::newRow("paint gain")
            << "paint.red_gain" << QVariant(40) << op << QStringList{"30/18 28 00"} << true;
        // The field occupies bits 2 and 3: 2 shifted left by two is 08, and the mask F3 is the
        // complement of 0C, so the other settings in the same register survive.
        QTest::newRow("bit field alone with its keep-mask")
            << "white_balance.mode" << QVariant(2) << remote << QStringList{"20/04 08 F3"} << true;
        QTest::newRow("camera parameter: no edit mark")
            << "output.g_on_sync" << QVariant(1) << op << QStringList{"20/11 20 DF"} << false;
        // In four bits -7 is 9, hence 90 when placed in the high nibble.
        QTest::newRow("lens speed in the high nibble")
            << "lens.iris_speed" << QVariant(-7) << op << QStringList{"30/3A 90 00"} << false;
        // Both phases share one word, high byte first. The fine phase -1 is FF in eight bits, and
        // shifted left by six gives 3FC0; the coarse phase sits above it, as coarse 1 giving 40 00
        // in the step rows shows.
        QTest::newRow("subcarrier sends both phases")
            << "genlock.sc_fine" << QVariant(-1) << remote << QStringList{"30/33 3F C0"} << false;
        // Here both bytes are value and there is no mask: -240 as a 16-bit two's complement number
        // is FF10, high byte first.
        QTest::newRow("lock scan word")
            << "shutter.lock_scan" << QVariant(-240) << op << QStringList{"30/38 FF 10"} << false;
        QTest::newRow("title padded to twelve")
            << "id.title" << QVariant(QStringLiteral("AB")) << remote
            << QStringList{"48/00 'AB          '"} << false;
        // Red gain is a scene parameter, yet with this origin the edit mark stays off too. The
        // change is still announced, so listeners can follow a loaded file.
        QTest::newRow("a file's value: stored, not sent")
            << "paint.red_gain" << QVariant(-5) << int(Origin::File) << QStringList{} << false;
    }
    void set_storesQueuesOneFrameAndAnnounces() {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QFETCH(int, origin);
        QFETCH(QStringList, frames);
        QFETCH(bool, editMark);
        Rig rig;
        const EntryRef p = named(name);
        QCOMPARE(rig.service.set(p, valueOf(value), Origin(origin)), std::nullopt);
        QCOMPARE(rig.frames(), frames);
        QCOMPARE(rig.service.editMark(), editMark);
        QCOMPARE(rig.changes.size(), 1);
        QVERIFY(rig.changes[0].parameter == p);
        QCOMPARE(rig.changes[0].camera, 0);
        QCOMPARE(int(rig.changes[0].origin), origin);
        // The announcement has to carry what is stored, which can differ from what was passed in
        // when text is adjusted.
        QCOMPARE(rig.changes[0].value, rig.service.value(p));
        // Only the beginning is compared, so stored text may be longer than the text given.
        if (p.isText())
            QVERIFY(std::get<QString>(rig.service.value(p)).startsWith(value.toString()));
        else
            QCOMPARE(rig.service.number(p), value.toInt());
    }

    void set_goesToTheChosenCameraOfTheMultiCameraUnit() {
        Rig rig(QStringLiteral("PDM"), 5);
        QCOMPARE(rig.service.set(Scene::MasterBlack, -10, Origin::Remote), std::nullopt);
        QCOMPARE(rig.session.table.work(Scene::MasterBlack, 5), -10);
        QCOMPARE(rig.session.table.work(Scene::MasterBlack, 0), 0);
        QCOMPARE(rig.session.table.at(Scene::MasterBlack, 5, 1), 0);  // the stored scene stays
        QCOMPARE(rig.changes.at(0).camera, 5);
        // Shows two adjustments at once: the double quote becomes an apostrophe, and the four
        // characters are cut to the three an ID can hold.
        QCOMPARE(rig.service.set(EntryRef::cameraId(), QStringLiteral("B2\"X"), Origin::Operator),
                 std::nullopt);
        QCOMPARE(rig.session.table.cameraIds[5], QStringLiteral("B2'"));
        QCOMPARE(rig.frames().size(), 1);  // the ID itself has no register
    }

    // Consecutive writes of one field replace each other while unsent: one frame at the tail.
    void repeatedSets_leaveOneFrameWithTheLastValue() {
        Rig rig;
        for (int v : {1, 2, 3})
            rig.service.set(Scene::RedGain, v, Origin::Operator);
        QCOMPARE(rig.frames(), QStringList{"30/18 03 00"});
        QCOMPARE(rig.changes.size(), 3);
        // Three sets announce three changes but only one mark: the signal reports the mark going
        // on, not each edit made while it is already shown.
        QCOMPARE(rig.marks, QList<bool>{true});
    }

    void irisLevel_goesToTheRegisterOfTheIrisMode_data() {
        QTest::addColumn<int>("irisMode");
        QTest::addColumn<QStringList>("frames");
        QTest::newRow("remote") << 1 << QStringList{"30/2E 0A 00"};
        QTest::newRow("auto") << 2 << QStringList{"30/39 0A 00"};
        QTest::newRow("no iris mode: stored, nothing sent") << 0 << QStringList{};
    }
    void irisLevel_goesToTheRegisterOfTheIrisMode() {
        QFETCH(int, irisMode);
        QFETCH(QStringList, frames);
        Rig rig;
        // Written directly, so that the queue holds nothing but the frame of the level itself.
        rig.work(Scene::IrisMode) = qint16(irisMode);
        // The origin matters: with these same defaults a Remote set of iris.level is refused
        // because of the VIDEO lens, as the refusal rows below show.
        QCOMPARE(rig.service.set(Scene::IrisLevel, 10, Origin::Operator), std::nullopt);
        QCOMPARE(rig.frames(), frames);
        QCOMPARE(rig.work(Scene::IrisLevel), 10);
        QCOMPARE(rig.changes.size(), 1);
    }

    // A refused change leaves table, queue, edit mark and listeners alone.
    void set_refusesWithoutClamping_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("system");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("message");
        const int range = Rejection::OutOfRange;
        const int off = Rejection::NotAvailable;
        QTest::newRow("beyond a value bar") << "paint.red_gain" << QVariant(200) << "NTSC" << range
                                            << "paint.red_gain takes -128 to 127, not 200";
        // The number lies below the maximum of 7, but the modes have gaps, so a check of the two
        // bounds alone would let it through.
        QTest::newRow("no such member")
            << "shutter.mode" << QVariant(2) << "NTSC" << range << "shutter.mode has no member 2";
        QTest::newRow("lock scan gap")
            << "shutter.lock_scan" << QVariant(1) << "NTSC" << range << "skips 0 and 1";
        QTest::newRow("on/off") << "contrast.on" << QVariant(2) << "NTSC" << range << "0 or 1";
        // The bound depends on the system: 7 would fit on PAL, where the maximum is 8.
        QTest::newRow("gate below the NTSC picture")
            << "iris_gate.vertical" << QVariant(7) << "NTSC" << range << "takes 0 to 6, not 7";
        QTest::newRow("gate size on NTSC")
            << "iris_gate.size" << QVariant(3) << "NTSC" << range << "takes 0 to 2, not 3";
        // The upper bound is another parameter's value less one: the limit of 17 follows from a
        // default max gain of 18.
        QTest::newRow("high gain not below max")
            << "gain.high" << QVariant(18) << "NTSC" << range << "takes 1 to 17, not 18";
        // Refused because the origin is Remote; the same excess from the operator is cut to twelve
        // characters instead, as operatorTitle_isCutToItsLength shows.
        QTest::newRow("title too long") << "id.title" << QVariant(QStringLiteral("0123456789ABC"))
                                        << "NTSC" << range << "up to 12 characters, not 13";
        QTest::newRow("text for a number")
            << "master.gain" << QVariant(QStringLiteral("5")) << "NTSC" << int(Rejection::WrongType)
            << "master.gain takes a number";
        QTest::newRow("camera ID without the unit")
            << "id.camera" << QVariant(QStringLiteral("A1")) << "NTSC" << off
            << "only with the multi-camera unit";
        QTest::newRow("iris with a VIDEO lens")
            << "iris.level" << QVariant(3) << "NTSC" << off << "does not apply to a VIDEO lens";
        // Mode 5 is a valid member, so it is the lens and not the range that refuses it.
        QTest::newRow("AES with a VIDEO lens")
            << "shutter.mode" << QVariant(5) << "NTSC" << off << "VIDEO lens";
        QTest::newRow("master gain while AGC is off")
            << "master.gain" << QVariant(3) << "NTSC" << off << "while agc.mode is off";
    }
    void set_refusesWithoutClamping() {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QFETCH(QString, system);
        QFETCH(int, reason);
        QFETCH(QString, message);
        Rig rig;
        rig.session.settings.system = *TvSystemNamed(system);
        // A copy of the whole table, taken after the setup, so that a write to some entry other
        // than the named one shows up as well.
        const ParamTable before = rig.session.table;
        const SetResult r = rig.service.set(named(name), valueOf(value), Origin::Remote);
        QVERIFY(r.has_value());
        QCOMPARE(int(r->reason), reason);
        QVERIFY2(r->message.contains(message), qPrintable(r->message));
        QVERIFY(rig.session.table == before);
        QVERIFY(rig.frames().isEmpty());
        QVERIFY(rig.changes.isEmpty());
        QVERIFY(!rig.service.editMark());
    }

    void autoCameraMode_refusesWhatTheCameraTakesOver() {
        Rig rig;
        rig.work(Scene::CamMode) = 1;
        for (const char* name :
             {"white_balance.mode", "agc.mode", "paint.red_gain", "gamma.mode"}) {
            const SetResult r = rig.service.set(named(QLatin1String(name)), 0, Origin::Remote);
            QVERIFY2(r && r->reason == Rejection::NotAvailable, name);
        }
        // The operator's manual-only buttons do nothing in AUTO; others still act.
        QVERIFY(rig.service.set(Scene::WhiteBal, 0, Origin::Operator).has_value());
        QCOMPARE(rig.service.set(Scene::RedGain, 4, Origin::Operator), std::nullopt);
        // The one frame also proves that the five refused sets before it queued nothing.
        QCOMPARE(rig.frames(), QStringList{"30/18 04 00"});
    }

    // AUTO puts the AGC ON whatever the stored mode: the gains the windows grey are refused too,
    // and nothing goes to the camera; back in MANUAL the stored mode decides again.
    void autoCameraMode_refusesTheGainsOfTheStoredAgcMode_data() {
        QTest::addColumn<int>("agc");
        QTest::addColumn<QStringList>("gains");
        QTest::newRow("AGC MANUAL") << 1 << QStringList{"master.gain=5"};
        QTest::newRow("AGC OFF") << 0 << QStringList{"gain.max=9", "gain.high=7", "gain.switch=1"};
    }
    void autoCameraMode_refusesTheGainsOfTheStoredAgcMode() {
        QFETCH(int, agc);
        QFETCH(QStringList, gains);
        Rig rig;
        rig.work(Scene::AgcSw) = qint16(agc);
        rig.work(Scene::MaxGain) = 12;
        // The default high gain of 9 would refuse gain.max=9, which has to be at least one above
        // it. With 12 and 6 each requested gain is within its range, so a refusal can only come
        // from the camera mode.
        rig.work(Scene::HighGain) = 6;
        // AUTO comes first on the same Rig: its refusals must leave the queue empty, so the frames
        // counted at the end all stem from MANUAL.
        for (int mode : {1, 0}) {
            rig.work(Scene::CamMode) = qint16(mode);
            for (const QString& gain : gains) {
                const QString name = gain.section(QLatin1Char('='), 0, 0);
                const int value = gain.section(QLatin1Char('='), 1).toInt();
                const SetResult r = rig.service.set(named(name), value, Origin::Remote);
                QVERIFY2(mode == 0 ? !r : r && r->reason == Rejection::NotAvailable,
                         qPrintable(QStringLiteral("%1 in camera mode %2").arg(name).arg(mode)));
            }
            if (mode == 1)
                QCOMPARE(rig.frames(), QStringList());
        }
        QCOMPARE(rig.frames().size(), gains.size());
    }

    void gateBounds_followTheTelevisionSystem() {
        Rig rig;
        rig.session.settings.system = TvSystem::Pal;
        QCOMPARE(rig.service.maximum(Cam::IrisGateV), 8);
        QCOMPARE(rig.service.set(Cam::IrisGateV, 8, Origin::Remote), std::nullopt);
        QCOMPARE(rig.frames(), QStringList{"28/05 08 F0"});
        rig.session.settings.system = TvSystem::Ntsc;
        QCOMPARE(rig.service.maximum(Cam::IrisGateSize), 2);
        // A larger stored value stays; the arrows only refuse to go further.
        QCOMPARE(rig.cam(Cam::IrisGateV), 8);
        QVERIFY(rig.service.step(Cam::IrisGateV, +1, Origin::Operator).has_value());
        // The result, 7, is still above the NTSC maximum of 6. A downward step is held to the
        // lower bound only, so an oversized value can be brought back one step at a time.
        QCOMPARE(rig.service.step(Cam::IrisGateV, -1, Origin::Operator), std::nullopt);
        QCOMPARE(rig.cam(Cam::IrisGateV), 7);
    }

    // Spin arrows: one step within the bound in their direction; at the bound nothing at all.
    void step_movesByOneWithinTheBoundOfItsDirection_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("after");  // start again: refused
        QTest::addColumn<QStringList>("frames");
        QTest::newRow("agc limit up")
            << "agc.limit" << 17 << +1 << 18 << QStringList{"28/08 12 E0"};
        QTest::newRow("agc limit at 18") << "agc.limit" << 18 << +1 << 18 << QStringList{};
        QTest::newRow("agc limit at 6") << "agc.limit" << 6 << -1 << 6 << QStringList{};
        // 25 is above the upper bound of 18, but the step goes down, so it is accepted and sends
        // 24, hex 18. The mask E0 keeps the three bits above the five-bit field.
        QTest::newRow("from beyond the far bound")
            << "agc.limit" << 25 << -1 << 24 << QStringList{"28/08 18 E0"};
        QTest::newRow("max gain down to high + 1")
            << "gain.max" << 10 << -1 << 10 << QStringList{};  // high gain is 9
        QTest::newRow("high gain up to max - 1")
            << "gain.high" << 9 << +1 << 10 << QStringList{"28/06 0A E0"};
        QTest::newRow("lens speed at 7") << "lens.iris_speed" << 7 << +1 << 7 << QStringList{};
        QTest::newRow("subcarrier coarse")
            << "genlock.sc_coarse" << 0 << +1 << 1 << QStringList{"30/33 40 00"};
    }
    void step_movesByOneWithinTheBoundOfItsDirection() {
        QFETCH(QString, name);
        QFETCH(int, start);
        QFETCH(int, delta);
        QFETCH(int, after);
        QFETCH(QStringList, frames);
        Rig rig;
        const EntryRef p = named(name);
        // Set behind the service's back because some rows start from a value outside the bounds,
        // such as 25.
        EntryValue(rig.session.table, 0, p) = qint16(start);
        const SetResult r = rig.service.step(p, delta, Origin::Operator);
        // An empty frame list in a row stands for a refusal: no frame, no announcement, no edit
        // mark and the value as it was.
        QCOMPARE(r.has_value(), frames.isEmpty());
        QCOMPARE(rig.service.number(p), after);
        QCOMPARE(rig.frames(), frames);
        QCOMPARE(rig.changes.size(), frames.size());
        QCOMPARE(rig.service.editMark(), !frames.isEmpty() && p.kind == EntryRef::SceneEntry);
    }

    // AUTO switches gamma ON before the camera mode goes; MANUAL sends back what AUTO showed
    // differently, then the camera mode.
    void cameraMode_takesOverAndGivesBackItsSettings() {
        Rig rig;
        rig.cam(Cam::GammaSw) = 1;
        rig.work(Scene::WhiteBal) = 1;
        rig.work(Scene::AgcSw) = 2;  // as AUTO shows it: not sent again
        rig.work(Scene::ShutterMode) = 3;
        QCOMPARE(rig.service.set(Scene::CamMode, 1, Origin::Operator), std::nullopt);
        // Gamma ON is the value 0 in bit 1, hence 00 with the mask FD; then the camera mode sets
        // bit 7 of its own register. The order of the list is part of the check.
        QCOMPARE(rig.frames(), (QStringList{"20/02 00 FD", "28/01 80 7F"}));
        QCOMPARE(rig.cam(Cam::GammaSw), 0);
        // Emptied so that the next comparison sees only the frames of the return to MANUAL.
        rig.session.link.clearQueue();
        rig.cam(Cam::GammaSw) = 1;  // changed by the camera meanwhile
        QCOMPARE(rig.service.set(Scene::CamMode, 0, Origin::Operator), std::nullopt);
        // Each frame comes from the table: white balance 1 shifted by two is 04, shutter mode 3
        // fills the low three bits, gamma 1 is bit 1. AGC is missing because its stored 2 equals
        // what AUTO showed. The camera mode goes last.
        QCOMPARE(rig.frames(),
                 (QStringList{"20/04 04 F3", "20/05 03 F8", "20/02 02 FD", "28/01 00 7F"}));
        QCOMPARE(rig.work(Scene::CamMode), 0);
    }

    void answer_isStoredAndAnnouncedFieldByField() {
        Rig rig;
        // The byte 80 has only its top bit set, the same bit that the camera mode frame 28/01 80
        // 7F writes.
        QVERIFY(rig.service.applyAnswer({0x2A, 0x01, QByteArray::fromHex("80")}));
        QCOMPARE(rig.work(Scene::CamMode), 1);
        QList<EntryRef> announced;
        for (const Change& c : rig.changes) {
            QCOMPARE(c.origin, Origin::CameraAnswer);
            announced << c.parameter;
        }
        // One byte holds five fields, and each is announced separately. The comparison covers
        // their order as well.
        QVERIFY(announced == (QList<EntryRef>{Cam::LensType, Cam::ShadingMode, Cam::FieldFrameSw,
                                              Cam::IrisGateSize, Scene::CamMode}));
        // A value that came from the camera must not be queued back to it, nor count as an edit of
        // the scene.
        QVERIFY(rig.frames().isEmpty());
        QVERIFY(!rig.service.editMark());
        // The iris level of the other iris mode is not taken.
        rig.changes.clear();
        // Register 2E holds the level for iris mode 1, which is not the mode in the default table.
        // The call returns false and announces nothing.
        QVERIFY(!rig.service.applyAnswer({0x32, 0x2E, QByteArray::fromHex("0500")}));
        QVERIFY(rig.changes.isEmpty());
    }

    void operatorTitle_isCutToItsLength() {
        Rig rig;
        QCOMPARE(
            rig.service.set(EntryRef::title(), QStringLiteral("ABCDEFGHIJKLMN"), Origin::Operator),
            std::nullopt);
        QCOMPARE(rig.session.table.cameraTitles[0], QStringLiteral("ABCDEFGHIJKL"));
        QCOMPARE(rig.frames(), QStringList{"48/00 'ABCDEFGHIJKL'"});
    }

    void announceAll_namesEveryParameterOnceAndSendsNothing() {
        Rig rig;
        rig.service.announceAll(Origin::Refresh);
        // Counted against the catalogue, so a new row there needs no change here. Parameters that
        // could not be set in this control mode, such as id.camera, are included.
        QCOMPARE(rig.changes.size(), int(std::size(kParameterRows)));
        QVERIFY(rig.frames().isEmpty());
    }

    // The shutter's lock scan has no values 0 and 1. A bar that lands on one of them moves on in
    // its direction of travel: from 2 down to 1 it shows -1, from -1 up to 0 it shows 2. Without
    // movement there is no direction, so 1 stays 1.
    void lockScanBar_stepsOverTheGap_data() {
        QTest::addColumn<int>("old");
        QTest::addColumn<int>("now");
        QTest::addColumn<int>("shown");
        QTest::newRow("down from 2") << 2 << 1 << -1;
        QTest::newRow("up from -1") << -1 << 0 << 2;
        QTest::newRow("page down onto 0") << 4 << 0 << -1;
        QTest::newRow("elsewhere") << 10 << 9 << 9;
        QTest::newRow("set where it is") << 1 << 1 << 1;
    }
    void lockScanBar_stepsOverTheGap() {
        QFETCH(int, old);
        QFETCH(int, now);
        QFETCH(int, shown);
        QCOMPARE(SkipLockScanGap(old, now), shown);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ParameterServiceTest)
#include "test_parameterservice.moc"

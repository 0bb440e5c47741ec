// The camera's answers as they arrive on the port: into the table and all three windows, with
// nothing sent back.
#include <QCheckBox>
#include <QGroupBox>
#include <QtTest>

#include "support/FakeCamera.h"
#include "support/UiRig.h"

using namespace orvex;
using orvex::test::FakeCamera;
using orvex::test::UiRig;

namespace {

using test::hex;

// The two adjust switches are not in the data file and so have no key there.
struct Keyless {
    // Spelled as the test lists write it after "cam:", without the '=' that the keys of the data
    // file tables end in.
    const char* name;
    Cam entry;
};
// Searched only after the keyed camera entries have given no match, so a key in the data file wins
// over a name here.
const Keyless kKeyless[] = {{"Open adjust", Cam::OpenAdjust}, {"Close adjust", Cam::CloseAdjust}};

// A table entry named as the data file names it: "work:Red gain" or "cam:H phase".
qint16* entry(UiRig& rig, const QString& where, const QString& name) {
    // The keys in both entry tables carry their trailing '=', so it is added before comparing.
    // "Red gain" becomes "Red gain=" and must match a key as a whole.
    const QByteArray key = (name + QLatin1Char('=')).toLatin1();
    if (where == QLatin1String("work")) {
        for (const SceneEntryInfo& e : SceneEntries()) {
            if (key == e.key)
                return &rig.work(e.entry);
        }
    } else {
        // Every prefix other than "work" ends up here. Entries without a key have a null pointer
        // there, which has to be tested before the comparison.
        for (const CamEntryInfo& e : CamEntries()) {
            if (e.key && key == e.key)
                return &rig.cam(e.entry);
        }
        for (const Keyless& k : kKeyless) {
            if (name == QLatin1String(k.name))
                return &rig.cam(k.entry);
        }
    }
    // A misspelt name in a test list ends the whole program at once, so callers may dereference
    // the result without a check. The return below is never reached.
    qFatal("no entry %s:%s", qPrintable(where), qPrintable(name));
    return nullptr;
}

// Maps the prefix of a list item to its window. Anything but "sub1" and "sub2" means the main
// window, so an unknown prefix is not reported here but shows up as a control that is not found.
QWidget* window(UiRig& rig, const QString& where) {
    if (where == QLatin1String("sub1"))
        return rig.main.lensWindow();
    if (where == QLatin1String("sub2"))
        return rig.main.processWindow();
    return &rig.main;
}

// Cuts at the first ':' and the first '='. "sub1:LockDsp=1/ 6294" gives "sub1", "LockDsp" and "1/
// 6294". Nothing is trimmed, so the leading blank in "main:GainHighDsp= 12dB" is part of the value
// to compare.
void split(const QString& item, QString* where, QString* name, QString* value) {
    const int colon = item.indexOf(QLatin1Char(':'));
    const int equals = item.indexOf(QLatin1Char('='));
    *where = item.left(colon);
    *name = item.mid(colon + 1, equals - colon - 1);
    *value = item.mid(equals + 1);
}

// Table entries set before the answer: "work:AGC SW=2".
void arrange(UiRig& rig, const QStringList& items) {
    // The values go straight into the table, past the controls and the link. The windows know
    // nothing of them until the refresh at the end, which therefore runs once after the last item,
    // and also for an empty list.
    QString where, name, value;
    for (const QString& item : items) {
        split(item, &where, &name, &value);
        *entry(rig, where, name) = qint16(value.toInt());
    }
    rig.refreshWithWorkingSet();
}

// What the table and the windows show: "work:Red gain=-10", "main:GainRDsp=-10",
// "sub1:LensSel(1)=pressed", "sub1:OpenAdjChk=ticked", "main:GainSwFrm=enabled",
// "main:ShutterSel=none" (no member pressed); a bar compares its position.
void expect(UiRig& rig, const QStringList& items) {
    // QVERIFY2 returns from this helper only. After a failure the rest of the list is skipped and
    // the test is marked as failed, but the calling test function runs on with its next line.
    QString where, name, value;
    for (const QString& item : items) {
        split(item, &where, &name, &value);
        const QByteArray what = item.toUtf8();
        // Table items are settled before a window is looked up, because the window lookup would
        // take "work" and "cam" for the main window.
        if (where == QLatin1String("work") || where == QLatin1String("cam")) {
            QVERIFY2(*entry(rig, where, name) == value.toInt(),
                     what + " is " + QByteArray::number(*entry(rig, where, name)));
            continue;
        }
        QWidget* w = window(rig, where);
        // The words none, pressed, ticked, clear, enabled and disabled are tried before the
        // control's own value. A text that reads exactly like one of them can't be compared
        // through this list.
        if (value == QLatin1String("none")) {
            int members = 0;
            // Button groups are known by object name: the members of ShutterSel are
            // "ShutterSel(0)", "ShutterSel(3)" and so on. The '(' in the prefix keeps out a
            // control whose name merely begins with the same letters.
            for (auto* b : w->findChildren<QAbstractButton*>()) {
                if (!b->objectName().startsWith(name + QLatin1Char('(')))
                    continue;
                ++members;
                QVERIFY2(!b->isChecked(), what + ": " + b->objectName().toUtf8());
            }
            // Without this count a misspelt group name would match no button, the loop would check
            // nothing and the item would pass.
            QVERIFY2(members > 0, what + ": no such group");
        } else if (value == QLatin1String("pressed")) {
            QVERIFY2(rig.pressed(w, name), what);
        } else if (value == QLatin1String("ticked") || value == QLatin1String("clear")) {
            QVERIFY2(UiRig::find<QCheckBox>(w, name)->isChecked() == (value == "ticked"), what);
        } else if (value == QLatin1String("enabled") || value == QLatin1String("disabled")) {
            // isEnabled() is also false when a parent widget is disabled, so this checks what the
            // user can reach, not just the flag of the control itself.
            QVERIFY2(UiRig::find(w, name)->isEnabled() == (value == "enabled"), what);
        } else if (auto* bar = qobject_cast<QScrollBar*>(UiRig::find(w, name))) {
            // A scroll bar has no text, so it is recognised by type and compared as a number.
            // Whatever is left is compared as text, character for character.
            QVERIFY2(bar->value() == value.toInt(),
                     what + " is " + QByteArray::number(bar->value()));
        } else {
            QVERIFY2(UiRig::text(w, name) == value,
                     what + " shows [" + UiRig::text(w, name).toUtf8() + "]");
        }
    }
}

// The request for an answer group is the group above it: 22 from 23, 2A from 2B, 32 from 33.
QString requestFor(const QByteArray& answer) {
    // Only the first two bytes matter. "2A 01 75" gives 2A + 1 = 2B and 01, so "2B/01", two
    // upper-case hex digits each, the form in which the sent frames are listed.
    const QByteArray b = hex(answer);
    return QStringLiteral("%1/%2")
        .arg(quint8(b.at(0)) + 1, 2, 16, QLatin1Char('0'))
        .arg(quint8(b.at(1)), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// The read request goes out, the camera acknowledges it and answers.
void exchange(UiRig& rig, const QByteArray& answer) {
    const QByteArray b = hex(answer);
    // The request has to be queued and sent by the first tick before anything is fed, so that the
    // ACK and the answer arrive for a request that is under way. Both are fed in one piece and
    // taken in by the second tick.
    rig.s.link.QueueReadFrame(quint8(b.at(0) + 1), quint8(b.at(1)));
    rig.s.link.tick();
    rig.port->feed(QByteArray(1, ACK) + BuildFrame(FrameTarget{}, hex(answer)));
    rig.s.link.tick();
}

// A panel past its start-up wait, so the first tick sends.
struct AnswerRig : UiRig {
    // Each test that builds this rig can rely on one tick per step. While the start-up wait still
    // ran, the first tick would send nothing and the request would be missing from the port's
    // frames.
    AnswerRig() { test::PastStartUpWait(s.link); }
};

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name, which then runs once per row. Each run builds its own rig, so no table or
// window state carries over.
class AnswersTest : public QObject {
    Q_OBJECT
private slots:
    void answer_reachesTheTableAndTheWindows_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("shown");
        // The byte array is made explicitly because the streamed types must be exactly those of
        // the columns; a plain const char* would not match the first one.
        auto row = [](const char* name, const char* answer, QStringList before, QStringList shown) {
            QTest::newRow(name) << QByteArray(answer) << before << shown;
        };
        row("22/00 5600K", "22 00 01", {}, {"work:Color temp=1", "main:WhtPresetSel(1)=pressed"});
        row("22/01 HIGH", "22 01 20", {}, {"work:Gain SW=1", "main:GainSel(1)=pressed"});
        // The gain switch sits in bits 5 and 6: 20 gives 1, while 60 gives 3, one more than the
        // highest value, and is stored as 2.
        row("22/01 field 3 limited to MAX", "22 01 60", {},
            {"work:Gain SW=2", "main:GainSel(2)=pressed"});
        row("22/02 gamma, knee, white clip", "22 02 0E", {},
            {"cam:Gamma SW=1", "cam:Knee SW=1", "cam:White clip SW=1", "sub2:GammaCont(1)=pressed",
             "sub2:KneeCont(1)=pressed", "sub2:WhtClipCont(1)=pressed"});
        // Three two-bit fields from the low end: 06 is 00 01 10, so iris 2, white balance 1, AGC
        // 0. The start values all differ from these, so a field that was not written would be
        // noticed.
        row("22/04 06 AUTO iris, MEMORY, AGC OFF", "22 04 06",
            {"work:Iris mode=1", "work:White balance=0", "work:AGC SW=2"},
            {"work:Iris mode=2", "work:White balance=1", "work:AGC SW=0", "main:IrisSel(2)=pressed",
             "main:WhiteBalSel(1)=pressed", "main:AgcSel(0)=pressed", "main:GainSwFrm=enabled",
             "main:AgcLimitAdj=disabled"});
        // The iris field has a lower limit as well: 0 is stored as 1. The white balance field of
        // the same byte keeps its 0.
        row("22/04 00 iris field 0 raised to REMOTE", "22 04 00", {},
            {"work:Iris mode=1", "work:White balance=0", "main:IrisSel(1)=pressed",
             "main:WhiteBalSel(0)=pressed"});
        row("22/04 15 AGC MANUAL", "22 04 15", {},
            {"work:AGC SW=1", "main:AgcSel(1)=pressed", "main:GainValFrm=enabled",
             "main:GainSwFrm=disabled"});
        // All three fields hold 3 and each is limited to 2 on its own.
        row("22/04 3F every field limited", "22 04 3F", {},
            {"work:Iris mode=2", "work:White balance=2", "work:AGC SW=2",
             "main:WhiteBalSel(2)=pressed", "main:AgcSel(2)=pressed", "main:AgcLimitAdj=enabled",
             "main:GainSwFrm=disabled"});
        // E3 is 11 100 011: trigger 3 in the top two bits, preset 4 in the middle three, shutter
        // mode 3 in the low three.
        row("22/05 LOCK, preset 4, trigger 3", "22 05 E3", {},
            {"work:Shutter mode=3", "cam:Preset shutter=4", "cam:Trigger shutter=3",
             "main:ShutterSel(3)=pressed", "sub1:ShtPresetSel(4)=pressed",
             "sub1:ExtTrigSel(3)=pressed"});
        // 07 is 00 000 111, so the preset field is 0 and is raised to 1. Starting from 5 shows
        // that the 1 was written and not just left there.
        row("22/05 preset 0 raised to 1", "22 05 07", {"cam:Preset shutter=5"},
            {"work:Shutter mode=7", "cam:Preset shutter=1", "main:ShutterSel(7)=pressed",
             "sub1:ShtPresetSel(1)=pressed"});
        row("22/07 DTL HIGH", "22 07 0C", {}, {"work:DTL SW=3", "main:DtlSel(3)=pressed"});
        row("22/08 BAR, contrast ON", "22 08 03", {},
            {"work:Bar SW=1", "work:Contrast=1", "main:BarcamSel(1)=pressed",
             "main:ContrastSel(1)=pressed"});
        row("22/11 G on sync, genlock impedance", "22 11 A0", {},
            {"cam:Gon sync SW=1", "cam:GLin impedance=1", "sub2:GSyncCont(1)=pressed",
             "sub2:GlInCont(1)=pressed"});
        // F6 is 11 11 01 10: gate mode 3, both adjust switches on, title mode 1, ID mode 2.
        row("2A/00 modes and switches", "2A 00 F6", {},
            {"cam:ID mode=2", "cam:Title mode=1", "cam:Open adjust=1", "cam:Close adjust=1",
             "cam:Iris gate mode=3", "sub1:IdDspSel(2)=pressed", "sub1:TtDspSel(1)=pressed",
             "sub1:OpenAdjChk=ticked", "sub1:CloseAdjChk=ticked", "sub1:IrisGateSel(3)=pressed"});
        // 8F is 10 00 11 11: ID and title mode hold 3 and are limited to 2, the gate mode is 2.
        // The switches start at 1 so that their clearing can be seen.
        row("2A/00 modes limited, switches off", "2A 00 8F",
            {"cam:Open adjust=1", "cam:Close adjust=1"},
            {"cam:ID mode=2", "cam:Title mode=2", "cam:Open adjust=0", "cam:Close adjust=0",
             "cam:Iris gate mode=2", "sub1:IdDspSel(2)=pressed", "sub1:TtDspSel(2)=pressed",
             "sub1:OpenAdjChk=clear", "sub1:CloseAdjChk=clear", "sub1:IrisGateSel(2)=pressed"});
        // The controls the lens type switches follow at once, as remote clients do; the gate
        // size display waits for the next refresh.
        row("2A/01 lens, shading, field, gate size", "2A 01 75", {},
            {"cam:Lens type=1", "cam:Shading comp=1", "cam:Fild/Frame SW=1", "cam:Iris gate size=3",
             "work:Camera mode=0", "sub1:LensSel(1)=pressed", "sub2:SModeCont(1)=pressed",
             "sub2:FldCont(1)=pressed", "main:CamModeSel(0)=pressed", "sub1:GateSizeDsp=2",
             "sub1:DcTypeFrm=enabled", "main:IrisValFrm=enabled", "main:IrisSwFrm=enabled",
             "main:ShutterSel(5)=enabled"});
        // Bit 7 is the camera mode, here 0. The red gain of 7 was put in the table under AUTO and
        // must appear in its display once the mode is MANUAL again.
        row("2A/01 MANUAL while in AUTO", "2A 01 00",
            {"work:Camera mode=1", "work:Red gain=7", "work:White balance=0"},
            {"work:Camera mode=0", "main:CamModeSel(0)=pressed", "main:WhiteBalFrm=enabled",
             "main:WhiteBalSel(0)=pressed", "main:PaintFrm=enabled", "main:GainRDsp=7"});
        row("2A/04 gate H", "2A 04 0B", {}, {"cam:Iris gate H=11", "sub1:PosiHDsp=11"});
        row("2A/05 gate V", "2A 05 07", {}, {"cam:Iris gate V=7", "sub1:PosiVDsp=7"});
        row("2A/06 high gain", "2A 06 0C", {}, {"work:High gain=12", "main:GainHighDsp= 12dB"});
        // 1F is stored and shown as 31, unlike the limited fields above.
        row("2A/07 max gain beyond the spin range", "2A 07 1F", {},
            {"work:Max gain=31", "main:GainMaxDsp= 31dB"});
        row("2A/08 AGC limit", "2A 08 12", {"work:Agc limit=6"},
            {"work:Agc limit=18", "main:AgcLimitDsp= 18dB"});
        // The first data byte is a signed 8-bit value: F6 is 246 - 256 = -10. The rows with 80 and
        // 7F cover its two ends, -128 and 127.
        row("32/18 red gain", "32 18 F6 00", {},
            {"work:Red gain=-10", "main:GainRDsp=-10", "main:VScroll4=-10"});
        row("32/1A blue gain", "32 1A 05 00", {},
            {"work:Blue gain=5", "main:GainBDsp=5", "main:VScroll5=5"});
        row("32/21 red black", "32 21 80 00", {},
            {"work:Red black=-128", "main:BlackRDsp=-128", "main:VScroll6=-128"});
        row("32/23 blue black", "32 23 7F 00", {},
            {"work:Blue black=127", "main:BlackBDsp=127", "main:VScroll7=127"});
        row("32/2A master gain", "32 2A 14 00", {},
            {"work:Master gain=20", "main:Label7=20", "main:VScroll2=20"});
        row("32/2B master black", "32 2B F6 00", {},
            {"work:Master black=-10", "main:Label6=-10", "main:VScroll1=-10"});
        // The two bytes form one word: the top two bits are the coarse value, the next eight the
        // signed fine value. 8140 is 10 00000101 000000, so coarse 2 and fine 5.
        row("32/33 subcarrier 81 40", "32 33 81 40", {},
            {"cam:SC coarce=2", "cam:SC fine=5", "sub2:ScFvalue=5", "sub2:VScroll5=5",
             "sub2:ScCvalue=2"});
        // 3FC0 is 00 11111111 000000, so coarse 0 and fine -1. The coarse value starts at 3 to
        // show that a 0 is written too.
        row("32/33 subcarrier 3F C0", "32 33 3F C0", {"cam:SC coarce=3"},
            {"cam:SC coarce=0", "cam:SC fine=-1", "sub2:ScFvalue=-1", "sub2:VScroll5=-1",
             "sub2:ScCvalue=0"});
        row("32/34 H phase", "32 34 EC 00", {},
            {"cam:H phase=-20", "sub2:HPvalue=-20", "sub2:VScroll4=-20"});
        // Here both bytes count, high byte first and signed: 01 04 is 256 + 4 = 260, and FF 10 in
        // a later row is -240.
        row("32/38 lock scan 260", "32 38 01 04", {},
            {"cam:Valiable shutter=260", "sub1:LockDsp=1/ 6294", "sub1:VScroll3=260"});
        row("32/38 lock scan 300", "32 38 01 2C", {},
            {"cam:Valiable shutter=300", "sub1:VScroll3=300"});
        row("32/38 lock scan -240", "32 38 FF 10", {},
            {"cam:Valiable shutter=-240", "sub1:LockDsp= 240/30", "sub1:VScroll3=-240"});
        row("32/38 lock scan 1: no skip rule", "32 38 00 01", {},
            {"cam:Valiable shutter=1", "sub1:VScroll3=1"});
        // The speed is the signed upper half of the first byte: 9 is 9 - 16 = -7, and 7 in the
        // next row stays 7.
        row("32/3A lens speed -7", "32 3A 90 00", {}, {"cam:Lens speed=-7", "sub1:SpeedDsp=-7"});
        row("32/3A lens speed 7", "32 3A 70 00", {}, {"cam:Lens speed=7", "sub1:SpeedDsp=7"});
        row("32/3B close limit", "32 3B 9C 00", {},
            {"cam:Lens close limit=-100", "sub1:CloseLimitDsp=-100", "sub1:VScroll2=-100"});
        row("32/3C open limit", "32 3C 32 00", {},
            {"cam:Lens open limit=50", "sub1:OpenLimitDsp=50", "sub1:VScroll1=50"});
        row("32/8F red shading", "32 8F 0A 00", {},
            {"cam:Red shading comp=10", "sub2:ShdRvalue=10", "sub2:VScroll1=10"});
        row("32/90 green shading", "32 90 F0 00", {},
            {"cam:Green shading comp=-16", "sub2:ShdGvalue=-16", "sub2:VScroll2=-16"});
        row("32/91 blue shading", "32 91 01 00", {},
            {"cam:Blue shading comp=1", "sub2:ShdBvalue=1", "sub2:VScroll3=1"});
    }
    void answer_reachesTheTableAndTheWindows() {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, before);
        QFETCH(QStringList, shown);
        AnswerRig rig;
        arrange(rig, before);
        // Two samples from slot 1, one of the stored scenes, taken after the start values are set.
        // They are compared at the end to show that an answer writes to the working set only.
        const QList<qint16> scenes = {rig.s.table.at(Scene::RedGain, 0, 1),
                                      rig.s.table.at(Scene::DtlSw, 0, 1)};

        exchange(rig, answer);

        expect(rig, shown);
        // Moving a control to the answered value must not count as an operation by the user, which
        // would queue a frame back to the camera.
        QVERIFY(rig.queued().isEmpty());
        // Only the request went out, and the panel's ACK of the answer.
        QCOMPARE(test::FrameTexts(rig.port->frames()), QStringList{requestFor(answer)});
        QCOMPARE(rig.port->replies(), QByteArray(1, ACK));
        // Sending must still be on after the windows were updated, and a single answer leaves the
        // edit mark off, unlike a block read.
        QVERIFY(rig.main.sending());
        QVERIFY(!rig.editMark());
        QVERIFY(rig.prompter->boxes.isEmpty());
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE((QList<qint16>{rig.s.table.at(Scene::RedGain, 0, 1),
                                rig.s.table.at(Scene::DtlSw, 0, 1)}),
                 scenes);
    }

    // Under AUTO the windows show fixed values while the table keeps its own. Red gain is 5 in the
    // table but reads 0, and shutter mode 3 is stored while button 0 is pressed. The start values
    // are chosen to differ from what AUTO shows.
    void camModeAuto_inManual_appliesTheAutoRuleAndSendsNothing() {
        AnswerRig rig;
        arrange(rig, {"work:White balance=1", "work:AGC SW=0", "work:Shutter mode=3",
                      "work:Red gain=5", "cam:Gamma SW=1"});
        // Makes sure the panel starts in MANUAL; otherwise the answer would change nothing and the
        // test would prove little.
        QVERIFY(rig.pressed(&rig.main, "CamModeSel(0)"));

        // 80 sets only bit 7, the camera mode, and leaves the other fields of the register at 0.
        exchange(rig, "2A 01 80");

        expect(rig,
               {"work:Camera mode=1", "main:CamModeSel(1)=pressed", "main:WhiteBalSel(2)=pressed",
                "main:WhiteBalFrm=disabled", "main:AgcSel(2)=pressed", "main:AgcFrm=disabled",
                "main:ShutterSel(0)=pressed", "main:ShutterFrm=disabled", "main:PaintFrm=disabled",
                "main:GainRDsp=0", "sub2:GammaCont(0)=pressed", "sub2:Frame1=disabled",
                "sub1:LensTypeFrm=disabled"});
        // The manual values stay in the table for the way back to MANUAL.
        expect(rig, {"work:White balance=1", "work:AGC SW=0", "work:Shutter mode=3",
                     "work:Red gain=5", "cam:Gamma SW=1"});
        QVERIFY(rig.queued().isEmpty());
        QCOMPARE(test::FrameTexts(rig.port->frames()), QStringList{"2B/01"});
        QVERIFY(rig.main.sending());
        QVERIFY(!rig.editMark());
    }

    // Some values a field can carry have no button. 0A is 00 001 010, shutter mode 2, and for the
    // gate 40 is 01 in the top two bits, mode 1. Each row follows with a value that has a button.
    void valueWithoutAButton_isStoredAndShowsNoneOfTheGroup_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QByteArray>("next");
        QTest::addColumn<QStringList>("nextShown");
        QTest::newRow("shutter mode 2")
            << QByteArray("22 05 0A") << QStringList{"work:Shutter mode=2", "main:ShutterSel=none"}
            << QByteArray("22 05 0B") << QStringList{"main:ShutterSel(3)=pressed"};
        QTest::newRow("shutter mode 4")
            << QByteArray("22 05 0C") << QStringList{"work:Shutter mode=4", "main:ShutterSel=none"}
            << QByteArray("22 05 0F") << QStringList{"main:ShutterSel(7)=pressed"};
        QTest::newRow("shutter mode 6")
            << QByteArray("22 05 0E") << QStringList{"work:Shutter mode=6", "main:ShutterSel=none"}
            << QByteArray("22 05 08") << QStringList{"main:ShutterSel(0)=pressed"};
        QTest::newRow("iris gate mode 1")
            << QByteArray("2A 00 40")
            << QStringList{"cam:Iris gate mode=1", "sub1:IrisGateSel=none"}
            << QByteArray("2A 00 C0") << QStringList{"sub1:IrisGateSel(3)=pressed"};
    }
    void valueWithoutAButton_isStoredAndShowsNoneOfTheGroup() {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, shown);
        QFETCH(QByteArray, next);
        QFETCH(QStringList, nextShown);
        AnswerRig rig;
        // Both exchanges use the same rig, so the second one starts from a group with no button
        // pressed and must be able to press one again.
        exchange(rig, answer);
        expect(rig, shown);
        QVERIFY(rig.queued().isEmpty());
        QVERIFY(rig.main.sending());
        // The group works on as before.
        exchange(rig, next);
        expect(rig, nextShown);
        QVERIFY(rig.queued().isEmpty());
        QVERIFY(rig.prompter->boxes.isEmpty());
    }

    // Two registers carry an iris level, but there is one table entry for it. Mode 1 takes
    // register 2E, mode 2 takes 39; the other one is received and leaves the level alone.
    void irisLevel_isTakenOnlyFromTheRegisterOfTheIrisMode_data() {
        QTest::addColumn<int>("irisMode");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("taken");
        QTest::newRow("REMOTE, 2E") << 1 << QByteArray("32 2E 10 00") << true;
        QTest::newRow("REMOTE, 39") << 1 << QByteArray("32 39 10 00") << false;
        QTest::newRow("AUTO, 2E") << 2 << QByteArray("32 2E 10 00") << false;
        QTest::newRow("AUTO, 39") << 2 << QByteArray("32 39 10 00") << true;
    }
    void irisLevel_isTakenOnlyFromTheRegisterOfTheIrisMode() {
        QFETCH(int, irisMode);
        QFETCH(QByteArray, answer);
        QFETCH(bool, taken);
        AnswerRig rig;
        // -3 can't be confused with the answered 10 hex, which is 16, so the table, the label and
        // the bar each tell whether the level was taken.
        arrange(rig, {QStringLiteral("work:Iris mode=%1").arg(irisMode), "work:Iris/Override=-3"});
        exchange(rig, answer);
        const QString level = taken ? QStringLiteral("16") : QStringLiteral("-3");
        expect(rig,
               {"work:Iris/Override=" + level, "main:Label8=" + level, "main:VScroll3=" + level});
        QVERIFY(rig.queued().isEmpty());
        QVERIFY(rig.main.sending());
    }

    // The register numbers here have no entry to go to. The data bytes are not zero, so a value
    // stored by mistake would be likely to show as a difference.
    void unlistedAnswer_changesNothing_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("22/03") << QByteArray("22 03 FF");
        QTest::newRow("22/06") << QByteArray("22 06 FF");
        QTest::newRow("2A/02") << QByteArray("2A 02 FF");
        QTest::newRow("32/2C") << QByteArray("32 2C 12 00");
        QTest::newRow("32/99") << QByteArray("32 99 12 34");
    }
    void unlistedAnswer_changesNothing() {
        QFETCH(QByteArray, answer);
        AnswerRig rig;
        // The whole table is copied and compared, so a change to any entry counts, not only to
        // those a window shows.
        const ParamTable before = rig.s.table;
        exchange(rig, answer);
        QVERIFY(rig.s.table == before);
        QVERIFY(rig.queued().isEmpty());
        // The answer is still acknowledged, although its content is dropped.
        QCOMPARE(rig.port->replies(), QByteArray(1, ACK));
        QVERIFY(rig.main.sending());
    }

    // The full round trip: the fake camera holds the register contents, the menu action asks for
    // all of them, and the windows must then show them. The fields decode as in the single answers
    // above.
    void blockRead_answeredByTheCamera_showsItsValuesInAllWindows() {
        AnswerRig rig;
        FakeCamera camera(*rig.port);
        // The key holds the group in the high byte and the register in the low byte: 0x2004 is
        // what arrives as 22/04, and 0x2801 as 2A/01. 0x29 there is 10 10 01, so AGC 2, white
        // balance 2, iris 1.
        const QList<std::pair<int, int>> bits = {
            {0x2000, 0x01}, {0x2001, 0x20}, {0x2002, 0x06}, {0x2004, 0x29}, {0x2005, 0x63},
            {0x2007, 0x04}, {0x2008, 0x03}, {0x2011, 0x20}, {0x2800, 0xB6}, {0x2801, 0x55},
            {0x2804, 0x0A}, {0x2805, 0x03}, {0x2806, 0x0C}, {0x2807, 0x0F}, {0x2808, 0x06},
        };
        for (const auto& [key, v] : bits)
            camera.bits[key] = quint8(v);
        // These are the two-byte registers of group 32. Both iris levels are given, 28 hex = 40 in
        // 2E and 50 hex = 80 in 39; with iris mode 1 the windows must show 40.
        const QList<std::pair<int, const char*>> values = {
            {0x18, "F6 00"}, {0x1A, "0C 00"}, {0x21, "FD 00"}, {0x23, "04 00"}, {0x2A, "14 00"},
            {0x2B, "E2 00"}, {0x2E, "28 00"}, {0x39, "50 00"}, {0x33, "81 40"}, {0x34, "EC 00"},
            {0x38, "01 04"}, {0x3A, "90 00"}, {0x3B, "9C 00"}, {0x3C, "32 00"}, {0x8F, "0A 00"},
            {0x90, "F0 00"}, {0x91, "01 00"},
        };
        for (const auto& [address, v] : values)
            camera.values[address] = hex(v);
        // Taken before the read starts, for the comparison of the stored scenes at the end.
        const ParamTable before = rig.s.table;

        rig.main.findChild<QAction*>("BlockRead")->trigger();
        test::RunUntilIdle(rig.s.link, camera, &rig.lineClock);

        // 15 one-byte registers and 17 two-byte registers make 32 requests, and the panel sends
        // one ACK for each answer.
        QCOMPARE(camera.received.size(), 32);
        QVERIFY(rig.queued().isEmpty());
        QCOMPARE(rig.port->replies(), QByteArray(32, ACK));
        QCOMPARE(rig.prompter->boxes.size(), 1);  // the question; no time-out
        // A block read sets the edit mark, while the single answers tested above leave it off.
        QVERIFY(rig.editMark());
        QVERIFY(rig.main.sending());
        // Some of the signed bytes traced: FD gives red black -3, E2 gives master black 226 - 256
        // = -30. The maximum gain 0F reads 15dB.
        expect(rig, {"main:WhtPresetSel(1)=pressed",
                     "main:GainSel(1)=pressed",
                     "main:IrisSel(1)=pressed",
                     "main:WhiteBalSel(2)=pressed",
                     "main:AgcSel(2)=pressed",
                     "main:ShutterSel(3)=pressed",
                     "main:DtlSel(1)=pressed",
                     "main:BarcamSel(1)=pressed",
                     "main:ContrastSel(1)=pressed",
                     "main:CamModeSel(0)=pressed",
                     "main:GainHighDsp= 12dB",
                     "main:GainMaxDsp= 15dB",
                     "main:AgcLimitDsp= 6dB",
                     "main:GainRDsp=-10",
                     "main:GainBDsp=12",
                     "main:BlackRDsp=-3",
                     "main:BlackBDsp=4",
                     "main:Label7=20",
                     "main:Label6=-30",
                     "main:Label8=40",
                     "main:VScroll3=40"});
        // 63 is 01 100 011, so trigger 1 and preset 4, and B6 is 10 11 01 10, so gate mode 2. The
        // gate size is checked in the table instead of in its display.
        expect(rig,
               {"sub1:ShtPresetSel(4)=pressed", "sub1:ExtTrigSel(1)=pressed",
                "sub1:IdDspSel(2)=pressed", "sub1:TtDspSel(1)=pressed", "sub1:OpenAdjChk=ticked",
                "sub1:CloseAdjChk=ticked", "sub1:IrisGateSel(2)=pressed", "sub1:LensSel(1)=pressed",
                "sub1:PosiHDsp=10", "sub1:PosiVDsp=3", "sub1:SpeedDsp=-7",
                "sub1:CloseLimitDsp=-100", "sub1:OpenLimitDsp=50", "sub1:VScroll3=260",
                "sub1:LockDsp=1/ 6294", "cam:Iris gate size=2"});
        // 06 lacks bit 3, so the white clip button is 0, and 20 lacks bit 7, so the genlock
        // impedance is 0. These show that a cleared bit reaches its group as well.
        expect(
            rig,
            {"sub2:GammaCont(1)=pressed", "sub2:KneeCont(1)=pressed", "sub2:WhtClipCont(0)=pressed",
             "sub2:GSyncCont(1)=pressed", "sub2:GlInCont(0)=pressed", "sub2:SModeCont(1)=pressed",
             "sub2:FldCont(1)=pressed", "sub2:ScFvalue=5", "sub2:ScCvalue=2", "sub2:HPvalue=-20",
             "sub2:ShdRvalue=10", "sub2:ShdGvalue=-16", "sub2:ShdBvalue=1"});
        // The answers fill the working set; the stored scenes stay as they were.
        for (int slot = 1; slot <= 4; ++slot) {
            // Goes through every scene entry of slots 1 to 4, so a single value written past the
            // working set into a stored scene fails the test.
            for (int e = 0; e < kSceneEntries; ++e)
                QCOMPARE(rig.s.table.at(Scene(e), 0, slot), before.at(Scene(e), 0, slot));
        }
    }
};

// Supplies main() with the application object the windows need. The moc file is included below the
// class because the class is declared in this source file and not in a header.
QTEST_MAIN(AnswersTest)
#include "test_answers.moc"

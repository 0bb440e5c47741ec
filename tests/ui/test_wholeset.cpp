// The menu operations on the whole setting set: block read, write and EEPROM store, the data
// file, and the questions that guard them.
#include <unistd.h>
#include <QAction>
#include <QDir>
#include <QtTest>

#include "app/Version.h"
#include "model/DataFile.h"
#include "support/FakeCamera.h"
#include "support/LimitedChild.h"
#include "support/UiRig.h"

using namespace orvex;
using orvex::test::FakeCamera;
using orvex::test::UiRig;

namespace {

// The read requests of a block read, in the catalogue's order.
const QStringList kReadAll = {
    "23/00", "23/01", "23/02", "23/04", "23/05", "23/07", "23/08", "23/11",
    "2B/00", "2B/01", "2B/04", "2B/05", "2B/06", "2B/07", "2B/08", "33/18",
    "33/1A", "33/21", "33/23", "33/2A", "33/2B", "33/2E", "33/33", "33/34",
    "33/38", "33/39", "33/3A", "33/3B", "33/3C", "33/8F", "33/90", "33/91",
};

// A block write of the start-up table with the red paint gain at 5: main window, detail
// window 1, detail window 2.
const QStringList kWriteAll = {
    "20/00 00 FE", "20/01 00 9F", "20/04 06 C0", "20/05 00 F8", "20/07 08 F3", "20/08 00 FC",
    "28/01 00 7F", "28/06 09 E0", "28/07 12 E0", "28/08 12 E0", "30/18 05 00", "30/1A 00 00",
    "30/21 00 00", "30/23 00 00", "30/2A 00 00", "30/2B 00 00", "30/2E 00 00", "30/39 00 00",
    "20/05 08 07", "28/00 00 00", "28/01 20 9E", "28/04 05 F0", "28/05 04 F0", "30/38 00 02",
    "30/3A 00 00", "30/3B 00 00", "30/3C 00 00", "48/00 ''",    "20/02 00 F1", "20/11 00 5F",
    "28/01 00 EB", "30/33 00 00", "30/34 00 00", "30/8F 00 00", "30/90 00 00", "30/91 00 00",
};

// An absent or unreadable fixture comes back as an empty array, so a caller has to check for that
// before comparing, or two empty contents would pass as equal.
QByteArray fixture(const char* name) {
    QFile f(QFINDTESTDATA(QStringLiteral("../fixtures/") + QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// qFatal ends the whole test program, so the result is never null. QVERIFY cannot serve here,
// since it returns without a value and this function returns a pointer.
QAction* menuItem(UiRig& rig, const QString& name) {
    auto* a = rig.main.findChild<QAction*>(name);
    if (!a)
        qFatal("no menu item %s", qPrintable(name));
    return a;
}

// A camera whose settings differ from the start-up table wherever the panel writes them.
void setUpCamera(FakeCamera& c) {
    const QList<std::pair<int, int>> bits = {
        {0x2000, 0x01}, {0x2001, 0x40}, {0x2002, 0x0A}, {0x2004, 0x15}, {0x2005, 0x5D},
        {0x2007, 0x0C}, {0x2008, 0x02}, {0x2011, 0x80}, {0x2800, 0xF9}, {0x2801, 0xB5},
        {0x2804, 0x07}, {0x2805, 0x02}, {0x2806, 0x0A}, {0x2807, 0x10}, {0x2808, 0x08},
    };
    for (const auto& [key, v] : bits)
        c.bits[key] = quint8(v);
    // Two data bytes per address. The end-to-end test shows how they read: 0B00 at 0x18 is 11 and
    // FC00 at 0x91 is -4, so there the first byte carries a signed setting, while 0x38 has its low
    // byte last. 0x2E and 0x39 have to differ, because that test tells by them which of the two
    // values a block write sends to 0x39.
    const QList<std::pair<int, QByteArray>> values = {
        {0x18, "0B00"}, {0x1A, "F500"}, {0x21, "0700"}, {0x23, "F900"}, {0x2A, "0300"},
        {0x2B, "FE00"}, {0x2E, "1100"}, {0x39, "2200"}, {0x33, "4140"}, {0x34, "0F00"},
        {0x38, "FFFE"}, {0x3A, "3000"}, {0x3B, "0500"}, {0x3C, "FB00"}, {0x8F, "0200"},
        {0x90, "0300"}, {0x91, "FC00"},
    };
    for (const auto& [address, v] : values)
        c.values[address] = QByteArray::fromHex(v);
}

// A mismatch ends this helper but not the calling test, which runs on with the failure recorded.
// The box must exist, so callers check the number of boxes before they index the list.
void expectBox(const test::ScriptedPrompter::Box& box, const QString& text, Prompter::Type type,
               const QString& title) {
    QCOMPARE(box.text, text);
    QCOMPARE(box.type, type);
    QCOMPARE(box.title, title);
}

}  // namespace

// Every test body has its own rig, and so its own table, queue, files and prompter. The prompter
// records each box and takes its answers from a list; where a test scripts none, it relies on the
// question letting the operation go ahead.
class WholeSetTest : public QObject {
    Q_OBJECT
private slots:
    // The trigger only fills the queue: the mark is on and all 32 requests are waiting while the
    // port has still seen no frame. The mark is therefore no sign that the camera has answered.
    void cameraRead_queuesTheReadRequestsAndShowsTheMarkAtOnce() {
        UiRig rig;
        QVERIFY(!rig.editMark());
        rig.main.findChild<QAction*>("BlockRead")->trigger();
        QCOMPARE(rig.prompter->boxes.size(), 1);
        QCOMPARE(rig.queued(), kReadAll);
        for (const QueuedFrame& f : rig.s.link.queue().frames())
            QCOMPARE(f.kind, 'R');
        // Before any answer: nothing has even gone out yet.
        QVERIFY(rig.editMark());
        QVERIFY(rig.port->frames().isEmpty());
        QCOMPARE(rig.s.link.queue().at(0).bytes, QByteArray::fromHex("02022300DAFF"));
    }

    // The bar's frame stays at the head of the queue and the 36 of the block write follow it.
    // 30/18 05 00 thus occurs twice: a waiting frame is neither dropped nor merged with the
    // block's own.
    void cameraWrite_queuesAllThreeSequencesBehindWhatWaits_andLeavesTheMark() {
        UiRig rig;
        rig.moveBar(&rig.main, "VScroll4", 5);
        QVERIFY(rig.editMark());
        rig.main.findChild<QAction*>("BlockWrite")->trigger();
        QCOMPARE(rig.queued(), QStringList{"30/18 05 00"} + kWriteAll);
        QVERIFY(rig.editMark());
        for (const QueuedFrame& f : rig.s.link.queue().frames())
            QCOMPARE(f.kind, 'S');

        // The second pass starts with the mark off. Together with the first it shows that a write
        // neither sets nor clears it.
        rig.main.SetEditMark(0);
        rig.clearQueue();
        rig.main.findChild<QAction*>("BlockWrite")->trigger();
        QCOMPARE(rig.queued().size(), 36);
        QVERIFY(!rig.editMark());
    }

    void cameraSet_queuesTheStoreCommand() {
        UiRig rig;
        rig.main.findChild<QAction*>("MemorySet")->trigger();
        QCOMPARE(rig.s.link.queueLength(), 1);
        QCOMPARE(rig.s.link.queue().head().bytes, QByteArray::fromHex("0201619DFF"));
        QCOMPARE(rig.s.link.queue().head().kind, 'S');
        QVERIFY(!rig.editMark());
    }

    void cameraRead_isOfferedOnlyWhereAnswersComeBack_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<bool>("offered");
        QTest::newRow("KMW") << QByteArray("KMW") << false;
        QTest::newRow("SVW") << QByteArray("SVW") << true;
        QTest::newRow("PDM") << QByteArray("PDM") << true;
    }
    void cameraRead_isOfferedOnlyWhereAnswersComeBack() {
        QFETCH(QByteArray, mode);
        QFETCH(bool, offered);
        UiRig rig("Control mode= " + mode + "\r\n");
        QCOMPARE(rig.main.findChild<QAction*>("BlockRead")->isEnabled(), offered);
        for (QAction* a :
             {rig.main.findChild<QAction*>("Load"), rig.main.findChild<QAction*>("Save"),
              rig.main.findChild<QAction*>("END"), rig.main.findChild<QAction*>("BlockWrite"),
              rig.main.findChild<QAction*>("MemorySet"), rig.main.findChild<QAction*>("Setup"),
              rig.main.findChild<QAction*>("Help")}) {
            QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        }
        // Triggering a disabled QAction does nothing, so in KMW mode there is neither a question
        // nor a request; in the other modes there are one question and 32 requests.
        rig.main.findChild<QAction*>("BlockRead")->trigger();
        QCOMPARE(rig.queued().size(), offered ? 32 : 0);
        QCOMPARE(rig.prompter->boxes.size(), offered ? 1 : 0);
    }

    void question_cancelChangesNothing_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("File, Load") << "Load"
                                    << "Load file ?"
                                    << "File load";
        QTest::newRow("File, Save") << "Save"
                                    << "Save file ?"
                                    << "File save";
        QTest::newRow("Camera, Read") << "BlockRead"
                                      << "Read data from camera ?"
                                      << "Data read";
        QTest::newRow("Camera, Write") << "BlockWrite"
                                       << "Write data to camera ?"
                                       << "Data write";
        QTest::newRow("Camera, Set") << "MemorySet"
                                     << "Set data to EEPROM ?"
                                     << "Data set";
        QTest::newRow("File, Exit") << "END"
                                    << "Exit PC control ?"
                                    << "Orvex Control";
    }
    void question_cancelChangesNothing() {
        QFETCH(QString, item);
        QFETCH(QString, text);
        QFETCH(QString, title);
        UiRig rig;
        // A file that a load would take, and an edit that a refresh would undo.
        ParamTable other;
        other.InitDefaults();
        other.at(Scene::RedGain, 0, 1) = 77;
        const QByteArray file = DataFileText(other);
        rig.writeFile("ORVX.DAT", file);
        // Both states of the mark are tried, since a cancelled item may neither set nor clear it.
        // The bar goes to -6 and then to 6, so each pass has a real edit of its own that an
        // unwanted refresh or load would undo.
        for (bool mark : {true, false}) {
            rig.moveBar(&rig.main, "VScroll5", mark ? -6 : 6);
            rig.main.SetEditMark(mark ? 1 : 0);
            // Moving the bar queues a frame itself. Queue, port record and boxes are emptied after
            // the preparation, so that whatever is found later comes from the cancelled item.
            rig.clearQueue();
            rig.port->written.clear();
            rig.prompter->boxes.clear();
            const ParamTable before = rig.s.table;

            rig.prompter->answers << Prompter::Cancel;
            menuItem(rig, item)->trigger();

            QCOMPARE(rig.prompter->boxes.size(), 1);
            expectBox(rig.prompter->boxes[0], text, Prompter::Question, title);
            QVERIFY(rig.queued().isEmpty());
            QVERIFY(rig.port->written.isEmpty());
            QVERIFY(rig.s.table == before);
            QCOMPARE(rig.editMark(), mark);
            QCOMPARE(UiRig::text(&rig.main, "GainBDsp"), QString::number(mark ? -6 : 6));
            QCOMPARE(rig.readFile("ORVX.DAT"), file);
            QCOMPARE(rig.exits, 0);
            QVERIFY(rig.s.port().isOpen());
        }
    }

    // Scenes stored since the last File, Save are offered to be saved before Exit and File,
    // Load throw them away: an added question before the designed one. Yes saves and goes on
    // to the designed question, No goes on without saving, Cancel stops there. With nothing
    // stored since the last save or load, only the designed question comes.
    void exitAndLoad_offerToSaveStoredScenesFirst_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("before");  // what happened before the item
        QTest::addColumn<int>("answer");      // to the added question
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("wentOn");  // the designed question came (answered OK)
        // Five cases for each of the two items. Where asked is false the answer column is a mere 0
        // and goes unused, because the test scripts an answer only for the added question. A
        // setting that was painted but not stored must not bring that question.
        for (const char* item : {"END", "Load"}) {
            QTest::addRow("%s, stored, Yes", item) << item << "store" << int(Prompter::Yes) << true << true << true;
            QTest::addRow("%s, stored, No", item) << item << "store" << int(Prompter::No) << true << false << true;
            QTest::addRow("%s, stored, Cancel", item) << item << "store" << int(Prompter::Cancel) << true << false << false;
            QTest::addRow("%s, stored then saved", item) << item << "store, save" << 0 << false << false << true;
            QTest::addRow("%s, only painted", item) << item << "paint" << 0 << false << false << true;
        }
    }
    void exitAndLoad_offerToSaveStoredScenesFirst() {
        QFETCH(QString, item);
        QFETCH(QString, before);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, saved);
        QFETCH(bool, wentOn);
        UiRig rig;
        rig.main.show();
        UiRig::moveBar(&rig.main, "VScroll4", 21);  // the working set only: never saved
        // The case text is searched for words, so "store, save" runs both steps in this order,
        // while "paint" matches neither and leaves just the bar's move.
        if (before.contains(QLatin1String("store"))) {
            rig.click(&rig.main, "SceneStore");
            rig.click(rig.main.storeDialog(), "StoreScene(3)");
            rig.click(rig.main.storeDialog(), "StoreOk");
        }
        if (before.contains(QLatin1String("save")))
            rig.main.findChild<QAction*>("Save")->trigger();
        // Taken after the optional save, as the content that has to remain when the item itself
        // saves nothing. The boxes are cleared next, so index 0 is the first box of the item under
        // test.
        const QByteArray onDisk = rig.readFile(QStringLiteral("ORVX.DAT"));
        rig.prompter->boxes.clear();
        if (asked)
            rig.prompter->answers << Prompter::Answer(answer);
        rig.main.findChild<QAction*>(item)->trigger();

        const bool exit = item == QLatin1String("END");
        const QString title = exit ? AppTitle() : QStringLiteral("File load");
        int box = 0;
        if (asked) {
            QVERIFY(rig.prompter->boxes.size() >= 1);
            QCOMPARE(rig.prompter->boxes[0].type, Prompter::SaveQuestion);
            QCOMPARE(rig.prompter->boxes[0].title, title);
            QVERIFY2(rig.prompter->boxes[0].text.contains(QLatin1String("ORVX.DAT")),
                     qPrintable(rig.prompter->boxes[0].text));
            box = 1;
        }
        // box is the index of the designed question: 1 behind the added one, else 0. The count is
        // checked with > and not for equality because Load may add a report of its own: in the
        // rows where nothing was saved there is no ORVX.DAT to read.
        if (wentOn) {
            QVERIFY(rig.prompter->boxes.size() > box);
            expectBox(rig.prompter->boxes[box], exit ? "Exit PC control ?" : "Load file ?",
                      Prompter::Question, title);
        } else {
            QCOMPARE(rig.prompter->boxes.size(), box);
        }
        QCOMPARE(rig.exits, exit && wentOn ? 1 : 0);
        const QByteArray now = rig.readFile(QStringLiteral("ORVX.DAT"));
        // After Yes the file must match the table, and scene 3 must hold the 21 painted before the
        // store. In the Load row this is checked after the load, so the stored scene has been
        // through the file and back.
        if (saved) {
            QCOMPARE(now, DataFileText(rig.s.table));
            QCOMPARE(int(rig.s.table.at(Scene::RedGain, 0, 3)), 21);
        } else {
            QCOMPARE(now, onDisk);
        }
    }

    void help_showsTheVersionInOneBox() {
        UiRig rig;
        rig.main.findChild<QAction*>("Help")->trigger();
        QCOMPARE(rig.prompter->boxes.size(), 1);
        expectBox(rig.prompter->boxes[0], QStringLiteral("Orvex control\rVersion %1").arg(kVersion),
                  Prompter::Information, QStringLiteral("Orvex Control"));
        QVERIFY(rig.queued().isEmpty());
    }

    void setup_showsTheSetupDialogWithoutAQuestion() {
        UiRig rig;
        QVERIFY(rig.main.setupDialog()->isHidden());
        rig.main.findChild<QAction*>("Setup")->trigger();
        QVERIFY(rig.main.setupDialog()->isVisible());
        QVERIFY(!rig.main.setupDialog()->isModal());
        QVERIFY(rig.prompter->boxes.isEmpty());
    }

    void save_rightAfterStartUp_writesTheDefaultFile() {
        UiRig rig;
        // Compared byte for byte with a file kept beside the tests, so any change to the defaults
        // or to the file's layout shows here and needs a new fixture.
        const QByteArray want = fixture("ORVX-defaults.DAT");
        QVERIFY(!want.isEmpty());
        rig.main.findChild<QAction*>("Save")->trigger();
        QCOMPARE(rig.prompter->boxes.size(), 1);
        QCOMPARE(rig.readFile("ORVX.DAT"), want);
        QVERIFY(rig.queued().isEmpty());
    }

    void save_thatFails_isReportedAndLeavesThePreviousFile_data() {
        QTest::addColumn<bool>("directory");
        QTest::newRow("ORVX.DAT is a directory") << true;
        QTest::newRow("no room for the file") << false;
    }
    void save_thatFails_isReportedAndLeavesThePreviousFile() {
        QFETCH(bool, directory);
        UiRig rig;
        const QString path = rig.s.filePath("ORVX.DAT");
        // A directory in the file's place cannot be written as a file by any user, root included,
        // so this case does not depend on who runs the tests.
        if (directory) {
            QVERIFY(QDir(rig.dir.path()).mkdir("ORVX.DAT"));
        } else {
            rig.writeFile("ORVX.DAT", "previous\r\n");
        }
        rig.work(Scene::RedGain) = 3;
        rig.s.table.CopyScene(0, 1, 0);
        // With no room, the save runs in a child whose files cannot grow at all: the writes
        // fail after the file was opened, as on a full disk. Its boxes come back as text.
        const auto save = [&] {
            rig.main.findChild<QAction*>("Save")->trigger();
            // Packs the result as box count, type and text with a line break between them. A child
            // process can hand back bytes but not its prompter, and using the same form without a
            // child lets one set of checks serve both cases. With a count other than 2 just the
            // number is returned.
            QByteArray out = QByteArray::number(rig.prompter->boxes.size());
            if (rig.prompter->boxes.size() == 2) {
                out += '\n' + QByteArray::number(int(rig.prompter->boxes[1].type)) + '\n' +
                       rig.prompter->boxes[1].text.toUtf8();
            }
            return out;
        };
        QByteArray answer;
        if (directory) {
            answer = save();
        } else {
            bool childOk = false;
            answer = test::InLimitedChild(test::ChildLimit::FileSize, 0, save, &childOk);
            QVERIFY(childOk);
        }

        // The text is cut out by position because it may contain line breaks of its own. With a
        // count of one digit and a type of one digit it starts at 1 + 1 + 2 = 4, the 2 being the
        // separators. The check for a count of 2 comes first and ensures that parts[1] exists.
        const QList<QByteArray> parts = answer.split('\n');
        QCOMPARE(parts.value(0), QByteArray("2"));
        QCOMPARE(parts.value(1).toInt(), int(Prompter::Exclamation));
        const QString text = QString::fromUtf8(answer.mid(parts[0].size() + parts[1].size() + 2));
        QVERIFY2(text.contains(path), qPrintable(text));
        if (directory) {
            QVERIFY(QFileInfo(path).isDir());
        } else {
            QCOMPARE(rig.readFile("ORVX.DAT"), QByteArray("previous\r\n"));
        }
        // No half-written file is left behind.
        QStringList left = QDir(rig.dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("ORVX.DAT"));
        QCOMPARE(left, QStringList{});
    }

    void load_thatFails_isReportedAndChangesNothing_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("no ORVX.DAT") << "missing";
        QTest::newRow("ORVX.DAT is a directory") << "directory";
        QTest::newRow("ORVX.DAT unreadable") << "unreadable";
    }
    void load_thatFails_isReportedAndChangesNothing() {
        QFETCH(QString, file);
        UiRig rig;
        // The missing case needs no preparation, as a new rig has no ORVX.DAT. The link in the
        // unreadable case can be opened, but reading from its start meets an unmapped address and
        // gives an error, so the failure comes from the read and not from the open. Permission
        // bits would not stop root. This needs Linux's /proc.
        if (file == QLatin1String("directory")) {
            QVERIFY(QDir(rig.dir.path()).mkdir("ORVX.DAT"));
        } else if (file == QLatin1String("unreadable")) {
            // Every read of it fails, for root too.
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), rig.s.filePath("ORVX.DAT")));
        }
        // An edit is in place, so that a failed load which had already reset the table, the
        // display or the mark would show.
        rig.moveBar(&rig.main, "VScroll4", 9);
        rig.clearQueue();
        const ParamTable before = rig.s.table;
        rig.main.findChild<QAction*>("Load")->trigger();
        QCOMPARE(rig.prompter->boxes.size(), 2);
        QCOMPARE(rig.prompter->boxes[1].type, Prompter::Exclamation);
        QVERIFY(rig.s.table == before);
        QCOMPARE(int(rig.work(Scene::RedGain)), 9);
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("9"));
        QCOMPARE(rig.main.findChild<QScrollBar*>("VScroll4")->value(), 9);
        QVERIFY(rig.editMark());
        QVERIFY(rig.queued().isEmpty());
    }

    void load_showsTheLoadedSceneAndIds_andSendsNothing() {
        UiRig rig;
        ParamTable t;
        t.InitDefaults();
        // Scenes 1 and 2 get different red gains, 1 and 12, so the display tells which one was
        // taken: chosenScenes asks for 2. The id with a comma in it checks that the file keeps
        // such a text as one field.
        t.chosenScenes[0] = 2;
        t.at(Scene::RedGain, 0, 1) = 1;
        t.at(Scene::RedGain, 0, 2) = 12;
        t.at(Scene::DtlSw, 0, 2) = 3;
        t.at(Scene::MaxGain, 0, 2) = 15;
        t.at(Cam::HPhase, 0) = -20;
        t.at(Cam::LensOpenLimit, 0) = 30;
        t.cameraTitles[0] = QStringLiteral("HALL        ");
        t.cameraIds[2] = QStringLiteral("C2");
        t.cameraIds[5] = QStringLiteral("X,Y");
        rig.writeFile("ORVX.DAT", DataFileText(t));
        // The 99 is an edit that the load has to replace, and it sets the mark that must be gone
        // afterwards.
        rig.moveBar(&rig.main, "VScroll4", 99);
        rig.clearQueue();

        rig.main.findChild<QAction*>("Load")->trigger();

        QCOMPARE(rig.prompter->boxes.size(), 1);
        QCOMPARE(int(rig.s.table.chosenScenes[0]), 2);
        QVERIFY(rig.pressed(&rig.main, "LoadScene(2)"));
        QCOMPARE(int(rig.work(Scene::RedGain)), 12);
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("12"));
        QVERIFY(rig.pressed(&rig.main, "DtlSel(3)"));
        QCOMPARE(UiRig::text(&rig.main, "GainMaxDsp"), QStringLiteral(" 15dB"));
        QCOMPARE(rig.main.findChild<QLabel*>(QStringLiteral("CamIDdsp(%1)").arg(2))->text(),
                 QStringLiteral("C2"));
        QCOMPARE(rig.main.findChild<QLabel*>(QStringLiteral("CamIDdsp(%1)").arg(5))->text(),
                 QStringLiteral("X,Y"));
        QCOMPARE(UiRig::text(rig.main.processWindow(), "HPvalue"), QStringLiteral("-20"));
        QCOMPARE(UiRig::text(rig.main.lensWindow(), "OpenLimitDsp"), QStringLiteral("30"));
        QCOMPARE(rig.main.lensWindow()->findChild<QLineEdit*>("TitleChr")->text(),
                 QStringLiteral("HALL        "));
        QVERIFY(!rig.editMark());
        QVERIFY(rig.queued().isEmpty());
        // Showing the loaded settings moves the bars without queuing a frame. Sending must be on
        // once the load is over, or the operator's next moves would not go out.
        QVERIFY(rig.main.sending());
    }

    // The file names camera 5 while the panel is on camera 1. chosenCamera takes the 5, but
    // currentCamera, the enabled id label and the shown gain stay with camera 1: 21 is displayed
    // and not 55.
    void load_inMultiCameraMode_takesCamNoButKeepsTheCurrentCamera() {
        UiRig rig("Control mode= PDM\r\n");
        QCOMPARE(rig.s.currentCamera, 1);
        ParamTable t;
        t.InitDefaults();
        t.chosenCamera = 5;
        t.at(Scene::RedGain, 1, 1) = 21;
        t.at(Scene::RedGain, 5, 1) = 55;
        t.cameraIds[1] = QStringLiteral("A1");
        rig.writeFile("ORVX.DAT", DataFileText(t));

        rig.main.findChild<QAction*>("Load")->trigger();

        QCOMPARE(int(rig.s.table.chosenCamera), 5);
        QCOMPARE(rig.s.currentCamera, 1);
        QVERIFY(rig.main.findChild<QLabel*>(QStringLiteral("CamIDdsp(%1)").arg(1))->isEnabled());
        QVERIFY(!rig.main.findChild<QLabel*>(QStringLiteral("CamIDdsp(%1)").arg(5))->isEnabled());
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("21"));
        QCOMPARE(rig.main.findChild<QLabel*>(QStringLiteral("CamIDdsp(%1)").arg(1))->text(),
                 QStringLiteral("A1"));
        QVERIFY(rig.queued().isEmpty());
    }

    // Settings travel from a first camera through a block read, a stored scene and the data file
    // into a second camera on a second panel. What the second camera holds at the end is compared
    // with the copy taken from the first.
    void endToEnd_readStoreSaveThenLoadAndWriteBack() {
        QByteArray file;
        QMap<int, quint8> cameraBits;  // the first camera's registers
        QMap<int, QByteArray> cameraValues;
        {
            // The first rig lives only in this block. Just the file's bytes and the first camera's
            // registers are carried out of it, so the second panel has nothing but the file to
            // work from.
            UiRig rig;
            test::PastStartUpWait(rig.s.link);
            FakeCamera camera(*rig.port);
            setUpCamera(camera);
            cameraBits = camera.bits;
            cameraValues = camera.values;
            // The read list has no request for the title, so it is entered on the panel, and from
            // there it has to reach the file.
            rig.main.lensWindow()
                ->findChild<QLineEdit*>("TitleChr")
                ->setText(QStringLiteral("STUDIO 1"));
            rig.click(rig.main.lensWindow(), "TtOkSw");

            rig.main.findChild<QAction*>("BlockRead")->trigger();
            test::RunUntilIdle(rig.s.link, camera, &rig.lineClock);
            QVERIFY(rig.queued().isEmpty());
            QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("11"));
            QVERIFY(rig.pressed(&rig.main, "CamModeSel(1)"));
            QCOMPARE(UiRig::text(rig.main.lensWindow(), "LockDsp"), QStringLiteral(" 2/30"));
            QCOMPARE(UiRig::text(rig.main.processWindow(), "ShdBvalue"), QStringLiteral("-4"));

            rig.click(&rig.main, "SceneStore");
            rig.click(rig.main.storeDialog(), "StoreScene(2)");
            rig.click(rig.main.storeDialog(), "StoreOk");
            rig.main.findChild<QAction*>("Save")->trigger();
            QCOMPARE(rig.prompter->boxes.size(), 2);
            file = rig.readFile("ORVX.DAT");
        }
        QVERIFY(!file.isEmpty());

        UiRig rig;
        rig.writeFile("ORVX.DAT", file);
        test::PastStartUpWait(rig.s.link);
        FakeCamera camera(*rig.port);
        rig.main.findChild<QAction*>("Load")->trigger();
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("0"));  // scene 1
        rig.click(&rig.main, "LoadScene(2)");
        QCOMPARE(UiRig::text(&rig.main, "GainRDsp"), QStringLiteral("11"));
        rig.main.findChild<QAction*>("BlockWrite")->trigger();
        // Load itself sends nothing. Choosing scene 2 queues 18 frames and the block write adds
        // its 36 behind them, so 54 must reach the camera.
        QCOMPARE(rig.s.link.queueLength(), 18 + 36);
        test::RunUntilIdle(rig.s.link, camera, &rig.lineClock);

        QVERIFY(rig.queued().isEmpty());
        QCOMPARE(camera.received.size(), 18 + 36);
        QCOMPARE(rig.prompter->boxes.size(), 2);  // Load's and Write's questions; no time-out
        // Everything the panel read comes back, except what the data file does not keep (the
        // adjust switches of 28/00) and the auto iris register, which the block write gives
        // the level of the iris mode in use.
        QMap<int, quint8> bits = cameraBits;
        bits[FakeCamera::key(0x28, 0x00)] = 0xC9;
        // Whole maps are compared, so a register that is missing or written in addition fails as
        // surely as a wrong value. Register 28/00 is expected as C9 where the first camera had F9,
        // and 0x39 as 1100, the value of 0x2E, where it had 2200.
        QCOMPARE(camera.bits, bits);
        QMap<int, QByteArray> values = cameraValues;
        values[0x39] = values[0x2E];
        QCOMPARE(camera.values, values);
        QCOMPARE(camera.title, QByteArray("STUDIO 1    "));
    }
};

QTEST_MAIN(WholeSetTest)
#include "test_wholeset.moc"

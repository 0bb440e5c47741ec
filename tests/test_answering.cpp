// Cameras that stop answering, and the link's boxes while they are open.
#include <QSignalSpy>
#include <QtTest>

#include "app/CameraAnswering.h"
#include "app/LinkBoxes.h"

using namespace orvex;

namespace {

// "T2": camera 2's frame went unacknowledged; "W3": camera 3's answer did not come; "A2",
// "K2", "R2": camera 2's ACK, NAK, answer; "S": an answer nobody waited for.
LinkExchange step(const QString& code) {
    // Starts out as a stray answer, so "S" needs no case of its own: it ends in the default branch
    // and keeps this kind, as an unknown letter would.
    LinkExchange s{LinkExchange::StrayAnswer, QByteArray(), 0, 0, {}};
    switch (code.at(0).toLatin1()) {
        case 'T':
            s.kind = LinkExchange::AckTimedOut;
            break;
        case 'W':
            s.kind = LinkExchange::AnswerTimedOut;
            break;
        case 'A':
            s.kind = LinkExchange::Acked;
            break;
        case 'K':
            s.kind = LinkExchange::Nakked;
            break;
        case 'R':
            s.kind = LinkExchange::Answered;
            break;
        default:
            break;
    }
    // Everything after the letter is the camera number: "T2" gives 2 and "T0" gives 0, the single
    // camera. A bare "S" has no digits and gets -1, so it names no camera.
    s.intent.camera = code.size() > 1 ? code.mid(1).toInt() : -1;
    return s;
}

// Boxes made here share title and icon, so they can differ in text, camera and block alone. Block
// 0 stands for no block.
LinkBox box(const char* text, int camera, int block = 0) {
    return LinkBox{QString::fromLatin1(text), QStringLiteral("Acknowledge"), Prompter::Exclamation,
                   camera, block};
}

}  // namespace

class AnsweringTest : public QObject {
    Q_OBJECT
private slots:
    void camera_isNotAnsweringUntilAnythingComesFromIt_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<int>>("silent");
        QTest::addColumn<int>("changes");
        QTest::newRow("no acknowledge") << "T2" << QList<int>{2} << 1;
        QTest::newRow("no answer") << "A3 W3" << QList<int>{3} << 1;
        // W2 is another kind of time-out, but the camera is already silent, so it brings no
        // further signal.
        QTest::newRow("again and again: one change") << "T2 T2 W2" << QList<int>{2} << 1;
        QTest::newRow("its ACK") << "T2 A2" << QList<int>{} << 2;
        QTest::newRow("its NAK is an answer too") << "T2 K2" << QList<int>{} << 2;
        QTest::newRow("its answer") << "T2 R2" << QList<int>{} << 2;
        QTest::newRow("another camera's ACK") << "T2 A1" << QList<int>{2} << 1;
        QTest::newRow("an answer nobody waited for") << "T2 S" << QList<int>{2} << 1;
        // The expected list is in ascending order although camera 4 falls silent first. A3 comes
        // from a camera that was not silent, so it changes nothing and the count stays at 2.
        QTest::newRow("two cameras") << "T4 T2 A3" << QList<int>{2, 4} << 2;
        QTest::newRow("the single camera") << "T0" << QList<int>{0} << 1;
    }
    void camera_isNotAnsweringUntilAnythingComesFromIt() {
        QFETCH(QString, steps);
        QFETCH(QList<int>, silent);
        QFETCH(int, changes);
        CameraAnswering answering;
        QSignalSpy changed(&answering, &CameraAnswering::changed);
        for (const QString& code : steps.split(' '))
            answering.take(step(code));
        QCOMPARE(answering.notAnswering(), silent);
        QCOMPARE(changed.size(), changes);
        for (int c : silent) {
            QVERIFY(!answering.answering(c));
            QVERIFY(answering.silence(c).since.isValid());
        }
        answering.forget();
        QVERIFY(answering.notAnswering().isEmpty());
    }

    void silence_saysWhyAndSince() {
        CameraAnswering answering;
        // Taken before the first step, so the start of the silence cannot lie before it.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        answering.take(step("T5"));
        answering.take(step("W5"));  // still the first reason: since the first time-out in a row
        QCOMPARE(answering.silence(5).why, QStringLiteral("No Acknowledge"));
        QVERIFY(answering.silence(5).since >= before);
        // A camera without a time-out has an invalid start time, which tells it apart from a
        // silent one.
        QVERIFY(!answering.silence(4).since.isValid());
    }

    void repeatOfAnOpenBox_countsUp_perCamera_untilClosed() {
        LinkBoxes boxes;
        QSignalSpy opened(&boxes, &LinkBoxes::opened);
        QSignalSpy changed(&boxes, &LinkBoxes::changed);
        boxes.show(box("No Acknowledge", 2, 7));
        boxes.show(box("No Acknowledge", 2, 7));
        boxes.show(box("No Acknowledge", 2));  // a frame of no block keeps the block's offer
        boxes.show(box("No Acknowledge", 3));
        boxes.show(LinkBox{"No Answer", "Answer from Camera", Prompter::Exclamation, 2, 0});
        QCOMPARE(boxes.texts(),
                 (QStringList{"No Acknowledge (3)", "No Acknowledge", "No Answer"}));
        QCOMPARE(opened.size(), 3);
        // Of the five calls, three opened a box and two were repeats; opening a box does not count
        // as a change.
        QCOMPARE(changed.size(), 2);
        const int first = boxes.open().first().id;
        QCOMPARE(boxes.find(first)->block, 7);

        // The box outlives its block: its block number goes back to 0, which is the third change
        // signal.
        boxes.blockEnded(7);
        QCOMPARE(boxes.find(first)->block, 0);
        QCOMPARE(changed.size(), 3);

        boxes.close(first);
        QVERIFY(!boxes.find(first));
        // Closing ends the count. The same text for the same camera now opens a new box, with
        // count 1 and another id, so the old id cannot reach it.
        boxes.show(box("No Acknowledge", 2));
        QCOMPARE(boxes.open().last().count, 1);
        QVERIFY(boxes.open().last().id != first);
    }
};

QTEST_GUILESS_MAIN(AnsweringTest)
#include "test_answering.moc"

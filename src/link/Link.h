#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "link/FrameAssembler.h"
#include "link/Frames.h"
#include "link/Prompter.h"
#include "link/TxQueue.h"

namespace orvex {

class SerialPort;

// Timing of the link, in ticks of the timers that drive it.
// Timer1, Timer2 and Timer3 are the design names of the three timers.
constexpr int kTimer1Ms = 40;            // the tick: read, handle replies, send
constexpr int kTimer2Ms = 100;           // acknowledgement wait
constexpr int kTimer3Ms = 500;           // answer wait
constexpr int kAckTimeoutTicks = 10;     // one second for the ACK or NAK of a frame
constexpr int kAnswerTimeoutTicks = 50;  // 25 seconds for an answer frame
constexpr int kReadChunk = 64;           // bytes taken from the port per tick
// A frame start whose remaining bytes do not arrive within this many ticks (0.4 s) is
// taken for line noise: its STX is dropped and the bytes behind it are scanned again, so a
// stray STX with a large LEN cannot swallow the acknowledgements that follow it.
constexpr int kStalePartialTicks = 10;
// Quiet time on the line between the end of one exchange (its ACK, and for a read its answer)
// and the next frame, when frames are sent as soon as the handshake allows: the camera's unit
// sees the line idle for at least one character time at 9600 baud (1.04 ms) after its own last
// byte before the next frame starts. Every millisecond more costs a block write at 9600 baud
// a ninth of an exchange (a frame and its ACK take 9.4 ms on the wire; see orvex-bench).
constexpr int kMinSendGapMs = 1;
// After a frame was given up ("No Acknowledge", "No Answer") and after the line came back, the
// line must be quiet this long before the next frame goes: a reply the camera sent late, or one
// a server still held, arrives within it and is dropped instead of being taken for the next
// frame's. Each byte that arrives meanwhile starts it again, up to kLateReplyGuardCapMs.
constexpr int kLateReplyGuardMs = 200;
constexpr int kLateReplyGuardCapMs = 1000;
// Until an exchange has completed cleanly after such a give-up, replies of frames given up may
// still be on their way: a reply is then taken only when no other follows it within this time.
// Replies a held-up line delivers late come one frame apart (under 0.1 s even for a title at
// 2400 baud), and only the last of them can be the reply to the frame on the line.
constexpr int kLateReplyQuietMs = 200;
// No camera line runs faster: a reply cannot come sooner than its frame takes to cross it.
constexpr int kFastestLineBaud = 9600;

// One step of the conversation on the line, for observers such as a traffic log or the
// confirmed state of the parameters. Frames are given whole, addressing prefix included.
struct LinkExchange {
    enum Kind : quint8 {
        Queued,          // a builder appended a frame to the queue
        Merged,          // a builder's frame replaced the unsent tail frame (bytes: the new one)
        Sent,            // a frame went onto the line (again after a NAK or a read error)
        Acked,           // the head frame's ACK came; it leaves the queue
        Nakked,          // the camera refused the head frame with NAK; it goes again
        AckTimedOut,     // no ACK in time ("No Acknowledge"): the head frame is dropped
        Answered,        // a good answer frame came and was acknowledged
        BadAnswer,       // a frame that failed its check came and was refused with NAK
        AnswerTimedOut,  // no answer in time ("No Answer")
        Noise,           // bytes outside any frame, or an ACK/NAK nothing waited for
        StaleStart,      // a frame start whose remaining bytes never came was dropped
        ReadError,       // the port failed a read
        Cancelled,       // a cancelled block's frame was dropped before the camera took it
        Late,            // a reply that cannot belong to the frame on the line: dropped
        StrayAnswer,     // a good answer frame nobody waited for: acknowledged, not taken
    };
    Kind kind;
    QByteArray bytes;
    char frameKind = 0;  // 'S' or 'R' for a queued frame, 0 otherwise
    // The block operation the frame belongs to (for an answer or its time-out: the block of the
    // request it answers); 0 for a frame of its own.
    int block = 0;
    // What the frame's sender knew (for an answer or its time-out: the request's).
    FrameIntent intent;
};

// A camera's answer to the read request that asked for it, with what that request's sender
// knew (its camera, its origin).
struct LinkAnswer {
    CameraAnswer answer;
    FrameIntent request;
    int block = 0;
};

// A box of the link ("No Acknowledge", "No Answer", a failure of the line): it informs, and the
// answer is always OK.
struct LinkBox {
    QString text;  // the fixed text (for a line failure, with the device and reason after it)
    QString title;
    Prompter::Type type = Prompter::Exclamation;
    int camera = -1;  // the camera of the frame it is about; -1 for the line itself
    int block = 0;    // that frame's block operation; 0 none
};

// What the link tells its owner, so that an owner that sends as soon as the handshake allows
// knows when to look again and can start the wait timers in phase with the waits.
struct LinkEvents {
    std::function<void()> frameQueued;                  // a builder appended or refreshed a frame
    std::function<void()> ackWaitArmed;                 // the ACK wait was set to its full length
    std::function<void()> answerWaitArmed;              // the answer wait too
    std::function<void(const LinkExchange&)> exchange;  // every step of every exchange
    // A register answer (groups 22h, 2Ah, 32h) to the request awaited, acknowledged.
    std::function<void(const LinkAnswer&)> answer;
    // The result of an automatic set-up, acknowledged.
    std::function<void(const AutoSetupAnswer&, const FrameIntent& request)> autoSetupAnswer;
    // A box to show. Given, the link never waits for it: the line goes on while it is open.
    // Without it the box goes to the prompter, and the link is held until it is closed.
    std::function<void(const LinkBox&)> box;
};

// The serial link: transmit queue, the three tick handlers, the handshake and the answers.
// Plain methods, driven by the session's timers and the port's arrivals, and directly by tests.
// Two ways to drive it: the 40 ms tick alone (tick() reads, handles and sends), or receive()
// whenever bytes arrive, sendHead() once readyToSend() and the gap has passed, and
// housekeeping() on the tick for what is measured in time.
class Link {
public:
    using Monitor = std::function<void(const QByteArray&)>;
    using TargetProvider = std::function<FrameTarget()>;
    // Monotonic time in microseconds; tests set their own.
    using Clock = std::function<qint64()>;

    explicit Link(Prompter& prompter);

    void setPort(SerialPort* port) { port_ = port; }
    void setTargetProvider(TargetProvider provider) { target_ = std::move(provider); }
    void setSendMonitor(Monitor monitor) { sendMonitor_ = std::move(monitor); }
    void setRecvMonitor(Monitor monitor) { recvMonitor_ = std::move(monitor); }
    // Consecutive writes of one register field replace each other while unsent (on by default).
    void setMergeWrites(bool on) { mergeWrites_ = on; }
    void setEvents(LinkEvents events) { events_ = std::move(events); }
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Frame builders: each appends exactly one frame (or refreshes the unsent tail, see TxQueue),
    // with what its sender knows of it; a camera not given is the target's. A two-byte write
    // sends its data bytes as given.
    void QueueWriteFrame(quint8 group, quint8 address, quint8 data1, quint8 data2,
                         FrameIntent intent = {});
    void QueueBitsFrame(quint8 group, quint8 address, int value, int shift, quint8 mask,
                        FrameIntent intent = {});
    void QueueReadFrame(quint8 group, quint8 address, FrameIntent intent = {});
    void QueueTextFrame(quint8 group, quint8 address, const QString& text, FrameIntent intent = {});
    void QueueStoreCommand(FrameIntent intent = {});

    // Block operations (a Read, a Write, a scene sent whole): every frame queued between
    // openBlock() and closeBlock() carries the block's number, so the operator can follow the
    // block and stop it. Blocks do not nest; numbers are never reused within a run.
    int openBlock();
    void closeBlock();
    // Frames of the block not through yet: waiting, on the line, or with their answer awaited.
    int pendingInBlock(int block) const;
    // Drops the block's frames not yet sent and returns how many. What was sent stays sent. The
    // frame on the line keeps its acknowledgement wait, so that a late ACK is not taken for the
    // next frame's, but it ends quietly: no "No Acknowledge", no repeat after a NAK, and no
    // answer awaited after it. An answer the block awaits is given up at once, with no
    // "No Answer"; if it comes after all it is acknowledged and dropped. Every dropped frame is
    // reported as Cancelled, and so is the one on the line if the camera refuses it with NAK.
    int cancelBlock(int block);
    // The 40 ms tick: reads, handles the replies and sends the head frame when the exchange
    // before it is complete; in the 1-way mode sends one frame and reads nothing.
    void tick();
    // The 100 ms tick of the acknowledgement wait: "No Acknowledge" when it runs out.
    void ackWaitTick();
    // The 500 ms tick of the answer wait: "No Answer" when it runs out.
    void answerWaitTick();

    // Everything the port has for us, handled as the tick handles a read; sends nothing of
    // its own except the repeat a NAK or read error asks for. Nothing is read while held.
    void receive();
    // True when the head frame may go out now: 2-way, nothing awaited, no box open.
    bool readyToSend() const;
    // Sends the head frame and waits for its acknowledgement.
    void sendHead();
    // The tick's share when bytes are received as they arrive: picks up bytes left while a
    // box was open and ages a half-received frame (kStalePartialTicks).
    void housekeeping();
    // Takes the decisions that wait for time to pass: the end of the quiet guard after a
    // give-up or a reconnect, and a reply held back until the line has been quiet after it.
    void settle();
    // Milliseconds until settle() has something to decide; -1 when nothing waits for time.
    int msUntilSettle() const;
    // True while replies of frames given up may still arrive (see kLateReplyQuietMs).
    bool unsure() const { return unsure_; }
    // The link's clock (microseconds) now, and when the last bytes were taken from the port or
    // a read failed (0: neither yet): the quiet gap before the next frame runs from there; and
    // when the last frame was written.
    qint64 clockMicros() const { return now(); }
    qint64 lastReceivedAt() const { return receivedAt_; }
    qint64 lastSentAt() const { return sentAt_; }

    void SendFrame(const QByteArray& frame);
    // Reads the port's error word and, when it is not zero, shows its texts: after a failed
    // write, and when the line reports a failure of bytes write() had already taken.
    void showErrorWord();
    void DropHeadFrame();

    // Forgets a half-received frame; used when the port is closed and opened again.
    void resetReceive();
    // The port came back after it was lost: what was awaited on the old line will not come,
    // so the head frame goes out again and the queue goes on from it.
    void resumeAfterReopen();

    const TxQueue& queue() const { return queue_; }
    // Forgets every waiting frame, unsent and unreported (a picture of the windows starts from
    // an empty line).
    void clearQueue() {
        queue_.clear();
        headSent_ = false;
    }
    int queueLength() const { return queue_.size(); }
    FrameForm form() const;

    // Link state, in the units of the tick handlers: -1 nothing awaited, otherwise the ticks
    // left for the head frame's ACK (1..10) or for an answer frame (1..50). Both start at 0, so
    // the first frame goes only after one tick of each wait.
    int ackWait() const { return ackWait_; }
    int answerWait() const { return answerWait_; }
    // True when nothing waits to go and nothing is awaited.
    bool idle() const { return queue_.isEmpty() && ackWait_ == -1 && answerWait_ == -1; }
    // A frame start is kept whose remaining bytes have not arrived; bytes kept.
    bool partial() const { return assembler_.partial(); }
    qsizetype buffered() const { return assembler_.buffered(); }

    // True while a message box of the link is open on the prompter: nothing is read, sent or
    // timed out. Never while the boxes go to the box event.
    bool held() const { return held_; }
    // True while the port is open; an offline link keeps its queue and runs no time-outs.
    bool online() const;

private:
    void queueFrame(char kind, const QByteArray& body, const QByteArray& registerKey,
                    FrameIntent intent);
    QByteArray registerKey(char builder, quint8 group, quint8 address, quint8 mask) const;
    bool takeChunk(const QByteArray& chunk);  // true when it consumed bytes
    void handle(const QList<FrameAssembler::Piece>& pieces);
    void onReadError();
    void agePartial(bool progressed);
    void armAck();
    void armAnswer();
    void report(LinkExchange::Kind kind, const QByteArray& bytes, char frameKind = 0, int block = 0,
                const FrameIntent& intent = {}) {
        if (events_.exchange)
            events_.exchange(LinkExchange{kind, bytes, frameKind, block, intent});
    }
    void report(LinkExchange::Kind kind, const QueuedFrame& f) {
        report(kind, f.bytes, f.kind, f.block, f.intent);
    }
    void reportHead(LinkExchange::Kind kind) {
        if (!queue_.isEmpty())
            report(kind, queue_.head());
    }
    // After the head frame's ACK: a read waits for its answer, unless its block was cancelled.
    void awaitAnswerOfHead();
    // After the head frame's ACK time-out: a read request the camera did not take is not
    // waited for, but its answer is still taken if it comes (see givenUpRead_).
    void rememberGivenUpRead();
    bool takeGivenUpAnswer(const FrameAssembler::Piece& frame);
    void endAnswerWait() {
        answerWait_ = -1;
        answerBlock_ = 0;
        answerIntent_ = {};
    }
    void notify(const std::function<void()>& event) {
        if (event)
            event();
    }
    void sendByte(char byte);
    void showBox(const LinkBox& box);
    // The box about the head frame.
    LinkBox headBox(const QString& text, const QString& title) const;
    qint64 now() const { return clock_(); }
    // After a give-up or a reconnect: what arrived is dropped and the line must be quiet for
    // kLateReplyGuardMs before the next frame.
    void startGuard();
    bool guarding() const { return guardUntil_ > 0; }
    void onHandshake(char byte);
    void takeHandshake(char byte);
    // Whether a good answer frame is the one the read request awaited (or, while its ACK is
    // awaited, the head read request) asks for.
    static bool answers(const CameraAnswer& a, quint8 group, quint8 address);
    void takeAnswer(const FrameAssembler::Piece& frame);

    Prompter& prompter_;
    SerialPort* port_ = nullptr;
    TargetProvider target_;
    Monitor sendMonitor_;
    Monitor recvMonitor_;
    TxQueue queue_;
    FrameAssembler assembler_;
    int ackWait_ = 0;
    int answerWait_ = 0;
    bool mergeWrites_ = true;
    bool headSent_ = false;
    bool held_ = false;
    int partialAge_ = 0;
    bool progressedSinceTick_ = false;
    LinkEvents events_;
    int openBlock_ = 0;       // the block new frames join; 0 none
    int lastBlock_ = 0;       // the last number given out
    int answerBlock_ = 0;     // the block of the request whose answer is awaited
    quint8 answerGroup_ = 0;  // the register of the request whose answer is awaited
    quint8 answerAddress_ = 0;
    FrameIntent answerIntent_;  // what the sender of the request whose answer is awaited knew
    // The last read request whose ACK never came. The line goes on without waiting for its
    // answer; one that comes all the same, while no other answer is awaited and within the
    // answer time-out, is taken as the answer to it.
    struct GivenUpRead {
        quint8 group = 0;
        quint8 address = 0;
        int block = 0;
        FrameIntent intent;
        qint64 until = 0;  // microseconds
    };
    std::optional<GivenUpRead> givenUpRead_;
    Clock clock_;
    qint64 guardStart_ = 0;
    qint64 guardUntil_ = 0;  // microseconds; 0 when no guard runs
    bool unsure_ = false;
    struct HeldReply {
        char byte;
        qint64 at;
    };
    std::optional<HeldReply> heldReply_;
    qint64 receivedAt_ = 0;
    qint64 sentAt_ = 0;  // when the frame on the line was written, and its length
    int sentLength_ = 0;
};

}  // namespace orvex

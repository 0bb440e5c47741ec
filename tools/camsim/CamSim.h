#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "Registers.h"

namespace orvex::camsim {

// Time on the simulated line, from an origin the caller chooses.
using Micros = std::chrono::microseconds;

enum class Mode {
    Svw,  // standard 2-way: ACK/NAK and answers
    Pdm,  // multi-camera unit: SOH and a three-character camera ID before every frame
    Kmw,  // 1-way unit: 06h before every frame, the camera never replies
};

struct AutoResults {
    quint8 white = 0x01;  // OK, 3200K
    quint8 black = 0x00;  // OK
    quint8 shading = 0x00;
};

struct Config {
    Mode mode = Mode::Svw;
    QList<QByteArray> ids;  // multi-camera IDs as given; empty means "1" to "8"
    int baud = 9600;
    bool pacing = true;
    Micros replyDelay{0};
    Micros autoDelay{1'000'000};
    AutoResults autoResults;
    qint64 muteAfter = -1;  // frames handled before the camera falls silent; negative: never
    quint64 seed = 1;
    double nakRate = 0;
    double dropAckRate = 0;
    double dropAnswerRate = 0;
    double badAnswerRate = 0;
    double noiseRate = 0;
    bool splitAnswers = false;
    Micros splitGap{50'000};
};

enum class Counter {
    Frames,          // complete frames received
    Acks,            // ACKs sent
    Naks,            // NAKs sent (bad checksum and injected)
    Answers,         // answer frames sent, resends included
    Resends,         // answers sent again after the panel's NAK
    PanelAcks,       // the panel's ACKs of answers
    PanelNaks,       // the panel's NAKs of answers
    Stores,          // store-to-EEPROM commands carried out
    Writes,          // register and title writes carried out
    Changes,         // writes that changed what the camera holds
    Mismatches,      // writes that changed a register away from what was last read from it
    InjectedNaks,    // good frames answered with NAK on purpose
    DroppedAcks,     // ACKs left out on purpose
    DroppedAnswers,  // answers left out on purpose
    BadAnswers,      // answers sent with a wrong checksum on purpose
    SplitAnswers,    // answers sent in pieces
    NoiseBytes,      // noise bytes put on the line
    Muted,           // frames ignored because the camera has fallen silent
    Foreign,         // multi-camera frames for an ID that is not ours
    Count_
};

enum class Violation {
    AckPending,            // frame began before the handshake reply to the previous one went out
    AnswerPending,         // frame began before the answer to a read request went out
    AnswerUnacknowledged,  // frame began before the panel replied to an answer
    Checksum,              // wrong checksum
    Length,                // LEN wrong for the kind of frame, or a text without its 00h
    UnknownRegister,       // a group or address this camera does not have
    Framing,               // bytes outside a frame, missing lead-in or camera ID
    Truncated,             // a frame that stopped half-way
    StrayReply,            // ACK or NAK from the panel when no answer awaited one
    AcceptedBadAnswer,     // the panel acknowledged an answer with a wrong checksum
    RejectedGoodAnswer,    // the panel refused a good answer
    Count_
};

const char* counterName(Counter c);
const char* violationName(Violation v);
// Counters that belong to one camera of a multi-camera line as well as to the whole line.
bool isPerCamera(Counter c);

using Counters = std::array<qint64, static_cast<std::size_t>(Counter::Count_)>;
using Violations = std::array<qint64, static_cast<std::size_t>(Violation::Count_)>;

struct Camera {
    QByteArray id;  // as on the line, multi-camera mode only
    RegisterFile regs;
    std::map<quint16, quint16> answered;  // register content last sent in an answer
    Counters counters{};
};

struct Event {
    enum class Kind { Frame, Violation, Note };
    Kind kind;
    Micros at;
    QString text;
};

// Bytes that leave the camera at one moment.
struct Sent {
    Micros at;
    QByteArray bytes;
};

// The camera end of the line, without any I/O: bytes go in with the time they were read,
// bytes come out with the time they are due, and everything in between happens in time order
// when the caller advances the clock.
class CamSim {
public:
    explicit CamSim(Config config);

    // Bytes read from the line at `now`. With pacing each one counts as arrived only when it
    // would have on a real line at the configured baud rate.
    void receive(const QByteArray& bytes, Micros now);
    // Runs everything due up to and including `now`.
    void advance(Micros now);
    // When something is next due (a byte to send or take in, a half frame to give up on).
    std::optional<Micros> nextEventTime() const;
    // When the next byte leaves the camera, if one is on its way.
    std::optional<Micros> nextOutputTime() const { return nextTxTime(); }

    std::vector<Sent> takeOutput();
    std::vector<Event> takeEvents();
    // True once after anything the state file shows has changed.
    bool takeDirty();

    const Config& config() const { return config_; }
    int cameraCount() const { return static_cast<int>(cameras_.size()); }
    Camera& camera(int index) { return cameras_.at(static_cast<std::size_t>(index)); }
    const Camera& camera(int index) const { return cameras_.at(static_cast<std::size_t>(index)); }
    qint64 count(Counter c) const { return counters_[static_cast<std::size_t>(c)]; }
    qint64 count(Violation v) const { return violations_[static_cast<std::size_t>(v)]; }
    qint64 violationTotal() const;
    Micros byteTime() const { return byteTime_; }

    // Line time of one byte: start bit, eight data bits and stop bit, rounded up.
    static Micros byteTimeFor(int baud);

private:
    enum class RxState { Idle, Id, Stx, Len, Body };
    struct RxByte {
        Micros at;
        quint8 byte;
    };
    struct RxFrame {
        Micros start{0};
        bool prefixed = false;
        QByteArray id;
        QByteArray raw;      // every byte from the first, lead-in or ID included
        QByteArray covered;  // the bytes the checksum covers
        QByteArray body;
        int remaining = 0;
    };
    struct Piece {
        QByteArray bytes;
        Micros gapBefore{0};
    };
    struct Message {
        quint64 id = 0;
        Micros ready{0};
        std::vector<Piece> pieces;
        quint64 answerId = 0;  // 0 for a handshake reply
    };
    struct InFlight {
        Message msg;
        std::size_t piece = 0;
        int offset = 0;
        Micros nextAt{0};
    };
    struct PendingHandshake {
        quint64 messageId;
        Micros frameStart;
    };
    struct OutstandingAnswer {
        quint64 id = 0;
        int cam = 0;
        quint8 group = 0;
        quint8 address = 0;
        quint8 data1 = 0;
        quint8 data2 = 0;
        bool sent = false;
        bool bad = false;
        Micros waitFrom{0};  // when the panel began (or began again) to wait for it
        bool reported = false;
    };
    class Dice {
    public:
        Dice(quint64 seed, quint64 stream);
        double roll();
        int below(int n);
        bool hit(double p) { return p > 0 && roll() < p; }

    private:
        std::mt19937_64 gen_;
    };

    std::optional<Micros> nextTxTime() const;
    void emitTxByte();
    void messageSent(const Message& msg, Micros at);
    quint64 enqueue(Message msg);

    void rxByte(Micros at, quint8 b);
    void idleByte(Micros at, quint8 b);
    void startFrame(Micros at, quint8 first, bool prefixed);
    void checkOutstanding(Micros at);
    void panelReply(Micros at, quint8 b);
    void completeFrame(Micros at);
    void giveUpPartialFrame(Micros at);
    void execute(int cam, const RxFrame& f, Micros at);

    void handshake(int cam, Micros frameStart, Micros at, quint8 reply);
    std::vector<Piece> noise();
    void sendAnswer(OutstandingAnswer& a, Micros ready, bool resend);
    void noteWrite(int cam, quint16 key, quint16 before, quint16 after, Micros at);

    bool twoWay() const { return config_.mode != Mode::Kmw; }
    bool muted() const { return config_.muteAfter >= 0 && handled_ >= config_.muteAfter; }
    int cameraById(const QByteArray& id) const;
    QString camLabel(int cam) const;
    void bump(Counter c, int cam = -1, qint64 by = 1);
    void violation(Violation v, Micros at, const QString& text);
    void log(Event::Kind kind, Micros at, const QString& text);

    Config config_;
    Micros byteTime_;
    std::vector<Camera> cameras_;
    Counters counters_{};
    Violations violations_{};
    qint64 handled_ = 0;

    Dice nakDice_, dropAckDice_, dropAnswerDice_, badAnswerDice_, noiseDice_, splitDice_;

    std::deque<RxByte> rxQueue_;
    Micros rxLineFree_{0};
    Micros lastRxAt_{0};
    RxState rxState_ = RxState::Idle;
    RxFrame frame_;
    bool inStrayRun_ = false;

    std::deque<Message> txQueue_;
    std::optional<InFlight> inFlight_;
    Micros txFree_{0};
    quint64 nextMessageId_ = 1;
    quint64 nextAnswerId_ = 1;
    std::vector<PendingHandshake> pendingHandshakes_;
    std::vector<OutstandingAnswer> answers_;

    std::vector<Sent> output_;
    std::vector<Event> events_;
    bool dirty_ = true;
};

}  // namespace orvex::camsim

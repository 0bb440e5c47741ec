/*
 * Plays the camera end of a serial link to a control panel, on a clock that the caller supplies.
 * Bytes handed in through receive() get arrival times and wait; advance() then works through
 * arriving bytes, outgoing bytes and stalled frames in time order. A byte-wise state machine
 * builds frames, which are checked and run against the addressed camera's registers, and the
 * replies go into a send queue that drains one byte per step. Seeded dice inject faults on the
 * way, while counters, violations and log events pile up until the take functions collect them. A
 * caller passes bytes in, calls advance() and uses nextEventTime() to learn when to call it again.
 */
#include "CamSim.h"

#include <algorithm>

#include "Wire.h"

namespace orvex::camsim {

namespace {

// The panel counts its acknowledgement wait down in ten ticks of 100 ms from the moment it
// sends; the first tick may come almost at once and coarse timers run a little early, so it
// can give up after somewhat less than 900 ms. A frame that late is the panel moving on.
constexpr Micros kPanelAckTimeout{800'000};
// The answer wait: fifty ticks of 500 ms, armed when the panel reads the ACK (or sends a NAK).
constexpr Micros kPanelAnswerTimeout{23'000'000};
// The panel writes a frame in one go; one that stalls this long will not be finished.
constexpr Micros kInterByteTimeout{250'000};

// Indexed by the enum's value, so the order must follow Counter exactly. The assertion below
// catches a missing name but not two that are swapped.
constexpr const char* kCounterNames[] = {
    "frames",        "acks",          "naks",         "answers",         "resends",
    "panel-acks",    "panel-naks",    "stores",       "writes",          "changes",
    "mismatches",    "injected-naks", "dropped-acks", "dropped-answers", "bad-answers",
    "split-answers", "noise-bytes",   "muted",        "foreign",
};
static_assert(std::size(kCounterNames) == static_cast<std::size_t>(Counter::Count_));

// Same rule as for the counter names: one entry per Violation value, in the enum's order.
constexpr const char* kViolationNames[] = {
    "ack-pending",
    "answer-pending",
    "answer-unacknowledged",
    "checksum",
    "length",
    "unknown-register",
    "framing",
    "truncated",
    "stray-reply",
    "accepted-bad-answer",
    "rejected-good-answer",
};
static_assert(std::size(kViolationNames) == static_cast<std::size_t>(Violation::Count_));

// Seed streams, one per kind of fault, so that turning one fault on does not reshuffle
// the others for the same seed.
enum Stream : quint64 { kNakStream = 1, kDropAck, kDropAnswer, kBadAnswer, kNoise, kSplit };

// Log text with one decimal: 1500 microseconds give "1.5 ms".
QString ms(Micros t) {
    return QString::number(static_cast<double>(t.count()) / 1000.0, 'f', 1) + QStringLiteral(" ms");
}

}  // namespace

// The argument must be a real counter; Count_ itself would index past the table.
const char* counterName(Counter c) {
    return kCounterNames[static_cast<std::size_t>(c)];
}

const char* violationName(Violation v) {
    return kViolationNames[static_cast<std::size_t>(v)];
}

// Tells which counters are also kept per camera. The list has to agree with the bump() calls that
// pass a camera index. Frames for an unknown ID go into the total only, so the cameras' frame
// counts can add up to less than it.
bool isPerCamera(Counter c) {
    switch (c) {
        case Counter::Frames:
        case Counter::Acks:
        case Counter::Naks:
        case Counter::Answers:
        case Counter::Stores:
        case Counter::Writes:
        case Counter::Changes:
        case Counter::Mismatches:
            return true;
        default:
            return false;
    }
}

// The 64-bit seed goes in as two halves because seed_seq keeps only 32 bits of each value; passing
// it whole would make seeds that differ in the upper half alike.
CamSim::Dice::Dice(quint64 seed, quint64 stream) {
    // seed_seq and mt19937_64 give the same numbers in every standard library, so a seed
    // repeats the same faults on any machine.
    std::seed_seq seq{static_cast<quint32>(seed), static_cast<quint32>(seed >> 32),
                      static_cast<quint32>(stream)};
    gen_.seed(seq);
}

// Keeps the top 53 bits and scales them by 2^-53, giving a double from 0 up to but not including 1
// with no rounding. The standard distributions are avoided because their results may differ
// between libraries.
double CamSim::Dice::roll() {
    return static_cast<double>(gen_() >> 11) * 0x1.0p-53;
}

// Returns 0 to n - 1. n must be positive, as zero would divide by zero; the slight bias of the
// remainder does not matter for the small n used here.
int CamSim::Dice::below(int n) {
    return static_cast<int>(gen_() % static_cast<quint64>(n));
}

// Ten bit times per byte in microseconds, rounded up so that bytes never run faster than the line:
// 9600 baud gives 1041.67, so 1042. baud must not be zero.
Micros CamSim::byteTimeFor(int baud) {
    return Micros((10'000'000 + baud - 1) / baud);
}

// Without pacing the byte time is zero, and bytes then take no line time at all; reply delays and
// gaps between pieces still apply.
CamSim::CamSim(Config config)
    : config_(std::move(config)),
      byteTime_(config_.pacing ? byteTimeFor(config_.baud) : Micros(0)),
      nakDice_(config_.seed, kNakStream),
      dropAckDice_(config_.seed, kDropAck),
      dropAnswerDice_(config_.seed, kDropAnswer),
      badAnswerDice_(config_.seed, kBadAnswer),
      noiseDice_(config_.seed, kNoise),
      splitDice_(config_.seed, kSplit) {
    // Pdm has several cameras told apart by ID. In the other modes there is exactly one, with an
    // empty ID, and completeFrame() uses index 0 for it.
    if (config_.mode == Mode::Pdm) {
        if (config_.ids.isEmpty()) {
            for (char n = '1'; n <= '8'; ++n)
                config_.ids << QByteArray(1, n);
        }
        // A camera's position in this vector is the index that cameraById() returns and that
        // answers and counters refer to, so the order must not change later.
        for (int i = 0; i < config_.ids.size(); ++i)
            cameras_.push_back(Camera{lineId(config_.ids[i]), RegisterFile::powerOn(i), {}, {}});
    } else {
        cameras_.push_back(Camera{{}, RegisterFile::powerOn(0), {}, {}});
    }
}

qint64 CamSim::violationTotal() const {
    qint64 total = 0;
    for (qint64 n : violations_)
        total += n;
    return total;
}

// Hands over what has been sent so far and leaves the list empty, so a chunk is delivered once. A
// byte sent afterwards starts a new chunk even if its time equals that of the last one taken.
std::vector<Sent> CamSim::takeOutput() {
    return std::exchange(output_, {});
}

std::vector<Event> CamSim::takeEvents() {
    return std::exchange(events_, {});
}

// Reports whether a counter or violation changed since the last call, and clears the flag. A log
// entry alone does not set it.
bool CamSim::takeDirty() {
    return std::exchange(dirty_, false);
}

// Only queues; nothing is decoded until advance(). A byte arrives one byte time after the line is
// free: at 9600 baud, two bytes handed in at 0 on an idle line arrive at 1042 and 2084
// microseconds. Times never go backwards, so the queue needs no sorting.
void CamSim::receive(const QByteArray& bytes, Micros now) {
    for (char c : bytes) {
        rxLineFree_ = std::max(now, rxLineFree_) + byteTime_;
        rxQueue_.push_back({rxLineFree_, static_cast<quint8>(c)});
    }
}

// Gives the earliest time at which advance() would have something to do, or nothing when the link
// is at rest. It must look at the same three sources as advance(), or a caller sleeping until this
// time would wake too late.
std::optional<Micros> CamSim::nextEventTime() const {
    std::optional<Micros> t;
    auto consider = [&t](Micros x) {
        if (!t || x < *t)
            t = x;
    };
    if (!rxQueue_.empty())
        consider(rxQueue_.front().at);
    if (const auto tx = nextTxTime())
        consider(*tx);
    // The stall limit runs only inside a frame and restarts with each byte received.
    if (rxState_ != RxState::Idle)
        consider(lastRxAt_ + kInterByteTimeout);
    return t;
}

// Handles everything due up to and including now. The three times are worked out afresh on each
// turn because one step can create the next: the last byte of a frame queues a reply that may
// itself be due already.
void CamSim::advance(Micros now) {
    for (;;) {
        const std::optional<Micros> rx =
            rxQueue_.empty() ? std::nullopt : std::optional<Micros>(rxQueue_.front().at);
        const std::optional<Micros> tx = nextTxTime();
        const std::optional<Micros> stall =
            rxState_ == RxState::Idle ? std::nullopt
                                      : std::optional<Micros>(lastRxAt_ + kInterByteTimeout);
        // On a tie the panel's byte goes first: it was on its way before ours was complete,
        // so it cannot have been a reaction to ours.
        if (rx && *rx <= now && (!tx || *rx <= *tx) && (!stall || *rx <= *stall)) {
            // Copied before the pop, which would leave a reference dangling.
            const RxByte b = rxQueue_.front();
            rxQueue_.pop_front();
            rxByte(b.at, b.byte);
        } else if (tx && *tx <= now && (!stall || *tx <= *stall)) {
            emitTxByte();
        } else if (stall && *stall <= now) {
            // The deadline is passed, not now, so the log shows when the stall limit ran out even
            // if advance() was called much later.
            giveUpPartialFrame(*stall);
        } else {
            break;
        }
    }
}

// ---- sending ---------------------------------------------------------------------------

std::optional<Micros> CamSim::nextTxTime() const {
    // Times mark the end of a byte, when it is complete on the line. A queued message starts when
    // it is ready and the line is free, whichever is later, and its first byte is complete one
    // byte time after that.
    if (inFlight_)
        return inFlight_->nextAt;
    if (!txQueue_.empty())
        return std::max(txQueue_.front().ready, txFree_) + byteTime_;
    return std::nullopt;
}

// A message already being sent has left the queue, so a new one cannot cut into it. Sorting by
// ready time lets the reply to a later frame overtake an answer held back by a long delay.
quint64 CamSim::enqueue(Message msg) {
    const quint64 id = nextMessageId_++;
    msg.id = id;
    // Ordered by the time each becomes ready; equal times keep their order.
    auto pos = std::upper_bound(txQueue_.begin(), txQueue_.end(), msg.ready,
                                [](Micros t, const Message& m) { return t < m.ready; });
    txQueue_.insert(pos, std::move(msg));
    return id;
}

// Sends exactly one byte, so that advance() can fit arriving bytes in between. It needs a message
// in flight or queued, which holds whenever nextTxTime() returned a time.
void CamSim::emitTxByte() {
    if (!inFlight_) {
        const Micros at = std::max(txQueue_.front().ready, txFree_) + byteTime_;
        inFlight_ = InFlight{std::move(txQueue_.front()), 0, 0, at};
        txQueue_.pop_front();
    }
    InFlight& f = *inFlight_;
    const QByteArray& bytes = f.msg.pieces[f.piece].bytes;
    // Bytes with the same time are joined into one chunk. With pacing off, a message without gaps
    // thus comes out whole, while a non-zero gap between pieces starts a new chunk.
    if (!output_.empty() && output_.back().at == f.nextAt)
        output_.back().bytes.append(bytes[f.offset]);
    else
        output_.push_back({f.nextAt, QByteArray(1, bytes[f.offset])});
    txFree_ = f.nextAt;
    if (++f.offset < bytes.size()) {
        f.nextAt = txFree_ + byteTime_;
        return;
    }
    f.offset = 0;
    if (++f.piece < f.msg.pieces.size()) {
        // The gap counts from the end of the previous piece. That of a message's first piece is
        // not looked at, which is why the code building messages sets it to zero.
        f.nextAt = txFree_ + f.msg.pieces[f.piece].gapBefore + byteTime_;
        return;
    }
    // Moved out before the reset, since f refers to the object that reset() destroys.
    const Message done = std::move(f.msg);
    inFlight_.reset();
    messageSent(done, txFree_);
}

void CamSim::messageSent(const Message& msg, Micros at) {
    // An answer ID of zero marks an ACK or NAK. Once it is out, the panel may send its next frame,
    // so the waiting entry goes.
    if (msg.answerId == 0) {
        pendingHandshakes_.erase(
            std::remove_if(pendingHandshakes_.begin(), pendingHandshakes_.end(),
                           [&](const PendingHandshake& p) { return p.messageId == msg.id; }),
            pendingHandshakes_.end());
        return;
    }
    for (OutstandingAnswer& a : answers_) {
        if (a.id != msg.answerId)
            continue;
        // Only from here on can panelReply() match the panel's ACK or NAK to this answer. Clearing
        // reported lets a missing reply to a repeated answer be noted again.
        a.sent = true;
        a.reported = false;
        QString text = QStringLiteral("tx %1 answer %2 %3 %4")
                           .arg(camLabel(a.cam), regName(a.group, a.address), hexByte(a.data1),
                                hexByte(a.data2));
        if (a.bad)
            text += QStringLiteral(" with a wrong checksum");
        if (msg.pieces.size() > 1)
            text += QStringLiteral(" (%1 pieces)").arg(msg.pieces.size());
        log(Event::Kind::Frame, at, text);
        return;
    }
}

// Returns no piece, or one of one to three random bytes that the caller puts in front of its
// reply. Excluded values are drawn again, so the length stays as rolled.
std::vector<CamSim::Piece> CamSim::noise() {
    std::vector<Piece> pieces;
    if (!noiseDice_.hit(config_.noiseRate))
        return pieces;
    QByteArray bytes;
    const int n = 1 + noiseDice_.below(3);
    while (bytes.size() < n) {
        const auto b = static_cast<quint8>(noiseDice_.below(256));
        // A line glitch that looks like framing would be misread on any real line too.
        if (b == kStx || b == kAck || b == kNak)
            continue;
        bytes.append(static_cast<char>(b));
    }
    bump(Counter::NoiseBytes, -1, n);
    pieces.push_back({bytes, Micros(0)});
    return pieces;
}

// Queues an ACK or NAK for a frame that ended at the given time. The frame's start is kept with it
// because checkOutstanding() measures the panel's wait from there.
void CamSim::handshake(int cam, Micros frameStart, Micros at, quint8 reply) {
    Message m;
    m.ready = at + config_.replyDelay;
    m.pieces = noise();
    m.pieces.push_back({QByteArray(1, static_cast<char>(reply)), Micros(0)});
    bump(reply == kAck ? Counter::Acks : Counter::Naks, cam);
    pendingHandshakes_.push_back({enqueue(std::move(m)), frameStart});
}

// Used for the first sending and for repeats. The frame is rebuilt from the stored data, so a
// repeat carries the same values even if a write has changed the register since. The faults are
// rolled again, so a repeat can be spoilt too.
void CamSim::sendAnswer(OutstandingAnswer& a, Micros ready, bool resend) {
    QByteArray frame = answerFrame(a.group, a.address, a.data1, a.data2);
    a.bad = badAnswerDice_.hit(config_.badAnswerRate);
    a.sent = false;
    if (a.bad) {
        // Changes the low checksum byte, second from the end. XOR with a non-zero constant always
        // gives a different value, so the checksum is sure to be wrong.
        frame[frame.size() - 2] = static_cast<char>(frame[frame.size() - 2] ^ 0xA5);
        bump(Counter::BadAnswers);
    }
    Message m;
    m.ready = ready;
    m.answerId = a.id;
    m.pieces = noise();
    if (config_.splitAnswers) {
        // Two or three pieces, cut anywhere, even right after the STX.
        const int cuts = 1 + splitDice_.below(2);
        // Cut positions run from 1 to size - 1 and must differ, so no piece is empty. The frame
        // needs at least three bytes, or the loop could not find two different cuts.
        std::vector<int> at;
        while (static_cast<int>(at.size()) < cuts) {
            const int c = 1 + splitDice_.below(static_cast<int>(frame.size()) - 1);
            if (std::find(at.begin(), at.end(), c) == at.end())
                at.push_back(c);
        }
        std::sort(at.begin(), at.end());
        int from = 0;
        // Cuts at 1 and 5 in a frame of eight bytes give pieces of one, four and three bytes. The
        // first follows any noise without a gap; the later ones wait for splitGap.
        for (int c : at) {
            m.pieces.push_back(
                {frame.mid(from, c - from), from == 0 ? Micros(0) : config_.splitGap});
            from = c;
        }
        m.pieces.push_back({frame.mid(from), config_.splitGap});
        bump(Counter::SplitAnswers);
    } else {
        m.pieces.push_back({frame, Micros(0)});
    }
    bump(Counter::Answers, a.cam);
    if (resend)
        bump(Counter::Resends);
    if (a.group != kAutoSetup) {
        // Answer groups 22, 2A and 32 stand for registers 20, 28 and 30.
        const auto regGroup = static_cast<quint8>(a.group - 2);
        // Remembers what the panel was told, for noteWrite() to compare with later writes. Value
        // registers use both data bytes, so 12h and 34h are kept as 1234h; bit registers use only
        // the first.
        const quint16 content =
            regGroup == kValues ? static_cast<quint16>(a.data1 << 8 | a.data2) : a.data1;
        cameras_[static_cast<std::size_t>(a.cam)].answered[regKey(regGroup, a.address)] = content;
    }
    enqueue(std::move(m));
}

// ---- receiving -------------------------------------------------------------------------

void CamSim::rxByte(Micros at, quint8 b) {
    lastRxAt_ = at;
    switch (rxState_) {
        case RxState::Idle:
            idleByte(at, b);
            return;
        case RxState::Id:
            frame_.raw.append(static_cast<char>(b));
            frame_.id.append(static_cast<char>(b));
            frame_.covered.append(static_cast<char>(b));
            // The ID has no end mark; its fixed length alone decides when STX is due.
            if (frame_.id.size() == kIdLength)
                rxState_ = RxState::Stx;
            return;
        case RxState::Stx:
            if (b == kStx) {
                frame_.raw.append(static_cast<char>(b));
                // The checksum covers ID, STX, LEN and body in Pdm, but starts at LEN in the other
                // modes. The lead-in byte is never part of it.
                if (config_.mode == Mode::Pdm)
                    frame_.covered.append(static_cast<char>(b));
                rxState_ = RxState::Len;
                return;
            }
            violation(Violation::Framing, at,
                      QStringLiteral("lead-in %1 not followed by STX but %2")
                          .arg(hex(frame_.raw), hexByte(b)));
            // The unexpected byte may itself begin a frame, so it is judged again from the idle
            // state instead of being lost.
            rxState_ = RxState::Idle;
            idleByte(at, b);
            return;
        case RxState::Len:
            frame_.raw.append(static_cast<char>(b));
            frame_.covered.append(static_cast<char>(b));
            // LEN counts the body only, and two checksum bytes follow. With LEN 4, six bytes
            // remain: the first four go into body and checksum, the last two only into raw. LEN 0
            // still waits for the checksum.
            frame_.remaining = b + 2;
            rxState_ = RxState::Body;
            return;
        case RxState::Body:
            frame_.raw.append(static_cast<char>(b));
            if (frame_.remaining > 2) {
                frame_.covered.append(static_cast<char>(b));
                frame_.body.append(static_cast<char>(b));
            }
            if (--frame_.remaining == 0) {
                // Back to idle first, so the stall limit no longer applies to a frame that is
                // complete.
                rxState_ = RxState::Idle;
                completeFrame(at);
            }
            return;
    }
}

void CamSim::idleByte(Micros at, quint8 b) {
    // In Kmw an ACK byte is the lead-in of a frame, so this test must come before the one that
    // takes it as the panel's reply.
    if (config_.mode == Mode::Kmw && b == kAck) {
        startFrame(at, b, true);
        rxState_ = RxState::Stx;
    } else if (config_.mode == Mode::Pdm && b == kSoh) {
        startFrame(at, b, true);
        rxState_ = RxState::Id;
    } else if (b == kStx) {
        startFrame(at, b, false);
        // A frame without its lead-in is noted but still read to its end; otherwise its remaining
        // bytes would be taken for strays or replies. In Pdm completeFrame() then ignores it, as
        // it names no camera.
        if (config_.mode == Mode::Pdm) {
            frame_.covered.append(static_cast<char>(b));
            violation(Violation::Framing, at, QStringLiteral("frame without a camera ID"));
        } else if (config_.mode == Mode::Kmw) {
            violation(Violation::Framing, at, QStringLiteral("frame without its 06h lead-in"));
        }
        rxState_ = RxState::Len;
    } else if (twoWay() && (b == kAck || b == kNak)) {
        inStrayRun_ = false;
        panelReply(at, b);
    } else {
        // A run of stray bytes counts as one violation. A new frame or a panel reply ends the run.
        if (!inStrayRun_) {
            violation(Violation::Framing, at,
                      QStringLiteral("stray byte %1 outside a frame").arg(hexByte(b)));
        }
        inStrayRun_ = true;
    }
}

void CamSim::startFrame(Micros at, quint8 first, bool prefixed) {
    inStrayRun_ = false;
    frame_ = RxFrame{};
    frame_.start = at;
    frame_.prefixed = prefixed;
    frame_.raw.append(static_cast<char>(first));
    // Checked at the first byte, because the rule is about when the panel starts to send, whatever
    // the frame turns out to hold.
    checkOutstanding(at);
}

void CamSim::checkOutstanding(Micros at) {
    // Only the latest reply matters. If the previous frame began at 0 and its reply is still
    // unsent, a new frame at 500 ms is a violation; from 800 ms on the panel is taken to have
    // given up waiting.
    if (!pendingHandshakes_.empty() &&
        at - pendingHandshakes_.back().frameStart < kPanelAckTimeout) {
        violation(Violation::AckPending, at,
                  QStringLiteral("frame began before the reply to the previous frame was sent"));
    }
    for (OutstandingAnswer& a : answers_) {
        if (a.reported || at - a.waitFrom >= kPanelAnswerTimeout)
            continue;
        if (!a.sent) {
            violation(Violation::AnswerPending, at,
                      QStringLiteral("frame began before the answer %1 was sent")
                          .arg(regName(a.group, a.address)));
        } else {
            violation(Violation::AnswerUnacknowledged, at,
                      QStringLiteral("frame began before the panel replied to the answer %1")
                          .arg(regName(a.group, a.address)));
            // Noted once per sending, so that one missing reply is not counted again at every
            // following frame.
            a.reported = true;
        }
    }
}

void CamSim::panelReply(Micros at, quint8 b) {
    const bool ack = b == kAck;
    // The panel's reply does not say which answer it means, so it goes to the oldest one fully
    // sent. Answers still queued are passed over, since the panel cannot have seen them yet.
    const auto it = std::find_if(answers_.begin(), answers_.end(),
                                 [](const OutstandingAnswer& a) { return a.sent; });
    if (it == answers_.end()) {
        violation(Violation::StrayReply, at,
                  QStringLiteral("panel sent %1 with no answer awaiting a reply")
                      .arg(ack ? QStringLiteral("ACK") : QStringLiteral("NAK")));
        return;
    }
    OutstandingAnswer& a = *it;
    const QString what = regName(a.group, a.address);
    if (ack) {
        bump(Counter::PanelAcks);
        log(Event::Kind::Frame, at, QStringLiteral("rx panel ACK for answer %1").arg(what));
        if (a.bad) {
            violation(
                Violation::AcceptedBadAnswer, at,
                QStringLiteral("panel accepted the answer %1 with a wrong checksum").arg(what));
        }
        // Ends the exchange. The reference a is invalid after this, so the log and the checks come
        // first.
        answers_.erase(it);
        return;
    }
    bump(Counter::PanelNaks);
    // Refusing an answer that was spoilt on purpose is what the panel ought to do, so only a NAK
    // for a good one counts against it.
    if (!a.bad) {
        violation(Violation::RejectedGoodAnswer, at,
                  QStringLiteral("panel refused the good answer %1").arg(what));
    }
    if (muted()) {
        log(Event::Kind::Frame, at,
            QStringLiteral("rx panel NAK for answer %1 -> muted, not sent again").arg(what));
        answers_.erase(it);
        return;
    }
    log(Event::Kind::Frame, at,
        QStringLiteral("rx panel NAK for answer %1 -> send again").arg(what));
    // The answer keeps its ID and its place in the list while its wait starts over. sendAnswer()
    // marks it unsent, so a further reply is not matched to it before the repeat has gone out.
    a.waitFrom = at;
    sendAnswer(a, at + config_.replyDelay, true);
}

// A broken-off frame gets no reply and does not count as a frame; the panel has to notice the
// silence itself.
void CamSim::giveUpPartialFrame(Micros at) {
    violation(Violation::Truncated, at,
              QStringLiteral("frame stopped after %1").arg(hex(frame_.raw)));
    rxState_ = RxState::Idle;
    frame_ = RxFrame{};
}

// Returns the camera's index, or -1 if none matches byte for byte. With duplicate IDs the first
// camera takes the frames.
int CamSim::cameraById(const QByteArray& id) const {
    for (std::size_t i = 0; i < cameras_.size(); ++i) {
        if (cameras_[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

// In Pdm the index must be valid, as the ID is looked up without a check; completeFrame() turns
// away unknown IDs before it asks for a label.
QString CamSim::camLabel(int cam) const {
    if (config_.mode != Mode::Pdm)
        return QStringLiteral("cam %1").arg(cam);
    return QStringLiteral("cam %1 \"%2\"")
        .arg(cam)
        .arg(QString::fromLatin1(cameras_[static_cast<std::size_t>(cam)].id));
}

void CamSim::completeFrame(Micros at) {
    const RxFrame f = std::move(frame_);
    // Puts the moved-from frame back into a known empty state.
    frame_ = RxFrame{};
    int cam = 0;
    if (config_.mode == Mode::Pdm) {
        // The ID is judged before the checksum, so a frame whose ID was damaged into an unknown
        // one is ignored, not refused with a NAK.
        cam = f.prefixed ? cameraById(f.id) : -1;
        if (cam < 0) {
            bump(Counter::Frames);
            bump(Counter::Foreign);
            log(Event::Kind::Frame, at,
                QStringLiteral("rx %1 -> not for us, ignored").arg(hex(f.raw)));
            return;
        }
    }
    bump(Counter::Frames, cam);
    if (muted()) {
        bump(Counter::Muted);
        log(Event::Kind::Frame, at,
            QStringLiteral("rx %1 %2 -> muted, no reply").arg(camLabel(cam), hex(f.raw)));
        return;
    }
    // Frames for other IDs and muted frames do not get this far; those with a bad checksum do.
    ++handled_;

    const int n = static_cast<int>(f.raw.size());
    // The low byte comes first: F0h 01h is 01F0h. The casts matter where char is signed, as F0h
    // would otherwise extend to a negative number and give FFF0h.
    const quint16 got = static_cast<quint16>(static_cast<quint8>(f.raw[n - 2]) |
                                             static_cast<quint8>(f.raw[n - 1]) << 8);
    const quint16 want = checksum(f.covered);
    if (got != want) {
        const QString text = QStringLiteral("%1 %2: checksum %3 %4, should be %5 %6")
                                 .arg(camLabel(cam), hex(f.raw), hexByte(got & 0xFF),
                                      hexByte(got >> 8), hexByte(want & 0xFF), hexByte(want >> 8));
        violation(Violation::Checksum, at, text);
        if (twoWay())
            handshake(cam, f.start, at, kNak);
        log(Event::Kind::Frame, at,
            QStringLiteral("rx %1 %2 -> %3 (bad checksum)")
                .arg(camLabel(cam), hex(f.raw),
                     twoWay() ? QStringLiteral("NAK") : QStringLiteral("ignored")));
        return;
    }
    // The frame is not carried out, just as if it had arrived damaged, so a repeat by the panel
    // takes effect only once. In a one-way mode the dice are not rolled.
    if (twoWay() && nakDice_.hit(config_.nakRate)) {
        bump(Counter::InjectedNaks);
        handshake(cam, f.start, at, kNak);
        log(Event::Kind::Frame, at,
            QStringLiteral("rx %1 %2 -> NAK (injected)").arg(camLabel(cam), hex(f.raw)));
        return;
    }
    execute(cam, f, at);
}

// Carries out a frame whose checksum is right. A wrong length or an unknown register is noted as a
// violation and changes nothing, but in a two-way mode the frame still gets its ACK, because NAK
// is kept for damage on the line.
void CamSim::execute(int cam, const RxFrame& f, Micros at) {
    Camera& c = cameras_[static_cast<std::size_t>(cam)];
    const QByteArray& body = f.body;
    const int len = static_cast<int>(body.size());
    const quint8 group = len > 0 ? static_cast<quint8>(body[0]) : 0;
    const quint8 address = len > 1 ? static_cast<quint8>(body[1]) : 0;
    // Data starts after group and address. There is no bounds check here, so the length must be
    // tested before this is used.
    auto data = [&body](int i) { return static_cast<quint8>(body[2 + i]); };

    QString what;                             // the decoded frame, for the log
    std::optional<OutstandingAnswer> answer;  // a read request's answer
    Micros answerDelay{0};
    auto wrongLength = [&](const QString& kind, int expected) {
        what = QStringLiteral("%1 with LEN %2 (%3 expected): %4")
                   .arg(kind)
                   .arg(len)
                   .arg(expected)
                   .arg(hex(f.raw));
        violation(Violation::Length, at, camLabel(cam) + QLatin1Char(' ') + what);
    };
    // Notes the violation itself, so callers need only decide whether to go on.
    auto known = [&]() {
        if (isKnownRegister(group, address))
            return true;
        violation(Violation::UnknownRegister, at,
                  QStringLiteral("%1 no register %2").arg(camLabel(cam), regName(group, address)));
        return false;
    };

    // The store command is a single byte without an address, so it is handled before the groups
    // that have one.
    if (len > 0 && group == kStore) {
        if (len != 1) {
            wrongLength(QStringLiteral("store"), 1);
        } else {
            what = QStringLiteral("store");
            bump(Counter::Stores, cam);
        }
    } else if (len == 0) {
        what = QStringLiteral("empty frame");
        violation(Violation::Length, at, camLabel(cam) + QStringLiteral(" empty frame"));
    } else {
        switch (group) {
            case kBitsA:
            case kBitsB:
                if (len != 4) {
                    wrongLength(QStringLiteral("write"), 4);
                    break;
                }
                if (!known()) {
                    what =
                        QStringLiteral("write %1: no such register").arg(regName(group, address));
                    break;
                }
                {
                    // The value before is taken from the write itself and the value after is read
                    // back, so the comparison rests on what the register really holds, not on the
                    // data bytes sent.
                    const quint16 before = c.regs.writeBits(group, address, data(0), data(1));
                    const quint16 after = c.regs.value(group, address);
                    what = QStringLiteral("write %1 %2 %3 (%4 -> %5)")
                               .arg(regName(group, address), hexByte(data(0)), hexByte(data(1)),
                                    hexByte(static_cast<quint8>(before)),
                                    hexByte(static_cast<quint8>(after)));
                    noteWrite(cam, regKey(group, address), before, after, at);
                }
                break;
            case kValues:
                if (len != 4) {
                    wrongLength(QStringLiteral("write"), 4);
                    break;
                }
                if (!known()) {
                    what =
                        QStringLiteral("write %1: no such register").arg(regName(group, address));
                    break;
                }
                {
                    const quint16 before = c.regs.writeValue(address, data(0), data(1));
                    what = QStringLiteral("write %1 %2 %3")
                               .arg(regName(group, address), hexByte(data(0)), hexByte(data(1)));
                    noteWrite(cam, regKey(group, address), before, c.regs.value(group, address),
                              at);
                }
                break;
            case kText:
                // Three bytes is the least: group, address and the closing 00h, which is an empty
                // title. LEN 6 leaves three characters, hence len - 3.
                if (len < 3 || body.back() != '\0') {
                    what = QStringLiteral("text without its closing 00h: %1").arg(hex(f.raw));
                    violation(Violation::Length, at, camLabel(cam) + QLatin1Char(' ') + what);
                    break;
                }
                what = QStringLiteral("text %1 \"%2\"")
                           .arg(regName(group, address), QString::fromLatin1(body.mid(2, len - 3)));
                if (known()) {
                    const QByteArray title = body.mid(2, len - 3);
                    bump(Counter::Writes, cam);
                    // Sending the same title again counts as a write but not as a change, as
                    // noteWrite() does for registers.
                    if (title != c.regs.title()) {
                        c.regs.setTitle(title);
                        bump(Counter::Changes, cam);
                    }
                }
                break;
            case kReadBitsA:
            case kReadBitsB:
            case kReadValues:
            case kAutoSetup:
                if (len != 2) {
                    wrongLength(QStringLiteral("read"), 2);
                    break;
                }
                // Still answered, so the panel's queue goes on; the violation says enough.
                known();
                if (group == kAutoSetup) {
                    const AutoResults& r = config_.autoResults;
                    // An address that names none of the three set-ups is answered with FFh.
                    const quint8 code = address == kAutoWhite     ? r.white
                                        : address == kAutoBlack   ? r.black
                                        : address == kAutoShading ? r.shading
                                                                  : 0xFF;
                    answer = OutstandingAnswer{};
                    answer->cam = cam;
                    answer->group = kAutoSetup;
                    answer->address = address;
                    answer->data1 = code;
                    answerDelay = config_.autoDelay;
                    what = QStringLiteral("auto set-up %1").arg(regName(group, address));
                } else {
                    // 23 reads 20 and answers in 22, 2B reads 28 (2A), 33 reads 30 (32).
                    const auto regGroup = static_cast<quint8>(group - 3);
                    const quint16 v = c.regs.value(regGroup, address);
                    const bool wide = group == kReadValues;
                    answer = OutstandingAnswer{};
                    answer->cam = cam;
                    answer->group = static_cast<quint8>(group - 1);
                    answer->address = address;
                    // A value register sends its high byte first, so 1234h goes out as 12h 34h. A
                    // bit register sends its low byte and then zero.
                    answer->data1 = static_cast<quint8>(wide ? v >> 8 : v & 0xFF);
                    answer->data2 = static_cast<quint8>(wide ? v & 0xFF : 0);
                    what = QStringLiteral("read %1").arg(regName(group, address));
                }
                break;
            default:
                what = QStringLiteral("unknown command %1").arg(hex(f.raw));
                violation(
                    Violation::UnknownRegister, at,
                    QStringLiteral("%1 no command group %2").arg(camLabel(cam), hexByte(group)));
                break;
        }
    }

    QString did;
    if (!twoWay()) {
        did = QStringLiteral("no reply (1-way)");
    } else {
        if (dropAckDice_.hit(config_.dropAckRate)) {
            bump(Counter::DroppedAcks);
            did = QStringLiteral("ACK dropped");
        } else {
            // A dropped ACK never becomes a pending handshake, so the panel's next frame is not
            // blamed for coming before it.
            handshake(cam, f.start, at, kAck);
            did = QStringLiteral("ACK");
        }
        if (answer) {
            // A lost ACK is a line fault, not the camera's: it still answers.
            if (dropAnswerDice_.hit(config_.dropAnswerRate)) {
                bump(Counter::DroppedAnswers);
                did += QStringLiteral(", answer dropped");
            } else {
                answer->id = nextAnswerId_++;
                answer->waitFrom = at;
                // The stored copy is the one passed on, because sendAnswer() writes its state into
                // it for panelReply() to find. With no extra delay the answer is ready at the same
                // time as the ACK, and enqueue() keeps the ACK in front.
                answers_.push_back(*answer);
                sendAnswer(answers_.back(), at + config_.replyDelay + answerDelay, false);
                did += QStringLiteral(", answer %1 %2 %3")
                           .arg(regName(answer->group, answer->address), hexByte(answer->data1),
                                hexByte(answer->data2));
                if (answerDelay.count() > 0)
                    did += QStringLiteral(" after ") + ms(answerDelay);
            }
        }
    }
    log(Event::Kind::Frame, at, QStringLiteral("rx %1 %2 -> %3").arg(camLabel(cam), what, did));
}

// Compares a write with what the panel was last told. If a register was read as 40h, a write that
// makes it 41h is a change and a mismatch; one that brings it back to 40h is only a change;
// writing 40h again is neither.
void CamSim::noteWrite(int cam, quint16 key, quint16 before, quint16 after, Micros at) {
    bump(Counter::Writes, cam);
    if (before == after)
        return;
    bump(Counter::Changes, cam);
    const Camera& c = cameras_[static_cast<std::size_t>(cam)];
    const auto it = c.answered.find(key);
    // Without an earlier answer there is nothing to compare with, so the write counts only as a
    // change.
    if (it == c.answered.end() || it->second == after)
        return;
    bump(Counter::Mismatches, cam);
    // Value registers hold 16 bits and are shown with four hex digits, the others with two, so 5
    // appears as 05.
    const int width = keyGroup(key) == kValues ? 4 : 2;
    log(Event::Kind::Note, at,
        QStringLiteral("writeback mismatch %1 %2: read as %3, now %4")
            .arg(camLabel(cam), regName(keyGroup(key), keyAddress(key)))
            .arg(it->second, width, 16, QLatin1Char('0'))
            .arg(after, width, 16, QLatin1Char('0')));
}

// ---- bookkeeping -----------------------------------------------------------------------

void CamSim::bump(Counter c, int cam, qint64 by) {
    // The total always goes up; a camera's own count goes up too unless the index is negative,
    // which stands for no camera.
    dirty_ = true;
    counters_[static_cast<std::size_t>(c)] += by;
    if (cam >= 0)
        cameras_[static_cast<std::size_t>(cam)].counters[static_cast<std::size_t>(c)] += by;
}

void CamSim::violation(Violation v, Micros at, const QString& text) {
    // Violations are totalled over all cameras; only the text says which one was meant.
    dirty_ = true;
    violations_[static_cast<std::size_t>(v)]++;
    log(Event::Kind::Violation, at,
        QStringLiteral("violation %1: %2").arg(QLatin1String(violationName(v)), text));
}

void CamSim::log(Event::Kind kind, Micros at, const QString& text) {
    // Events gather here until takeEvents() is called, so a caller that never collects them lets
    // the list grow.
    events_.push_back({kind, at, text});
}

}  // namespace orvex::camsim

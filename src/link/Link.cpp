#include "link/Link.h"

#include <QElapsedTimer>

#include "link/PortErrors.h"
#include "link/Prompter.h"
#include "link/SerialPort.h"

namespace orvex {

namespace {

constexpr qint64 kMicrosPerMs = 1000;

// The group a read request's answer comes in: 23 -> 22, 2B -> 2A, 33 -> 32; an automatic set-up
// (40) is answered in its own group.
quint8 answerGroupOf(quint8 requestGroup) {
    return requestGroup == 0x40 ? requestGroup : static_cast<quint8>(requestGroup - 1);
}

// The shortest time a frame of n bytes and its one-byte reply take on the line, less a tenth
// for clocks that run fast.
qint64 crossingMicros(int n) {
    return (n + 1) * 10 * 1'000'000LL / kFastestLineBaud * 9 / 10;
}

}  // namespace

Link::Link(Prompter& prompter) : prompter_(prompter) {
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    clock_ = [started] { return started->nsecsElapsed() / 1000; };
}

FrameForm Link::form() const {
    return target_ ? target_().form : FrameForm::Plain;
}

bool Link::online() const {
    return port_ && port_->isOpen();
}

QByteArray Link::registerKey(char builder, quint8 group, quint8 address, quint8 mask) const {
    const FrameTarget t = target_ ? target_() : FrameTarget{};
    QByteArray key;
    key.append(builder);
    key.append(static_cast<char>(group));
    key.append(static_cast<char>(address));
    key.append(static_cast<char>(mask));
    key.append(static_cast<char>('0' + static_cast<int>(t.form)));
    if (t.form == FrameForm::MultiCamera)
        key.append(CameraIdField(t.camId));
    return key;
}

void Link::queueFrame(char kind, const QByteArray& body, const QByteArray& key) {
    QueuedFrame frame;
    frame.kind = kind;
    frame.bytes = BuildFrame(target_ ? target_() : FrameTarget{}, body);
    frame.registerKey = mergeWrites_ ? key : QByteArray();
    frame.block = openBlock_;
    if (body.size() >= 2) {
        frame.group = static_cast<quint8>(body.at(0));
        frame.address = static_cast<quint8>(body.at(1));
    }
    const QByteArray bytes = frame.bytes;
    if (queue_.replaceTail(frame, headSent_)) {
        report(LinkExchange::Merged, bytes, kind, openBlock_);
    } else {
        queue_.append(std::move(frame));
        report(LinkExchange::Queued, bytes, kind, openBlock_);
    }
    notify(events_.frameQueued);
}

void Link::QueueWriteFrame(quint8 group, quint8 address, quint8 data1, quint8 data2) {
    queueFrame('S', WriteBody(group, address, data1, data2), registerKey('W', group, address, 0));
}

void Link::QueueBitsFrame(quint8 group, quint8 address, int value, int shift, quint8 mask) {
    queueFrame('S', BitsBody(group, address, value, shift, mask),
               registerKey('B', group, address, mask));
}

void Link::QueueReadFrame(quint8 group, quint8 address) {
    queueFrame('R', ReadBody(group, address), QByteArray());
}

void Link::QueueTextFrame(quint8 group, quint8 address, const QString& text) {
    queueFrame('S', TextBody(group, address, text), QByteArray());
}

void Link::QueueWriteFrame(const QString& group, const QString& address, int value1, int value2) {
    queueFrame('S', WriteBody(group, address, value1, value2),
               registerKey('W', HexByte(group), HexByte(address), 0));
}

void Link::QueueBitsFrame(const QString& group, const QString& address, int value, int shift,
                          const QString& mask) {
    QueueBitsFrame(HexByte(group), HexByte(address), value, shift, HexByte(mask));
}

void Link::QueueReadFrame(const QString& group, const QString& address) {
    QueueReadFrame(HexByte(group), HexByte(address));
}

void Link::QueueTextFrame(const QString& group, const QString& address, const QString& text) {
    QueueTextFrame(HexByte(group), HexByte(address), text);
}

void Link::QueueStoreCommand() {
    queueFrame('S', StoreBody(), QByteArray());
}

int Link::openBlock() {
    openBlock_ = ++lastBlock_;
    return openBlock_;
}

void Link::closeBlock() {
    openBlock_ = 0;
}

int Link::pendingInBlock(int block) const {
    if (block == 0)
        return 0;
    const bool answerAwaited = AnswerWait > 0 && answerBlock_ == block;
    return queue_.countBlock(block) + (answerAwaited ? 1 : 0);
}

int Link::cancelBlock(int block) {
    if (block == 0)
        return 0;
    // AckWait is 0 while the "No Acknowledge" box is open: the head is still on the line then.
    const bool inFlight = headSent_ && AckWait >= 0 && !queue_.isEmpty();
    if (!inFlight && !queue_.isEmpty() && queue_.head().block == block)
        headSent_ = false;  // the head goes with the rest; the next one has not been sent
    const QList<QueuedFrame> dropped = queue_.removeBlock(block, inFlight);
    if (inFlight && queue_.head().block == block)
        queue_.head().cancelled = true;
    if (answerBlock_ == block && AnswerWait > 0)
        endAnswerWait();
    // Reported once the queue holds only what is still to go, so that observers can tell
    // whether a later frame carries the same field.
    for (const QueuedFrame& f : dropped)
        report(LinkExchange::Cancelled, f.bytes, f.kind, f.block);
    return static_cast<int>(dropped.size());
}

void Link::awaitAnswerOfHead() {
    if (queue_.isEmpty() || queue_.head().kind != 'R' || queue_.head().cancelled)
        return;
    armAnswer();
    answerBlock_ = queue_.head().block;
    answerGroup_ = queue_.head().group;
    answerAddress_ = queue_.head().address;
}

void Link::showBox(const std::function<void()>& show) {
    held_ = true;
    show();
    held_ = false;
}

void Link::SendFrame(const QByteArray& frame) {
    if (!port_)
        return;
    headSent_ = true;
    sentAt_ = now();
    sentLength_ = static_cast<int>(frame.size());
    const bool failed = port_->write(frame) < 0;
    if (queue_.isEmpty())
        report(LinkExchange::Sent, frame);
    else
        report(LinkExchange::Sent, frame, queue_.head().kind, queue_.head().block);
    if (failed)
        ShowErrorWord();
    if (sendMonitor_)
        sendMonitor_(frame);
}

void Link::ShowErrorWord() {
    if (!port_)
        return;
    const quint16 word = port_->takeErrorWord();
    if (word == 0)
        return;
    const QString detail = port_->failureDetail();
    showBox([&] { ShowCommError(prompter_, word, detail); });
}

void Link::sendByte(char byte) {
    if (port_)
        port_->write(QByteArray(1, byte));
}

void Link::DropHeadFrame() {
    queue_.DropHeadFrame();
    headSent_ = false;
}

void Link::resetReceive() {
    RxBuffer.clear();
    RxPartial = 0;
    partialAge_ = 0;
}

void Link::resumeAfterReopen() {
    // A reply to what was outstanding on the old line may still come on the new one.
    const bool owed = AckWait > 0 || AnswerWait > 0 || guarding() || unsure_;
    resetReceive();
    if (AckWait > 0)
        AckWait = -1;
    if (AnswerWait > 0)
        endAnswerWait();
    if (owed)
        startGuard();
}

void Link::startGuard() {
    if (form() == FrameForm::OneWay)
        return;  // nothing ever comes back
    resetReceive();
    heldReply_.reset();
    unsure_ = true;
    guardStart_ = now();
    guardUntil_ = guardStart_ + kLateReplyGuardMs * kMicrosPerMs;
}

void Link::settle() {
    const qint64 t = now();
    if (guarding() && t >= guardUntil_) {
        guardUntil_ = 0;
        // Whatever came during the guard is not the start of a reply to the next frame.
        if (AnswerWait <= 0)
            resetReceive();
    }
    if (heldReply_ && t - heldReply_->at >= kLateReplyQuietMs * kMicrosPerMs) {
        const char byte = heldReply_->byte;
        heldReply_.reset();
        unsure_ = false;
        takeHandshake(byte);
    }
}

int Link::msUntilSettle() const {
    qint64 due = -1;
    if (guarding())
        due = guardUntil_;
    if (heldReply_) {
        const qint64 at = heldReply_->at + kLateReplyQuietMs * kMicrosPerMs;
        due = due < 0 ? at : qMin(due, at);
    }
    if (due < 0)
        return -1;
    const qint64 left = due - now();
    return left <= 0 ? 0 : static_cast<int>((left + kMicrosPerMs - 1) / kMicrosPerMs);
}

void Link::armAck() {
    AckWait = kAckWaitTicks;
    notify(events_.ackWaitArmed);
}

void Link::armAnswer() {
    AnswerWait = kAnswerWaitTicks;
    notify(events_.answerWaitArmed);
}

bool Link::takeChunk(const QByteArray& chunk) {
    if (recvMonitor_)
        recvMonitor_(chunk);
    if (RxPartial == 1) {
        RxBuffer.append(chunk);
    } else {
        RxBuffer = chunk;
    }
    RxPartial = 0;
    return scanReceived();
}

void Link::onReadError() {
    report(LinkExchange::ReadError, QByteArray());
    if (AckWait > 0 && !queue_.isEmpty()) {
        // The head goes again after the quiet gap; the reply to the first copy may still come.
        AckWait = -1;
        heldReply_.reset();
        unsure_ = true;
    }
    if (AnswerWait > 0)
        sendByte(NAK);
}

void Link::agePartial(bool progressed) {
    if (RxPartial == 0) {
        partialAge_ = 0;
    } else if (progressed) {
        partialAge_ = 1;
    } else if (++partialAge_ > kStalePartialTicks) {
        report(LinkExchange::StaleStart, RxBuffer.left(1));
        RxBuffer.remove(0, 1);
        RxPartial = 0;
        // A later frame start in the same bytes is as old as the one dropped.
        scanReceived();
        partialAge_ = RxPartial == 1 ? kStalePartialTicks : 0;
    }
}

bool Link::readyToSend() const {
    return !held_ && online() && form() != FrameForm::OneWay && !queue_.isEmpty() &&
           AckWait == -1 && AnswerWait == -1 && !guarding() && !heldReply_;
}

void Link::sendHead() {
    if (queue_.isEmpty())
        return;
    SendFrame(queue_.head().bytes);
    armAck();
}

void Link::Timer1_Timer() {
    if (held_ || !online())
        return;

    if (form() == FrameForm::OneWay) {
        if (!queue_.isEmpty()) {
            const QByteArray frame = queue_.head().bytes;
            SendFrame(frame);
            DropHeadFrame();
        }
        return;
    }

    settle();
    bool progressed = false;
    char recvBuf[kReadChunk];
    const int n = port_->read(recvBuf, kReadChunk);
    if (n > 0) {
        progressed = takeChunk(QByteArray(recvBuf, n));
    } else if (n < 0) {
        onReadError();
    }
    agePartial(progressed);

    if (held_ || !online())
        return;
    if (readyToSend())
        sendHead();
}

void Link::receive() {
    if (held_ || !online() || form() == FrameForm::OneWay)
        return;
    char recvBuf[kReadChunk];
    while (!held_ && online()) {
        const int n = port_->read(recvBuf, kReadChunk);
        if (n == 0)
            break;
        if (n < 0) {
            onReadError();
            break;
        }
        if (takeChunk(QByteArray(recvBuf, n)))
            progressedSinceTick_ = true;
    }
}

void Link::housekeeping() {
    if (held_ || !online() || form() == FrameForm::OneWay)
        return;
    receive();
    if (held_ || !online())
        return;
    settle();
    agePartial(progressedSinceTick_);
    progressedSinceTick_ = false;
}

bool Link::scanReceived() {
    bool progressed = false;
    QByteArray noise;
    while (!RxBuffer.isEmpty()) {
        const char first = RxBuffer.at(0);
        if (first != STX && first != ACK && first != NAK) {
            noise.append(first);
            RxBuffer.remove(0, 1);
            progressed = true;
            continue;
        }
        flushNoise(&noise);
        if (first == STX) {
            if (RxBuffer.size() >= 2) {
                const int length = static_cast<quint8>(RxBuffer.at(1)) + 4;
                if (length <= RxBuffer.size()) {
                    const QByteArray frame = RxBuffer.left(length);
                    RxBuffer.remove(0, length);
                    progressed = true;
                    if (CheckReplyFrame(frame, length) == 0) {
                        takeAnswer(frame);
                    } else {
                        report(LinkExchange::BadAnswer, frame);
                        // Refused; only an awaited answer is waited for again. Noise that
                        // looks like a frame must not hold the queue for the answer wait.
                        if (AnswerWait > 0)
                            armAnswer();
                        sendByte(NAK);
                    }
                    continue;
                }
            }
            RxPartial = 1;
            return progressed;
        }
        RxBuffer.remove(0, 1);
        progressed = true;
        onHandshake(first);
    }
    flushNoise(&noise);
    return progressed;
}

bool Link::answers(const QByteArray& frame, quint8 group, quint8 address) {
    return frame.size() >= 4 && static_cast<quint8>(frame.at(2)) == answerGroupOf(group) &&
           static_cast<quint8>(frame.at(3)) == address;
}

void Link::takeAnswer(const QByteArray& frame) {
    // The answer of the head read request while its ACK is awaited or held back: the camera
    // answers only what it took, so the ACK was its own.
    if (AckWait > 0 && !queue_.isEmpty() && queue_.head().kind == 'R' &&
        answers(frame, queue_.head().group, queue_.head().address) &&
        (!heldReply_ || heldReply_->byte == ACK)) {
        heldReply_.reset();
        unsure_ = false;
        takeHandshake(ACK);
    }
    if (AnswerWait > 0 && answers(frame, answerGroup_, answerAddress_)) {
        report(LinkExchange::Answered, frame, 0, answerBlock_);
        DecodeReply(frame, static_cast<int>(frame.size()));
        endAnswerWait();
    } else {
        // Not what the request on the line asked for: an answer to a request given up, or one
        // never made. Taking it could put another register's or another camera's value into
        // the table; the camera still gets its ACK, so it does not send it again.
        report(LinkExchange::StrayAnswer, frame);
    }
    sendByte(ACK);
}

void Link::onHandshake(char byte) {
    const QByteArray bytes(1, byte);
    if (AckWait <= 0 || queue_.isEmpty()) {
        report(unsure_ || guarding() ? LinkExchange::Late : LinkExchange::Noise, bytes);
        if (guarding())
            guardUntil_ = qMin(now() + kLateReplyGuardMs * kMicrosPerMs,
                               guardStart_ + kLateReplyGuardCapMs * kMicrosPerMs);
        return;
    }
    if (!unsure_) {
        takeHandshake(byte);
        return;
    }
    // Replies of frames given up may still come: one that came sooner than the frame on the line
    // could cross it is not its reply, and of replies in a burst only the last can be.
    const qint64 t = now();
    if (t - sentAt_ < crossingMicros(sentLength_)) {
        report(LinkExchange::Late, bytes);
        return;
    }
    if (heldReply_)
        report(LinkExchange::Late, QByteArray(1, heldReply_->byte));
    heldReply_ = HeldReply{byte, t};
}

void Link::takeHandshake(char byte) {
    if (AckWait <= 0 || queue_.isEmpty())
        return;
    if (byte == ACK) {
        reportHead(LinkExchange::Acked);
        AckWait = -1;
        awaitAnswerOfHead();
        DropHeadFrame();
        return;
    }
    reportHead(LinkExchange::Nakked);
    AckWait = -1;
    if (queue_.head().cancelled) {
        // Refused, and no longer wanted: it is not sent again.
        const QueuedFrame refused = queue_.head();
        DropHeadFrame();
        report(LinkExchange::Cancelled, refused.bytes, refused.kind, refused.block);
    }
    // Otherwise the head goes again, after the quiet gap like any frame.
}

void Link::Timer2_Timer() {
    if (held_ || !online())
        return;
    if (AckWait < 0)
        return;
    // A reply held back to see whether another follows is decided first.
    if (heldReply_ && AckWait == 1)
        return;
    --AckWait;
    if (AckWait != 0)
        return;
    reportHead(LinkExchange::AckTimedOut);
    const bool cancelled = !queue_.isEmpty() && queue_.head().cancelled;
    if (!cancelled) {
        showBox([&] {
            prompter_.MsgBox(QStringLiteral("No Acknowledge"), Prompter::Exclamation,
                             QStringLiteral("Acknowledge"));
        });
    }
    AckWait = -1;
    awaitAnswerOfHead();
    DropHeadFrame();
    startGuard();
}

void Link::Timer3_Timer() {
    if (held_ || !online())
        return;
    if (AnswerWait < 0)
        return;
    --AnswerWait;
    if (AnswerWait != 0)
        return;
    report(LinkExchange::AnswerTimedOut, QByteArray(), 0, answerBlock_);
    showBox([&] {
        prompter_.MsgBox(QStringLiteral("No Answer"), Prompter::Exclamation,
                         QStringLiteral("Answer from Camera"));
    });
    endAnswerWait();
    startGuard();
}

int Link::CheckReplyFrame(const QByteArray& frame, int n) {
    if (n < 4 || frame.size() < n || frame.at(0) != STX)
        return -1;
    const quint16 expected = Checksum(frame.mid(1, n - 3));
    const quint16 got = static_cast<quint8>(frame.at(n - 2)) |
                        (static_cast<quint16>(static_cast<quint8>(frame.at(n - 1))) << 8);
    return expected == got ? 0 : -1;
}

void Link::DecodeReply(const QByteArray& frame, int n) {
    ReplyHex.clear();
    for (int i = 2; i < n - 2 && i < frame.size(); ++i) {
        ReplyHex.append(MonitorText(frame.mid(i, 1)).trimmed());
    }
    if (!decoder_ || ReplyHex.isEmpty())
        return;
    auto part = [this](int i) { return i < ReplyHex.size() ? ReplyHex.at(i) : QString(); };
    const QString group = part(0);
    if (group == QLatin1String("22") || group == QLatin1String("2A")) {
        decoder_->DecodeSwitchReply(group, part(1), part(2));
    } else if (group == QLatin1String("32")) {
        decoder_->DecodeValueReply(group, part(1), part(2), part(3));
    } else if (group == QLatin1String("40")) {
        decoder_->ShowAutoResult(part(1), part(2));
    }
}

}  // namespace orvex

#include "link/Link.h"

#include <QElapsedTimer>

#include "link/PortErrors.h"
#include "link/Prompter.h"
#include "link/SerialPort.h"

namespace orvex {

namespace {

constexpr qint64 kMicrosPerMs = 1000;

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

void Link::queueFrame(char kind, const QByteArray& body, const QByteArray& key,
                      FrameIntent intent) {
    const FrameTarget target = target_ ? target_() : FrameTarget{};
    QueuedFrame frame;
    frame.kind = kind;
    frame.bytes = BuildFrame(target, body);
    frame.registerKey = mergeWrites_ ? key : QByteArray();
    frame.block = openBlock_;
    if (body.size() >= 2) {
        frame.group = static_cast<quint8>(body.at(0));
        frame.address = static_cast<quint8>(body.at(1));
    }
    if (intent.camera < 0)
        intent.camera = target.camera;
    frame.intent = std::move(intent);
    const bool merged = queue_.replaceTail(frame, headSent_);
    if (!merged)
        queue_.append(frame);
    report(merged ? LinkExchange::Merged : LinkExchange::Queued, frame);
    notify(events_.frameQueued);
}

void Link::QueueWriteFrame(quint8 group, quint8 address, quint8 data1, quint8 data2,
                           FrameIntent intent) {
    queueFrame('S', WriteBody(group, address, data1, data2), registerKey('W', group, address, 0),
               std::move(intent));
}

void Link::QueueBitsFrame(quint8 group, quint8 address, int value, int shift, quint8 mask,
                          FrameIntent intent) {
    queueFrame('S', BitsBody(group, address, value, shift, mask),
               registerKey('B', group, address, mask), std::move(intent));
}

void Link::QueueReadFrame(quint8 group, quint8 address, FrameIntent intent) {
    queueFrame('R', ReadBody(group, address), QByteArray(), std::move(intent));
}

void Link::QueueTextFrame(quint8 group, quint8 address, const QString& text, FrameIntent intent) {
    queueFrame('S', TextBody(group, address, text), QByteArray(), std::move(intent));
}

void Link::QueueStoreCommand(FrameIntent intent) {
    queueFrame('S', StoreBody(), QByteArray(), std::move(intent));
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
    const bool answerAwaited = answerWait_ > 0 && answerBlock_ == block;
    return queue_.countBlock(block) + (answerAwaited ? 1 : 0);
}

int Link::cancelBlock(int block) {
    if (block == 0)
        return 0;
    // The ACK wait is 0 while the "No Acknowledge" box is open: the head is still on the line.
    const bool inFlight = headSent_ && ackWait_ >= 0 && !queue_.isEmpty();
    if (!inFlight && !queue_.isEmpty() && queue_.head().block == block)
        headSent_ = false;  // the head goes with the rest; the next one has not been sent
    const QList<QueuedFrame> dropped = queue_.removeBlock(block, inFlight);
    if (inFlight && queue_.head().block == block)
        queue_.head().cancelled = true;
    if (answerBlock_ == block && answerWait_ > 0)
        endAnswerWait();
    if (givenUpRead_ && givenUpRead_->block == block)
        givenUpRead_.reset();
    // Reported once the queue holds only what is still to go, so that observers can tell
    // whether a later frame carries the same field.
    for (const QueuedFrame& f : dropped)
        report(LinkExchange::Cancelled, f);
    return static_cast<int>(dropped.size());
}

void Link::awaitAnswerOfHead() {
    if (queue_.isEmpty() || queue_.head().kind != 'R' || queue_.head().cancelled)
        return;
    armAnswer();
    // The camera took a newer request: an answer to one it did not take is not expected now.
    givenUpRead_.reset();
    answerBlock_ = queue_.head().block;
    answerGroup_ = queue_.head().group;
    answerAddress_ = queue_.head().address;
    answerIntent_ = queue_.head().intent;
}

void Link::rememberGivenUpRead() {
    if (queue_.isEmpty() || queue_.head().kind != 'R' || queue_.head().cancelled)
        return;
    const QueuedFrame& head = queue_.head();
    const qint64 answerTimeout = qint64(kAnswerTimeoutTicks) * kTimer3Ms * kMicrosPerMs;
    givenUpRead_ = GivenUpRead{head.group, head.address, head.block, head.intent,
                               now() + answerTimeout};
}

bool Link::takeGivenUpAnswer(const FrameAssembler::Piece& frame) {
    if (!givenUpRead_ || answerWait_ > 0 || now() >= givenUpRead_->until ||
        !answers(frame.answer, givenUpRead_->group, givenUpRead_->address))
        return false;
    // Taken as if awaited: the same report, decoding and ACK.
    answerGroup_ = givenUpRead_->group;
    answerAddress_ = givenUpRead_->address;
    answerBlock_ = givenUpRead_->block;
    answerIntent_ = givenUpRead_->intent;
    givenUpRead_.reset();
    return true;
}

void Link::showBox(const LinkBox& box) {
    if (events_.box) {
        events_.box(box);
        return;
    }
    held_ = true;
    prompter_.MsgBox(box.text, box.type, box.title);
    held_ = false;
}

LinkBox Link::headBox(const QString& text, const QString& title) const {
    LinkBox box{text, title, Prompter::Exclamation, -1, 0};
    if (!queue_.isEmpty()) {
        box.camera = queue_.head().intent.camera;
        box.block = queue_.head().block;
    }
    return box;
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
        report(LinkExchange::Sent, frame, queue_.head().kind, queue_.head().block,
               queue_.head().intent);
    if (failed)
        showErrorWord();
    if (sendMonitor_)
        sendMonitor_(frame);
}

void Link::showErrorWord() {
    if (!port_)
        return;
    const quint16 word = port_->takeErrorWord();
    if (word == 0)
        return;
    const QString detail = port_->failureDetail();
    showBox(LinkBox{WithDetail(CommErrorText(word), detail), AppTitle(), Prompter::Plain});
}

void Link::sendByte(char byte) {
    if (port_)
        port_->write(QByteArray(1, byte));
}

void Link::DropHeadFrame() {
    queue_.dropHead();
    headSent_ = false;
}

void Link::resetReceive() {
    assembler_.clear();
    partialAge_ = 0;
}

void Link::resumeAfterReopen() {
    // A reply to what was outstanding on the old line may still come on the new one.
    const bool owed = ackWait_ > 0 || answerWait_ > 0 || guarding() || unsure_;
    resetReceive();
    if (ackWait_ > 0)
        ackWait_ = -1;
    if (answerWait_ > 0)
        endAnswerWait();
    givenUpRead_.reset();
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
        if (answerWait_ <= 0)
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
    ackWait_ = kAckTimeoutTicks;
    notify(events_.ackWaitArmed);
}

void Link::armAnswer() {
    answerWait_ = kAnswerTimeoutTicks;
    notify(events_.answerWaitArmed);
}

bool Link::takeChunk(const QByteArray& chunk) {
    receivedAt_ = now();
    if (recvMonitor_)
        recvMonitor_(chunk);
    const QList<FrameAssembler::Piece> pieces = assembler_.take(chunk);
    handle(pieces);
    return !pieces.isEmpty();
}

void Link::handle(const QList<FrameAssembler::Piece>& pieces) {
    for (const FrameAssembler::Piece& piece : pieces) {
        switch (piece.kind) {
            case FrameAssembler::Piece::Noise:
                report(LinkExchange::Noise, piece.bytes);
                break;
            case FrameAssembler::Piece::Ack:
                onHandshake(ACK);
                break;
            case FrameAssembler::Piece::Nak:
                onHandshake(NAK);
                break;
            case FrameAssembler::Piece::Answer:
                takeAnswer(piece);
                break;
            case FrameAssembler::Piece::BadFrame:
                report(LinkExchange::BadAnswer, piece.bytes);
                // Refused; only an awaited answer is waited for again. Noise that looks like a
                // frame must not hold the queue for the answer wait.
                if (answerWait_ > 0)
                    armAnswer();
                sendByte(NAK);
                break;
        }
    }
}

void Link::onReadError() {
    receivedAt_ = now();  // something came, however broken: the gap runs from here too
    report(LinkExchange::ReadError, QByteArray());
    if (ackWait_ > 0 && !queue_.isEmpty()) {
        // The head goes again after the quiet gap; the reply to the first copy may still come.
        ackWait_ = -1;
        heldReply_.reset();
        unsure_ = true;
    }
    if (answerWait_ > 0)
        sendByte(NAK);
}

void Link::agePartial(bool progressed) {
    if (!assembler_.partial()) {
        partialAge_ = 0;
    } else if (progressed) {
        partialAge_ = 1;
    } else if (++partialAge_ > kStalePartialTicks) {
        QByteArray dropped;
        const QList<FrameAssembler::Piece> pieces = assembler_.dropStart(&dropped);
        report(LinkExchange::StaleStart, dropped);
        handle(pieces);
        // A later frame start in the same bytes is as old as the one dropped.
        partialAge_ = assembler_.partial() ? kStalePartialTicks : 0;
    }
}

bool Link::readyToSend() const {
    return !held_ && online() && form() != FrameForm::OneWay && !queue_.isEmpty() &&
           ackWait_ == -1 && answerWait_ == -1 && !guarding() && !heldReply_;
}

void Link::sendHead() {
    if (queue_.isEmpty())
        return;
    SendFrame(queue_.head().bytes);
    armAck();
}

void Link::tick() {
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

bool Link::answers(const CameraAnswer& a, quint8 group, quint8 address) {
    return a.group == AnswerGroupOf(group) && a.address == address;
}

void Link::takeAnswer(const FrameAssembler::Piece& frame) {
    // The answer of the head read request while its ACK is awaited or held back: the camera
    // answers only what it took, so the ACK was its own.
    if (ackWait_ > 0 && !queue_.isEmpty() && queue_.head().kind == 'R' &&
        answers(frame.answer, queue_.head().group, queue_.head().address) &&
        (!heldReply_ || heldReply_->byte == ACK)) {
        heldReply_.reset();
        unsure_ = false;
        takeHandshake(ACK);
    }
    const bool awaited = answerWait_ > 0 && answers(frame.answer, answerGroup_, answerAddress_);
    if (!awaited && !takeGivenUpAnswer(frame)) {
        // Not what the request on the line asked for: an answer to a request given up, or one
        // never made. Taking it could put another register's or another camera's value into
        // the table; the camera still gets its ACK, so it does not send it again.
        report(LinkExchange::StrayAnswer, frame.bytes);
        sendByte(ACK);
        return;
    }
    const LinkAnswer taken{frame.answer, answerIntent_, answerBlock_};
    report(LinkExchange::Answered, frame.bytes, 0, answerBlock_, answerIntent_);
    endAnswerWait();
    sendByte(ACK);
    if (taken.answer.group == kAutoSetupGroup) {
        AutoSetupAnswer result;
        result.operation = taken.answer.address;
        result.hasCode = !taken.answer.data.isEmpty();
        result.code = result.hasCode ? static_cast<quint8>(taken.answer.data.at(0)) : 0;
        if (events_.autoSetupAnswer)
            events_.autoSetupAnswer(result, taken.request);
    } else if (events_.answer) {
        events_.answer(taken);
    }
}

void Link::onHandshake(char byte) {
    const QByteArray bytes(1, byte);
    if (ackWait_ <= 0 || queue_.isEmpty()) {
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
    if (ackWait_ <= 0 || queue_.isEmpty())
        return;
    if (byte == ACK) {
        reportHead(LinkExchange::Acked);
        ackWait_ = -1;
        awaitAnswerOfHead();
        DropHeadFrame();
        return;
    }
    reportHead(LinkExchange::Nakked);
    ackWait_ = -1;
    if (queue_.head().cancelled) {
        // Refused, and no longer wanted: it is not sent again.
        const QueuedFrame refused = queue_.head();
        DropHeadFrame();
        report(LinkExchange::Cancelled, refused);
    }
    // Otherwise the head goes again, after the quiet gap like any frame.
}

void Link::ackWaitTick() {
    if (held_ || !online())
        return;
    if (ackWait_ < 0)
        return;
    // A reply held back to see whether another follows is decided first.
    if (heldReply_ && ackWait_ == 1)
        return;
    --ackWait_;
    if (ackWait_ != 0)
        return;
    reportHead(LinkExchange::AckTimedOut);
    const bool cancelled = !queue_.isEmpty() && queue_.head().cancelled;
    if (!cancelled) {
        showBox(headBox(QStringLiteral("No Acknowledge"), QStringLiteral("Acknowledge")));
    }
    ackWait_ = -1;
    rememberGivenUpRead();
    DropHeadFrame();
    startGuard();
}

void Link::answerWaitTick() {
    if (held_ || !online())
        return;
    if (answerWait_ < 0)
        return;
    --answerWait_;
    if (answerWait_ != 0)
        return;
    report(LinkExchange::AnswerTimedOut, QByteArray(), 0, answerBlock_, answerIntent_);
    showBox(LinkBox{QStringLiteral("No Answer"), QStringLiteral("Answer from Camera"),
                    Prompter::Exclamation, answerIntent_.camera, answerBlock_});
    endAnswerWait();
    startGuard();
}

}  // namespace orvex

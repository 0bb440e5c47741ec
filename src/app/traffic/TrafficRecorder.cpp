/*
 * Condenses the single steps of the camera link into one row per exchange and passes each finished
 * row to the sink. A sent frame opens an exchange in open_; the following steps count its refusals
 * and resends or move its wait state, until close emits the row. Reads need both an
 * acknowledgement and a matching answer, in either order, while other frames end with the
 * acknowledgement. Events that belong to no exchange get rows of their own, as do changes of the
 * line and of a camera's answering.
 */
#include "app/traffic/TrafficRecorder.h"

#include "app/traffic/FrameWords.h"

namespace orvex {

namespace {

// For "ACK": no resends gives "ACK", 2 NAKs and 2 resends give "ACK after 2 NAK", and 3 resends
// with 1 NAK give "ACK after 3 resends (1 NAK)". The counts can differ because a frame is also
// sent again for other reasons, such as a read error.
QString afterNaks(const QString& what, int naks, int resends) {
    if (resends == 0)
        return what;
    if (naks == resends)
        return what + QStringLiteral(" after %1 NAK").arg(naks);
    return what + QStringLiteral(" after %1 resends (%2 NAK)").arg(resends).arg(naks);
}

}  // namespace

bool TrafficRow::operator==(const TrafficRow& o) const {
    return time == o.time && camera == o.camera && cameraId == o.cameraId &&
           direction == o.direction && what == o.what && registers == o.registers &&
           outcome == o.outcome && result == o.result && naks == o.naks && resends == o.resends &&
           roundTripMs == o.roundTripMs && bytes == o.bytes && answer == o.answer;
}

TrafficRecorder::TrafficRecorder() : clock_([] { return QDateTime::currentDateTime(); }) {}

// Without a sink the row is simply dropped.
void TrafficRecorder::emitRow(const TrafficRow& row) {
    if (sink_)
        sink_(row);
}

// Builds a row for something that is not the end of an exchange. Empty bytes mean an event and not
// a frame, so the direction is None. It reads open_, so calling it before or after close changes
// the camera it names.
TrafficRow TrafficRecorder::incoming(const QByteArray& bytes, const QString& what,
                                     const QString& result, TrafficOutcome outcome) const {
    TrafficRow row;
    row.time = now();
    row.direction = bytes.isEmpty() ? TrafficRow::None : TrafficRow::In;
    row.what = what;
    row.result = result;
    row.outcome = outcome;
    row.bytes = bytes;
    // What arrives belongs to the camera of the exchange in progress, if any.
    if (open_) {
        row.camera = open_->row.camera;
        row.cameraId = open_->row.cameraId;
    }
    return row;
}

// Expects that an earlier exchange has already been closed, since open_ is overwritten without
// emitting its row.
void TrafficRecorder::openExchange(const LinkExchange& step) {
    const FrameWords words = DescribeCommand(step.bytes, tvSystem());
    Open o;
    // A frame that comes without a kind is treated as 'S', so its acknowledgement ends the
    // exchange; only 'R' waits for an answer as well.
    o.kind = step.frameKind ? step.frameKind : 'S';
    // Both times start equal, but a resend moves only lastSent. The row keeps the time of the
    // first sending.
    o.lastSent = now();
    o.row.time = o.lastSent;
    o.row.direction = TrafficRow::Out;
    o.row.what = words.text;
    o.row.registers = words.registers;
    o.row.bytes = step.bytes;
    if (!words.cameraField.isEmpty()) {
        o.row.cameraId = FromLineBytes(words.cameraField).trimmed();
        // Without a lookup function the camera number stays -1, though the ID characters are still
        // recorded.
        o.row.camera = cameraOf_ ? cameraOf_(words.cameraField) : -1;
    }
    open_ = std::move(o);
    // Nothing comes back to a 1-way unit, so the exchange ends at once and without a round trip
    // time.
    if (words.oneWay)
        close(TrafficOutcome::Sent, QStringLiteral("sent (1-way)"), false);
}

// Does nothing when no exchange is open, so callers such as lineChanged need not check.
void TrafficRecorder::close(TrafficOutcome outcome, const QString& result, bool timed) {
    if (!open_)
        return;
    TrafficRow row = std::move(open_->row);
    const QDateTime sent = open_->lastSent;
    // The row and the send time are taken out before the reset, and the reset comes before
    // emitRow, so the exchange is already over when the sink runs.
    open_.reset();
    row.outcome = outcome;
    row.result = result;
    if (timed)
        row.roundTripMs = static_cast<int>(sent.msecsTo(now()));
    emitRow(row);
}

void TrafficRecorder::take(const LinkExchange& step) {
    switch (step.kind) {
        case LinkExchange::Queued:
        case LinkExchange::Merged:
            // An exchange begins when its frame goes onto the line.
            return;
        case LinkExchange::Sent:
            // The same bytes while the acknowledgement is still awaited are a resend and stay in
            // the same row. The same bytes at a later stage are a new request.
            if (open_ && open_->wait == Wait::Ack && open_->row.bytes == step.bytes) {
                ++open_->row.resends;
                open_->lastSent = now();
                return;
            }
            // A new frame while an exchange is still open means that exchange will get no ending
            // of its own, so it is closed here before open_ is reused.
            if (open_)
                close(TrafficOutcome::Line, QStringLiteral("given up (line reset)"), false);
            openExchange(step);
            return;
        case LinkExchange::Nakked:
            // The exchange stays open after a refusal; it goes on with a resend, a timeout or a
            // cancel.
            if (open_)
                ++open_->row.naks;
            return;
        case LinkExchange::Acked:
            if (!open_)
                return;
            // For a read the acknowledgement is only half the exchange, so the row waits for the
            // answer.
            if (open_->kind == 'R' && open_->wait == Wait::Ack) {
                open_->wait = Wait::Answer;
                return;
            }
            // The answer came before the acknowledgement and was kept in the row, so this step
            // completes the exchange.
            if (open_->kind == 'R') {
                close(TrafficOutcome::Answer,
                      afterNaks(QStringLiteral("answer"), open_->row.naks, open_->row.resends) +
                          QStringLiteral(": ") + DescribeAnswer(open_->row.answer, tvSystem()).text,
                      true);
                return;
            }
            close(TrafficOutcome::Ack,
                  afterNaks(QStringLiteral("ACK"), open_->row.naks, open_->row.resends), true);
            return;
        case LinkExchange::AckTimedOut:
            if (open_)
                close(TrafficOutcome::NoAcknowledge,
                      afterNaks(QStringLiteral("No Acknowledge"), open_->row.naks,
                                open_->row.resends),
                      false);
            return;
        case LinkExchange::Answered:
            // The answer must come from the same camera and register as the open read. Otherwise
            // it would be recorded as the reply to the wrong request.
            if (open_ && open_->kind == 'R' && AnswersRequest(step.bytes, open_->row.bytes)) {
                open_->row.answer = step.bytes;
                if (open_->wait == Wait::Answer) {
                    close(TrafficOutcome::Answer,
                          afterNaks(QStringLiteral("answer"), open_->row.naks, open_->row.resends) +
                              QStringLiteral(": ") + DescribeAnswer(step.bytes, tvSystem()).text,
                          true);
                } else {
                    // The answer is stored, but the row stays open until the acknowledgement
                    // arrives.
                    open_->wait = Wait::AnsweredBeforeAck;
                }
                return;
            }
            // Taken, but not for the exchange on the line: the answer of a read request
            // given up after its ACK wait.
            answerOutside(step.bytes, QStringLiteral("late answer, taken"));
            return;
        case LinkExchange::StrayAnswer:
            answerOutside(step.bytes, QStringLiteral("answer nobody asked for"));
            return;
        case LinkExchange::BadAnswer:
            emitRow(incoming(step.bytes, QStringLiteral("frame"),
                             QStringLiteral("bad checksum, NAK sent"), TrafficOutcome::Unparsed));
            return;
        case LinkExchange::AnswerTimedOut:
            // If the exchange that waited is no longer the open one, the timeout gets its own row
            // and the open exchange is left alone.
            if (open_ && open_->wait == Wait::Answer) {
                close(TrafficOutcome::NoAnswer, QStringLiteral("No Answer"), false);
            } else {
                emitRow(incoming(QByteArray(), QStringLiteral("answer wait"),
                                 QStringLiteral("No Answer"), TrafficOutcome::NoAnswer));
            }
            return;
        case LinkExchange::Noise: {
            QString what = QStringLiteral("noise");
            // Only a lone control byte is named; the same byte among others counts as noise.
            if (step.bytes == QByteArray(1, ACK))
                what = QStringLiteral("stray ACK");
            else if (step.bytes == QByteArray(1, NAK))
                what = QStringLiteral("stray NAK");
            emitRow(
                incoming(step.bytes, what, QStringLiteral("ignored"), TrafficOutcome::Unparsed));
            return;
        }
        case LinkExchange::Late:
            emitRow(incoming(step.bytes,
                             step.bytes == QByteArray(1, NAK) ? QStringLiteral("late NAK")
                                                              : QStringLiteral("late ACK"),
                             QStringLiteral("ignored: not the reply to the frame on the line"),
                             TrafficOutcome::Unparsed));
            return;
        case LinkExchange::StaleStart:
            emitRow(incoming(step.bytes, QStringLiteral("frame start"),
                             QStringLiteral("incomplete frame dropped"), TrafficOutcome::Unparsed));
            return;
        case LinkExchange::Cancelled: {
            // The frame on the line that the camera refused ends its exchange here; the others
            // never went out and get a row of their own, so the log shows what a cancel left
            // unsent.
            if (open_ && open_->wait == Wait::Ack && open_->row.bytes == step.bytes) {
                close(TrafficOutcome::Cancelled, QStringLiteral("NAK; cancelled, not sent again"),
                      false);
                return;
            }
            // Built by hand and not with incoming, because the camera must come from the cancelled
            // frame and not from the exchange in progress.
            const FrameWords words = DescribeCommand(step.bytes, tvSystem());
            TrafficRow row;
            row.time = now();
            row.direction = TrafficRow::None;
            row.what = words.text;
            row.registers = words.registers;
            row.outcome = TrafficOutcome::Cancelled;
            row.result = QStringLiteral("cancelled, not sent");
            row.bytes = step.bytes;
            if (!words.cameraField.isEmpty()) {
                row.cameraId = FromLineBytes(words.cameraField).trimmed();
                row.camera = cameraOf_ ? cameraOf_(words.cameraField) : -1;
            }
            emitRow(row);
            return;
        }
        case LinkExchange::ReadError:
            // The exchange is not closed here. If it still awaits its acknowledgement, the resend
            // that follows is counted in its row.
            emitRow(incoming(QByteArray(), QStringLiteral("read error"),
                             open_ && open_->wait == Wait::Ack ? QStringLiteral("frame sent again")
                                                               : QStringLiteral("read error"),
                             TrafficOutcome::Line));
            return;
    }
}

// Records an answer without touching the open exchange, which goes on waiting for its own.
void TrafficRecorder::answerOutside(const QByteArray& bytes, const QString& result) {
    const FrameWords words = DescribeAnswer(bytes, tvSystem());
    TrafficRow row = incoming(bytes, words.text, result, TrafficOutcome::Answer);
    row.registers = words.registers;
    emitRow(row);
}

// Repeated reports of the same state are ignored. A loss in the middle of an exchange gives two
// rows: the exchange's, closed as "line lost", and then the line's own. Closing first also keeps
// that exchange's camera out of the line's row.
void TrafficRecorder::lineChanged(bool online) {
    if (online == online_)
        return;
    online_ = online;
    if (!online)
        close(TrafficOutcome::Line, QStringLiteral("line lost"), false);
    emitRow(incoming(QByteArray(), QStringLiteral("line"),
                     online ? QStringLiteral("line back") : QStringLiteral("line lost"),
                     TrafficOutcome::Line));
}

void TrafficRecorder::answeringChanged(int camera, bool answers) {
    TrafficRow row = incoming(QByteArray(), QStringLiteral("camera"),
                              answers ? QStringLiteral("answers again")
                                      : QStringLiteral("not answering"),
                              TrafficOutcome::Silence);
    // Replaces what incoming took from the open exchange, as the camera that fell silent may be
    // another one. Numbers of 0 or less become -1, no camera.
    row.camera = camera > 0 ? camera : -1;
    row.cameraId.clear();
    emitRow(row);
}

// at_ is set just for the inner call and emptied afterwards, so the given time does not leak into
// later rows. The timed forms of take and lineChanged work the same way.
void TrafficRecorder::answeringChanged(int camera, bool answers, const QDateTime& at) {
    at_ = at;
    answeringChanged(camera, answers);
    at_.reset();
}

// Turns a stamp in milliseconds since the epoch into a date. The given clock is called only to
// learn its kind of time, not the time itself.
QDateTime TrafficRecorder::stampTime(qint64 stamp) const {
    if (ownClock_)
        return QDateTime::fromMSecsSinceEpoch(stamp);
    // In the same kind of time (local, UTC or an offset) as the given clock.
    return QDateTime::fromMSecsSinceEpoch(stamp, clock_().timeSpec());
}

void TrafficRecorder::take(const LinkExchange& step, const QDateTime& at) {
    at_ = at;
    take(step);
    at_.reset();
}

void TrafficRecorder::lineChanged(bool online, const QDateTime& at) {
    at_ = at;
    lineChanged(online);
    at_.reset();
}

}  // namespace orvex

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "link/Link.h"
#include "model/Settings.h"

namespace orvex {

// How an exchange ended, for the result filter.
enum class TrafficOutcome : quint8 {
    Ack,            // acknowledged (possibly after NAKs)
    Answer,         // a read request acknowledged and answered
    NoAcknowledge,  // dropped after the acknowledgement wait
    NoAnswer,       // the answer wait ran out
    Sent,           // the 1-way unit: sent, nothing comes back
    Line,           // line lost or back, a read error, an exchange the line took away
    Unparsed,       // noise, a frame that failed its check, an incomplete frame
    Cancelled,      // its block was cancelled before the camera took it
    Silence,        // a camera stopped answering, or answers again
};

// One exchange on the line, or one thing that arrived outside any exchange.
struct TrafficRow {
    enum Direction : quint8 { Out, In, None };

    QDateTime time;    // its first frame on the line (or its arrival)
    int camera = -1;   // 1..8 in the multi-camera mode; -1 when the frame names none
    QString cameraId;  // the ID the frame carried
    Direction direction = None;
    QString what;  // register and value: "R GAIN = -10", "EEPROM store"
    QStringList registers;
    TrafficOutcome outcome = TrafficOutcome::Line;
    QString result;  // "ACK", "ACK after 2 NAK", "answer: ...", "No Acknowledge"
    int naks = 0;
    int resends = 0;
    int roundTripMs = -1;  // from the last send to the ACK or answer; -1 when none came
    QByteArray bytes;      // the frame as it went out, or the bytes that came in
    QByteArray answer;     // the answer frame of a read request

    bool operator==(const TrafficRow& o) const;
};

// Turns the link's steps into one row per exchange: a frame from its sending to its ACK (and
// for a read its answer), NAKs and resends counted in the same row, time-outs and loss of the
// line as the exchange's result, and everything that arrived outside an exchange as rows of
// their own. QtCore only; the session's signals feed it.
class TrafficRecorder {
public:
    using Clock = std::function<QDateTime()>;
    // The camera number whose ID the multi-camera prefix carries, or -1.
    using CameraLookup = std::function<int(const QByteArray& idField)>;
    using Sink = std::function<void(const TrafficRow&)>;

    TrafficRecorder();

    void setClock(Clock clock) {
        clock_ = std::move(clock);
        ownClock_ = false;
    }
    void setCameraLookup(CameraLookup lookup) { cameraOf_ = std::move(lookup); }
    void setTvSystem(std::function<TvSystem()> system) { tvSystem_ = std::move(system); }
    void setSink(Sink sink) { sink_ = std::move(sink); }

    void take(const LinkExchange& step);
    // The port went away or came back.
    void lineChanged(bool online);
    // The same for a step or a change kept from earlier: at is when it happened.
    void take(const LinkExchange& step, const QDateTime& at);
    void lineChanged(bool online, const QDateTime& at);
    // A camera stopped answering or answers again.
    void answeringChanged(int camera, bool answers);
    void answeringChanged(int camera, bool answers, const QDateTime& at);
    // The time on the recorder's clock.
    QDateTime now() const { return at_ ? *at_ : clock_(); }
    // The same as a count of milliseconds, cheaply: the system's clock needs no time zone
    // for it. stampTime() turns it back into the time now() would have given.
    qint64 stamp() const {
        return ownClock_ ? QDateTime::currentMSecsSinceEpoch() : clock_().toMSecsSinceEpoch();
    }
    QDateTime stampTime(qint64 stamp) const;
    // Forgets the exchange in progress (when nobody listens any longer).
    void reset() { open_.reset(); }

private:
    enum class Wait : quint8 { Ack, Answer, AnsweredBeforeAck };
    struct Open {
        TrafficRow row;
        char kind = 'S';
        Wait wait = Wait::Ack;
        QDateTime lastSent;
    };

    TrafficRow incoming(const QByteArray& bytes, const QString& what, const QString& result,
                        TrafficOutcome outcome) const;
    void openExchange(const LinkExchange& step);
    void close(TrafficOutcome outcome, const QString& result, bool timed);
    // An answer that is no reply of the exchange in progress: a row of its own.
    void answerOutside(const QByteArray& bytes, const QString& result);
    void emitRow(const TrafficRow& row);
    TvSystem tvSystem() const { return tvSystem_ ? tvSystem_() : TvSystem::Ntsc; }

    Clock clock_;
    bool ownClock_ = true;
    CameraLookup cameraOf_;
    std::function<TvSystem()> tvSystem_;
    Sink sink_;
    std::optional<Open> open_;
    bool online_ = true;
    std::optional<QDateTime> at_;  // while a kept step is taken
};

}  // namespace orvex

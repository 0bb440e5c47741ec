#pragma once

// Where the camera's answers go: into the table through the panel's decoder, or, for the read
// requests of a compare with the camera, into a separate copy that leaves the working set alone.
// Reads go one at a time, in queue order, so the answer after a read request left the head of
// the queue is that request's.

#include <QObject>
#include <functional>

#include "link/Link.h"
#include "model/AnswerDecoding.h"

namespace orvex {

class Session;

class AnswerRouter : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(const RegisterAnswer&)>;

    explicit AnswerRouter(Session& session, QObject* parent = nullptr);

    // The last count read requests queued (just now, for camera) answer into sink.
    void divertQueuedReads(int count, int camera, Sink sink);
    bool diverting() const { return static_cast<bool>(sink_); }
    // Stops handing answers to the sink; the diverted reads still queued are answered into
    // nothing, never into the table.
    void abandon();

    // What the link reported.
    void take(const LinkExchange& step);
    void lineChanged(bool online);

    // A register answer the link took for the request that asked for it: into the table
    // through the parameter service, or to a diversion's sink.
    void takeAnswer(const LinkAnswer& answer);

signals:
    // An answer of camera went into the table (intoTable) or to a diversion's sink.
    void answerTaken(int camera, const orvex::RegisterAnswer& answer, bool intoTable);
    // Every diverted read is answered (complete) or was given up.
    void diversionEnded(bool complete);

private:
    // Former: a diverted read of a compare that has ended; its answer goes nowhere.
    enum class Owner { None, Panel, Diverted, Former };
    void route(const RegisterAnswer& answer);
    // Whose the answer of the read request leaving the head of the queue is.
    Owner nextOwner();
    int readsQueued() const;
    void reconcile();
    void checkEnd();

    Session& s_;
    Sink sink_;
    int camera_ = 0;
    int ahead_ = 0;  // reads queued before the diverted ones
    int left_ = 0;   // diverted reads not yet out of the queue
    int missed_ = 0;
    Owner owner_ = Owner::None;
    Owner givenUp_ = Owner::None;  // the last read request whose ACK never came
};

}  // namespace orvex

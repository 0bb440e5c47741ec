#include "app/AnswerRouter.h"

#include "app/Session.h"

namespace orvex {

AnswerRouter::AnswerRouter(Session& session, QObject* parent) : QObject(parent), s_(session) {}

int AnswerRouter::readsQueued() const {
    int n = 0;
    for (const QueuedFrame& f : s_.link.queue().frames()) {
        if (f.kind == 'R')
            ++n;
    }
    return n;
}

void AnswerRouter::divertQueuedReads(int count, int camera, Sink sink) {
    ahead_ = qMax(0, readsQueued() - count);
    left_ = count;
    missed_ = 0;
    camera_ = camera;
    sink_ = std::move(sink);
    // A late answer still owed to the compare before is not this one's.
    if (givenUp_ == Owner::Diverted)
        givenUp_ = Owner::Former;
}

void AnswerRouter::abandon() {
    if (!sink_)
        return;
    sink_ = nullptr;
    emit diversionEnded(false);
}

// Read requests that vanished from the queue without leaving its head (a cancel) are no
// longer awaited; the newest, the diverted ones, count first.
void AnswerRouter::reconcile() {
    const int excess = ahead_ + left_ - readsQueued();
    if (excess <= 0)
        return;
    const int fromLeft = qMin(excess, left_);
    left_ -= fromLeft;
    missed_ += fromLeft;
    ahead_ = qMax(0, ahead_ - (excess - fromLeft));
}

AnswerRouter::Owner AnswerRouter::nextOwner() {
    if (ahead_ > 0) {
        --ahead_;
        return Owner::Panel;
    }
    if (left_ > 0) {
        --left_;
        return Owner::Diverted;
    }
    return Owner::Panel;
}

void AnswerRouter::take(const LinkExchange& step) {
    switch (step.kind) {
        case LinkExchange::Acked:
            if (step.frameKind == 'R') {
                owner_ = nextOwner();
                givenUp_ = Owner::None;
            }
            break;
        case LinkExchange::AckTimedOut:
            // Its answer is not waited for; should it come all the same, it goes where the
            // request's would have gone.
            if (step.frameKind == 'R') {
                givenUp_ = nextOwner();
                if (givenUp_ == Owner::Diverted)
                    ++missed_;
                checkEnd();
            }
            break;
        case LinkExchange::AnswerTimedOut:
            if (owner_ == Owner::Diverted)
                ++missed_;
            owner_ = Owner::None;
            checkEnd();
            break;
        case LinkExchange::Queued:
        case LinkExchange::Merged:
            reconcile();
            checkEnd();
            break;
        default:
            break;
    }
}

void AnswerRouter::lineChanged(bool online) {
    // The answer awaited on the lost line will not come.
    if (online)
        return;
    if (owner_ == Owner::Diverted)
        ++missed_;
    owner_ = Owner::None;
    abandon();
}

void AnswerRouter::checkEnd() {
    if (sink_ && left_ == 0 && owner_ != Owner::Diverted) {
        sink_ = nullptr;
        emit diversionEnded(missed_ == 0);
    }
}

void AnswerRouter::route(const RegisterAnswer& answer) {
    // No owner: the answer of a read request whose ACK never came.
    const bool late = owner_ == Owner::None;
    const Owner owner = late ? givenUp_ : owner_;
    owner_ = Owner::None;
    givenUp_ = Owner::None;
    if (owner == Owner::Diverted) {
        if (sink_) {
            // Counted missed when its ACK did not come; the camera has answered it after all.
            if (late)
                --missed_;
            sink_(answer);
            emit answerTaken(camera_, answer, false);
        }
        checkEnd();
        return;
    }
    if (owner == Owner::Former)
        return;
    s_.parameters.applyAnswer(answer);
    emit answerTaken(s_.currentCamera, answer, true);
}

void AnswerRouter::takeAnswer(const LinkAnswer& taken) {
    RegisterAnswer a;
    a.group = taken.answer.group;
    a.address = taken.answer.address;
    a.data = taken.answer.data;
    route(a);
}

}  // namespace orvex

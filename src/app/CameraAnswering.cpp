/*
 * Keeps, for each camera, whether it answers, judged from the link's steps, and signals only when
 * that changes. A valid since time is what marks a camera as silent.
 */
#include "app/CameraAnswering.h"

namespace orvex {

void CameraAnswering::take(const LinkExchange& step) {
    const int camera = step.intent.camera;
    switch (step.kind) {
        case LinkExchange::AckTimedOut:
            mark(camera, false, QStringLiteral("No Acknowledge"));
            break;
        case LinkExchange::AnswerTimedOut:
            mark(camera, false, QStringLiteral("No Answer"));
            break;
        // A refusal counts as well: the camera did reply.
        case LinkExchange::Acked:
        case LinkExchange::Nakked:
        case LinkExchange::Answered:
            mark(camera, true, QString());
            break;
        default:
            break;
    }
}

void CameraAnswering::mark(int camera, bool answering, const QString& why) {
    if (camera < 0 || camera >= kCameras)
        return;
    Silence& s = silent_[camera];
    // Only a change gets past here, so a silent camera keeps its first time and reason: an
    // AnswerTimedOut after an AckTimedOut still reads "No Acknowledge".
    if (answering == !s.since.isValid())
        return;
    s = answering ? Silence{} : Silence{QDateTime::currentDateTimeUtc(), why};
    emit changed(camera, answering);
}

void CameraAnswering::forget() {
    // Going through mark() signals the cameras that were silent and no others.
    for (int c = 0; c < kCameras; ++c)
        mark(c, true, QString());
}

bool CameraAnswering::answering(int camera) const {
    // A number out of range counts as answering; testing it first keeps the index within silent_.
    return camera < 0 || camera >= kCameras || !silent_[camera].since.isValid();
}

CameraAnswering::Silence CameraAnswering::silence(int camera) const {
    return answering(camera) ? Silence{} : silent_[camera];
}

QList<int> CameraAnswering::notAnswering() const {
    QList<int> out;
    for (int c = 0; c < kCameras; ++c) {
        if (!answering(c))
            out << c;
    }
    return out;
}

}  // namespace orvex

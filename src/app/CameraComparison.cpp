/*
 * Reads the current camera's registers into a private copy of the table and lists the fields where
 * that copy and the panel's table disagree. start() takes the copy, queues the reads and has their
 * answers diverted to take(); the end of the diversion clears running_ and emits finished().
 * takeCameraValues() and sendPanelValues() both work from differences(), which compares with the
 * panel's table as it is at the call, so its result can change after the read is over.
 */
#include "app/CameraComparison.h"

#include "app/ParameterHistory.h"
#include "app/RegisterTransfer.h"
#include "app/Session.h"
#include "model/CarriedFields.h"
#include "model/ParameterText.h"

namespace orvex {

namespace {

int slotOf(EntryRef p) {
    return static_cast<int>(&ParameterOf(p) - kParameterRows);
}

}  // namespace

CameraComparison::CameraComparison(Session& session, ParameterHistory* history, QObject* parent)
    : QObject(parent), s_(session), history_(history) {
    connect(&s_.answers, &AnswerRouter::diversionEnded, this, [this](bool complete) {
        if (!running_)
            return;
        running_ = false;
        complete_ = complete;
        emit finished();
    });
}

bool CameraComparison::available() const {
    return s_.rules().form != FrameForm::OneWay && !s_.offline();
}

bool CameraComparison::start() {
    if (!available() || running_)
        return false;
    camera_ = s_.parameters.currentCamera();
    if (camera_ < 0 || camera_ >= kCameras)
        return false;
    copy_ = s_.table;
    fields_.clear();
    answers_.clear();
    answered_ = 0;
    complete_ = false;
    running_ = true;
    // The growth of the queue tells the router how many answers to divert: 3 frames before and 43
    // after make 40 reads.
    const int before = s_.link.queueLength();
    RequestAllSettings(s_.link);
    const int reads = s_.link.queueLength() - before;
    s_.answers.divertQueuedReads(reads, camera_, [this](const RegisterAnswer& a) { take(a); });
    return true;
}

void CameraComparison::take(const RegisterAnswer& answer) {
    // The mode comes from the copy, so once the camera's own iris mode is stored there, later
    // answers are decoded by it and not by the panel's.
    const int iris = copy_.work(Scene::IrisMode, camera_);
    ++answered_;
    answers_.append(answer);
    for (const CarriedField& f : FieldsOfAnswer(answer, iris)) {
        EntryValue(copy_, camera_, f.entry) = static_cast<qint16>(f.value);
        fields_.insert(slotOf(f.entry));
    }
}

QList<FieldDifference> CameraComparison::differences() const {
    QList<FieldDifference> out;
    if (s_.parameters.currentCamera() != camera_)
        return out;
    for (const ParameterRow& row : NumericParameters()) {
        // An unreported field still holds the panel's value from start(), which would pass for the
        // camera's if the panel has changed since.
        if (!fields_.contains(slotOf(row.entry)))
            continue;
        const int panel = EntryValue(s_.table, camera_, row.entry);
        const int camera = EntryValue(copy_, camera_, row.entry);
        if (panel == camera)
            continue;
        const TvSystem system = s_.settings.system;
        out.append({row.entry, panel, camera, ParameterLabel(row.entry),
                    ValueText(row.entry, panel, system), ValueText(row.entry, camera, system)});
    }
    return out;
}

void CameraComparison::takeCameraValues() {
    const QList<FieldDifference> diffs = differences();
    if (diffs.isEmpty())
        return;
    HistoryStep step(history_, tr("Take camera values"));
    // The camera's own answers, in the order they came (the iris mode before the iris level):
    // stored and shown as a block read stores them, nothing sent back.
    for (const RegisterAnswer& a : answers_) {
        // Looked up again for each answer, since applying the one before may have changed the
        // mode.
        const int iris = s_.table.work(Scene::IrisMode, camera_);
        bool differs = false;
        for (const CarriedField& f : FieldsOfAnswer(a, iris)) {
            for (const FieldDifference& d : diffs)
                differs = differs || d.entry == f.entry;
        }
        if (differs)
            s_.parameters.applyAnswer(a);
    }
    for (const FieldDifference& d : diffs)
        s_.confirmed.markConfirmed(camera_, d.entry, QStringLiteral("taken from the camera"));
}

int CameraComparison::sendPanelValues() {
    int sent = 0;
    // Counts the writes that were queued, so it can be lower than the number of differences.
    for (const FieldDifference& d : differences())
        sent += QueueFieldWrite(s_.link, s_.table, camera_, d.entry) ? 1 : 0;
    return sent;
}

}  // namespace orvex

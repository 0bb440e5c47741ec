#include "app/traffic/TrafficService.h"

#include "app/Session.h"
#include "app/traffic/TrafficText.h"
#include "link/Frames.h"

namespace orvex {

TrafficService::TrafficService(Session& session, const QString& logDirectory, QObject* parent)
    : QObject(parent), s_(session), logDirectory_(logDirectory) {
    recorder_.setTvSystem([this] { return s_.settings.system; });
    recorder_.setCameraLookup([this](const QByteArray& field) {
        for (int n = 1; n < kCameras; ++n) {
            if (CameraIdField(s_.table.cameraIds[n]) == field)
                return n;
        }
        return -1;
    });
    recorder_.setSink([this](const TrafficRow& row) { onRow(row); });
    batchTimer_.setSingleShot(true);
    batchTimer_.setInterval(kBatchMs);
    connect(&batchTimer_, &QTimer::timeout, this, &TrafficService::flush);
    connect(&s_, &Session::preferencesChanged, this, &TrafficService::update);
    // Every step is either put into words at once or kept as it came, for a window opened later.
    steps_ = connect(&s_, &Session::linkExchange, this, [this](const LinkExchange& step) {
        if (listening_)
            recorder_.take(step);
        else
            keep(KeptStep{recorder_.stamp(), step, -1});
    });
    line_ = connect(&s_, &Session::linkStateChanged, this, [this] {
        if (listening_)
            recorder_.lineChanged(!s_.offline());
        else
            keep(KeptStep{recorder_.stamp(), LinkExchange{}, s_.offline() ? 0 : 1});
    });
    answering_ = connect(&s_, &Session::answeringChanged, this, [this](int camera, bool answers) {
        if (listening_)
            recorder_.answeringChanged(camera, answers);
        else
            keep(KeptStep{recorder_.stamp(), LinkExchange{}, 2, camera, answers});
    });
    update();
}

TrafficService::~TrafficService() {
    disconnect(steps_);
    disconnect(line_);
    disconnect(answering_);
}

void TrafficService::keep(KeptStep&& step) {
    if (kept_.size() >= size_t(keptCapacity)) {
        kept_.pop_front();
        ++keptDropped_;
    }
    kept_.push_back(std::move(step));
}

void TrafficService::wordKept() {
    // Steps lost off the ring's start would pair wrongly with the exchange in progress.
    if (keptDropped_ > 0)
        recorder_.reset();
    replaying_ = true;
    for (const KeptStep& k : kept_) {
        if (k.line == 2)
            recorder_.answeringChanged(k.camera, k.answers, recorder_.stampTime(k.at));
        else if (k.line >= 0)
            recorder_.lineChanged(k.line == 1, recorder_.stampTime(k.at));
        else
            recorder_.take(k.step, recorder_.stampTime(k.at));
    }
    replaying_ = false;
    kept_.clear();
    keptDropped_ = 0;
    recorder_.lineChanged(!s_.offline());
}

QString TrafficService::logDirectory() const {
    return logDirectory_.isEmpty() ? TrafficLog::defaultDirectory() : logDirectory_;
}

void TrafficService::setWindowOpen(bool open) {
    windowOpen_ = open;
    update();
}

void TrafficService::setLogEnabled(bool on) {
    Preferences prefs = s_.storedPreferences();
    prefs.trafficLog = on;
    if (on)
        logFailed_ = false;  // asked again: try again
    s_.setPreferences(prefs);
    update();
}

void TrafficService::update() {
    const bool logWanted = s_.preferences().trafficLog && !logFailed_;
    if (logWanted && !log_) {
        log_ = std::make_unique<TrafficLog>(logDirectory(), logLimits);
        connect(log_.get(), &TrafficLog::failed, this, &TrafficService::onLogFailed);
    } else if (!logWanted && log_) {
        log_.reset();
    }
    const bool listen = windowOpen_ || log_;
    if (listen == listening_)
        return;
    listening_ = listen;
    // From now on in words, beginning with what was kept; or kept again from here.
    if (listen)
        wordKept();
}

void TrafficService::flush() {
    batchTimer_.stop();
    QList<TrafficRow> rows;
    rows.swap(batch_);
    model_.append(rows);
}

void TrafficService::onRow(const TrafficRow& row) {
    batch_.append(row);
    if (!batchTimer_.isActive())
        batchTimer_.start();
    // The log file holds what came while it was on; what was kept before goes to the window.
    if (log_ && !replaying_)
        log_->append(TrafficCsvLine(row));
}

void TrafficService::onLogFailed(const QString& message) {
    if (logFailed_)
        return;
    logFailed_ = true;
    // The writer thread has ended and closed the file; the log goes once this call is over.
    log_.release()->deleteLater();
    update();
    s_.prompter().MsgBox(message, Prompter::Exclamation, QStringLiteral("Traffic log"));
    emit logStopped(message);
}

}  // namespace orvex

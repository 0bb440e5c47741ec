#include "app/traffic/TrafficService.h"

#include "app/Session.h"
#include "app/traffic/TrafficText.h"
#include "link/Frames.h"

namespace orvex {

TrafficService::TrafficService(Session& session, const QString& logDirectory, QObject* parent)
    : QObject(parent), s_(session), logDirectory_(logDirectory) {
    recorder_.setCamSystem([this] { return s_.settings.CamSystem; });
    recorder_.setCameraLookup([this](const QByteArray& field) {
        for (int n = 1; n < kCameras; ++n) {
            if (CameraIdField(s_.table.CamId[n]) == field)
                return n;
        }
        return -1;
    });
    recorder_.setSink([this](const TrafficRow& row) { onRow(row); });
    batchTimer_.setSingleShot(true);
    batchTimer_.setInterval(kBatchMs);
    connect(&batchTimer_, &QTimer::timeout, this, &TrafficService::flush);
    connect(&s_, &Session::preferencesChanged, this, &TrafficService::update);
    update();
}

TrafficService::~TrafficService() {
    disconnect(steps_);
    disconnect(line_);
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
    if (listen) {
        steps_ = connect(&s_, &Session::linkExchange, this,
                         [this](const LinkExchange& step) { recorder_.take(step); });
        line_ = connect(&s_, &Session::linkStateChanged, this,
                        [this] { recorder_.lineChanged(!s_.offline()); });
        recorder_.lineChanged(!s_.offline());
    } else {
        disconnect(steps_);
        disconnect(line_);
        recorder_.reset();
    }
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
    if (log_)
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

#pragma once

#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>

#include "app/traffic/TrafficLog.h"
#include "app/traffic/TrafficModel.h"
#include "app/traffic/TrafficRecorder.h"

namespace orvex {

class Session;

// The traffic log of one session: listens to the link only while someone wants the rows (the
// Traffic window is open, or the log file is on in the preferences), so that with neither the
// link's steps are not even put into words. Rows go to the window's model and, when on, to
// the log file.
class TrafficService : public QObject {
    Q_OBJECT
public:
    // logDirectory: where the log file goes; empty: the user's data directory.
    explicit TrafficService(Session& session, const QString& logDirectory = QString(),
                            QObject* parent = nullptr);
    ~TrafficService() override;

    // Rows reach the model in batches (kBatchMs), so that a burst of exchanges costs the
    // window one repaint; asking for the model hands it what is waiting first.
    TrafficModel& model() {
        flush();
        return model_;
    }
    const TrafficModel& model() const {
        const_cast<TrafficService*>(this)->flush();
        return model_;
    }
    static constexpr int kBatchMs = 100;
    TrafficRecorder& recorder() { return recorder_; }
    // The log file in use, or nullptr when the log is off or has stopped.
    TrafficLog* log() const { return log_.get(); }
    QString logDirectory() const;

    void setWindowOpen(bool open);
    bool listening() const { return listening_; }
    // Turns the log preference on or off for this session (the caller stores it).
    void setLogEnabled(bool on);

    TrafficLog::Limits logLimits;

signals:
    // The log file could not be written and has stopped (already shown to the user).
    void logStopped(const QString& message);

private:
    void update();
    void flush();
    void onRow(const TrafficRow& row);
    void onLogFailed(const QString& message);

    Session& s_;
    QString logDirectory_;
    TrafficRecorder recorder_;
    TrafficModel model_;
    QList<TrafficRow> batch_;
    QTimer batchTimer_;
    std::unique_ptr<TrafficLog> log_;
    bool logFailed_ = false;
    bool windowOpen_ = false;
    bool listening_ = false;
    QMetaObject::Connection steps_;
    QMetaObject::Connection line_;
};

}  // namespace orvex

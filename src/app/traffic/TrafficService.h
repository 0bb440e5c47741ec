#pragma once

#include <QList>
#include <QObject>
#include <QTimer>
#include <deque>
#include <memory>

#include "app/traffic/TrafficLog.h"
#include "app/traffic/TrafficModel.h"
#include "app/traffic/TrafficRecorder.h"

namespace orvex {

class Session;

// The traffic log of one session. While someone wants the rows (the Traffic window is open,
// or the log file is on in the preferences) every step of the link is put into words at once;
// with neither, the last steps are only kept as they came (a copy each, no words), and put
// into words when the window opens, so that a window opened after a fault shows it. Rows go to
// the window's model and, when on, to the log file.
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
    // True while the steps are put into words as they come.
    bool listening() const { return listening_; }
    // Steps kept while nobody listens: about as many exchanges as the window shows (three
    // steps to an exchange). The oldest go first.
    static constexpr int kKeptSteps = 3 * TrafficModel::kDefaultCapacity;
    int keptCapacity = kKeptSteps;
    int keptSteps() const { return static_cast<int>(kept_.size()); }
    // Turns the log preference on or off for this session (the caller stores it).
    void setLogEnabled(bool on);

    TrafficLog::Limits logLimits;

signals:
    // The log file could not be written and has stopped (already shown to the user).
    void logStopped(const QString& message);

private:
    struct KeptStep {
        qint64 at;  // the recorder's stamp
        LinkExchange step;
        int line;  // -1: a step; 0 or 1: the line went away or came back instead; 2: a camera
        int camera = -1;  // stopped answering or answers again
        bool answers = true;
    };
    void keep(KeptStep&& step);
    void wordKept();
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
    bool replaying_ = false;
    std::deque<KeptStep> kept_;
    qint64 keptDropped_ = 0;
    QMetaObject::Connection steps_;
    QMetaObject::Connection line_;
    QMetaObject::Connection answering_;
};

}  // namespace orvex

#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace orvex {

struct TrafficLogLimits {
    qint64 fileBytes = 4 * 1024 * 1024;  // a file is rotated before it grows past this
    int keptFiles = 4;                   // rotated files kept beside the current one
    int pendingLines = 10000;            // lines waiting for the disk; more are counted lost
};

// The continuous traffic log: one CSV line per exchange, appended by a writer thread so that a
// slow or stalled disk never holds the link. The file is rotated by size (traffic.csv becomes
// traffic.1.csv, and so on) and a few old files are kept. The first failure (a full disk, a
// directory that cannot be written) is reported once; logging stops, the link goes on.
class TrafficLog : public QObject {
    Q_OBJECT
public:
    using Limits = TrafficLogLimits;

    static QString fileName() { return QStringLiteral("traffic.csv"); }
    // The user's data directory.
    static QString defaultDirectory();

    explicit TrafficLog(const QString& directory, Limits limits = Limits(),
                        QObject* parent = nullptr);
    ~TrafficLog() override;

    QString directory() const { return dir_; }
    QString filePath() const;
    // The path of a rotated file, 1 the newest.
    QString rotatedPath(int n) const;

    // Queues the line for the writer; never waits for the disk.
    void append(const QByteArray& line);
    // Waits until every queued line is written or logging has stopped.
    void drain();
    // Empty while the log works; the reason once it has stopped.
    QString failure() const;

signals:
    // Once, from the window thread's event loop: the log has stopped.
    void failed(const QString& message);

private:
    void run();
    bool writeLine(const QByteArray& line);
    bool openFile();
    bool rotate();
    void fail(const QString& reason);

    QString dir_;
    Limits limits_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<QByteArray> pending_;
    qint64 lost_ = 0;
    bool busy_ = false;
    bool stop_ = false;
    QString failure_;
    // Writer thread only.
    std::unique_ptr<QFile> file_;
    qint64 size_ = 0;
    std::thread writer_;
};

}  // namespace orvex

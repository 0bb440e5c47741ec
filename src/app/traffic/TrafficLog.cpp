/*
 * Appends CSV lines to a size-limited file from a thread of its own. append puts a line in the
 * queue under the mutex and wakes the writer; run takes the whole queue at once and writes it with
 * the mutex released, opening and rotating the file as needed. The queue, the counters and the
 * failure text are shared under the mutex, while the file and its size belong to the writer. The
 * first error goes through fail, which ends the logging for good.
 */
#include "app/traffic/TrafficLog.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "app/traffic/TrafficText.h"
#include "model/FileIo.h"

namespace orvex {

QString TrafficLog::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// The thread starts in the body, when the members it uses have been initialised. The file is not
// opened until the first line is written.
TrafficLog::TrafficLog(const QString& directory, Limits limits, QObject* parent)
    : QObject(parent), dir_(directory), limits_(limits) {
    writer_ = std::thread([this] { run(); });
}

// run leaves its loop only once the queue is empty, so lines already queued are still written and
// the join can wait for the disk.
TrafficLog::~TrafficLog() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

QString TrafficLog::filePath() const {
    return QDir(dir_).filePath(fileName());
}

QString TrafficLog::rotatedPath(int n) const {
    return QDir(dir_).filePath(QStringLiteral("traffic.%1.csv").arg(n));
}

// The limit counts lines still in the queue, not the batch the writer has already taken. After a
// failure lines are dropped without being counted.
void TrafficLog::append(const QByteArray& line) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_.isEmpty())
            return;
        if (static_cast<int>(pending_.size()) >= limits_.pendingLines) {
            ++lost_;
            return;
        }
        pending_.push_back(line);
    }
    wake_.notify_one();
}

void TrafficLog::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    // An empty queue is not enough: busy_ covers the batch that run has taken out but not finished
    // writing.
    idle_.wait(lock, [this] { return (pending_.empty() && !busy_) || !failure_.isEmpty(); });
}

QString TrafficLog::failure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

void TrafficLog::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !pending_.empty(); });
        if (pending_.empty() && stop_) {
            file_.reset();
            return;
        }
        std::deque<QByteArray> lines;
        // The swap empties the queue in one step, so append is held up just for that moment and
        // not for the writes. The lost count is taken and zeroed under the same lock, so each lost
        // line is reported once.
        lines.swap(pending_);
        const qint64 lost = lost_;
        lost_ = 0;
        busy_ = true;
        lock.unlock();
        bool ok = true;
        if (lost > 0) {
            TrafficRow note;
            note.time = QDateTime::currentDateTime();
            note.result =
                QStringLiteral("%1 exchanges not logged: the disk was too slow").arg(lost);
            ok = writeLine(TrafficCsvLine(note));
        }
        for (const QByteArray& line : lines) {
            if (!ok)
                break;
            ok = writeLine(line);
        }
        // writeLine had to run unlocked, since fail takes this mutex itself. On failure the notice
        // below releases a waiting drain, and the thread ends.
        lock.lock();
        busy_ = false;
        if (!ok) {
            pending_.clear();
            idle_.notify_all();
            file_.reset();
            return;
        }
        if (pending_.empty())
            idle_.notify_all();
    }
}

// Call this without holding mutex_, which is not recursive. The reason is stored before the signal
// is queued, so a slot on failed already finds it in failure().
void TrafficLog::fail(const QString& reason) {
    const QString message =
        QStringLiteral(
            "The traffic log could not be written; logging has stopped, the link goes "
            "on.\n") +
        reason;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = message;
    }
    file_.reset();
    // Queued to the thread this object lives in, so slots do not run on the writer thread. Qt
    // drops the call if the object is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, message] { emit failed(message); }, Qt::QueuedConnection);
}

bool TrafficLog::openFile() {
    if (!QDir().mkpath(dir_)) {
        fail(dir_ + QStringLiteral(": the directory could not be made"));
        return false;
    }
    // Unbuffered: every line is one write, so a full disk shows at the line that meets it. A
    // FIFO or a device in the log's place is refused, never written to.
    file_ = std::make_unique<QFile>();
    const QString problem = OpenForAppend(filePath(), file_.get());
    if (!problem.isEmpty()) {
        fail(problem);
        return false;
    }
    // A file left from an earlier run is continued: its size counts towards the limit, and it gets
    // no second header.
    size_ = file_->size();
    return true;
}

bool TrafficLog::rotate() {
    file_.reset();
    QFile::remove(rotatedPath(limits_.keptFiles));
    for (int n = limits_.keptFiles - 1; n >= 1; --n)
        QFile::rename(rotatedPath(n), rotatedPath(n + 1));
    if (limits_.keptFiles > 0) {
        QFile::rename(filePath(), rotatedPath(1));
    } else {
        QFile::remove(filePath());
    }
    return openFile();
}

// The line is written as given, so it must bring its own line end.
bool TrafficLog::writeLine(const QByteArray& line) {
    if (!file_ && !openFile())
        return false;
    // With a limit of 4194304 bytes, a file of 4194200 and a line of 150 would reach 4194350, so
    // the file is rotated first. An empty file is not rotated, which lets a line longer than the
    // limit through.
    if (size_ > 0 && size_ + line.size() > limits_.fileBytes && !rotate())
        return false;
    QByteArray bytes = line;
    if (size_ == 0)
        bytes.prepend(TrafficCsvHeader());
    const qint64 n = file_->write(bytes);
    if (n != bytes.size()) {
        fail(filePath() + QStringLiteral(": ") + file_->errorString());
        return false;
    }
    size_ += n;
    return true;
}

}  // namespace orvex

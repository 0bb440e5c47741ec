/*
 * Plays a serial port from memory. Reads take scripted chunks in the order they were fed, writes
 * are kept for inspection, and the control calls are logged as text and return results the test
 * has set. The arrive, failure and loss helpers change the state first and then raise the matching
 * report, so that a handler called from it finds the new state. Reading and writing do not look at
 * whether the port is open.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "link/PortErrors.h"
#include "link/SerialPort.h"

namespace orvex::test {

// A port that records what is written and hands out scripted chunks on read.
class FakeSerialPort : public SerialPort {
public:
    int open(const QString& name, int rxQueue, int txQueue) override {
        // Logged before the result is examined, so failed attempts show up in calls as well.
        calls << QStringLiteral("open %1 %2 %3").arg(name).arg(rxQueue).arg(txQueue);
        // A negative result leaves the port closed; zero or more opens it.
        if (openResult < 0)
            return openResult;
        open_ = true;
        return openResult;
    }
    int close() override {
        calls << QStringLiteral("close");
        if (!open_)
            return IE_NOPEN;
        // The port counts as closed even if closeResult is an error, so a second close() returns
        // IE_NOPEN.
        open_ = false;
        return closeResult;
    }
    bool isOpen() const override { return open_; }
    int flush(int queue) override {
        calls << QStringLiteral("flush %1").arg(queue);
        return flushResult;
    }
    int setState(const LineSettings& s) override {
        calls << QStringLiteral("state %1 %2%3%4")
                     .arg(s.baud)
                     .arg(s.dataBits)
                     .arg(s.parity)
                     .arg(s.stopBits);
        return stateResult;
    }
    int setDtr(bool raised) override {
        calls << (raised ? QStringLiteral("dtr on") : QStringLiteral("dtr off"));
        return dtrResult;
    }
    int read(char* buffer, int maxBytes) override {
        ++reads;
        if (chunks.isEmpty())
            return 0;
        QByteArray chunk = chunks.takeFirst();
        // Compared before the size check, so the marker is consumed whole even when maxBytes is
        // shorter than it.
        if (chunk == readErrorMarker())
            return -1;
        // The rest goes back to the front to keep the byte order: a chunk of 10 read with maxBytes
        // 4 comes out as 4, 4 and 2.
        if (chunk.size() > maxBytes) {
            chunks.prepend(chunk.mid(maxBytes));
            chunk.truncate(maxBytes);
        }
        std::copy(chunk.begin(), chunk.end(), buffer);
        return static_cast<int>(chunk.size());
    }
    int write(const QByteArray& bytes) override {
        // Recorded before the failure check, so frames() and replies() include writes that were
        // reported as failed.
        written << bytes;
        if (failWrites)
            return -1;
        return static_cast<int>(bytes.size());
    }
    quint16 takeErrorWord() override {
        // Taking the word clears it, so a second call returns 0 unless another failure came in
        // between.
        const quint16 w = errorWord;
        errorWord = 0;
        return w;
    }
    QString failureDetail() const override { return detail; }
    void setLineOverride(const QString& line) override { lineOverride = line; }

    // Test controls.
    void feed(const QByteArray& chunk) { chunks << chunk; }
    // Bytes arriving on the line: fed, and the port's ready-read raised.
    void arrive(const QByteArray& chunk) {
        feed(chunk);
        reportReadyRead();
    }
    void feedReadError() { chunks << readErrorMarker(); }
    void arriveReadError() {
        feedReadError();
        reportReadyRead();
    }
    void setOpen(bool open) { open_ = open; }
    // A write failure the line reports after write() returned.
    void failAfterWrite(quint16 word) {
        // Bits add up until taken: 0x01 followed by 0x04 is read as 0x05.
        errorWord |= word;
        reportWriteError();
    }
    void loseDevice() {
        // No "close" is logged here, and a later close() returns IE_NOPEN.
        open_ = false;
        reportLost();
    }
    // Frames written, without the single ACK/NAK bytes the panel answers with.
    QList<QByteArray> frames() const {
        QList<QByteArray> out;
        for (const QByteArray& w : written) {
            if (w.size() > 1)
                out << w;
        }
        return out;
    }
    QByteArray replies() const {
        QByteArray out;
        for (const QByteArray& w : written) {
            // Sorted by length alone, whatever the byte is; an empty write appears in neither
            // list.
            if (w.size() == 1)
                out += w;
        }
        return out;
    }

    QList<QByteArray> chunks;
    QList<QByteArray> written;
    QString lineOverride;
    QStringList calls;
    int openResult = 0;
    int closeResult = 0;
    int flushResult = 0;
    int stateResult = 0;
    int dtrResult = 0;
    bool failWrites = false;
    quint16 errorWord = 0;
    QString detail;
    int reads = 0;

private:
    // A chunk fed with exactly these bytes is taken as a read error, not as data.
    static QByteArray readErrorMarker() { return QByteArrayLiteral("\xFF<read error>\xFF"); }
    bool open_ = false;
};

}  // namespace orvex::test

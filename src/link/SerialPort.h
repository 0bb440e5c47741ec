#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace orvex {

// Line settings the panel asks for: always 8 data bits, no parity, one stop bit.
struct LineSettings {
    qint32 baud = 9600;
    int dataBits = 8;
    char parity = 'N';
    int stopBits = 1;
};

// Negative results follow the open-error codes of PortErrors.h.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Opens the port by its panel name ("COM1"); returns an identifier >= 0 or an open-error code.
    virtual int open(const QString& name, int rxQueue, int txQueue) = 0;
    // The same when the panel opens the port again on its own after it was lost: a device that
    // another program holds by then (a reused name) is refused with IE_OPEN and the holder in
    // failureDetail(), so that the panel never shares a line with it.
    virtual int reopen(const QString& name, int rxQueue, int txQueue) {
        return open(name, rxQueue, txQueue);
    }
    virtual int close() = 0;
    virtual bool isOpen() const = 0;
    // 0 discards the transmit buffer, 1 the receive buffer.
    virtual int flush(int queue) = 0;
    virtual int setState(const LineSettings& settings) = 0;
    virtual int setDtr(bool raised) = 0;
    // Never blocks; returns the number of bytes read, or a negative value on a read error.
    virtual int read(char* buffer, int maxBytes) = 0;
    virtual int write(const QByteArray& bytes) = 0;
    // The error word gathered since the last call, then cleared.
    virtual quint16 takeErrorWord() = 0;
    // The device behind the name and the system's own words for the last failure, for the
    // second line of an error box ("/dev/ttyUSB0: Permission denied").
    virtual QString failureDetail() const = 0;

    // A line that takes the place of the port name's own device from the next open on: a
    // device path or a network line ("tcp://host:port"); empty for the name's own device.
    // Ports that can reach only one kind of line ignore it.
    virtual void setLineOverride(const QString& line) { Q_UNUSED(line); }

    // Called once when an open port fails under the panel (device unplugged).
    void setLostHandler(std::function<void()> handler) { lostHandler_ = std::move(handler); }
    // Called when the line reports a write failure after write() had returned (the bytes were
    // only buffered then); the failure is in the error word.
    void setWriteErrorHandler(std::function<void()> handler) {
        writeErrorHandler_ = std::move(handler);
    }
    // Called when a port whose open() completes later (a network line connecting) is ready.
    void setOpenedHandler(std::function<void()> handler) { openedHandler_ = std::move(handler); }
    // Called when a port finds a fault after the call that caused it had returned (a server
    // refusing the line settings); takeErrorWord() and failureDetail() say what it was.
    void setFaultHandler(std::function<void()> handler) { faultHandler_ = std::move(handler); }
    // Called whenever new bytes have arrived and read() would return them.
    void setReadyReadHandler(std::function<void()> handler) {
        readyReadHandler_ = std::move(handler);
    }

protected:
    void reportLost() {
        if (lostHandler_)
            lostHandler_();
    }
    void reportWriteError() {
        if (writeErrorHandler_)
            writeErrorHandler_();
    }
    void reportOpened() {
        if (openedHandler_)
            openedHandler_();
    }
    void reportFault() {
        if (faultHandler_)
            faultHandler_();
    }
    void reportReadyRead() {
        if (readyReadHandler_)
            readyReadHandler_();
    }

private:
    std::function<void()> lostHandler_;
    std::function<void()> writeErrorHandler_;
    std::function<void()> openedHandler_;
    std::function<void()> faultHandler_;
    std::function<void()> readyReadHandler_;
};

}  // namespace orvex

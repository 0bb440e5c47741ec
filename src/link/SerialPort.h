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

    // Called once when an open port fails under the panel (device unplugged).
    void setLostHandler(std::function<void()> handler) { lostHandler_ = std::move(handler); }
    // Called whenever new bytes have arrived and read() would return them.
    void setReadyReadHandler(std::function<void()> handler) {
        readyReadHandler_ = std::move(handler);
    }

protected:
    void reportLost() {
        if (lostHandler_)
            lostHandler_();
    }
    void reportReadyRead() {
        if (readyReadHandler_)
            readyReadHandler_();
    }

private:
    std::function<void()> lostHandler_;
    std::function<void()> readyReadHandler_;
};

}  // namespace orvex

#pragma once

#include <QSerialPort>
#include <QString>
#include <QTimer>

#include "link/SerialPort.h"

namespace orvex {

// The device behind a panel port name: ORVX_COM1..3 from the environment when set,
// otherwise /dev/ttyS0..2 on Linux and the name itself on Windows.
QString ResolveDevice(const QString& portName);

// SerialPort over Qt SerialPort.
class QtSerialPort : public SerialPort {
public:
    QtSerialPort();
    ~QtSerialPort() override;

    int open(const QString& name, int rxQueue, int txQueue) override;
    int reopen(const QString& name, int rxQueue, int txQueue) override;
    int close() override;
    bool isOpen() const override;
    int flush(int queue) override;
    int setState(const LineSettings& settings) override;
    int setDtr(bool raised) override;
    int read(char* buffer, int maxBytes) override;
    int write(const QByteArray& bytes) override;
    quint16 takeErrorWord() override;
    QString failureDetail() const override;

    QString devicePath() const { return device_; }

    // Where the Qt port's error signal lands (public, so that tests can play the line's
    // errors).
    void onError(QSerialPort::SerialPortError error);

private:
    int openDevice(const QString& name, int rxQueue, bool refuseShared);
    void remember(const QString& reason);
    void markLost();
    void probe();

    QSerialPort port_;
    QString device_;
    QString reason_;
    quint16 errorWord_ = 0;
    bool lost_ = false;
    // A write failure that arrives after write() returned is reported once; Qt may repeat it
    // for every buffered write, so the next one is reported only after bytes went out again.
    bool writeErrorReported_ = false;
    // While the line is silent, a look at the device once a second tells a quiet camera from
    // a device that is gone (some drivers just stop delivering bytes when unplugged).
    QTimer probe_;
    bool heardSinceProbe_ = false;
};

}  // namespace orvex

#pragma once

#include "link/NetworkPort.h"
#include "link/QtSerialPort.h"
#include "link/SerialPort.h"

namespace orvex {

// The panel's port: the local serial device behind a port name, or a network line when the
// name's device (ORVX_COM1..3) or the line override names one. Forwards every call to the
// one in use.
class LinePort : public SerialPort {
public:
    LinePort();
    ~LinePort() override;

    void setLineOverride(const QString& line) override { override_ = line.trimmed(); }
    QString lineOverride() const { return override_; }

    int open(const QString& name, int rxQueue, int txQueue) override;
    int reopen(const QString& name, int rxQueue, int txQueue) override;
    int close() override { return active_->close(); }
    bool isOpen() const override { return active_->isOpen(); }
    int flush(int queue) override { return active_->flush(queue); }
    int setState(const LineSettings& settings) override { return active_->setState(settings); }
    int setDtr(bool raised) override { return active_->setDtr(raised); }
    int read(char* buffer, int maxBytes) override { return active_->read(buffer, maxBytes); }
    int write(const QByteArray& bytes) override { return active_->write(bytes); }
    quint16 takeErrorWord() override { return active_->takeErrorWord(); }
    QString failureDetail() const override { return active_->failureDetail(); }

    bool onNetwork() const { return active_ == &network_; }

private:
    int openLine(const QString& name, int rxQueue, int txQueue, bool again);

    QtSerialPort local_;
    NetworkPort network_;
    SerialPort* active_ = &local_;
    QString override_;
};

}  // namespace orvex

#pragma once

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <memory>

#include "link/NetworkLine.h"
#include "link/SerialPort.h"
#include "link/TelnetCodec.h"

class QTcpSocket;

namespace orvex {

// SerialPort over a TCP connection to a serial device server: raw bytes ("tcp://host:port")
// or Telnet with the COM-PORT option ("rfc2217://host:port"), which carries the line settings
// and DTR to the far end. Lives in the event loop: open() starts the connection and returns at
// once; the port counts as open when the connection (and, for RFC 2217, the server's answer
// to the option) is there. Failures while connecting or later are a lost device, reported
// once until a connection succeeds again.
class NetworkPort : public SerialPort {
public:
    // Connecting, with the name lookup and the option answer, gets this long.
    static constexpr int kConnectTimeoutMs = 3000;
    // A peer that stops answering TCP keep-alives is gone after about idle + count * interval.
    static constexpr int kKeepAliveIdleS = 4;
    static constexpr int kKeepAliveIntervalS = 1;
    static constexpr int kKeepAliveCount = 3;
    // Bytes held for the link beyond this are dropped and flagged as a receive overflow.
    static constexpr int kMaxReceiveHeld = 64 * 1024;

    NetworkPort();
    ~NetworkPort() override;

    // The name is "tcp://host:port" or "rfc2217://host:port".
    int open(const QString& name, int rxQueue, int txQueue) override;
    int close() override;
    bool isOpen() const override;
    int flush(int queue) override;
    int setState(const LineSettings& settings) override;
    int setDtr(bool raised) override;
    int read(char* buffer, int maxBytes) override;
    int write(const QByteArray& bytes) override;
    quint16 takeErrorWord() override;
    QString failureDetail() const override;

    bool connecting() const { return state_ == State::Connecting; }

private:
    enum class State { Closed, Connecting, Open, Lost };

    void startConnection();
    void onConnected();
    void onBytes();
    void onDisconnected(const QString& reason);
    void becomeOpen();
    void fail(const QString& reason);
    void sendLine(const QByteArray& bytes);
    void sendSettings();
    void checkNegotiation();
    void dropSocket();

    NetworkLine line_;
    QString lineText_;
    State state_ = State::Closed;
    std::unique_ptr<QTcpSocket> socket_;
    QTimer connectTimer_;
    TelnetCodec codec_;
    QByteArray received_;
    QString reason_;
    quint16 errorWord_ = 0;
    bool lossReported_ = false;
    bool refusalReported_ = false;
    bool lossPending_ = false;
    int baudAnswersSeen_ = 0;
    bool haveSettings_ = false;
    LineSettings settings_;
    bool dtrRaised_ = false;
    bool dtrSet_ = false;
};

}  // namespace orvex

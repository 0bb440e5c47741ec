#pragma once

#include <QByteArray>
#include <QString>

#include "link/SerialPort.h"

namespace orvex {

// The Telnet side of a network line with the COM-PORT option (RFC 2217), as a client:
// negotiation, IAC escaping both ways and the line-setting commands. Bytes in, bytes out; the
// socket belongs to the caller.
class TelnetCodec {
public:
    enum class ComPort { Asked, Accepted, Refused };

    // Telnet bytes and option numbers used here.
    static constexpr unsigned char kIac = 255;
    static constexpr unsigned char kDont = 254;
    static constexpr unsigned char kDo = 253;
    static constexpr unsigned char kWont = 252;
    static constexpr unsigned char kWill = 251;
    static constexpr unsigned char kSb = 250;
    static constexpr unsigned char kSe = 240;
    static constexpr unsigned char kBinary = 0;
    static constexpr unsigned char kSga = 3;
    static constexpr unsigned char kComPortOption = 44;
    // COM-PORT commands, client to server; the server answers with the same number + 100.
    static constexpr unsigned char kSetBaudRate = 1;
    static constexpr unsigned char kSetDataSize = 2;
    static constexpr unsigned char kSetParity = 3;
    static constexpr unsigned char kSetStopSize = 4;
    static constexpr unsigned char kSetControl = 5;
    static constexpr unsigned char kServerOffset = 100;
    // A sub-negotiation longer than this is no COM-PORT answer: the rest of it is dropped.
    static constexpr int kMaxSubnegotiation = 64;

    // What the client says first: binary both ways, no go-ahead, and the COM-PORT option.
    QByteArray start();

    // Takes bytes from the server: appends the line's own bytes to *data and anything the
    // client must answer to *reply.
    void receive(const char* bytes, int n, QByteArray* data, QByteArray* reply);

    // The line's bytes, ready for the server (IAC doubled; CR NUL while not binary).
    QByteArray encode(const QByteArray& data) const;

    // 8 data bits, parity, stop bits, no flow control and the baud rate, in that order.
    QByteArray lineSettings(const LineSettings& s);
    QByteArray dtr(bool raised) const;

    ComPort comPort() const { return comPort_; }
    // A baud rate the server reported back that differs from the one asked for, or 0.
    qint32 answeredBaud() const { return answeredBaud_; }
    qint32 askedBaud() const { return askedBaud_; }
    // Counts the server's answers to SET-BAUDRATE, so a caller can see a new one arrive.
    int baudAnswers() const { return baudAnswers_; }

private:
    // Option state on one side of the connection (a small form of RFC 1143's Q method).
    enum class Opt : unsigned char { No, Asked, Yes };

    void onCommand(unsigned char verb, unsigned char option, QByteArray* reply);
    void onSubnegotiation();
    static bool weOffer(unsigned char option);
    static bool weAccept(unsigned char option);
    static void command(QByteArray* out, unsigned char verb, unsigned char option);
    QByteArray comPortCommand(unsigned char cmd, const QByteArray& value) const;

    enum class State { Data, Iac, Verb, Sb, SbIac };
    State state_ = State::Data;
    unsigned char verb_ = 0;
    QByteArray sb_;
    bool sbOverflow_ = false;
    bool crSeen_ = false;
    Opt local_[256] = {};   // what we do (WILL/WONT)
    Opt remote_[256] = {};  // what the server does (DO/DONT)
    // Options already turned down: asking again changes no state, so it gets no answer.
    bool declinedLocal_[256] = {};
    bool declinedRemote_[256] = {};
    ComPort comPort_ = ComPort::Asked;
    qint32 askedBaud_ = 0;
    qint32 answeredBaud_ = 0;
    int baudAnswers_ = 0;
};

}  // namespace orvex

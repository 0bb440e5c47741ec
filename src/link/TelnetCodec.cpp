/*
 * Translates between the socket's Telnet bytes and the plain bytes of the serial line. receive()
 * is a byte-at-a-time state machine whose state outlives the call, so a command may be split over
 * two reads; it hands option verbs to onCommand() and finished sub-negotiations to
 * onSubnegotiation(). The option tables onCommand() keeps also decide the CR handling:
 * remote_[kBinary] for incoming bytes, local_[kBinary] for encode(). Outgoing commands are only
 * returned, so the caller must send them, beginning with start().
 */
#include "link/TelnetCodec.h"

namespace orvex {

namespace {

// Most significant byte first, as the baud rate command carries it: 9600 (2580h) becomes 00 00 25
// 80.
QByteArray be32(qint32 v) {
    QByteArray b(4, '\0');
    const auto u = static_cast<quint32>(v);
    b[0] = static_cast<char>(u >> 24);
    b[1] = static_cast<char>(u >> 16);
    b[2] = static_cast<char>(u >> 8);
    b[3] = static_cast<char>(u);
    return b;
}

constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kParityCode[] = {'N', 'O', 'E', 'M', 'S'};  // codes 1..5

}  // namespace

bool TelnetCodec::weOffer(unsigned char option) {
    return option == kBinary || option == kSga || option == kComPortOption;
}

bool TelnetCodec::weAccept(unsigned char option) {
    // Not ECHO: a camera line must not come back at us.
    return option == kBinary || option == kSga;
}

void TelnetCodec::command(QByteArray* out, unsigned char verb, unsigned char option) {
    out->append(static_cast<char>(kIac));
    out->append(static_cast<char>(verb));
    out->append(static_cast<char>(option));
}

// Only options still in state No are sent, so a second call does not repeat a pending or agreed
// one. A fresh codec yields five commands, 15 bytes. The Asked mark lets onCommand() tell an
// answer from a request.
QByteArray TelnetCodec::start() {
    QByteArray out;
    for (unsigned char o : {kBinary, kSga, kComPortOption}) {
        if (local_[o] == Opt::No) {
            local_[o] = Opt::Asked;
            command(&out, kWill, o);
        }
    }
    for (unsigned char o : {kBinary, kSga}) {
        if (remote_[o] == Opt::No) {
            remote_[o] = Opt::Asked;
            command(&out, kDo, o);
        }
    }
    return out;
}

void TelnetCodec::onCommand(unsigned char verb, unsigned char o, QByteArray* reply) {
    switch (verb) {
        case kDo:
            if (local_[o] == Opt::Yes)
                break;
            if (weOffer(o)) {
                // From Asked, this DO answers our own WILL and gets no reply; acknowledging an
                // answer could keep both ends replying forever.
                if (local_[o] == Opt::No)
                    command(reply, kWill, o);
                local_[o] = Opt::Yes;
            } else if (!declinedLocal_[o]) {
                declinedLocal_[o] = true;
                command(reply, kWont, o);
            }
            break;
        case kDont:
            // Only leaving Yes is confirmed; a DONT while Asked is just the refusal of our offer.
            if (local_[o] == Opt::Yes)
                command(reply, kWont, o);
            local_[o] = Opt::No;
            break;
        case kWill:
            if (remote_[o] == Opt::Yes)
                break;
            if (weAccept(o)) {
                if (remote_[o] == Opt::No)
                    command(reply, kDo, o);
                remote_[o] = Opt::Yes;
            } else if (!declinedRemote_[o]) {
                declinedRemote_[o] = true;
                command(reply, kDont, o);
            }
            break;
        case kWont:
            if (remote_[o] == Opt::Yes)
                command(reply, kDont, o);
            remote_[o] = Opt::No;
            break;
        default:
            break;
    }
    if (o == kComPortOption && (verb == kDo || verb == kDont)) {
        // Once refused, the option stays refused for this connection.
        if (comPort_ != ComPort::Refused)
            comPort_ = local_[o] == Opt::Yes ? ComPort::Accepted : ComPort::Refused;
    }
}

void TelnetCodec::onSubnegotiation() {
    if (sb_.size() < 2 || static_cast<unsigned char>(sb_[0]) != kComPortOption)
        return;
    const auto cmd = static_cast<unsigned char>(sb_[1]);
    // Six bytes are option, command and a four-byte rate: 2C 65 00 00 25 80 gives 9600. receive()
    // has already reduced doubled IACs to one, so the offsets hold.
    if (cmd == kSetBaudRate + kServerOffset && sb_.size() >= 6) {
        quint32 v = 0;
        for (int i = 2; i < 6; ++i)
            v = (v << 8) | static_cast<unsigned char>(sb_[i]);
        answeredBaud_ = static_cast<qint32>(v);
        ++baudAnswers_;
    }
}

void TelnetCodec::receive(const char* bytes, int n, QByteArray* data, QByteArray* reply) {
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        switch (state_) {
            case State::Data:
                if (c == kIac) {
                    state_ = State::Iac;
                    break;
                }
                // Outside binary mode a bare CR travels as CR NUL.
                if (c == 0 && crSeen_ && remote_[kBinary] != Opt::Yes) {
                    crSeen_ = false;
                    break;
                }
                // The CR goes out at once and is only remembered, also across calls; one NUL after
                // it is dropped, so 0D 00 00 gives 0D 00.
                crSeen_ = c == kCr;
                data->append(static_cast<char>(c));
                break;
            case State::Iac:
                crSeen_ = false;
                if (c == kIac) {
                    data->append(static_cast<char>(c));
                    state_ = State::Data;
                } else if (c >= kWill && c <= kDont) {
                    verb_ = c;
                    state_ = State::Verb;
                } else if (c == kSb) {
                    sb_.clear();
                    sbOverflow_ = false;
                    state_ = State::Sb;
                } else {
                    state_ = State::Data;  // NOP, GA, AYT...: nothing for a serial line
                }
                break;
            case State::Verb:
                onCommand(verb_, c, reply);
                state_ = State::Data;
                break;
            case State::Sb:
                if (c == kIac) {
                    state_ = State::SbIac;
                } else if (sb_.size() < kMaxSubnegotiation) {
                    sb_.append(static_cast<char>(c));
                } else {
                    // The excess is still read up to IAC SE, so it does not end up in the line's
                    // data, and the flag keeps the cut-off buffer from being interpreted.
                    sbOverflow_ = true;
                }
                break;
            case State::SbIac:
                if (c == kIac) {
                    if (sb_.size() < kMaxSubnegotiation)
                        sb_.append(static_cast<char>(c));
                    else
                        sbOverflow_ = true;
                    state_ = State::Sb;
                } else if (c == kSe) {
                    if (!sbOverflow_)
                        onSubnegotiation();
                    state_ = State::Data;
                } else {
                    // IAC and a command inside a sub-negotiation: the server ended it badly;
                    // take the command as it stands.
                    state_ = State::Iac;
                    // Steps back so that the loop reads this byte again as the one after IAC; the
                    // unfinished buffer is never interpreted.
                    --i;
                }
                break;
        }
    }
}

// A binary offer still in state Asked counts as not binary. 0D FF becomes 0D 00 FF FF until the
// server agrees, and 0D FF FF afterwards.
QByteArray TelnetCodec::encode(const QByteArray& data) const {
    const bool binary = local_[kBinary] == Opt::Yes;
    QByteArray out;
    out.reserve(data.size() + data.size() / 8 + 4);
    for (char ch : data) {
        const auto c = static_cast<unsigned char>(ch);
        out.append(ch);
        if (c == kIac)
            out.append(ch);
        else if (c == kCr && !binary)
            out.append('\0');
    }
    return out;
}

QByteArray TelnetCodec::comPortCommand(unsigned char cmd, const QByteArray& value) const {
    QByteArray out;
    out.append(static_cast<char>(kIac));
    out.append(static_cast<char>(kSb));
    out.append(static_cast<char>(kComPortOption));
    out.append(static_cast<char>(cmd));
    // A value byte of 255 must be doubled, or the server would take it for the start of a command
    // inside the value.
    for (char ch : value) {
        out.append(ch);
        if (static_cast<unsigned char>(ch) == kIac)
            out.append(ch);
    }
    out.append(static_cast<char>(kIac));
    out.append(static_cast<char>(kSe));
    return out;
}

// Builds five commands without looking at comPort_; whether to send them is the caller's decision.
// A parity letter not in kParityCode goes out as code 1, the one for 'N'; 'E' at index 2 becomes
// 3.
QByteArray TelnetCodec::lineSettings(const LineSettings& s) {
    char parity = 1;
    for (int i = 0; i < 5; ++i) {
        if (kParityCode[i] == s.parity)
            parity = static_cast<char>(i + 1);
    }
    askedBaud_ = s.baud;
    QByteArray out;
    out += comPortCommand(kSetDataSize, QByteArray(1, static_cast<char>(s.dataBits)));
    out += comPortCommand(kSetParity, QByteArray(1, parity));
    out += comPortCommand(kSetStopSize, QByteArray(1, static_cast<char>(s.stopBits == 2 ? 2 : 1)));
    out += comPortCommand(kSetControl, QByteArray(1, '\x01'));  // no flow control
    out += comPortCommand(kSetBaudRate, be32(s.baud));
    return out;
}

// Shares SET-CONTROL with flow control, told apart by the value: raised gives FF FA 2C 05 08 FF
// F0.
QByteArray TelnetCodec::dtr(bool raised) const {
    return comPortCommand(kSetControl, QByteArray(1, raised ? '\x08' : '\x09'));
}

}  // namespace orvex

#pragma once

// The two tally protocols vision mixers and tally routers speak, as bytes in and displays out.
// Nothing here listens or keeps state between packets, except the TCP reader, which only
// gathers a packet that arrives in pieces.
//
// Version 3.1: one 18-byte packet per display: header 80h + address (0-126), a control byte
// (bits 0-3 the four tallies, bits 4-5 brightness, bit 7 clear) and 16 characters.
//
// Version 5.0: a packet of PBC (byte count of what follows, 16 bits little-endian), VER (0),
// FLAGS (bit 0 text in UTF-16LE, bit 1 screen control), SCREEN (16 bits, FFFFh all), then one
// or more display messages: INDEX (16 bits, FFFFh all), CONTROL (bits 0-1 right lamp, 2-3 text
// tally, 4-5 left lamp, 6-7 brightness, bit 15 control data instead of text), LENGTH and
// LENGTH bytes of text. Over TCP each packet starts with DLE (FEh) STX (02h) and every FEh in
// it is sent twice.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace orvex::tally {

// What became of one packet.
enum class Verdict {
    Accepted,   // well formed: its displays are meant
    Ignored,    // well formed but nothing for a tally: another version, screen control
    Malformed,  // counted and dropped
};

// A 5.0 lamp: bit 0 red, bit 1 green; amber is both.
enum Lamp : quint8 { LampOff = 0, LampRed = 1, LampGreen = 2, LampAmber = 3 };

// 5.0's "every screen" and "every display".
constexpr int kBroadcast = 0xFFFF;

constexpr int kUmd31PacketBytes = 18;
constexpr int kUmd31MaxAddress = 126;
// The largest 5.0 packet the layout allows, PBC included.
constexpr int kUmd5MaxPacketBytes = 2048;

struct Umd31Display {
    int address = 0;     // 0-126
    quint8 tallies = 0;  // bit 0 tally 1 ... bit 3 tally 4
    int brightness = 0;  // 0-3
    QString text;        // the 16 characters, blanks at the end dropped

    bool tally(int n) const { return n >= 1 && n <= 4 && (tallies >> (n - 1)) & 1; }
};

struct Umd31Datagram {
    Verdict verdict = Verdict::Malformed;
    QList<Umd31Display> displays;
    QString problem;  // why it was malformed, for the counters' tooltip
};

// A datagram of one or more whole 18-byte packets. Any packet out of shape drops the datagram.
Umd31Datagram ParseUmd31(QByteArrayView datagram);

struct Umd5Display {
    int index = 0;  // 0-65534, or kBroadcast
    Lamp rightLamp = LampOff;
    Lamp textTally = LampOff;
    Lamp leftLamp = LampOff;
    int brightness = 0;
    QString text;  // empty when the message carried control data
};

struct Umd5Packet {
    Verdict verdict = Verdict::Malformed;
    int version = 0;
    bool unicode = false;
    int screen = 0;  // 0-65534, or kBroadcast
    QList<Umd5Display> displays;
    QString problem;
};

// One 5.0 packet as it is on the wire over UDP: bare, or wrapped in DLE/STX with its FEh bytes
// doubled, as some senders do on UDP too.
Umd5Packet ParseUmd5Datagram(QByteArrayView datagram);
// One bare packet, PBC first, nothing stuffed.
Umd5Packet ParseUmd5(QByteArrayView packet);

// Gathers 5.0 packets from a TCP stream: finds DLE/STX, undoes the stuffing and hands out a
// packet as soon as its PBC says it is complete, however the bytes were split across reads.
// Bytes outside a packet, a packet cut short by the next DLE/STX, a stray DLE and a packet
// longer than the layout allows are counted and skipped up to the next DLE/STX.
class Umd5StreamReader {
public:
    // The bare packets completed by these bytes, in order.
    QList<QByteArray> feed(QByteArrayView bytes);
    // Stretches of the stream that were thrown away.
    int discarded() const { return discarded_; }
    // Bytes held for a packet not yet complete.
    qsizetype pending() const { return packet_.size(); }

private:
    enum class State { Hunting, AfterDleHunting, InPacket, AfterDle };
    void startPacket();
    void discard();
    void junk();
    void append(char byte, QList<QByteArray>& out);

    State state_ = State::Hunting;
    QByteArray packet_;
    // Within a stretch already counted as discarded, up to the next DLE/STX.
    bool skipping_ = false;
    int discarded_ = 0;
};

constexpr char kDle = '\xFE';
constexpr char kStx = '\x02';

}  // namespace orvex::tally

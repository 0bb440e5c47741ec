/*
 * Parses TSL UMD bytes into displays with a verdict, and a problem text for what is not accepted.
 * ParseUmd31 takes a datagram of whole fixed-size packets and ParseUmd5 one bare 5.0 packet. The
 * DLE/STX framing is removed beforehand, by ParseUmd5Datagram for a datagram and by
 * Umd5StreamReader for a byte stream, whose state lasts from one feed to the next. Input is taken
 * whole or not at all: a fault in a late display also drops the earlier ones.
 */
#include "app/tally/TslUmd.h"

namespace orvex::tally {

namespace {

// char may be signed; without the cast 80h could read as -128 and spoil the comparisons and shifts
// built on this.
int byteAt(QByteArrayView b, qsizetype i) {
    return static_cast<quint8>(b[i]);
}

// Low byte first: 34h 12h gives 1234h. The caller makes sure that i + 1 is inside the view.
int le16(QByteArrayView b, qsizetype i) {
    return byteAt(b, i) | (byteAt(b, i + 1) << 8);
}

QString hex(int byte) {
    return QStringLiteral("%1h").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

Umd5Packet malformed5(const QString& why) {
    Umd5Packet p;
    p.problem = why;
    return p;
}

// Surrogate pairs stay as two units, as QString holds them. ParseUmd5 rejects odd lengths before
// calling this.
QString utf16le(QByteArrayView bytes) {
    QString out;
    out.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        out.append(QChar(static_cast<char16_t>(le16(bytes, i))));
    return out;
}

}  // namespace

Umd31Datagram ParseUmd31(QByteArrayView datagram) {
    Umd31Datagram out;
    // Empty input needs its own test, since 0 divides evenly and would pass as an accepted
    // datagram without displays.
    if (datagram.isEmpty() || datagram.size() % kUmd31PacketBytes != 0) {
        out.problem = QStringLiteral("%1 bytes are not whole packets of %2")
                          .arg(datagram.size())
                          .arg(kUmd31PacketBytes);
        return out;
    }
    for (qsizetype at = 0; at < datagram.size(); at += kUmd31PacketBytes) {
        const int header = byteAt(datagram, at);
        // 80h is address 0 and 85h address 5.
        if (header < 0x80 || header > 0x80 + kUmd31MaxAddress) {
            out.problem = QStringLiteral("header byte %1 is not 80h + an address").arg(hex(header));
            out.displays.clear();
            return out;
        }
        const int control = byteAt(datagram, at + 1);
        if (control & 0x80) {
            out.problem = QStringLiteral("control byte %1 has bit 7 set").arg(hex(control));
            out.displays.clear();
            return out;
        }
        Umd31Display d;
        d.address = header - 0x80;
        // The low four bits are the tallies and bits 4 and 5 the brightness: 35h gives tallies
        // 0101 and brightness 3.
        d.tallies = static_cast<quint8>(control & 0x0F);
        d.brightness = (control >> 4) & 0x03;
        for (int i = 2; i < kUmd31PacketBytes; ++i) {
            const int c = byteAt(datagram, at + i);
            // A byte with bit 7 set is a header: the packet is out of step. Control characters
            // and DEL show as blanks.
            if (c & 0x80) {
                out.problem = QStringLiteral("display character %1 is not ASCII").arg(hex(c));
                out.displays.clear();
                return out;
            }
            d.text.append(c < 0x20 || c == 0x7F ? QLatin1Char(' ')
                                                : QLatin1Char(static_cast<char>(c)));
        }
        // The text field has a fixed width, so trailing blanks are padding.
        while (d.text.endsWith(QLatin1Char(' ')))
            d.text.chop(1);
        out.displays.append(d);
    }
    // Set only once every packet has passed; the early returns leave the verdict at its initial
    // value.
    out.verdict = Verdict::Accepted;
    return out;
}

Umd5Packet ParseUmd5(QByteArrayView packet) {
    constexpr int kHeader = 6;   // PBC, VER, FLAGS, SCREEN
    constexpr int kMessage = 6;  // INDEX, CONTROL, LENGTH
    if (packet.size() < kHeader)
        return malformed5(
            QStringLiteral("%1 bytes are shorter than the header").arg(packet.size()));
    if (packet.size() > kUmd5MaxPacketBytes)
        return malformed5(
            QStringLiteral("%1 bytes are more than a packet holds").arg(packet.size()));
    // The count leaves out its own two bytes: a packet of 16 bytes says 14. A mismatch either way
    // is refused.
    const int count = le16(packet, 0);
    if (count != packet.size() - 2)
        return malformed5(
            QStringLiteral("its byte count says %1, %2 follow").arg(count).arg(packet.size() - 2));
    Umd5Packet p;
    p.version = byteAt(packet, 2);
    const int flags = byteAt(packet, 3);
    p.unicode = flags & 0x01;
    p.screen = le16(packet, 4);
    // Checked before the displays are read, because another version may lay them out differently.
    // The packet is ignored, not malformed.
    if (p.version != 0) {
        p.verdict = Verdict::Ignored;
        p.problem = QStringLiteral("version %1 is not known").arg(p.version);
        return p;
    }
    if (flags & 0x02) {
        p.verdict = Verdict::Ignored;
        p.problem = QStringLiteral("screen control");
        return p;
    }
    for (qsizetype at = kHeader; at < packet.size();) {
        if (packet.size() - at < kMessage)
            return malformed5(QStringLiteral("a display message is cut short"));
        Umd5Display d;
        d.index = le16(packet, at);
        const int control = le16(packet, at + 2);
        const int length = le16(packet, at + 4);
        at += kMessage;
        // The length comes from the sender, and sliced requires a range inside the view, so this
        // has to come first.
        if (length > packet.size() - at)
            return malformed5(
                QStringLiteral("a text of %1 bytes runs past the packet").arg(length));
        // Two bits per field, from the lowest: right, text, left, brightness. A control of 92h
        // gives right 2, text 0, left 1 and brightness 2.
        d.rightLamp = static_cast<Lamp>(control & 0x03);
        d.textTally = static_cast<Lamp>((control >> 2) & 0x03);
        d.leftLamp = static_cast<Lamp>((control >> 4) & 0x03);
        d.brightness = (control >> 6) & 0x03;
        const QByteArrayView text = packet.sliced(at, length);
        // With bit 15 set the bytes are not read as text: the lamps still count, the text stays
        // empty and its bytes are stepped over below.
        if (!(control & 0x8000)) {
            if (p.unicode && length % 2 != 0)
                return malformed5(QStringLiteral("a UTF-16 text of %1 bytes").arg(length));
            d.text = p.unicode ? utf16le(text) : QString::fromLatin1(text);
        }
        at += length;
        p.displays.append(d);
    }
    p.verdict = Verdict::Accepted;
    return p;
}

// Unframed datagrams go straight to ParseUmd5. In a framed one each doubled DLE stands for a
// single data byte, so 41h DLE DLE 42h becomes 41h DLE 42h.
Umd5Packet ParseUmd5Datagram(QByteArrayView datagram) {
    if (datagram.size() < 2 || datagram[0] != kDle || datagram[1] != kStx)
        return ParseUmd5(datagram);
    QByteArray bare;
    bare.reserve(datagram.size());
    for (qsizetype i = 2; i < datagram.size(); ++i) {
        if (datagram[i] == kDle) {
            if (i + 1 >= datagram.size() || datagram[i + 1] != kDle)
                return malformed5(QStringLiteral("a lone DLE inside the packet"));
            // Steps onto the second DLE of the pair, which is the one appended.
            ++i;
        }
        bare.append(datagram[i]);
    }
    return ParseUmd5(bare);
}

void Umd5StreamReader::startPacket() {
    skipping_ = false;
    packet_.clear();
    state_ = State::InPacket;
}

void Umd5StreamReader::discard() {
    ++discarded_;
    packet_.clear();
    // What follows up to the next DLE/STX belongs to the same stretch: counted once.
    skipping_ = true;
    state_ = State::Hunting;
}

// Counts a stretch of stray bytes once, so ten in a row raise discarded_ by one. A packet start or
// a completed packet ends the stretch.
void Umd5StreamReader::junk() {
    if (skipping_)
        return;
    ++discarded_;
    skipping_ = true;
}

// The framing has no end mark, so the packet's own byte count decides when it is complete: a count
// of 14 means 16 bytes with the count itself.
void Umd5StreamReader::append(char byte, QList<QByteArray>& out) {
    packet_.append(byte);
    if (packet_.size() < 2)
        return;
    const qsizetype whole = le16(packet_, 0) + 2;
    // Tested as soon as the count is in, so packet_ never grows past the limit; below 6 bytes even
    // the header would not fit.
    if (whole > kUmd5MaxPacketBytes || whole < 6) {
        discard();
        return;
    }
    if (packet_.size() == whole) {
        out.append(packet_);
        packet_.clear();
        skipping_ = false;
        state_ = State::Hunting;
    }
}

// The state lives in members, so a packet may be split anywhere between two calls, even inside a
// doubled DLE. Packets come out without framing, ready for ParseUmd5.
QList<QByteArray> Umd5StreamReader::feed(QByteArrayView bytes) {
    QList<QByteArray> out;
    for (const char b : bytes) {
        switch (state_) {
            case State::Hunting:
                if (b == kDle)
                    state_ = State::AfterDleHunting;
                else
                    junk();
                break;
            case State::AfterDleHunting:
                if (b == kStx) {
                    startPacket();
                } else {
                    junk();
                    // The second of two DLEs may itself open a packet: in DLE DLE STX the first is
                    // junk and the packet still starts.
                    state_ = b == kDle ? State::AfterDleHunting : State::Hunting;
                }
                break;
            case State::InPacket:
                if (b == kDle)
                    state_ = State::AfterDle;
                else
                    append(b, out);
                break;
            case State::AfterDle:
                if (b == kDle) {
                    state_ = State::InPacket;
                    append(b, out);
                } else if (b == kStx) {
                    // The next packet began before this one was complete.
                    discard();
                    // The DLE/STX just read already opens the next packet; left in the Hunting
                    // state that discard sets, the reader would miss it.
                    startPacket();
                } else {
                    // A DLE followed by neither DLE nor STX breaks the framing, so the reader
                    // hunts for the next start.
                    discard();
                }
                break;
        }
    }
    return out;
}

}  // namespace orvex::tally

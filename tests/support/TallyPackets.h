#pragma once

#include <QByteArray>
#include <initializer_list>
#include <utility>

namespace orvex::test {

// TSL UMD 5.0 control words: red or green on the right or left lamp, red text, amber on both
// sides, at full brightness.
constexpr int kRightRed = 0xC1;
constexpr int kRightGreen = 0xC2;
constexpr int kLeftRed = 0xD0;
constexpr int kLeftGreen = 0xE0;
constexpr int kTextRed = 0xC4;
constexpr int kAmber = 0xC3;

// A 5.0 packet for screen with one display message per (index, control) pair, without text,
// as a mixer sends it over UDP.
inline QByteArray Umd5Packet(int screen, std::initializer_list<std::pair<int, int>> displays) {
    auto le16 = [](QByteArray& b, int v) {
        b.append(static_cast<char>(v & 0xFF));
        b.append(static_cast<char>((v >> 8) & 0xFF));
    };
    QByteArray body;
    body.append('\0');  // version 0: 5.0
    body.append('\0');  // flags: ASCII text, display messages
    le16(body, screen);
    for (const auto& [index, control] : displays) {
        le16(body, index);
        le16(body, control);
        le16(body, 0);
    }
    QByteArray packet;
    le16(packet, static_cast<int>(body.size()));
    return packet + body;
}

// The same for TCP: DLE/STX in front, every FEh doubled.
inline QByteArray Umd5Framed(const QByteArray& packet) {
    QByteArray out("\xFE\x02", 2);
    for (const char c : packet) {
        out.append(c);
        if (c == '\xFE')
            out.append(c);
    }
    return out;
}

}  // namespace orvex::test

#pragma once

#include <QByteArray>
#include <QString>

namespace orvex {

constexpr char STX = 0x02;
constexpr char SOH = 0x01;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;
constexpr char StoreCommandByte = 0x61;

// How a frame is addressed on the line, decided by the control mode.
enum class FrameForm {
    Plain,        // standard 2-way unit
    MultiCamera,  // SOH and the three-character camera ID in front
    OneWay,       // 06h in front, never answered
};

struct FrameTarget {
    FrameForm form = FrameForm::Plain;
    QString camId;  // used in the multi-camera form only
};

// Value of a two-digit hexadecimal register name ("2B" -> 0x2B).
quint8 HexByte(const QString& hex);

// The frame body (GROUP, ADDRESS, DATA...) of each builder, registers as bytes.
// A two-byte write sends its data bytes as given.
QByteArray WriteBody(quint8 group, quint8 address, quint8 data1, quint8 data2);
// A bit-field write: the shifted value keeps only the bits the mask opens (0 in the mask), so a
// value too wide for its field cannot change the register's other fields.
QByteArray BitsBody(quint8 group, quint8 address, int value, int shift, quint8 mask);
QByteArray ReadBody(quint8 group, quint8 address);
QByteArray TextBody(quint8 group, quint8 address, const QString& text);
QByteArray StoreBody();

// The same bodies with registers named by two hex digits. The two values of a write are
// encoded by address: 33 packs coarse and fine into one word, 38 is the lock-scan word, any
// other address sends the low bytes of both values.
QByteArray WriteBody(const QString& group, const QString& address, int value1, int value2);
QByteArray BitsBody(const QString& group, const QString& address, int value, int shift,
                    const QString& mask);
QByteArray ReadBody(const QString& group, const QString& address);
QByteArray TextBody(const QString& group, const QString& address, const QString& text);

// The three ID characters that the multi-camera unit routes by: right-aligned, last three kept.
QByteArray CameraIdField(const QString& camId);

// One's complement in 16 bits of the sum of the bytes.
quint16 Checksum(const QByteArray& summed);

// Lays out STX, LEN, body and checksum, with the prefix of the target's form.
QByteArray BuildFrame(const FrameTarget& target, const QByteArray& body);

// The monitor strip text: every byte as two upper-case hex digits and a blank.
QString MonitorText(const QByteArray& bytes);

// Latin-1 is the one byte-for-character mapping used on the line and in the files.
QByteArray ToLineBytes(const QString& text);
QString FromLineBytes(const QByteArray& bytes);

}  // namespace orvex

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
    QString camId;    // used in the multi-camera form only
    int camera = -1;  // the camera the frame is for, as its owner numbers them
};

// The frame body (GROUP, ADDRESS, DATA...) of each builder, registers as bytes.
// A two-byte write sends its data bytes as given.
QByteArray WriteBody(quint8 group, quint8 address, quint8 data1, quint8 data2);
// A bit-field write: the shifted value keeps only the bits the mask opens (0 in the mask), so a
// value too wide for its field cannot change the register's other fields.
QByteArray BitsBody(quint8 group, quint8 address, int value, int shift, quint8 mask);
QByteArray ReadBody(quint8 group, quint8 address);
QByteArray TextBody(quint8 group, quint8 address, const QString& text);
QByteArray StoreBody();

// The three ID characters that the multi-camera unit routes by: right-aligned, last three kept.
QByteArray CameraIdField(const QString& camId);

// The body of a good answer frame as the camera sent it: its group, the address of the
// register it answers and the data bytes.
struct CameraAnswer {
    quint8 group = 0;
    quint8 address = 0;
    QByteArray data;
};

// A read request of this group (address 10h white, 20h black, 30h shading) starts an automatic
// set-up; its answer comes in the same group with the result code in DATA1.
constexpr quint8 kAutoSetupGroup = 0x40;

// The camera's answer to an automatic set-up: which one, and its result code.
struct AutoSetupAnswer {
    quint8 operation = 0;  // 10h white, 20h black, 30h shading
    quint8 code = 0;
    bool hasCode = false;  // an answer without DATA1 reports no code
};

// The group the answer to a read request of requestGroup comes in: 23h -> 22h, 2Bh -> 2Ah,
// 33h -> 32h; an automatic set-up is answered in its own group.
quint8 AnswerGroupOf(quint8 requestGroup);

// 0 when the first n bytes of frame are a good answer frame (STX, LEN, body and the checksum
// over LEN and the body, low byte first), -1 otherwise.
int CheckReplyFrame(const QByteArray& frame, int n);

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

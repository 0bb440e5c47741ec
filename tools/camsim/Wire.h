#pragma once

#include <QByteArray>
#include <QString>

// The bytes on the camera line, as the camera sees them. Kept apart from the panel's own frame
// code on purpose: an end-to-end run then catches an encoder fault on either side.
namespace orvex::camsim {

constexpr quint8 kSoh = 0x01;    // multi-camera unit: start of the camera ID prefix
constexpr quint8 kStx = 0x02;    // start of a frame
constexpr quint8 kAck = 0x06;    // handshake "accepted"; also the 1-way unit's frame lead-in
constexpr quint8 kNak = 0x15;    // handshake "bad frame, send it again"
constexpr quint8 kStore = 0x61;  // body of the store-to-EEPROM command

constexpr int kIdLength = 3;

// One's complement, in 16 bits, of the plain byte sum.
quint16 checksum(const QByteArray& covered);

// An answer frame in the plain layout: STX, LEN 4, group, address, two data bytes, checksum.
QByteArray answerFrame(quint8 group, quint8 address, quint8 data1, quint8 data2);

// "02 04 30 2B" — upper-case, one blank between bytes.
QString hex(const QByteArray& bytes);
QString hexByte(quint8 b);

// Register name as the panel writes it: "30/2B".
QString regName(quint8 group, quint8 address);

// A camera ID as the multi-camera unit puts it on the line: right-aligned in three characters,
// longer texts cut to their last three.
QByteArray lineId(const QByteArray& id);

}  // namespace orvex::camsim

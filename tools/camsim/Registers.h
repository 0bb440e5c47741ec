#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <map>

namespace orvex::camsim {

// Register groups the panel writes, and the read requests that mirror them.
enum Group : quint8 {
    kBitsA = 0x20,       // bit-field registers, first bank
    kBitsB = 0x28,       // bit-field registers, second bank
    kValues = 0x30,      // two-byte value registers
    kText = 0x48,        // title text
    kReadBitsA = 0x23,   // answered in 22
    kReadBitsB = 0x2B,   // answered in 2A
    kReadValues = 0x33,  // answered in 32
    kAutoSetup = 0x40,   // automatic white/black/shading, answered in 40
};

constexpr quint8 kAutoWhite = 0x10;
constexpr quint8 kAutoBlack = 0x20;
constexpr quint8 kAutoShading = 0x30;
constexpr quint8 kTitleAddress = 0x00;

// The registers this camera has: a write or read of any other address is a fault of the panel.
bool isKnownRegister(quint8 group, quint8 address);

// Key of a register in a register file: group in the high byte, address in the low byte.
constexpr quint16 regKey(quint8 group, quint8 address) {
    return static_cast<quint16>(group << 8 | address);
}
constexpr quint8 keyGroup(quint16 key) {
    return static_cast<quint8>(key >> 8);
}
constexpr quint8 keyAddress(quint16 key) {
    return static_cast<quint8>(key & 0xFF);
}

// One camera's registers. Groups 20 and 28 hold one byte, group 30 two bytes (DATA1 in the
// high byte of the value), 48/00 the title text.
class RegisterFile {
public:
    // What the camera holds when it is switched on. Each camera of a multi-camera line differs a
    // little (its red gain) so a test can tell which one it talks to.
    static RegisterFile powerOn(int cameraIndex);

    quint16 value(quint8 group, quint8 address) const;
    bool has(quint8 group, quint8 address) const;
    void set(quint8 group, quint8 address, quint16 value);

    // Writes a bit field through the keep-mask (1 = bit left as it is). Returns the old content.
    quint16 writeBits(quint8 group, quint8 address, quint8 field, quint8 keepMask);
    // Returns the old content.
    quint16 writeValue(quint8 address, quint8 data1, quint8 data2);

    const QByteArray& title() const { return title_; }
    void setTitle(const QByteArray& title) { title_ = title; }

    const std::map<quint16, quint16>& all() const { return regs_; }

    bool operator==(const RegisterFile& o) const { return regs_ == o.regs_ && title_ == o.title_; }

private:
    std::map<quint16, quint16> regs_;
    QByteArray title_;
};

}  // namespace orvex::camsim

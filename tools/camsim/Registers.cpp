#include "Registers.h"

#include <algorithm>
#include <iterator>

namespace orvex::camsim {

namespace {

constexpr quint8 kBitsAAddresses[] = {0x00, 0x01, 0x02, 0x04, 0x05, 0x07, 0x08, 0x11};
constexpr quint8 kBitsBAddresses[] = {0x00, 0x01, 0x04, 0x05, 0x06, 0x07, 0x08};
constexpr quint8 kValueAddresses[] = {0x18, 0x1A, 0x21, 0x23, 0x2A, 0x2B, 0x2E, 0x33, 0x34,
                                      0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x8F, 0x90, 0x91};

template <std::size_t N>
bool contains(const quint8 (&list)[N], quint8 address) {
    return std::find(std::begin(list), std::end(list), address) != std::end(list);
}

struct PowerOn {
    quint8 group;
    quint8 address;
    quint16 value;
};

// Every value lies inside what the panel's decoders accept and re-encodes to the same bytes,
// so reading the camera and writing everything straight back leaves it unchanged. None is the
// panel's own default, so an end-to-end run can see that a read really landed.
constexpr PowerOn kPowerOn[] = {
    {kBitsA, 0x00, 0x01},     // colour temperature 5600K
    {kBitsA, 0x01, 0x20},     // gain switch HIGH
    {kBitsA, 0x02, 0x0A},     // gamma off, knee on, white clip off
    {kBitsA, 0x04, 0x19},     // iris REMOTE, white balance AUTO, AGC MANUAL
    {kBitsA, 0x05, 0x19},     // shutter PRESET, preset 1/500, 1 TRIG
    {kBitsA, 0x07, 0x0C},     // detail HIGH
    {kBitsA, 0x08, 0x02},     // camera picture, contrast on
    {kBitsA, 0x11, 0x20},     // G-on-sync on, genlock input 75 ohm
    {kBitsB, 0x00, 0x89},     // ID top, title bottom, gate ON
    {kBitsB, 0x01, 0x44},     // video lens, colour shading, field, gate size 2, MANUAL
    {kBitsB, 0x04, 0x07},     // gate H position
    {kBitsB, 0x05, 0x03},     // gate V position
    {kBitsB, 0x06, 0x06},     // high gain 6 dB
    {kBitsB, 0x07, 0x0C},     // max gain 12 dB
    {kBitsB, 0x08, 0x0C},     // AGC limit 12 dB
    {kValues, 0x18, 0x0C00},  // red gain 12 (plus the camera index)
    {kValues, 0x1A, 0xF600},  // blue gain -10
    {kValues, 0x21, 0x0300},  // red black 3
    {kValues, 0x23, 0xFD00},  // blue black -3
    {kValues, 0x2A, 0x1400},  // master gain 20
    {kValues, 0x2B, 0xF100},  // master black -15
    {kValues, 0x2E, 0x1E00},  // iris level 30; the panel writes it to 2E and 39 alike
    {kValues, 0x33, 0x7EC0},  // subcarrier coarse 1, fine -5
    {kValues, 0x34, 0x0800},  // H phase 8
    {kValues, 0x38, 0x012C},  // variable shutter 300
    {kValues, 0x39, 0x1E00},  // iris level 30
    {kValues, 0x3A, 0x3000},  // lens speed 3
    {kValues, 0x3B, 0xE200},  // lens close limit -30
    {kValues, 0x3C, 0x1900},  // lens open limit 25
    {kValues, 0x8F, 0x0400},  // red shading 4
    {kValues, 0x90, 0xFC00},  // green shading -4
    {kValues, 0x91, 0x0700},  // blue shading 7
};

}  // namespace

bool isKnownRegister(quint8 group, quint8 address) {
    switch (group) {
        case kBitsA:
        case kReadBitsA:
            return contains(kBitsAAddresses, address);
        case kBitsB:
        case kReadBitsB:
            return contains(kBitsBAddresses, address);
        case kValues:
        case kReadValues:
            return contains(kValueAddresses, address);
        case kText:
            return address == kTitleAddress;
        case kAutoSetup:
            return address == kAutoWhite || address == kAutoBlack || address == kAutoShading;
        default:
            return false;
    }
}

RegisterFile RegisterFile::powerOn(int cameraIndex) {
    RegisterFile file;
    for (const PowerOn& r : kPowerOn)
        file.set(r.group, r.address, r.value);
    const quint16 redGain = file.value(kValues, 0x18);
    file.set(kValues, 0x18, static_cast<quint16>(redGain + (cameraIndex << 8)));
    return file;
}

quint16 RegisterFile::value(quint8 group, quint8 address) const {
    const auto it = regs_.find(regKey(group, address));
    return it == regs_.end() ? 0 : it->second;
}

bool RegisterFile::has(quint8 group, quint8 address) const {
    return regs_.count(regKey(group, address)) != 0;
}

void RegisterFile::set(quint8 group, quint8 address, quint16 value) {
    regs_[regKey(group, address)] = value;
}

quint16 RegisterFile::writeBits(quint8 group, quint8 address, quint8 field, quint8 keepMask) {
    const quint16 old = value(group, address);
    set(group, address, static_cast<quint16>((old & keepMask) | (field & ~keepMask & 0xFF)));
    return old;
}

quint16 RegisterFile::writeValue(quint8 address, quint8 data1, quint8 data2) {
    const quint16 old = value(kValues, address);
    set(kValues, address, static_cast<quint16>(data1 << 8 | data2));
    return old;
}

}  // namespace orvex::camsim

#pragma once

// How the panel hears the vision mixer's tally, and how it guards the camera on air: part of
// the user's preferences (QSettings, under "tally/"), never of ORVX.INI.

#include <QString>
#include <QStringList>
#include <array>

#include "model/ParamTable.h"

class QSettings;

namespace orvex {

enum class TallyProtocol : quint8 {
    Umd31,    // version 3.1 over UDP
    Umd5Udp,  // version 5.0 over UDP
    Umd5Tcp,  // version 5.0 over TCP, DLE/STX framed; the mixer connects to the panel
};

// Which 5.0 lamp tells: red on it is programme, green preview, amber both.
enum class Umd5Lamp : quint8 { LeftOrRight, Left, Right, Text };

// What the guard does with a disruptive action on the camera on air.
enum class GuardMode : quint8 {
    Off,    // nothing
    Ask,    // "Camera 2 is ON AIR: ...?" OK/Cancel
    Block,  // refused, with the way to override (the same action with Shift held)
};

// A camera's screen: every screen, or one number.
constexpr int kAnyScreen = -1;

struct TallyConfig {
    bool enabled = false;
    TallyProtocol protocol = TallyProtocol::Umd5Udp;
    // The address of the interface to listen on: the loopback until the user chooses the
    // mixer's network; "0.0.0.0" (or "::") is every interface.
    QString listenAddress = QStringLiteral("127.0.0.1");
    quint16 port = 8900;
    // Senders heard; empty: any sender that reaches the chosen interface.
    QStringList allowList;
    Umd5Lamp lamp = Umd5Lamp::LeftOrRight;
    // 3.1: which of the four tallies is programme and which preview (0: none).
    int programmeTally = 1;
    int previewTally = 2;
    // Per camera position (0 the single camera, 1-8 the multi-camera unit): its display
    // address (3.1, 0-126) or index (5.0, 0-65534), by default its number, and its 5.0 screen.
    std::array<int, kCameras> address{0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::array<int, kCameras> screen{kAnyScreen, kAnyScreen, kAnyScreen, kAnyScreen, kAnyScreen,
                                     kAnyScreen, kAnyScreen, kAnyScreen, kAnyScreen};
    // Without a packet for this long the lamps show "no tally"; 0 trusts the last state.
    int silenceMs = 10000;
    GuardMode guard = GuardMode::Ask;

    bool operator==(const TallyConfig& o) const {
        return enabled == o.enabled && protocol == o.protocol && listenAddress == o.listenAddress &&
               port == o.port && allowList == o.allowList && lamp == o.lamp &&
               programmeTally == o.programmeTally && previewTally == o.previewTally &&
               address == o.address && screen == o.screen && silenceMs == o.silenceMs &&
               guard == o.guard;
    }
    bool operator!=(const TallyConfig& o) const { return !(*this == o); }

    // Missing or unusable values keep their defaults.
    void load(const QSettings& settings);
    void save(QSettings& settings) const;
};

// The words the preferences file and the dialog use.
QString ProtocolName(TallyProtocol p);  // "tsl3.1", "tsl5-udp", "tsl5-tcp"

}  // namespace orvex

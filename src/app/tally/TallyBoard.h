#pragma once

// Which camera is on programme and which on preview, from the displays the mixer reports: each
// camera position has its display address (3.1) or index and screen (5.0); the lamp settings
// say what a display's lamps mean. Plain logic, no sockets, no clock.

#include <array>

#include "app/tally/TallyConfig.h"
#include "app/tally/TslUmd.h"
#include "model/ParamTable.h"

namespace orvex {

struct CameraTally {
    bool programme = false;
    bool preview = false;

    bool operator==(const CameraTally& o) const {
        return programme == o.programme && preview == o.preview;
    }
    bool operator!=(const CameraTally& o) const { return !(*this == o); }
};

class TallyBoard {
public:
    // The addresses, screens and lamp meanings; every camera goes off air.
    void configure(const TallyConfig& config);

    // The displays of one accepted packet. True when a camera's tally changed.
    bool take(const tally::Umd31Datagram& datagram);
    bool take(const tally::Umd5Packet& packet);

    const CameraTally& camera(int position) const { return cameras_[position]; }
    // Every camera off air.
    void clear();

private:
    bool set(int position, CameraTally t);

    TallyConfig config_;
    std::array<CameraTally, kCameras> cameras_{};
};

}  // namespace orvex

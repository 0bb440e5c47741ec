/*
 * Turns the displays of an accepted packet into a programme and preview state for each camera
 * position. Both take overloads build one CameraTally from a display and write it through set to
 * the positions that match it. Displays are applied in packet order, so a later one overwrites an
 * earlier one for the same camera.
 */
#include "app/tally/TallyBoard.h"

namespace orvex {

using namespace tally;

namespace {

// The lamps are bit masks: red on the left and green on the right OR together into both programme
// and preview.
Lamp lampOf(const Umd5Display& d, Umd5Lamp which) {
    switch (which) {
        case Umd5Lamp::LeftOrRight:
            return static_cast<Lamp>(d.leftLamp | d.rightLamp);
        case Umd5Lamp::Left:
            return d.leftLamp;
        case Umd5Lamp::Right:
            return d.rightLamp;
        case Umd5Lamp::Text:
            return d.textTally;
    }
    return LampOff;
}

}  // namespace

// States gathered under the old addresses mean nothing under the new ones, so they are cleared.
void TallyBoard::configure(const TallyConfig& config) {
    config_ = config;
    clear();
}

void TallyBoard::clear() {
    cameras_.fill(CameraTally{});
}

bool TallyBoard::set(int position, CameraTally t) {
    if (cameras_[position] == t)
        return false;
    cameras_[position] = t;
    return true;
}

bool TallyBoard::take(const Umd31Datagram& datagram) {
    bool changed = false;
    for (const Umd31Display& d : datagram.displays) {
        const CameraTally t{d.tally(config_.programmeTally), d.tally(config_.previewTally)};
        for (int c = 0; c < kCameras; ++c)
            if (config_.address[c] == d.address)
                changed |= set(c, t);
    }
    return changed;
}

bool TallyBoard::take(const Umd5Packet& packet) {
    bool changed = false;
    for (const Umd5Display& d : packet.displays) {
        const Lamp lamp = lampOf(d, config_.lamp);
        const CameraTally t{(lamp & LampRed) != 0, (lamp & LampGreen) != 0};
        for (int c = 0; c < kCameras; ++c) {
            const bool screen = packet.screen == kBroadcast || config_.screen[c] == kAnyScreen ||
                                config_.screen[c] == packet.screen;
            // A broadcast index reaches every camera whose screen matches.
            if (screen && (d.index == kBroadcast || d.index == config_.address[c]))
                changed |= set(c, t);
        }
    }
    return changed;
}

}  // namespace orvex

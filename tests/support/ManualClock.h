#pragma once

#include <QtGlobal>

#include "link/Link.h"

namespace orvex::test {

// The link's time in a test: it moves only when the test says so.
struct ManualClock {
    qint64 micros = 1'000'000;

    void advanceMs(int ms) { micros += qint64(ms) * 1000; }
    Link::Clock fn() {
        return [this] { return micros; };
    }
};

}  // namespace orvex::test

#pragma once

#include <QString>

namespace orvex {

// What a camera's lamp shows.
enum class TallyLamp : quint8 {
    None,       // tally is not set up: no lamp at all
    NoTally,    // set up, but nothing heard yet or for longer than the silence allows
    Off,        // neither programme nor preview
    Preview,    // green
    Programme,  // red (programme and preview at once show as programme)
};

// "on air", "preview", "off", "no tally"; empty for None.
QString TallyLampName(TallyLamp lamp);

}  // namespace orvex

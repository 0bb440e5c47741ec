// A 3.1 tally datagram from the network: whatever it holds, a display that comes out is one the
// layout can carry, and a datagram is taken whole or not at all.
#include <cstdlib>

#include "app/tally/TslUmd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvex::tally;
    const QByteArrayView datagram(reinterpret_cast<const char*>(data),
                                  static_cast<qsizetype>(size));
    const Umd31Datagram d = ParseUmd31(datagram);
    if (d.verdict == Verdict::Accepted) {
        if (d.displays.size() * kUmd31PacketBytes != datagram.size() || !d.problem.isEmpty())
            std::abort();
    } else if (!d.displays.isEmpty() || d.problem.isEmpty()) {
        std::abort();
    }
    for (const Umd31Display& x : d.displays) {
        if (x.address < 0 || x.address > kUmd31MaxAddress || x.tallies > 0x0F || x.brightness < 0 ||
            x.brightness > 3 || x.text.size() > 16)
            std::abort();
        for (const QChar c : x.text)
            if (c.unicode() < 0x20 || c.unicode() > 0x7E)
                std::abort();
    }
    return 0;
}

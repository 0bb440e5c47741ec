// 5.0 tally bytes from the network, as a UDP datagram and as a TCP stream. Whatever they hold,
// every packet the stream reader hands out is one its byte count describes, the reader holds no
// more than one packet, and the stream gives the same packets and the same count of discarded
// stretches however it is split into reads (the first byte chooses the split).
#include <cstdlib>

#include "app/tally/TslUmd.h"

using namespace orvex::tally;

namespace {

void checkPacket(const Umd5Packet& p) {
    if ((p.verdict == Verdict::Accepted) != p.problem.isEmpty())
        std::abort();
    if (p.verdict != Verdict::Accepted && !p.displays.isEmpty())
        std::abort();
    for (const Umd5Display& d : p.displays)
        if (d.index < 0 || d.index > 0xFFFF || d.brightness < 0 || d.brightness > 3 ||
            d.leftLamp > LampAmber || d.rightLamp > LampAmber ||
            d.text.size() > kUmd5MaxPacketBytes)
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkPacket(ParseUmd5Datagram(bytes));

    Umd5StreamReader whole;
    const QList<QByteArray> all = whole.feed(bytes);
    for (const QByteArray& p : all) {
        const int count = static_cast<quint8>(p[0]) | (static_cast<quint8>(p[1]) << 8);
        if (p.size() != count + 2 || p.size() > kUmd5MaxPacketBytes)
            std::abort();
        checkPacket(ParseUmd5(p));
    }
    if (whole.pending() > kUmd5MaxPacketBytes)
        std::abort();

    const qsizetype step = size > 0 ? 1 + data[0] % 7 : 1;
    Umd5StreamReader pieces;
    QList<QByteArray> again;
    for (qsizetype at = 0; at < bytes.size(); at += step)
        again += pieces.feed(bytes.sliced(at, qMin(step, bytes.size() - at)));
    if (again != all || pieces.discarded() != whole.discarded() ||
        pieces.pending() != whole.pending())
        std::abort();
    return 0;
}

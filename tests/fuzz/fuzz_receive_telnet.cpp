// The receive path of an RFC 2217 line: arbitrary bytes from the server in arbitrary chunks
// through the Telnet side (negotiation, sub-negotiations, IAC and CR NUL undoing) and on into
// the link. Checks on the way: nothing invented, answers bounded, and what the panel encodes
// the other side decodes to the same bytes, in and out of binary mode.
#include <cstdlib>

#include "FuzzSupport.h"
#include "link/TelnetCodec.h"

namespace {

void feed(orvex::TelnetCodec& c, const QByteArray& bytes, QByteArray* data) {
    QByteArray reply;
    c.receive(bytes.constData(), static_cast<int>(bytes.size()), data, &reply);
}

void check(bool ok) {
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using orvex::TelnetCodec;
    orvex::fuzz::LinkRig rig;
    TelnetCodec codec;
    codec.start();

    // Sender and receiver pairs: plain Telnet, and binary both ways.
    TelnetCodec plainOut, plainIn, binaryOut, binaryIn;
    QByteArray ignored;
    feed(binaryOut, QByteArray::fromHex("fffd00"), &ignored);
    feed(binaryIn, QByteArray::fromHex("fffb00"), &ignored);

    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t control = data[i++];
        const std::size_t n = std::min<std::size_t>(control & 0x3F, size - i);
        const QByteArray chunk(reinterpret_cast<const char*>(data + i), static_cast<int>(n));
        i += n;

        QByteArray lineBytes, reply;
        codec.receive(chunk.constData(), static_cast<int>(chunk.size()), &lineBytes, &reply);
        check(lineBytes.size() <= chunk.size());
        check(reply.size() <= 3 * chunk.size());
        rig.tick(lineBytes, control);

        if (control & 0x40) {
            TelnetCodec& out = control & 0x80 ? binaryOut : plainOut;
            TelnetCodec& in = control & 0x80 ? binaryIn : plainIn;
            QByteArray back;
            feed(in, out.encode(chunk), &back);
            check(back == chunk);
        }
        if ((control & 0xC0) == 0x80 && chunk.size() >= 4) {
            orvex::LineSettings s;
            s.baud = static_cast<qint32>(
                static_cast<quint8>(chunk[0]) << 24 | static_cast<quint8>(chunk[1]) << 16 |
                static_cast<quint8>(chunk[2]) << 8 | static_cast<quint8>(chunk[3]));
            // The commands go to the server as one unbroken run of sub-negotiations.
            TelnetCodec server;
            QByteArray leaked;
            feed(server, codec.lineSettings(s) + codec.dtr(s.baud & 1), &leaked);
            check(leaked.isEmpty());
        }
    }
    return 0;
}

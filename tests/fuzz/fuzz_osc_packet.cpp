// An OSC datagram from an accepted sender: whatever it holds, the answers are OSC messages,
// nothing reaches the panel that its parameter does not take, and the next sender is still
// heard and obeyed.
#include <cstdlib>

#include "api/OscServer.h"
#include "api/Values.h"
#include "support/FakeControlBackend.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvex::api;
    static orvex::test::FakeControlBackend backend;
    static OscServer server(backend, [] {
        OscOptions o;
        o.messagesPerSecond = 1000 * 1000 * 1000;  // every input gets through to the parser
        o.allowList = {QHostAddress(QStringLiteral("192.0.2.10"))};
        return o;
    }());
    backend.sets.clear();
    backend.runs.clear();
    const QByteArray packet(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const auto answers = server.handle(packet, QHostAddress(QHostAddress::LocalHost), 9000);
    for (const auto& a : answers) {
        const auto decoded = DecodeOscPacket(a.bytes);
        if (!decoded || decoded->size() != 1 || a.port != 9000)
            std::abort();
    }
    for (const auto& set : backend.sets) {
        const ParameterInfo* p = nullptr;
        for (const auto& candidate : backend.params)
            if (candidate.name == set.name)
                p = &candidate;
        if (!p || !p->available || CheckValue(*p, set.value))
            std::abort();
    }
    for (const auto& run : backend.runs)
        if (run.camera < 0 || run.camera >= kCameraCount)
            std::abort();
    // Liveness: whatever came before, another sender's set is obeyed and its question answered.
    backend.sets.clear();
    const QHostAddress other(QStringLiteral("192.0.2.10"));
    server.handle(EncodeOscMessage("/orvex/1/paint/red_gain", {7}), other, 9001);
    if (backend.sets.size() != 1 || backend.sets[0].value != Value(7))
        std::abort();
    const auto asked = server.handle(EncodeOscMessage("/orvex/1/paint/red_gain", {}), other, 9001);
    if (asked.size() != 1 || asked[0].port != 9001)
        std::abort();
    return 0;
}

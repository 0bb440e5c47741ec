// A control API request as any client may send it: whatever it holds, one reply with an id and
// either a result or an error, nothing reaches the panel that its parameter does not take, and
// the next client's request is still obeyed.
#include <QJsonDocument>
#include <cstdlib>

#include "api/RequestHandler.h"
#include "api/Values.h"
#include "support/FakeControlBackend.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvex::api;
    static orvex::test::FakeControlBackend backend;
    static RequestHandler handler(backend);
    backend.sets.clear();
    const QByteArray message(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QJsonObject reply;
    auto parsed = ParseRequest(message);
    if (auto* rejected = std::get_if<RejectedRequest>(&parsed)) {
        reply = ErrorReply(rejected->id, rejected->failure);
    } else {
        ClientState client;
        client.level = AccessLevel::Control;
        reply = handler.execute(std::get<Request>(parsed), client);
    }
    if (!reply.contains(QStringLiteral("id")) ||
        reply.contains(QStringLiteral("result")) == reply.contains(QStringLiteral("error")))
        std::abort();
    for (const auto& set : backend.sets) {
        const ParameterInfo* p = handler.find(set.name);
        if (!p || !p->available || CheckValue(*p, set.value))
            std::abort();
    }
    for (const auto& run : backend.runs)
        if (run.camera < 0 || run.camera >= kCameraCount ||
            (TakesScene(run.operation) ? run.scene < 1 || run.scene > 4 : run.scene != 0))
            std::abort();
    backend.runs.clear();
    // Liveness: whatever came before, another client's set is obeyed.
    backend.sets.clear();
    ClientState other;
    other.level = AccessLevel::Control;
    const auto next = ParseRequest(R"({"id":1,"op":"set","values":{"paint.red_gain":7}})");
    const QJsonObject answer = handler.execute(std::get<Request>(next), other);
    if (!answer.contains(QStringLiteral("result")) || backend.sets.size() != 1)
        std::abort();
    backend.sets.clear();
    return 0;
}

#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <variant>

#include "api/ControlBackend.h"

namespace orvex::api {

// Largest request the servers read; anything longer is refused unparsed.
constexpr qsizetype kMaxMessageBytes = 64 * 1024;

// observe: list, get, subscribe. control: everything.
enum class AccessLevel { None, Observe, Control };

struct ClientState {
    AccessLevel level = AccessLevel::None;
    bool subscribed = false;
};

struct Request {
    QJsonValue id;  // a number, a string or null; echoed in the reply
    QString op;
    QJsonObject body;
};

struct RejectedRequest {
    QJsonValue id;
    Failure failure;
};

// Parses one text message. Never throws; anything that is not an object with a string "op"
// and (optionally) a number or string "id" is Malformed.
std::variant<Request, RejectedRequest> ParseRequest(const QByteArray& message);

QJsonObject ErrorReply(const QJsonValue& id, const Failure& failure);
QJsonObject ResultReply(const QJsonValue& id, const QJsonObject& result);

// Carries out list, get, set, subscribe, unsubscribe and the operations against the backend
// within the client's level. Authentication is the server's business, not this one's.
class RequestHandler {
public:
    explicit RequestHandler(ControlBackend& backend) : backend_(backend) {}

    QJsonObject execute(const Request& request, ClientState& client);

    // The change and link-state pushes for subscribers.
    QJsonObject changeEvent(int camera, const QString& name, const Value& value, Origin origin);
    static QJsonObject linkEvent(const LinkState& state);
    static QJsonObject stateEvent(int camera, const QString& name, const ParameterState& state);
    // Every camera's tally lamp: {"event": "tally", "cameras": {"0": "off", ...}}.
    QJsonObject tallyEvent() const;

    // The catalogue, looked up by name; rebuilt when the backend's changes.
    const ParameterInfo* find(const QString& name);
    void invalidateCatalogue() { catalogueValid_ = false; }

private:
    std::variant<int, Failure> cameraOf(const QJsonObject& body) const;
    QJsonObject list(const Request& r);
    QJsonObject get(const Request& r);
    QJsonObject set(const Request& r);
    QJsonObject operation(const Request& r, Operation op);
    void loadCatalogue();

    ControlBackend& backend_;
    QList<ParameterInfo> catalogue_;
    QHash<QString, int> index_;
    bool catalogueValid_ = false;
};

}  // namespace orvex::api

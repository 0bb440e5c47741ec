#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QStringList>
#include <variant>

#include "api/ControlBackend.h"

namespace orvex::api {

// Largest request the servers read; anything longer is refused unparsed.
constexpr qsizetype kMaxMessageBytes = 64 * 1024;

// The version of the control API that info and list report. It goes up only when something a
// client may rely on changes or goes: a name, a code, a value's form, a field's meaning, a
// message's shape. What is added (a parameter, an operation, a field, an error code, a kind
// of push) leaves it as it is: clients skip what they do not know.
constexpr int kApiVersion = 1;

// observe: list, get, subscribe. control: everything.
enum class AccessLevel { None, Observe, Control };
QString LevelName(AccessLevel level);  // "observe", "control"

// The kinds of push a subscriber may choose: "changed", "state", "link", "result", "tally". Every
// subscriber also gets "catalogue": it says the limits or availability changed.
const QStringList& PushKinds();

struct ClientState {
    AccessLevel level = AccessLevel::None;
    bool subscribed = false;
    QStringList events;  // the kinds chosen; empty: all of them

    bool wants(const QString& kind) const {
        return subscribed && (events.isEmpty() || events.contains(kind) ||
                              kind == QLatin1String("catalogue"));
    }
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
// within the client's level, and turns what the backend announces into pushes. Authentication
// is the server's business, not this one's.
class RequestHandler : public QObject {
    Q_OBJECT
public:
    explicit RequestHandler(ControlBackend& backend, QObject* parent = nullptr);

    QJsonObject execute(const Request& request, ClientState& client);

    // The pushes for subscribers, one JSON object each with its kind in "event".
    QJsonObject changeEvent(int camera, const QString& name, const Value& value, Origin origin);
    static QJsonObject linkEvent(const LinkState& state);
    static QJsonObject stateEvent(int camera, const QString& name, const ParameterState& state);
    static QJsonObject resultEvent(const OperationEvent& event);
    // {"api": 1, "panel": "1.4.0", "controlMode": "two_way", "system": "NTSC", "cameras":
    // [...], "currentCamera": 0, "link": {...}}
    QJsonObject infoObject() const;
    // Every camera's tally lamp: {"event": "tally", "cameras": {"0": "off", ...}}.
    QJsonObject tallyEvent() const;
    static QJsonObject fadeEvent(const FadeNote& note);

    // The catalogue, looked up by name; rebuilt when the backend's changes.
    const ParameterInfo* find(const QString& name);
    void invalidateCatalogue() { catalogueValid_ = false; }

signals:
    // A push for the subscribers that want its kind.
    void pushed(const QJsonObject& event);

private:
    std::variant<int, Failure> cameraOf(const QJsonObject& body) const;
    QJsonObject list(const Request& r);
    QJsonObject get(const Request& r);
    QJsonObject set(const Request& r);
    QJsonObject operation(const Request& r, Operation op);
    QJsonObject copy(const Request& r);
    QJsonValue shownValue(const QString& name, const Value& value);
    QJsonObject subscribe(const Request& r, ClientState& client);
    // Reads the catalogue again and pushes the entries that changed.
    void catalogueNews();
    void loadCatalogue();

    ControlBackend& backend_;
    QList<ParameterInfo> catalogue_;
    QHash<QString, int> index_;
    bool catalogueValid_ = false;
};

}  // namespace orvex::api

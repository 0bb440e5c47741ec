/*
 * Turns JSON requests into calls on a ControlBackend, and the backend's signals into JSON pushes.
 * ParseRequest yields a Request or a rejection that is ready to be answered; execute compares the
 * client's level with the operation and hands the request to one handler, which checks the body,
 * calls the backend and wraps the outcome in a reply. Parameter names are looked up through find
 * in a cached catalogue, which list and a catalogue change load again. The subscription is kept in
 * the caller's ClientState, but pushed is emitted without looking at it.
 */
#include "api/RequestHandler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include "api/Values.h"

namespace orvex::api {

namespace {

const QString kId = QStringLiteral("id");
const QString kOp = QStringLiteral("op");

Failure fail(ErrorCode code, const QString& message) {
    return Failure{code, message};
}

// The text names the level that is needed, not the one the client has: "set needs the control
// level".
Failure notAllowed(const QString& op, AccessLevel needed) {
    return fail(ErrorCode::NotAllowed,
                QStringLiteral("%1 needs the %2 level")
                    .arg(op, needed == AccessLevel::Control ? QStringLiteral("control")
                                                            : QStringLiteral("observe")));
}

}  // namespace

QString LevelName(AccessLevel level) {
    return level == AccessLevel::Control ? QStringLiteral("control") : QStringLiteral("observe");
}

// These are the names subscribe accepts, in the order its replies and error texts show them. The
// "catalogue" event is not one a client can choose.
const QStringList& PushKinds() {
    static const QStringList kinds{QStringLiteral("changed"), QStringLiteral("state"),
                                   QStringLiteral("link"), QStringLiteral("result"),
                                   QStringLiteral("tally"), QStringLiteral("fade")};
    return kinds;
}

std::variant<Request, RejectedRequest> ParseRequest(const QByteArray& message) {
    QJsonParseError error;
    // Parsed before the size is judged, because the refusal of an oversized message takes its id
    // from the document. Text that is not JSON leaves a null document, so isObject is false and
    // the id goes back as null.
    const QJsonDocument doc = QJsonDocument::fromJson(message, &error);
    // A message of exactly kMaxMessageBytes still passes. Since this comes before the parse error
    // is looked at, an oversized text that is also broken is answered TooLarge, not Malformed.
    if (message.size() > kMaxMessageBytes) {
        // Refused all the same; the id is given back where it could be read.
        const QJsonValue id = doc.isObject() ? doc.object().value(kId) : QJsonValue();
        return RejectedRequest{
            id.isString() || id.isDouble() ? id : QJsonValue(QJsonValue::Null),
            fail(ErrorCode::TooLarge,
                 QStringLiteral("a request holds at most %1 bytes").arg(kMaxMessageBytes))};
    }
    if (error.error != QJsonParseError::NoError)
        return RejectedRequest{
            QJsonValue::Null, fail(ErrorCode::Malformed, QStringLiteral("not JSON: %1 at offset %2")
                                                             .arg(error.errorString())
                                                             .arg(error.offset))};
    // Needed beside the error test: a text such as [1] is valid JSON and parses without error, yet
    // has no fields to read.
    if (!doc.isObject())
        return RejectedRequest{
            QJsonValue::Null,
            fail(ErrorCode::Malformed, QStringLiteral("a request is a JSON object"))};
    Request r;
    r.body = doc.object();
    const QJsonValue id = r.body.value(kId);
    // A missing or null id is accepted and leaves r.id as Request sets it up. An id such as true
    // or a list is refused, and that refusal carries null in place of the unusable id.
    if (id.isString() || id.isDouble())
        r.id = id;
    else if (!id.isUndefined() && !id.isNull())
        return RejectedRequest{
            QJsonValue::Null,
            fail(ErrorCode::Malformed, QStringLiteral("\"id\" is a number or a string"))};
    const QJsonValue op = r.body.value(kOp);
    // The id is read before the operation so that this rejection can carry it. Only the type is
    // checked here; whether the name exists is decided in execute.
    if (!op.isString())
        return RejectedRequest{r.id,
                               fail(ErrorCode::Malformed, QStringLiteral("\"op\" is missing"))};
    r.op = op.toString();
    return r;
}

// A reply has "id" with either "error" or "result", while a push has "event" at its top level, so
// a client can tell the two apart on one connection.
QJsonObject ErrorReply(const QJsonValue& id, const Failure& failure) {
    return QJsonObject{{kId, id}, {QStringLiteral("error"), FailureToJson(failure)}};
}

QJsonObject ResultReply(const QJsonValue& id, const QJsonObject& result) {
    return QJsonObject{{kId, id}, {QStringLiteral("result"), result}};
}

// The backend is held by reference, so it has to outlive every call made through this handler.
// With this as the context object, the connections end when the handler is destroyed.
RequestHandler::RequestHandler(ControlBackend& backend, QObject* parent)
    : QObject(parent), backend_(backend) {
    connect(&backend_, &ControlBackend::changed, this,
            [this](int camera, const QString& name, const Value& value, Origin origin) {
                emit pushed(changeEvent(camera, name, value, origin));
            });
    connect(&backend_, &ControlBackend::linkStateChanged, this,
            [this](const LinkState& state) { emit pushed(linkEvent(state)); });
    connect(&backend_, &ControlBackend::stateChanged, this,
            [this](int camera, const QString& name, const ParameterState& state) {
                emit pushed(stateEvent(camera, name, state));
            });
    // The signal is used without a camera, so each push holds the whole tally rather than a
    // difference.
    connect(&backend_, &ControlBackend::tallyChanged, this,
            [this] { emit pushed(tallyEvent()); });
    connect(&backend_, &ControlBackend::fadeProgressed, this,
            [this](const FadeNote& note) { emit pushed(fadeEvent(note)); });
    connect(&backend_, &ControlBackend::catalogueChanged, this, &RequestHandler::catalogueNews);
    connect(&backend_, &ControlBackend::operationEvent, this,
            [this](const OperationEvent& e) { emit pushed(resultEvent(e)); });
}

// Pushes only the entries that are new or differ from the ones held before: when one parameter's
// limits change, the list holds that one parameter with all its fields.
void RequestHandler::catalogueNews() {
    // The old list has to be taken before loadCatalogue overwrites catalogue_. If nothing was
    // loaded yet, there is no older list to compare with, and the backend's present catalogue
    // stands in for it.
    const QList<ParameterInfo> before = catalogueValid_ ? catalogue_ : backend_.catalogue();
    loadCatalogue();
    QJsonArray parameters;
    for (const ParameterInfo& p : catalogue_) {
        // Searched by name because index_ already holds the positions of the new list, which need
        // not match those in the old one.
        const auto was = std::find_if(before.cbegin(), before.cend(),
                                      [&](const ParameterInfo& b) { return b.name == p.name; });
        if (was == before.cend() || *was != p)
            parameters.append(ParameterToJson(p));
    }
    emit pushed(QJsonObject{{QStringLiteral("event"), QStringLiteral("catalogue")},
                            {QStringLiteral("parameters"), parameters}});
}

// index_ holds positions in catalogue_, so the two must be replaced together. Without the clear, a
// name that has gone would still lead to some other entry or past the end.
void RequestHandler::loadCatalogue() {
    catalogue_ = backend_.catalogue();
    index_.clear();
    for (int i = 0; i < catalogue_.size(); ++i)
        index_.insert(catalogue_[i].name, i);
    catalogueValid_ = true;
}

// Loads the catalogue on first use and gives null for an unknown name. The pointer leads into
// catalogue_, so it must not be kept across a loadCatalogue or a backend call that may report a
// catalogue change.
const ParameterInfo* RequestHandler::find(const QString& name) {
    if (!catalogueValid_)
        loadCatalogue();
    const auto it = index_.constFind(name);
    return it == index_.constEnd() ? nullptr : &catalogue_[*it];
}

QJsonObject RequestHandler::execute(const Request& r, ClientState& client) {
    // The comparison relies on the order of the AccessLevel values: a client with the Control
    // level also passes the Observe test, so it can read as well as set.
    const bool observe = client.level >= AccessLevel::Observe;
    const bool control = client.level >= AccessLevel::Control;
    if (r.op == QLatin1String("list"))
        return observe ? list(r) : ErrorReply(r.id, notAllowed(r.op, AccessLevel::Observe));
    if (r.op == QLatin1String("info"))
        return observe ? ResultReply(r.id, infoObject())
                       : ErrorReply(r.id, notAllowed(r.op, AccessLevel::Observe));
    if (r.op == QLatin1String("get"))
        return observe ? get(r) : ErrorReply(r.id, notAllowed(r.op, AccessLevel::Observe));
    if (r.op == QLatin1String("subscribe") || r.op == QLatin1String("unsubscribe")) {
        if (!observe)
            return ErrorReply(r.id, notAllowed(r.op, AccessLevel::Observe));
        return subscribe(r, client);
    }
    if (r.op == QLatin1String("set"))
        return control ? set(r) : ErrorReply(r.id, notAllowed(r.op, AccessLevel::Control));
    // The level is tested only after the name is recognised, so a known operation is answered
    // NotAllowed below the Control level, and an unknown name UnknownOperation at every level.
    if (const std::optional<Operation> op = OperationFromName(r.op))
        return control ? operation(r, *op)
                       : ErrorReply(r.id, notAllowed(r.op, AccessLevel::Control));
    // The name comes from the client and may be nearly as long as a message, so at most 64
    // characters of it are repeated in the reply.
    return ErrorReply(r.id, fail(ErrorCode::UnknownOperation,
                                 QStringLiteral("no operation \"%1\"").arg(r.op.left(64))));
}

QJsonObject RequestHandler::subscribe(const Request& r, ClientState& client) {
    if (r.op == QLatin1String("unsubscribe")) {
        // Unsubscribing ends the whole subscription; an "events" field is not read here. To drop a
        // single kind, a client subscribes again with the shorter list.
        client.subscribed = false;
        client.events.clear();
        return ResultReply(r.id, {{QStringLiteral("subscribed"), false}});
    }
    QStringList events;
    const QJsonValue chosen = r.body.value(QStringLiteral("events"));
    // A missing or null field and an empty list all leave events empty, and empty stands for every
    // kind, as the reply below spells out.
    if (!chosen.isUndefined() && !chosen.isNull()) {
        const QString shape = QStringLiteral("\"events\" is a list of %1")
                                  .arg(PushKinds().join(QStringLiteral(", ")));
        if (!chosen.isArray())
            return ErrorReply(r.id, fail(ErrorCode::Malformed, shape));
        for (const QJsonValue kind : chosen.toArray()) {
            // An entry of the wrong type is Malformed and an unknown kind is OutOfRange, with the
            // same text listing the valid kinds.
            if (!kind.isString())
                return ErrorReply(r.id, fail(ErrorCode::Malformed, shape));
            if (!PushKinds().contains(kind.toString()))
                return ErrorReply(r.id, fail(ErrorCode::OutOfRange, shape));
            // Repeats are dropped: ["link", "link", "state"] becomes ["link", "state"].
            if (!events.contains(kind.toString()))
                events << kind.toString();
        }
    }
    // The client's state is written only once the whole list has passed, so a refused request
    // leaves the earlier subscription as it was. A new list replaces the old one and is not added
    // to it.
    client.subscribed = true;
    client.events = events;
    // The link state goes along with the reply so that the client has a starting point and need
    // not wait for the next change.
    QJsonObject result{{QStringLiteral("subscribed"), true},
                       {QStringLiteral("events"),
                        QJsonArray::fromStringList(events.isEmpty() ? PushKinds() : events)},
                       {QStringLiteral("link"), LinkStateToJson(backend_.linkState())}};
    // Every camera's tally as it stands, while the panel hears one; pushes follow.
    const QJsonObject tally = tallyEvent();
    // tallyEvent leaves "cameras" out when no camera has a tally, and then the reply has no
    // "tally" either.
    if (tally.contains(QStringLiteral("cameras")))
        result.insert(QStringLiteral("tally"), tally.value(QStringLiteral("cameras")));
    return ResultReply(r.id, result);
}

std::variant<int, Failure> RequestHandler::cameraOf(const QJsonObject& body) const {
    const QJsonValue v = body.value(QStringLiteral("camera"));
    // A request without a camera means the one current at this moment, so the same request can
    // reach another camera once the panel has switched.
    if (v.isUndefined() || v.isNull())
        return backend_.currentCamera();
    // JSON has only one number type, so the double has to pass WholeNumber; a string such as "2"
    // is refused as well and not converted.
    const std::optional<int> number = v.isDouble() ? WholeNumber(v.toDouble()) : std::nullopt;
    if (!number)
        return fail(ErrorCode::WrongType, QStringLiteral("\"camera\" is an integer"));
    const int camera = *number;
    // Here 0 is a valid camera and kCameraCount is the first number refused. The handlers that use
    // cameraOf pass the result to the backend without another range check.
    if (camera < 0 || camera >= kCameraCount)
        return fail(ErrorCode::OutOfRange,
                    QStringLiteral("\"camera\" is 0 to %1").arg(kCameraCount - 1));
    return camera;
}

QJsonObject RequestHandler::list(const Request& r) {
    // Loaded again even when a cached copy exists, so the client gets the limits and availability
    // now in force, and later lookups go by the same list it was given.
    loadCatalogue();
    QJsonArray parameters;
    for (const auto& p : catalogue_)
        parameters.append(ParameterToJson(p));
    QJsonArray operations;
    // "confirm" and "scene" tell a client which fields to send. They come from the same functions
    // that operation tests, so the list and the checks stay in step.
    for (const Operation op : AllOperations())
        operations.append(QJsonObject{{QStringLiteral("name"), OperationName(op)},
                                      {QStringLiteral("confirm"), NeedsConfirmation(op)},
                                      {QStringLiteral("scene"), TakesScene(op)}});
    return ResultReply(r.id, {{QStringLiteral("parameters"), parameters},
                              {QStringLiteral("operations"), operations},
                              {QStringLiteral("currentCamera"), backend_.currentCamera()},
                              {QStringLiteral("info"), infoObject()}});
}

QJsonObject RequestHandler::infoObject() const {
    const PanelInfo i = backend_.info();
    QJsonArray cameras;
    for (const CameraInfo& c : i.cameras) {
        QJsonObject o{{QStringLiteral("camera"), c.camera}};
        // An empty id is left out rather than sent as "", so the presence of the key tells whether
        // the camera has one.
        if (!c.id.isEmpty())
            o.insert(QStringLiteral("id"), c.id);
        cameras.append(o);
    }
    // "api" is the version of this protocol, and "panel" is the version the backend reports for
    // the panel itself.
    return {{QStringLiteral("api"), kApiVersion},
            {QStringLiteral("panel"), i.version},
            {QStringLiteral("controlMode"), i.controlMode},
            {QStringLiteral("system"), i.system},
            {QStringLiteral("cameras"), cameras},
            {QStringLiteral("currentCamera"), i.currentCamera},
            {QStringLiteral("link"), LinkStateToJson(backend_.linkState())}};
}

QJsonObject RequestHandler::get(const Request& r) {
    const auto camera = cameraOf(r.body);
    if (const Failure* f = std::get_if<Failure>(&camera))
        return ErrorReply(r.id, *f);
    // Needed because the branch for all names reads catalogue_ directly and does not go through
    // find, which would load it.
    if (!catalogueValid_)
        loadCatalogue();
    QStringList names;
    const QJsonValue wanted = r.body.value(QStringLiteral("names"));
    if (wanted.isUndefined() || wanted.isNull()) {
        for (const auto& p : catalogue_)
            names << p.name;
    } else if (wanted.isArray()) {
        for (const QJsonValue n : wanted.toArray()) {
            if (!n.isString())
                return ErrorReply(r.id, fail(ErrorCode::Malformed,
                                             QStringLiteral("\"names\" is a list of strings")));
            // One unknown name refuses the whole request, so a client never has to work out which
            // part of its list was left unanswered.
            if (!find(n.toString()))
                return ErrorReply(
                    r.id, fail(ErrorCode::UnknownParameter,
                               QStringLiteral("no parameter \"%1\"").arg(n.toString().left(64))));
            names << n.toString();
        }
    } else {
        return ErrorReply(
            r.id, fail(ErrorCode::Malformed, QStringLiteral("\"names\" is a list of strings")));
    }
    // The reply is built from what the backend returns and not from the names asked for, so a name
    // without a value is simply missing from it.
    const QMap<QString, Value> values = backend_.get(std::get<int>(camera), names);
    QJsonObject out, texts;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // The ParameterInfo decides how the raw value is written as JSON; "texts" gets the display
        // form under the same key.
        if (const ParameterInfo* p = find(it.key())) {
            out.insert(it.key(), ValueToJson(*p, it.value()));
            texts.insert(it.key(), backend_.displayText(std::get<int>(camera), it.key(), it.value()));
        }
    }
    // Beside the values rather than inside them, so that "values" keeps its plain form.
    const QMap<QString, ParameterState> known = backend_.states(std::get<int>(camera), names);
    // A state is passed on only where a value was written, so every key in "states" is also found
    // in "values".
    QJsonObject states;
    for (auto it = known.cbegin(); it != known.cend(); ++it)
        if (out.contains(it.key()))
            states.insert(it.key(), ParameterStateToJson(it.value()));
    QJsonObject result{{QStringLiteral("camera"), std::get<int>(camera)},
                       {QStringLiteral("values"), out},
                       {QStringLiteral("texts"), texts},
                       {QStringLiteral("states"), states},
                       {QStringLiteral("link"), LinkStateToJson(backend_.linkState())}};
    // The mixer's tally of the camera, while the panel hears one.
    if (const Tally t = backend_.tally(std::get<int>(camera)); t != Tally::None)
        result.insert(QStringLiteral("tally"), TallyName(t));
    return ResultReply(r.id, result);
}

QJsonObject RequestHandler::set(const Request& r) {
    const auto camera = cameraOf(r.body);
    if (const Failure* f = std::get_if<Failure>(&camera))
        return ErrorReply(r.id, *f);
    const QJsonValue given = r.body.value(QStringLiteral("values"));
    // An empty object is refused too, since a set without values would otherwise be answered as a
    // success that applied nothing.
    if (!given.isObject() || given.toObject().isEmpty())
        return ErrorReply(r.id, fail(ErrorCode::Malformed,
                                     QStringLiteral("\"values\" is an object of name: value")));
    // All or nothing: every value is checked before any goes to the panel.
    QMap<QString, Value> values;
    const QJsonObject object = given.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // The pointer is used only within this pass of the loop, before backend_.set can lead to a
        // new catalogue.
        const ParameterInfo* p = find(it.key());
        if (!p)
            return ErrorReply(r.id,
                              fail(ErrorCode::UnknownParameter,
                                   QStringLiteral("no parameter \"%1\"").arg(it.key().left(64))));
        // Whether it is taken is judged by the panel, by the state the whole set leaves.
        auto v = ValueFromJson(*p, it.value());
        // Returning from inside the loop is harmless because the values are only being gathered in
        // a local map; the backend has not been called yet.
        if (const Failure* f = std::get_if<Failure>(&v))
            return ErrorReply(r.id, *f);
        values.insert(p->name, std::get<Value>(v));
    }
    // Only the JSON value true counts. 1 or "true" leaves force off, without an error.
    const bool force = r.body.value(QStringLiteral("force")) == QJsonValue(true);
    const QMap<QString, Failure> failed = backend_.set(std::get<int>(camera), values, force);
    // An empty map means success. Otherwise the error itself is the first failure in the map's key
    // order and "details" holds all of them: failures for "b" and "a" give the error of "a" and
    // details for both.
    if (!failed.isEmpty()) {
        QJsonObject details;
        for (auto it = failed.cbegin(); it != failed.cend(); ++it)
            details.insert(it.key(), FailureToJson(it.value()));
        QJsonObject reply = ErrorReply(r.id, failed.first());
        // toObject gives a copy, so the extended error has to be inserted into the reply again;
        // changing the copy alone would lose the details.
        QJsonObject error = reply.value(QStringLiteral("error")).toObject();
        error.insert(QStringLiteral("details"), details);
        reply.insert(QStringLiteral("error"), error);
        return reply;
    }
    return ResultReply(r.id,
                       {{QStringLiteral("camera"), std::get<int>(camera)},
                        {QStringLiteral("applied"), QJsonArray::fromStringList(values.keys())}});
}

QJsonObject RequestHandler::operation(const Request& r, Operation op) {
    // A copy names its cameras with "from" and "to" and handles confirmation itself, so it leaves
    // before "camera" is read.
    if (op == Operation::CameraCopy)
        return copy(r);
    const auto camera = cameraOf(r.body);
    if (const Failure* f = std::get_if<Failure>(&camera))
        return ErrorReply(r.id, *f);
    // The scene starts at 0, which stands for none, and is filled in below only for operations
    // that take one.
    OperationRequest request{op, std::get<int>(camera), 0,
                             r.body.value(QStringLiteral("force")) == QJsonValue(true)};
    // cameraOf has already put the current camera in place of a missing one, so the body is asked
    // again here, and -1 marks that no camera was given.
    if (op == Operation::BlockCancel) {
        // Without a camera every block stops; with "box" the block that open box offers.
        if (!r.body.contains(QStringLiteral("camera")))
            request.camera = -1;
        const QJsonValue box = r.body.value(QStringLiteral("box"));
        if (!box.isUndefined() && !box.isNull()) {
            const std::optional<int> id = box.isDouble() ? WholeNumber(box.toDouble()) : std::nullopt;
            // Box numbers start at 1, so 0 and negative numbers are refused in the same way as a
            // wrong type.
            if (!id || *id < 1)
                return ErrorReply(r.id, fail(ErrorCode::WrongType,
                                             QStringLiteral("\"box\" is a box's number")));
            request.box = *id;
        }
    }
    if (TakesScene(op)) {
        const QJsonValue scene = r.body.value(QStringLiteral("scene"));
        const std::optional<int> number =
            scene.isDouble() ? WholeNumber(scene.toDouble()) : std::nullopt;
        // A missing scene fails here as well, because an undefined value is not a number. "2"
        // gives WrongType, while 5 gets past this and gives OutOfRange below.
        if (!number)
            return ErrorReply(r.id, fail(ErrorCode::WrongType,
                                         QStringLiteral("%1 needs \"scene\": 1 to 4").arg(r.op)));
        request.scene = *number;
        if (request.scene < 1 || request.scene > 4)
            return ErrorReply(r.id,
                              fail(ErrorCode::OutOfRange, QStringLiteral("\"scene\" is 1 to 4")));
    }
    // A recall with "fade" moves to the scene over that many seconds; 0 is the jump.
    const QJsonValue fade = r.body.value(QStringLiteral("fade"));
    // The field is looked at for a scene recall only; with other operations it has no effect and
    // its type is not checked.
    if (op == Operation::SceneRecall && !fade.isUndefined() && !fade.isNull()) {
        if (!fade.isDouble())
            return ErrorReply(r.id, fail(ErrorCode::WrongType,
                                         QStringLiteral("\"fade\" is a number of seconds")));
        // Any number but zero goes to fadeToScene, so 2.5 starts a fade and the reply holds the
        // number the backend gave it. This path returns before the confirmation test and run; zero
        // goes on to both.
        if (fade.toDouble() != 0.0) {
            const auto started =
                backend_.fadeToScene(request.camera, request.scene, fade.toDouble(),
                                     request.force);
            if (const Failure* f = std::get_if<Failure>(&started))
                return ErrorReply(r.id, *f);
            return ResultReply(r.id, {{QStringLiteral("fade"), std::get<int>(started)}});
        }
    }
    // Tested after the fields, so a request with a bad scene hears about that first, and
    // NotConfirmed means that the fields read so far were accepted.
    if (NeedsConfirmation(op) && r.body.value(QStringLiteral("confirm")) != QJsonValue(true))
        return ErrorReply(r.id,
                          fail(ErrorCode::NotConfirmed,
                               QStringLiteral("%1 runs only with \"confirm\": true").arg(r.op)));
    QJsonObject result;
    // An Outcome that holds something is a failure. On success, the reply carries whatever run put
    // into result, which may be an empty object.
    if (const Outcome o = backend_.run(request, &result))
        return ErrorReply(r.id, *o);
    return ResultReply(r.id, result);
}

// A name the catalogue does not know is still shown, as its bare int or text, so that a difference
// is not lost from the reply. The fallback relies on Value holding either an int or a QString.
QJsonValue RequestHandler::shownValue(const QString& name, const Value& value) {
    if (const ParameterInfo* p = find(name))
        return ValueToJson(*p, value);
    return std::holds_alternative<int>(value) ? QJsonValue(std::get<int>(value))
                                              : QJsonValue(std::get<QString>(value));
}

// camera.copy: from, to (a camera or a list), groups (names; all when missing), fade (seconds),
// confirm. Unconfirmed, the reply is not_confirmed with every target's differences: nothing is
// sent, and a client sees what a confirmed copy would send.
QJsonObject RequestHandler::copy(const Request& r) {
    // Unlike cameraOf, this has no default and no range check: a missing "from" is refused below,
    // and whether a number is a usable camera is left to the backend.
    const auto camera = [&](const QJsonValue& v) -> std::optional<int> {
        return v.isDouble() ? WholeNumber(v.toDouble()) : std::nullopt;
    };
    CopyRequest request;
    const std::optional<int> from = camera(r.body.value(QStringLiteral("from")));
    if (!from)
        return ErrorReply(r.id,
                          fail(ErrorCode::Malformed,
                               QStringLiteral("camera.copy needs \"from\": a camera 1 to 8")));
    request.from = *from;
    const QJsonValue to = r.body.value(QStringLiteral("to"));
    // A single camera becomes a list of one, so 3 and [3] are treated alike. A missing "to" also
    // becomes one entry, which is not a number and is refused in the loop.
    const QJsonArray targets = to.isArray() ? to.toArray() : QJsonArray{to};
    for (const QJsonValue t : targets) {
        const std::optional<int> target = camera(t);
        if (!target)
            return ErrorReply(r.id, fail(ErrorCode::Malformed,
                                         QStringLiteral("\"to\" is a camera or a list of them")));
        request.to.append(*target);
    }
    const QJsonValue groups = r.body.value(QStringLiteral("groups"));
    if (!groups.isUndefined() && !groups.isNull()) {
        // An explicit empty list is refused because an empty request.groups is how a missing
        // field, meaning all groups, is passed on; [] would otherwise copy everything.
        if (!groups.isArray() || groups.toArray().isEmpty())
            return ErrorReply(
                r.id, fail(ErrorCode::Malformed, QStringLiteral("\"groups\" is a list of names")));
        for (const QJsonValue g : groups.toArray()) {
            if (!g.isString())
                return ErrorReply(r.id, fail(ErrorCode::Malformed,
                                             QStringLiteral("\"groups\" is a list of names")));
            request.groups << g.toString();
        }
    }
    const QJsonValue fade = r.body.value(QStringLiteral("fade"));
    // Without the field, fadeSeconds keeps the value CopyRequest starts with.
    if (!fade.isUndefined() && !fade.isNull()) {
        if (!fade.isDouble())
            return ErrorReply(r.id, fail(ErrorCode::WrongType,
                                         QStringLiteral("\"fade\" is a number of seconds")));
        request.fadeSeconds = fade.toDouble();
    }
    request.confirmed = r.body.value(QStringLiteral("confirm")) == QJsonValue(true);
    request.force = r.body.value(QStringLiteral("force")) == QJsonValue(true);
    // Called whether confirmed or not, since the unconfirmed call supplies the differences for the
    // reply. The backend must therefore look at request.confirmed itself before it sends anything.
    const auto done = backend_.copy(request);
    if (const Failure* f = std::get_if<Failure>(&done))
        return ErrorReply(r.id, *f);
    QJsonObject cameras;
    for (const CopyTarget& t : std::get<QList<CopyTarget>>(done)) {
        QJsonObject differences;
        // Each difference is a pair: first is the target's present value, second the one the copy
        // would put there.
        for (const auto& [name, values] : t.differences)
            differences.insert(
                name, QJsonObject{{QStringLiteral("now"), shownValue(name, values.first)},
                                  {QStringLiteral("copied"), shownValue(name, values.second)}});
        QJsonObject target{{QStringLiteral("differences"), differences}};
        // What was sent, refused or faded exists only for a copy that was carried out, so an
        // unconfirmed reply holds differences alone.
        if (request.confirmed) {
            QJsonObject refused;
            for (auto it = t.refused.cbegin(); it != t.refused.cend(); ++it)
                refused.insert(it.key(), FailureToJson(it.value()));
            target.insert(QStringLiteral("sent"), QJsonArray::fromStringList(t.sent));
            target.insert(QStringLiteral("refused"), refused);
            target.insert(QStringLiteral("fade"), t.fade);
        }
        // JSON keys are texts, so a copy to 2 and 3 is reported under "2" and "3".
        cameras.insert(QString::number(t.camera), target);
    }
    // Comes after the backend's own failures, so a copy it refuses is answered with that reason,
    // not with NotConfirmed. The list is added to the error object, which is a copy and has to be
    // put back.
    if (!request.confirmed) {
        QJsonObject reply =
            ErrorReply(r.id, fail(ErrorCode::NotConfirmed,
                                  QStringLiteral("camera.copy runs only with \"confirm\": true; "
                                                 "\"cameras\" lists what it would send")));
        QJsonObject error = reply.value(QStringLiteral("error")).toObject();
        error.insert(QStringLiteral("cameras"), cameras);
        reply.insert(QStringLiteral("error"), error);
        return reply;
    }
    return ResultReply(
        r.id, {{QStringLiteral("from"), request.from}, {QStringLiteral("cameras"), cameras}});
}

QJsonObject RequestHandler::fadeEvent(const FadeNote& note) {
    QJsonObject o{{QStringLiteral("event"), QStringLiteral("fade")},
                  {QStringLiteral("fade"), note.fade},
                  {QStringLiteral("camera"), note.camera},
                  {QStringLiteral("progress"), note.progress},
                  {QStringLiteral("state"), note.state}};
    // A fade has a scene or a source camera to name. Zero means that the field does not apply, and
    // the key is then left out.
    if (note.scene > 0)
        o.insert(QStringLiteral("scene"), note.scene);
    if (note.from > 0)
        o.insert(QStringLiteral("from"), note.from);
    return o;
}

QJsonObject RequestHandler::changeEvent(int camera, const QString& name, const Value& value,
                                        Origin origin) {
    QJsonValue shown;
    // Looked up in the cached catalogue, which may be loaded by this very push. As in shownValue,
    // an unknown name is sent with its bare value, so the change is still announced.
    if (const ParameterInfo* p = find(name))
        shown = ValueToJson(*p, value);
    else
        shown = std::holds_alternative<int>(value) ? QJsonValue(std::get<int>(value))
                                                   : QJsonValue(std::get<QString>(value));
    return QJsonObject{{QStringLiteral("event"), QStringLiteral("changed")},
                       {QStringLiteral("camera"), camera},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("value"), shown},
                       {QStringLiteral("text"), backend_.displayText(camera, name, value)},
                       {QStringLiteral("origin"), OriginName(origin)}};
}

QJsonObject RequestHandler::resultEvent(const OperationEvent& e) {
    QJsonObject o{{QStringLiteral("event"), QStringLiteral("result")},
                  {QStringLiteral("operation"), OperationName(e.operation)},
                  {QStringLiteral("camera"), e.camera},
                  {QStringLiteral("stage"), StageName(e.stage)}};
    if (e.scene > 0)
        o.insert(QStringLiteral("scene"), e.scene);
    // The counts go together: without a total there is no progress to show. With one, "failed" is
    // sent even when it is 0.
    if (e.total > 0) {
        o.insert(QStringLiteral("done"), e.done);
        o.insert(QStringLiteral("total"), e.total);
        o.insert(QStringLiteral("failed"), e.failed);
    }
    if (!e.text.isEmpty())
        o.insert(QStringLiteral("text"), e.text);
    return o;
}

// The same object that replies carry under "link", here with its fields at the top level beside
// "event", so a client can read both with one routine.
QJsonObject RequestHandler::linkEvent(const LinkState& state) {
    QJsonObject o = LinkStateToJson(state);
    o.insert(QStringLiteral("event"), QStringLiteral("link"));
    return o;
}

// The fields are those of an entry in the "states" of a get; camera and name are added because
// here no surrounding reply gives them.
QJsonObject RequestHandler::stateEvent(int camera, const QString& name,
                                       const ParameterState& state) {
    QJsonObject o = ParameterStateToJson(state);
    o.insert(QStringLiteral("event"), QStringLiteral("state"));
    o.insert(QStringLiteral("camera"), camera);
    o.insert(QStringLiteral("name"), name);
    return o;
}

// A full picture each time: a camera that is not listed has no tally now. If only camera 2 has
// one, "cameras" holds just the key "2".
QJsonObject RequestHandler::tallyEvent() const {
    QJsonObject cameras;
    for (int c = 0; c < kCameraCount; ++c)
        if (const Tally t = backend_.tally(c); t != Tally::None)
            cameras.insert(QString::number(c), TallyName(t));
    QJsonObject o{{QStringLiteral("event"), QStringLiteral("tally")}};
    // With no tally at all the key is missing, not empty; subscribe relies on this to leave
    // "tally" out of its reply.
    if (!cameras.isEmpty())
        o.insert(QStringLiteral("cameras"), cameras);
    return o;
}

}  // namespace orvex::api

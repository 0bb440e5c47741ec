/*
 * Turns parameter values from JSON and OSC arguments into the API's Value and back into JSON, and
 * renders parameters, link state, confirmations and failures as JSON objects. An incoming value is
 * first matched by its wire type against the parameter's kind, and plain numbers and texts then go
 * through CheckValue for range, membership and characters. Names of choices and booleans skip that
 * second step, since the conversion itself yields a legal number. No state is kept between calls,
 * and a refusal comes back as a Failure naming the parameter, with nothing rounded or clamped on
 * the way.
 */
#include "api/Values.h"

#include <QJsonArray>
#include <cmath>
#include <limits>

namespace orvex::api {

namespace {

// A Failure converts both to Outcome and to the variant results, so the functions below can return
// it directly.
Failure fail(ErrorCode code, const QString& message) {
    return Failure{code, message};
}

// Returns a pointer into p.members, so it holds only as long as that list is left alone. Null
// means no member has the number; with duplicates the first wins.
const ChoiceMember* memberByValue(const ParameterInfo& p, int value) {
    for (const auto& m : p.members)
        if (m.value == value)
            return &m;
    return nullptr;
}

// The match is exact, including upper and lower case; null if no member has the name.
const ChoiceMember* memberByName(const ParameterInfo& p, const QString& name) {
    for (const auto& m : p.members)
        if (m.name == name)
            return &m;
    return nullptr;
}

// Gives both accepted spellings in a refusal: members A with value 0 and B with value 1 read "A
// (0), B (1)".
QString memberList(const ParameterInfo& p) {
    QStringList names;
    for (const auto& m : p.members)
        names << QStringLiteral("%1 (%2)").arg(m.name).arg(m.value);
    return names.join(QStringLiteral(", "));
}

std::optional<int> integral(double d) {
    return WholeNumber(d);
}

// There is no default case, so a kind added later needs its own wording here, or the message ends
// after "takes".
Failure wrongType(const ParameterInfo& p) {
    QString wanted;
    switch (p.kind) {
        case ParameterKind::Number:
            wanted = QStringLiteral("an integer");
            break;
        case ParameterKind::Choice:
            wanted = QStringLiteral("a member name or its value");
            break;
        case ParameterKind::OnOff:
            wanted = QStringLiteral("true/false or 1/0");
            break;
        case ParameterKind::Text:
            wanted = QStringLiteral("a string");
            break;
    }
    // Both arguments go into one arg() call, which fills the places in a single pass: a "%2"
    // inside a name would not be taken for a placeholder.
    return fail(ErrorCode::WrongType, QStringLiteral("%1 takes %2").arg(p.name, wanted));
}

// The checked value, or the failure; choices by name become their value here.
std::variant<Value, Failure> checked(const ParameterInfo& p, Value v) {
    // A filled Outcome is the failure, an empty one means the value passed; the test reads the
    // other way round from a success flag.
    if (const Outcome o = CheckValue(p, v))
        return *o;
    return v;
}

}  // namespace

std::optional<int> WholeNumber(double d) {
    // The cast below is undefined outside the range of int, so all tests come first. Both limits
    // of int are exact as doubles, which makes the comparisons exact too: 2147483647.0 passes,
    // 2147483648.0 does not. NaN and infinity fail the first test.
    if (!std::isfinite(d) || d != std::floor(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(d);
}

// An empty Outcome means the value is accepted. Texts are settled completely in the first block;
// the other kinds are all held as an int and share the code after it.
Outcome CheckValue(const ParameterInfo& p, const Value& value) {
    if (p.kind == ParameterKind::Text) {
        const QString* text = std::get_if<QString>(&value);
        if (!text)
            return wrongType(p);
        // The length is tested before the characters, and size() counts UTF-16 units. For any text
        // that passes the loop below, one unit is one character.
        if (text->size() > p.maxLength)
            return fail(
                ErrorCode::OutOfRange,
                QStringLiteral("%1 holds at most %2 characters").arg(p.name).arg(p.maxLength));
        // Space to tilde is allowed. Tabs, line breaks, DEL, accented letters and the halves of
        // surrogate pairs all fall outside.
        for (const QChar c : *text)
            if (c.unicode() < 0x20 || c.unicode() > 0x7E)
                return fail(ErrorCode::OutOfRange,
                            QStringLiteral("%1 takes printable ASCII characters only").arg(p.name));
        // The data file quotes its texts with it, and the panel would keep an apostrophe in
        // its place: refused rather than altered.
        if (text->contains(QLatin1Char('"')))
            return fail(ErrorCode::OutOfRange,
                        QStringLiteral("%1 takes no double quote (\")").arg(p.name));
        return std::nullopt;
    }
    const int* n = std::get_if<int>(&value);
    if (!n)
        return wrongType(p);
    switch (p.kind) {
        case ParameterKind::Number:
            // Both bounds are included: with 1 to 10, the values 1 and 10 pass, 0 and 11 are
            // refused.
            if (*n < p.lowest || *n > p.highest)
                return fail(ErrorCode::OutOfRange, QStringLiteral("%1 takes %2 to %3, not %4")
                                                       .arg(p.name)
                                                       .arg(p.lowest)
                                                       .arg(p.highest)
                                                       .arg(*n));
            // Skipped values are holes inside the range. With -3 to 3 and 0 skipped, 0 passes the
            // test above and is refused here.
            if (p.skipped.contains(*n))
                return fail(ErrorCode::OutOfRange,
                            QStringLiteral("%1 skips %2").arg(p.name).arg(*n));
            break;
        case ParameterKind::Choice:
            // Membership alone decides; a member whose available flag is false still passes.
            if (!memberByValue(p, *n))
                return fail(ErrorCode::OutOfRange,
                            QStringLiteral("%1 takes one of %2").arg(p.name, memberList(p)));
            break;
        case ParameterKind::OnOff:
            if (*n != 0 && *n != 1)
                return fail(ErrorCode::OutOfRange, QStringLiteral("%1 takes 0 or 1").arg(p.name));
            break;
        // Texts have returned before this switch; the case is here so that every kind is named.
        case ParameterKind::Text:
            break;
    }
    return std::nullopt;
}

// Each kind takes its own JSON type first, and what is left goes to the shared number path below.
// For an on/off, true gives 1 at once, 1 passes CheckValue, 2 is out of range and the string "1"
// is the wrong type.
std::variant<Value, Failure> ValueFromJson(const ParameterInfo& p, const QJsonValue& json) {
    switch (p.kind) {
        case ParameterKind::Text:
            if (!json.isString())
                return wrongType(p);
            return checked(p, json.toString());
        case ParameterKind::Choice:
            if (json.isString()) {
                const ChoiceMember* m = memberByName(p, json.toString());
                if (!m)
                    return fail(ErrorCode::OutOfRange,
                                QStringLiteral("%1 takes one of %2").arg(p.name, memberList(p)));
                // No further check is needed: the number comes from the member list itself.
                return Value(m->value);
            }
            break;
        case ParameterKind::OnOff:
            if (json.isBool())
                return Value(json.toBool() ? 1 : 0);
            break;
        case ParameterKind::Number:
            break;
    }
    if (!json.isDouble())
        return wrongType(p);
    const std::optional<int> n = integral(json.toDouble());
    if (!n) {
        // A whole number beyond int is out of range; a fraction is the wrong type.
        const double d = json.toDouble();
        // 3000000000 ends here as out of range, while 2.5 goes on to the wrong type. Infinity
        // equals its own floor, so the finite test is what keeps it from counting as a whole
        // number.
        if (std::isfinite(d) && d == std::floor(d))
            return fail(ErrorCode::OutOfRange, QStringLiteral("%1: value too far out").arg(p.name));
        return wrongType(p);
    }
    return checked(p, *n);
}

// The opposite of ValueFromJson. Text is recognised by what the value holds, not by the
// parameter's kind, so past that test the value must hold an int.
QJsonValue ValueToJson(const ParameterInfo& p, const Value& value) {
    if (const QString* text = std::get_if<QString>(&value))
        return *text;
    const int n = std::get<int>(value);
    switch (p.kind) {
        case ParameterKind::Choice:
            if (const ChoiceMember* m = memberByValue(p, n))
                return m->name;
            return n;  // a value the camera reported outside the members: show it as it is
        // Any number other than 0 shows as true.
        case ParameterKind::OnOff:
            return n != 0;
        default:
            return n;
    }
}

// The argument's type picks the branch and the parameter's kind is checked inside it. A string is
// not read as a number, so "12" for a numeric parameter is the wrong type.
std::variant<Value, Failure> ValueFromOsc(const ParameterInfo& p, const QVariant& arg) {
    switch (arg.typeId()) {
        case QMetaType::QString:
        case QMetaType::QByteArray:
            if (p.kind == ParameterKind::Choice) {
                const ChoiceMember* m = memberByName(p, arg.toString());
                if (!m)
                    return fail(ErrorCode::OutOfRange,
                                QStringLiteral("%1 takes one of %2").arg(p.name, memberList(p)));
                return Value(m->value);
            }
            if (p.kind != ParameterKind::Text)
                return wrongType(p);
            return checked(p, arg.toString());
        case QMetaType::Bool:
            if (p.kind != ParameterKind::OnOff)
                return wrongType(p);
            return Value(arg.toBool() ? 1 : 0);
        // All four numeric types go through double. Every int is exact there; a 64-bit number
        // large enough to be rounded is far beyond int and is refused anyway.
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Float:
        case QMetaType::Double: {
            if (p.kind == ParameterKind::Text)
                return wrongType(p);
            const double d = arg.toDouble();
            const std::optional<int> n = integral(d);
            if (!n) {
                if (std::isfinite(d) && d == std::floor(d))
                    return fail(ErrorCode::OutOfRange,
                                QStringLiteral("%1: value too far out").arg(p.name));
                return wrongType(p);
            }
            return checked(p, *n);
        }
        default:
            return wrongType(p);
    }
}

// Name, kind, scope and available are present for each parameter; the rest depends on the kind,
// and empty details are left out instead of being sent as empty strings.
QJsonObject ParameterToJson(const ParameterInfo& p) {
    QJsonObject o{
        {QStringLiteral("name"), p.name},
        {QStringLiteral("kind"), KindName(p.kind)},
        {QStringLiteral("scope"), p.scene ? QStringLiteral("scene") : QStringLiteral("camera")},
        {QStringLiteral("available"), p.available}};
    switch (p.kind) {
        case ParameterKind::Number: {
            // The limits shown are minimum and maximum, whereas CheckValue tests against lowest
            // and highest, so the two need not agree.
            o.insert(QStringLiteral("min"), p.minimum);
            o.insert(QStringLiteral("max"), p.maximum);
            if (!p.skipped.isEmpty()) {
                QJsonArray skipped;
                for (const int v : p.skipped)
                    skipped.append(v);
                o.insert(QStringLiteral("skipped"), skipped);
            }
            if (!p.form.isEmpty())
                o.insert(QStringLiteral("form"), p.form);
            if (!p.unit.isEmpty())
                o.insert(QStringLiteral("unit"), p.unit);
            break;
        }
        case ParameterKind::Choice: {
            QJsonArray members;
            for (const auto& m : p.members) {
                QJsonObject member{{QStringLiteral("name"), m.name},
                                   {QStringLiteral("value"), m.value}};
                if (!m.caption.isEmpty())
                    member.insert(QStringLiteral("caption"), m.caption);
                // A member carries "available" only when it is false; a client must read a missing
                // key as available.
                if (!m.available)
                    member.insert(QStringLiteral("available"), false);
                members.append(member);
            }
            o.insert(QStringLiteral("members"), members);
            break;
        }
        case ParameterKind::Text:
            o.insert(QStringLiteral("maxLength"), p.maxLength);
            break;
        case ParameterKind::OnOff:
            break;
    }
    if (!p.description.isEmpty())
        o.insert(QStringLiteral("description"), p.description);
    return o;
}

QJsonObject LinkStateToJson(const LinkState& s) {
    QJsonObject o{{QStringLiteral("online"), s.online}, {QStringLiteral("queue"), s.queueLength}};
    // The key lastTimeout is present either way, null when there has been no timeout;
    // lastTimeoutText comes only with a real time.
    if (s.lastTimeout.isValid()) {
        o.insert(QStringLiteral("lastTimeout"), s.lastTimeout.toUTC().toString(Qt::ISODateWithMs));
        o.insert(QStringLiteral("lastTimeoutText"), s.lastTimeoutText);
    } else {
        o.insert(QStringLiteral("lastTimeout"), QJsonValue::Null);
    }
    // A reason is sent only while the link is offline, even if the state still holds one.
    if (!s.online && !s.reason.isEmpty())
        o.insert(QStringLiteral("reason"), s.reason);
    // Times go out in UTC with milliseconds, so clients in other time zones read the same moment.
    const auto time = [](const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); };
    QJsonArray boxes;
    for (const LinkBoxInfo& b : s.boxes) {
        QJsonObject box{{QStringLiteral("box"), b.id},
                        {QStringLiteral("text"), b.text},
                        {QStringLiteral("title"), b.title},
                        {QStringLiteral("count"), b.count},
                        {QStringLiteral("since"), time(b.since)},
                        {QStringLiteral("last"), time(b.last)}};
        // A negative number means the box belongs to no camera. Camera 0 is a real one, so the
        // test must include it.
        if (b.camera >= 0)
            box.insert(QStringLiteral("camera"), b.camera);
        if (!b.cancels.isEmpty())
            box.insert(QStringLiteral("cancels"), b.cancels);
        boxes.append(box);
    }
    o.insert(QStringLiteral("boxes"), boxes);
    // Like boxes, this list is sent even when empty, so a client can replace its old list without
    // testing for the key.
    QJsonArray silent;
    for (const SilentCamera& c : s.notAnswering)
        silent.append(QJsonObject{{QStringLiteral("camera"), c.camera},
                                  {QStringLiteral("since"), time(c.since)},
                                  {QStringLiteral("reason"), c.reason}});
    o.insert(QStringLiteral("notAnswering"), silent);
    return o;
}

// All three keys are present each time: an unset time becomes null, and an unset reason an empty
// string.
QJsonObject ParameterStateToJson(const ParameterState& s) {
    return QJsonObject{{QStringLiteral("state"), ConfirmationName(s.state)},
                       {QStringLiteral("since"),
                        s.since.isValid() ? QJsonValue(s.since.toUTC().toString(Qt::ISODateWithMs))
                                          : QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("reason"), s.reason}};
}

// The code goes out by name, the form clients can compare; the message is the text for people.
QJsonObject FailureToJson(const Failure& f) {
    return QJsonObject{{QStringLiteral("code"), ErrorCodeName(f.code)},
                       {QStringLiteral("message"), f.message}};
}

}  // namespace orvex::api

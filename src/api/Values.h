#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>
#include <optional>
#include <variant>

#include "api/ControlBackend.h"

namespace orvex::api {

// A double that is a whole number within the range of int, or nothing.
std::optional<int> WholeNumber(double d);

// Checks a value against its parameter: the widest range of a number (the limits of the moment
// are the panel's to judge, by the state a whole request leaves), members of a choice, 0/1 of
// an on/off, length and characters of a text. Nothing is clamped.
Outcome CheckValue(const ParameterInfo& parameter, const Value& value);

// JSON carries a number as an integer, a choice as its member's name (or its value), an on/off
// as true/false (or 0/1), a text as a string.
std::variant<Value, Failure> ValueFromJson(const ParameterInfo& parameter, const QJsonValue& json);
QJsonValue ValueToJson(const ParameterInfo& parameter, const Value& value);

// An OSC argument as liblo hands it over: int, float/double, string or bool; integral floats
// count as integers, so faders that send 12.0 work, 12.5 does not.
std::variant<Value, Failure> ValueFromOsc(const ParameterInfo& parameter, const QVariant& arg);

QJsonObject ParameterToJson(const ParameterInfo& parameter);
QJsonObject LinkStateToJson(const LinkState& state);
QJsonObject FailureToJson(const Failure& failure);
// {"state": "pending", "since": ISO time in UTC or null, "reason": "queued"}
QJsonObject ParameterStateToJson(const ParameterState& state);

}  // namespace orvex::api

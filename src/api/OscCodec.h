#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace orvex::api {

struct OscMessage {
    QByteArray path;
    // int (i, h), double (f, d), QString (s, S), bool (T, F); any other type tag gives an
    // invalid QVariant, which no parameter takes.
    QVariantList args;
};

// One UDP datagram: a message or a bundle of them (nested bundles unpacked, their time tags
// ignored: the panel acts on arrival). nullopt with a reason for anything that is not OSC.
std::optional<QList<OscMessage>> DecodeOscPacket(const QByteArray& datagram,
                                                 QString* error = nullptr);

// A message with int, double, bool and string arguments.
QByteArray EncodeOscMessage(const QByteArray& path, const QVariantList& args);

}  // namespace orvex::api

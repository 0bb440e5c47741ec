/*
 * Translates between OSC datagrams and OscMessage lists, with liblo doing the work on single
 * messages. DecodeOscPacket checks the datagram's length and calls decode, which walks a bundle's
 * elements itself and calls itself for each, down to decodeMessage. They append to one list, which
 * is discarded as soon as one element fails, so a caller gets the whole packet or nothing.
 * EncodeOscMessage goes the other way, for one message with no bundle around it.
 */
#include "api/OscCodec.h"

#include <lo/lo_lowlevel.h>

#include <cstdlib>
#include <cstring>

namespace orvex::api {

namespace {

// The outermost bundle is at depth 0, so four levels of bundles are read and a fifth is refused.
constexpr int kMaxBundleDepth = 4;
constexpr int kMaxMessages = 64;

// Each byte goes through quint8 first: a plain char may be signed, and 0x80 or more would then
// fill the upper bits with ones. The bytes 00 00 01 04 give 260.
quint32 bigEndian32(const char* p) {
    return (quint32(quint8(p[0])) << 24) | (quint32(quint8(p[1])) << 16) |
           (quint32(quint8(p[2])) << 8) | quint32(quint8(p[3]));
}

template <typename T>
T read(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

bool decodeMessage(const QByteArray& bytes, QList<OscMessage>* out, QString* error) {
    // liblo reads from and may rearrange the buffer it is given: hand it a private copy.
    QByteArray copy(bytes.constData(), bytes.size());
    int result = 0;
    lo_message m = lo_message_deserialise(copy.data(), static_cast<size_t>(copy.size()), &result);
    if (!m) {
        if (error)
            *error = QStringLiteral("not an OSC message (code %1)").arg(result);
        return false;
    }
    OscMessage message;
    // The address is copied up to its zero byte, but not beyond the packet's length.
    message.path =
        QByteArray(copy.constData(), static_cast<int>(qstrnlen(copy.constData(), copy.size())));
    const int argc = lo_message_get_argc(m);
    const char* types = lo_message_get_types(m);
    lo_arg** argv = lo_message_get_argv(m);
    for (int i = 0; i < argc; ++i) {
        // The arguments sit at 4-byte boundaries inside the packet; read them by copying, not
        // through the 8-byte-aligned union liblo declares.
        const char* at = reinterpret_cast<const char*>(argv[i]);
        switch (types[i]) {
            case LO_INT32:
                message.args << QVariant(read<qint32>(at));
                break;
            case LO_INT64:
                message.args << QVariant(static_cast<qlonglong>(read<qint64>(at)));
                break;
            case LO_FLOAT:
                message.args << QVariant(static_cast<double>(read<float>(at)));
                break;
            case LO_DOUBLE:
                message.args << QVariant(read<double>(at));
                break;
            case LO_STRING:
            case LO_SYMBOL:
                message.args << QVariant(QString::fromUtf8(at));
                break;
            case LO_TRUE:
                message.args << QVariant(true);
                break;
            case LO_FALSE:
                message.args << QVariant(false);
                break;
            default:
                // An unread type still takes its place in the list, so the arguments after it keep
                // their positions and the count stays right.
                message.args << QVariant();
                break;
        }
    }
    lo_message_free(m);
    out->append(message);
    return true;
}

bool decode(const QByteArray& bytes, int depth, QList<OscMessage>* out, QString* error) {
    static const char kBundle[] = "#bundle";  // with its terminating zero: 8 bytes
    if (!bytes.startsWith(QByteArray(kBundle, sizeof kBundle)))
        return decodeMessage(bytes, out, error);
    if (depth >= kMaxBundleDepth) {
        if (error)
            *error = QStringLiteral("bundles nested too deep");
        return false;
    }
    qsizetype at = 16;  // "#bundle\0" and the time tag
    if (bytes.size() < at) {
        if (error)
            *error = QStringLiteral("bundle too short");
        return false;
    }
    while (at < bytes.size()) {
        if (bytes.size() - at < 4) {
            if (error)
                *error = QStringLiteral("bundle element without its size");
            return false;
        }
        const quint32 size = bigEndian32(bytes.constData() + at);
        at += 4;
        // The size is compared with what is left after the size field itself, so mid() below cuts
        // nothing short. A 12-byte element in a 32-byte bundle starts at 20 and ends exactly at
        // 32.
        if (size == 0 || size % 4 != 0 || size > quint32(bytes.size() - at)) {
            if (error)
                *error = QStringLiteral("bundle element of a wrong size");
            return false;
        }
        if (!decode(bytes.mid(at, size), depth + 1, out, error))
            return false;
        // Counted after each element and over all nesting levels, as they share one list: 64
        // messages pass, the 65th fails the packet.
        if (out->size() > kMaxMessages) {
            if (error)
                *error = QStringLiteral("more than %1 messages in one packet").arg(kMaxMessages);
            return false;
        }
        at += size;
    }
    return true;
}

}  // namespace

std::optional<QList<OscMessage>> DecodeOscPacket(const QByteArray& datagram, QString* error) {
    QList<OscMessage> messages;
    // OSC pads everything to 4 bytes, so any other length is refused before parsing.
    if (datagram.isEmpty() || datagram.size() % 4 != 0) {
        if (error)
            *error = QStringLiteral("an OSC packet is a non-empty multiple of 4 bytes");
        return std::nullopt;
    }
    if (!decode(datagram, 0, &messages, error))
        return std::nullopt;
    return messages;
}

QByteArray EncodeOscMessage(const QByteArray& path, const QVariantList& args) {
    lo_message m = lo_message_new();
    for (const QVariant& a : args) {
        switch (a.typeId()) {
            case QMetaType::Bool:
                a.toBool() ? lo_message_add_true(m) : lo_message_add_false(m);
                break;
            case QMetaType::Int:
                lo_message_add_int32(m, a.toInt());
                break;
            case QMetaType::LongLong:
                lo_message_add_int64(m, a.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                // Doubles go out as 32-bit floats, so a value may lose digits on the way.
                lo_message_add_float(m, a.toFloat());
                break;
            default:
                lo_message_add_string(m, a.toString().toUtf8().constData());
                break;
        }
    }
    size_t size = 0;
    // Given no buffer, liblo allocates one with malloc; it belongs to this function, hence the
    // free() below. If it gives none, the result is an empty array.
    void* data = lo_message_serialise(m, path.constData(), nullptr, &size);
    QByteArray out;
    if (data)
        out = QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size));
    std::free(data);
    lo_message_free(m);
    return out;
}

}  // namespace orvex::api

/*
 * Loads and saves the tally preferences through QSettings under one set of keys. load starts from
 * the values the struct already holds and, where a setting has a check, replaces it only with a
 * stored value that passes, so one damaged entry does not cost the others. save writes the forms
 * load reads back: names for the enums, string lists for the per-camera numbers, seconds for the
 * silence time.
 */
#include "app/tally/TallyConfig.h"

#include <QHostAddress>
#include <QSettings>
#include <cmath>

namespace orvex {

namespace {

const char kEnabled[] = "tally/enabled";
const char kProtocol[] = "tally/protocol";
const char kListenAddress[] = "tally/listenAddress";
const char kPort[] = "tally/port";
const char kAllowList[] = "tally/allowList";
const char kLamp[] = "tally/lamp";
const char kProgrammeTally[] = "tally/programmeTally";
const char kPreviewTally[] = "tally/previewTally";
const char kAddresses[] = "tally/addresses";
const char kScreens[] = "tally/screens";
const char kSilenceSeconds[] = "tally/silenceSeconds";
const char kGuard[] = "tally/guard";

constexpr int kMaxIndex = 0xFFFE;  // FFFFh is "every display"
constexpr double kMaxSilenceSeconds = 3600;

// The order must follow the enumerators of Umd5Lamp: save indexes this by the enum's value and
// named casts the index back, so "right" at index 2 is Umd5Lamp::Right.
const char* const kLampNames[] = {"left-or-right", "left", "right", "text"};
// Same rule as above, in the order of GuardMode.
const char* const kGuardNames[] = {"off", "ask", "block"};

// The match is exact, case included; a missing or unknown word gives the fallback.
template <typename E, std::size_t N>
E named(const QVariant& v, const char* const (&names)[N], E fallback) {
    const QString s = v.toString();
    for (std::size_t i = 0; i < N; ++i)
        if (s == QLatin1String(names[i]))
            return static_cast<E>(i);
    return fallback;
}

// A missing or non-numeric value fails the conversion and an out-of-range one fails the bounds, so
// a stored port of 70000 leaves the port as it was.
int whole(const QVariant& v, int lowest, int highest, int fallback) {
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok && n >= lowest && n <= highest ? n : fallback;
}

// Nine numbers, one per camera position, or the defaults when the list is not that.
template <std::size_t N>
void numbers(const QVariant& v, int lowest, int highest, std::array<int, N>& out) {
    const QStringList items = v.toStringList();
    if (items.size() != static_cast<qsizetype>(N))
        return;
    // Read into a copy first, so a bad item late in the list cannot leave out half replaced.
    std::array<int, N> read{};
    for (std::size_t i = 0; i < N; ++i) {
        bool ok = false;
        read[i] = items[static_cast<qsizetype>(i)].trimmed().toInt(&ok);
        if (!ok || read[i] < lowest || read[i] > highest)
            return;
    }
    out = read;
}

template <std::size_t N>
QStringList texts(const std::array<int, N>& in) {
    QStringList out;
    for (const int n : in)
        out << QString::number(n);
    return out;
}

}  // namespace

QString ProtocolName(TallyProtocol p) {
    switch (p) {
        case TallyProtocol::Umd31:
            return QStringLiteral("tsl3.1");
        case TallyProtocol::Umd5Udp:
            return QStringLiteral("tsl5-udp");
        case TallyProtocol::Umd5Tcp:
            return QStringLiteral("tsl5-tcp");
    }
    return QString();
}

void TallyConfig::load(const QSettings& s) {
    enabled = s.value(QLatin1String(kEnabled), enabled).toBool();
    const QString protocolName = s.value(QLatin1String(kProtocol)).toString();
    // An unknown name matches none of the three and leaves the protocol as it was.
    for (const TallyProtocol p :
         {TallyProtocol::Umd31, TallyProtocol::Umd5Udp, TallyProtocol::Umd5Tcp})
        if (protocolName == ProtocolName(p))
            protocol = p;
    const QString listen = s.value(QLatin1String(kListenAddress)).toString().trimmed();
    // QHostAddress is null for text that is not a numeric address, host names included.
    if (!QHostAddress(listen).isNull())
        listenAddress = listen;
    port = static_cast<quint16>(whole(s.value(QLatin1String(kPort)), 1, 65535, port));
    // Entries are added to what the list already holds, so load belongs on a freshly constructed
    // config.
    for (const QString& a : s.value(QLatin1String(kAllowList)).toStringList())
        if (!a.trimmed().isEmpty())
            allowList << a.trimmed();
    lamp = named(s.value(QLatin1String(kLamp)), kLampNames, lamp);
    programmeTally = whole(s.value(QLatin1String(kProgrammeTally)), 0, 4, programmeTally);
    previewTally = whole(s.value(QLatin1String(kPreviewTally)), 0, 4, previewTally);
    numbers(s.value(QLatin1String(kAddresses)), 0, kMaxIndex, address);
    // The range starts at kAnyScreen, -1, so that "every screen" survives a save and a load.
    numbers(s.value(QLatin1String(kScreens)), kAnyScreen, kMaxIndex, screen);
    bool ok = false;
    const double seconds = s.value(QLatin1String(kSilenceSeconds)).toDouble(&ok);
    // With at most 3600 seconds the result is at most 3,600,000 ms, well inside an int; 2.5
    // becomes 2500.
    if (ok && seconds >= 0 && seconds <= kMaxSilenceSeconds)
        silenceMs = static_cast<int>(std::lround(seconds * 1000));
    guard = named(s.value(QLatin1String(kGuard)), kGuardNames, guard);
}

void TallyConfig::save(QSettings& s) const {
    s.setValue(QLatin1String(kEnabled), enabled);
    s.setValue(QLatin1String(kProtocol), ProtocolName(protocol));
    s.setValue(QLatin1String(kListenAddress), listenAddress);
    s.setValue(QLatin1String(kPort), port);
    s.setValue(QLatin1String(kAllowList), allowList);
    s.setValue(QLatin1String(kLamp), QLatin1String(kLampNames[static_cast<int>(lamp)]));
    s.setValue(QLatin1String(kProgrammeTally), programmeTally);
    s.setValue(QLatin1String(kPreviewTally), previewTally);
    s.setValue(QLatin1String(kAddresses), texts(address));
    s.setValue(QLatin1String(kScreens), texts(screen));
    // Dividing by 1000.0 keeps fractions: 2500 ms is stored as 2.5, where an integer division
    // would store 2.
    s.setValue(QLatin1String(kSilenceSeconds), silenceMs / 1000.0);
    s.setValue(QLatin1String(kGuard), QLatin1String(kGuardNames[static_cast<int>(guard)]));
}

}  // namespace orvex

/*
 * Plays a timed script of programme/preview cuts as TSL tally packets. parseTallyScript checks the
 * text and yields cuts in strictly rising time order, the first at 0, and TallySource relies on
 * that order without checking it again. A caller passes the time since the start to packets for
 * the bytes to send and to nextSend for the moment of the next send. Both work the answer out from
 * that time alone, so no playing position is stored.
 */
#include "TallySource.h"

#include <QStringList>

namespace orvex::camsim {

using std::chrono::milliseconds;

namespace {

constexpr int kMaxIndex = 0xFFFE;

// A typed "-1" fails the range test, so -1 comes out of a successful parse for "-" alone.
bool parseAddress(const QString& s, int* out) {
    if (s.trimmed() == QLatin1String("-")) {
        *out = -1;
        return true;
    }
    bool ok = false;
    *out = s.trimmed().toInt(&ok);
    return ok && *out >= 0 && *out <= kMaxIndex;
}

// Low byte first: 0x012C is appended as 2C 01.
void le16(QByteArray& b, int v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}

}  // namespace

std::optional<TallyScript> parseTallyScript(const QString& text, QString* error) {
    const QString given = text.trimmed().isEmpty() ? QStringLiteral("1/2@0,2/1@4000") : text;
    const QStringList halves = given.split(QLatin1Char(';'));
    if (halves.size() > 2) {
        *error = QStringLiteral("--tally-script: one \";\" at most, before the loop's length");
        return std::nullopt;
    }
    TallyScript script;
    for (const QString& item : halves[0].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList timed = item.split(QLatin1Char('@'));
        const QStringList pair = timed[0].split(QLatin1Char('/'));
        bool ok = timed.size() == 2 && pair.size() == 2;
        Cut cut;
        // The time is read only once both splits gave two parts; likewise the && chain below keeps
        // pair[1] from being touched when there is no "/".
        const int at = ok ? timed[1].trimmed().toInt(&ok) : 0;
        ok = ok && at >= 0 && parseAddress(pair[0], &cut.programme) &&
             parseAddress(pair[1], &cut.preview);
        // Equal times are refused too, so each cut is in force for a while, and the first at 0
        // means there is a cut for every moment.
        if (!ok || (!script.cuts.isEmpty() && milliseconds(at) <= script.cuts.last().at) ||
            (script.cuts.isEmpty() && at != 0)) {
            *error = QStringLiteral(
                         "--tally-script: \"%1\" is not programme/preview@ms after the cut before "
                         "it (the first at 0)")
                         .arg(item.trimmed());
            return std::nullopt;
        }
        cut.at = milliseconds(at);
        script.cuts << cut;
    }
    if (script.cuts.isEmpty()) {
        *error = QStringLiteral("--tally-script: no cut");
        return std::nullopt;
    }
    const int n = static_cast<int>(script.cuts.size());
    if (halves.size() == 2) {
        bool ok = false;
        const int length = halves[1].trimmed().toInt(&ok);
        // A length beyond the last cut gives that cut some time on air and is above zero, as the
        // modulo in cutAt needs.
        if (!ok || milliseconds(length) <= script.cuts.last().at) {
            *error = QStringLiteral("--tally-script: the loop's length comes after the last cut");
            return std::nullopt;
        }
        script.length = milliseconds(length);
    } else if (n > 1) {
        // For cuts at 0 and 4000 this gives 4000 + 4000 = 8000, so the last cut lasts as long as
        // the one before it. A single cut without a length keeps 0, which means no loop.
        script.length = script.cuts.last().at + (script.cuts[n - 1].at - script.cuts[n - 2].at);
    }
    return script;
}

TallySource::TallySource(TallyWire wire, TallyScript script, milliseconds refresh)
    : wire_(wire), script_(std::move(script)), refresh_(refresh) {
    // Reads script_, since the parameter has been moved from. Addresses are kept once, in order of
    // first mention: "1/2@0,3/-@4000" gives 1, 2, 3.
    for (const Cut& c : script_.cuts)
        for (const int a : {c.programme, c.preview})
            if (a >= 0 && !addresses_.contains(a))
                addresses_ << a;
}

// The reference points into script_ and lives no longer than this object. With a length of 8000,
// 13000 ms becomes 5000 and the cut at 4000 is found.
const Cut& TallySource::cutAt(milliseconds since) const {
    const milliseconds t = script_.length.count() > 0 ? since % script_.length : since;
    const Cut* in = &script_.cuts.first();
    for (const Cut& c : script_.cuts)
        if (c.at <= t)
            in = &c;
    return *in;
}

milliseconds TallySource::nextSend(milliseconds since) const {
    milliseconds next = since + refresh_;
    const milliseconds loopStart =
        script_.length.count() > 0 ? since - since % script_.length : milliseconds(0);
    // The second lap finds a cut just past the loop's end: with cuts at 0 and 4000, length 8000
    // and refresh 1000, a call at 7500 returns 8000 rather than 8500. With length 0 both laps give
    // the same times.
    for (int lap = 0; lap < 2; ++lap) {
        for (const Cut& c : script_.cuts) {
            const milliseconds at = loopStart + lap * script_.length + c.at;
            // Strictly later than `since`, so a call made exactly at a cut does not return that
            // cut again.
            if (at > since && at < next)
                next = at;
        }
    }
    return next;
}

QList<QByteArray> TallySource::packets(milliseconds since) const {
    const Cut& cut = cutAt(since);
    QList<QByteArray> out;
    switch (wire_) {
        case TallyWire::Umd31:
            // Covers all script addresses, not just the two of this cut, so lamps lit by an
            // earlier cut are told to go off.
            for (const int a : addresses_) {
                if (a > 126)
                    continue;  // 3.1 has 127 addresses
                out << tsl31Packet(a, a == cut.programme, a == cut.preview,
                                   QByteArrayLiteral("CAM ") + QByteArray::number(a));
            }
            break;
        case TallyWire::Umd5Udp:
            out << tsl5Packet(addresses_, cut);
            break;
        case TallyWire::Umd5Tcp:
            out << tsl5Framed(tsl5Packet(addresses_, cut));
            break;
    }
    return out;
}

// Always 18 bytes. Address 5 on programme starts 85 31, on preview 85 32, and with neither 85 30.
QByteArray tsl31Packet(int address, bool programme, bool preview, const QByteArray& text) {
    QByteArray p;
    p.append(static_cast<char>(0x80 | address));
    p.append(static_cast<char>(0x30 | (programme ? 0x01 : 0) | (preview ? 0x02 : 0)));
    p.append(text.left(16).leftJustified(16, ' '));
    return p;
}

QByteArray tsl5Packet(const QList<int>& addresses, const Cut& cut) {
    QByteArray body;
    body.append('\0');  // version 0: 5.0
    body.append('\0');  // flags: ASCII text, display messages
    le16(body, 0);      // screen 0
    for (const int a : addresses) {
        // Programme wins when a cut names the same address for both.
        const int lamp = a == cut.programme ? 1 : a == cut.preview ? 2 : 0;
        const QByteArray text = QByteArrayLiteral("CAM ") + QByteArray::number(a);
        le16(body, a);
        // Programme gives 1 + 16 + 192 = D1h, preview E2h, neither C0h.
        le16(body, lamp | lamp << 4 | 3 << 6);  // right lamp, left lamp, full brightness
        le16(body, static_cast<int>(text.size()));
        body.append(text);
    }
    QByteArray packet;
    // The count leaves out its own two bytes: one display "CAM 1" makes a body of 4 + 6 + 5 = 15,
    // sent as 0F 00.
    le16(packet, static_cast<int>(body.size()));
    return packet + body;
}

// Doubling keeps data from looking like the start mark: address 254 has a low byte of FE and goes
// out as FE FE. The packet's byte count was set before and does not include the added bytes.
QByteArray tsl5Framed(const QByteArray& packet) {
    QByteArray out;
    out.append('\xFE');
    out.append('\x02');
    for (const char c : packet) {
        out.append(c);
        if (c == '\xFE')
            out.append(c);
    }
    return out;
}

}  // namespace orvex::camsim

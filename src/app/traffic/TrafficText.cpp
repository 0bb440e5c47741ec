/*
 * Puts a traffic row into words, either cell by cell for a table or as whole lines of CSV or
 * tab-separated text. Both line formats draw on the same eight fields and the same titles, so
 * their columns agree, while the table cells have their own titles and show camera number and ID
 * as one. Nothing is kept between calls, so they can come in any order.
 */
#include "app/traffic/TrafficText.h"

#include <QStringList>

#include "link/Frames.h"

namespace orvex {

namespace {

QString directionText(TrafficRow::Direction d) {
    switch (d) {
        case TrafficRow::Out:
            return QStringLiteral("out");
        case TrafficRow::In:
            return QStringLiteral("in");
        case TrafficRow::None:
            break;
    }
    return QString();
}

// The frame comes first, then the answer after a slash if there is one. Each is trimmed on its
// own, so no stray blanks gather around the slash.
QString bytesText(const TrafficRow& row) {
    QString text = MonitorText(row.bytes).trimmed();
    if (!row.answer.isEmpty())
        text += QStringLiteral(" / ") + MonitorText(row.answer).trimmed();
    return text;
}

// Quotes inside the text are doubled before the outer pair goes on; the other way round the outer
// pair would be doubled as well. So a "b", c becomes "a ""b"", c".
QByteArray csvField(const QString& text) {
    QByteArray field = text.toUtf8();
    if (field.contains(',') || field.contains('"') || field.contains('\n') ||
        field.contains('\r')) {
        field.replace("\"", "\"\"");
        field = '"' + field + '"';
    }
    return field;
}

// The order must match kCsvTitles, since only its position ties a value to its title. An unknown
// camera or round trip gives an empty field, so later fields keep their places; a round trip of 0
// is a measured one and is written as 0.
QStringList fields(const TrafficRow& row) {
    return {row.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
            row.camera > 0 ? QString::number(row.camera) : QString(),
            row.cameraId,
            directionText(row.direction),
            row.what,
            row.result,
            row.roundTripMs >= 0 ? QString::number(row.roundTripMs) : QString(),
            bytesText(row)};
}

const char* const kCsvTitles[] = {
    "Time",   "Camera",          "ID",   "Direction", "Register and value",
    "Result", "Round trip (ms)", "Bytes"};

}  // namespace

QString TrafficColumnTitle(TrafficColumn column) {
    switch (column) {
        case TrafficColumn::Time:
            return QStringLiteral("Time");
        case TrafficColumn::Camera:
            return QStringLiteral("Camera");
        case TrafficColumn::Direction:
            return QStringLiteral("Dir");
        case TrafficColumn::What:
            return QStringLiteral("Register and value");
        case TrafficColumn::Result:
            return QStringLiteral("Result");
        case TrafficColumn::RoundTrip:
            return QStringLiteral("Round trip");
        case TrafficColumn::Bytes:
            return QStringLiteral("Bytes");
        case TrafficColumn::Count:
            break;
    }
    return QString();
}

QString TrafficCell(const TrafficRow& row, TrafficColumn column) {
    switch (column) {
        case TrafficColumn::Time:
            return row.time.toString(QStringLiteral("hh:mm:ss.zzz"));
        case TrafficColumn::Camera:
            if (row.camera > 0)
                return QString::number(row.camera) + QLatin1Char(' ') + row.cameraId;
            return row.cameraId;
        case TrafficColumn::Direction:
            return directionText(row.direction);
        case TrafficColumn::What:
            return row.what;
        case TrafficColumn::Result:
            return row.result;
        case TrafficColumn::RoundTrip:
            return row.roundTripMs >= 0 ? QStringLiteral("%1 ms").arg(row.roundTripMs) : QString();
        case TrafficColumn::Bytes:
            return bytesText(row);
        case TrafficColumn::Count:
            break;
    }
    return QString();
}

QByteArray TrafficCsvHeader() {
    QStringList titles;
    for (const char* t : kCsvTitles)
        titles << QLatin1String(t);
    QByteArray line;
    for (const QString& t : titles) {
        if (!line.isEmpty())
            line += ',';
        line += csvField(t);
    }
    return line + "\r\n";
}

QByteArray TrafficCsvLine(const TrafficRow& row) {
    QByteArray line;
    // A flag, not the test for an empty line that serves the titles: leading fields of a row can
    // be empty, and that test would then drop their commas and shift the columns.
    bool first = true;
    for (const QString& f : fields(row)) {
        if (!first)
            line += ',';
        first = false;
        line += csvField(f);
    }
    return line + "\r\n";
}

QByteArray TrafficCsv(const QList<TrafficRow>& rows) {
    QByteArray out = TrafficCsvHeader();
    for (const TrafficRow& r : rows)
        out += TrafficCsvLine(r);
    return out;
}

QString TrafficClipboardText(const QList<TrafficRow>& rows) {
    QStringList lines;
    QStringList titles;
    for (const char* t : kCsvTitles)
        titles << QLatin1String(t);
    lines << titles.join(QLatin1Char('\t'));
    for (const TrafficRow& r : rows) {
        QStringList f = fields(r);
        // A tab or line feed inside a value would begin a new cell or line when pasted, so each
        // becomes a blank.
        for (QString& s : f)
            s.replace(QLatin1Char('\t'), QLatin1Char(' '))
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines << f.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace orvex

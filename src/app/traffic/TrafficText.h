#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "app/traffic/TrafficRecorder.h"

namespace orvex {

// The columns of a traffic row, as the window, the clipboard, the CSV export and the log
// file show them.
enum class TrafficColumn : int { Time, Camera, Direction, What, Result, RoundTrip, Bytes, Count };

QString TrafficColumnTitle(TrafficColumn column);
// The window's text of a cell: the time of day to the millisecond, "2 B2", "out", "12 ms".
QString TrafficCell(const TrafficRow& row, TrafficColumn column);

// CSV, one line per row, CRLF-terminated, fields quoted where they hold a comma, a quote or a
// line break: Time (date and time to the ms), Camera, ID, Direction, Register and value,
// Result, Round trip (ms), Bytes.
QByteArray TrafficCsvHeader();
QByteArray TrafficCsvLine(const TrafficRow& row);
QByteArray TrafficCsv(const QList<TrafficRow>& rows);  // header and rows

// Tab-separated, with a header line: what a spreadsheet takes from the clipboard.
QString TrafficClipboardText(const QList<TrafficRow>& rows);

}  // namespace orvex

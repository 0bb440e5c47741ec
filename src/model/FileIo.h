#pragma once

#include <QByteArray>
#include <QString>

namespace orvex {

// Whole-file reads and atomic whole-file writes: a failed write leaves the old file whole.
// Both return an empty string on success, otherwise the reason for the user.
QString ReadWholeFile(const QString& path, QByteArray* contents);
QString WriteWholeFile(const QString& path, const QByteArray& contents);

}  // namespace orvex

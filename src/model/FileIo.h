#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orvex {

// The settings file is about 80 bytes and the data file of nine cameras about 5.4 KB. A file
// beyond 1 MiB (some 190 times the data file, read in milliseconds) is not one of ours: it is
// refused before it is read, so a huge file neither stalls the window nor overflows a length.
constexpr qint64 kMaxFileBytes = 1024 * 1024;

// Whole-file reads and atomic whole-file writes: a failed write leaves the old file whole.
// Both return an empty string on success, otherwise the reason for the user.
QString ReadWholeFile(const QString& path, QByteArray* contents);
QString WriteWholeFile(const QString& path, const QByteArray& contents);

// A save killed between creating its temporary file and renaming it leaves that file behind
// for good: the file's name, a dot and six letters or digits (ORVX.DAT.a1B2c3). Removes such
// regular files of the given names from dir; returns the names removed.
QStringList RemoveSaveLeftovers(const QString& dir, const QStringList& names);

}  // namespace orvex

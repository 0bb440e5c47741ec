#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QFile;

namespace orvex {

// The settings file is about 80 bytes and the data file of nine cameras about 5.4 KB. A file
// beyond 1 MiB (some 190 times the data file, read in milliseconds) is not one of ours: it is
// refused before it is read, so a huge file neither stalls the window nor overflows a length.
constexpr qint64 kMaxFileBytes = 1024 * 1024;

// Whether a file may be reached through a symbolic link. The panel's own files may (a user
// may keep ORVX.DAT elsewhere); a secret such as the token file may not, so that nobody can
// point it at a file of their own choosing.
enum class Links { Follow, Refuse };

// The one rule for every file the panel writes: only where the path, its links resolved, is
// a regular file or nothing yet. A device, a FIFO, a socket or a directory there is reported
// and never replaced (opening one could hang the panel or disturb a device). Empty when the
// path may be used, otherwise the reason for the user. *target, when given, gets the path the
// links lead to.
QString CheckFileTarget(const QString& path, Links links = Links::Follow,
                        QString* target = nullptr);

// Whole-file reads and atomic whole-file writes, both under that rule: a failed write leaves
// the old file whole, and a finished one is on the disk with its directory entry (a rename
// is durable only once its directory is synced). Both return an empty string on success,
// otherwise the reason for the user.
struct WriteOptions {
    Links links = Links::Follow;
    // Readable and writable by the owner alone from the first byte on (secrets).
    bool ownerOnly = false;
};
QString ReadWholeFile(const QString& path, QByteArray* contents, Links links = Links::Follow);
QString WriteWholeFile(const QString& path, const QByteArray& contents,
                       const WriteOptions& options = WriteOptions());

// Opens path for appending (made when missing), under the same rule; unbuffered, so a full
// disk shows at the write that meets it. Empty on success, otherwise the reason.
QString OpenForAppend(const QString& path, QFile* file);

// Flushes a directory's entries to the disk: after a rename, so that the new file and not
// the old one is there after a power loss. Empty on success, otherwise the reason.
QString SyncDirectory(const QString& directory);

// A save killed between creating its temporary file and renaming it leaves that file behind
// for good: the file's name, a dot and six letters or digits (ORVX.DAT.a1B2c3). Removes such
// regular files of the given names from dir; returns the names removed.
QStringList removeSaveLeftovers(const QString& dir, const QStringList& names);

}  // namespace orvex

#pragma once

#include <QByteArray>
#include <QString>

namespace orvex::camsim {

class CamSim;

// The state file: plain text, one line per register per camera, then the counters of this
// run. Registers are loaded back at start; counters always start from zero.
//
//   cam 0 20/04 19          bit-field register, one byte
//   cam 0 30/38 01 2C       value register, DATA1 DATA2
//   cam 0 48/00 "TITLE   "  title; \" \\ and \xHH inside the quotes
//   cam 0 id "  1"          multi-camera ID (informative)
//   cam 0 count stores 1    per-camera counter
//   count frames 36         whole-line counter
//   violation checksum 0    protocol violations, by kind
QByteArray formatState(const CamSim& sim);

// Applies the register lines of a state file; other lines are ignored. Cameras the file has
// and the simulator does not are skipped.
bool applyState(const QByteArray& text, CamSim& sim, QString* error);

// Temporary file and rename, so a reader never sees half a file.
bool saveStateFile(const QString& path, const CamSim& sim, QString* error);
// A missing file is not an error: the camera keeps its power-on values.
bool loadStateFile(const QString& path, CamSim& sim, QString* error);

QByteArray quoteText(const QByteArray& text);
bool unquoteText(const QByteArray& quoted, QByteArray* text);

}  // namespace orvex::camsim

#pragma once

#include <QByteArray>
#include <QString>

#include "model/ParamTable.h"

namespace orvex {

inline QString DataFileName() {
    return QStringLiteral("ORVX.DAT");
}

// The data file's exact contents: the stored scenes (slots 1..4) and the camera settings of all
// nine cameras, 60 lines ended by CR LF. The working sets and the two adjust switches are not
// kept. A double quote inside an ID or a title is written as an apostrophe, so the file always
// reads back into the same texts.
QByteArray DataFileText(const ParamTable& t);

// Applies the keys found in the text. Keys may come in any order; a missing key leaves its
// entries as they were. A key's values are taken by count, across line ends; surplus values are
// skipped. A value that is not a number leaves its entry unchanged, a scene number outside 1..4
// and a camera number outside 1..8 are ignored, and a text that ends early keeps what was read.
void LoadDataFileText(const QByteArray& text, ParamTable* t);

}  // namespace orvex

#pragma once

#include <QByteArray>
#include <QList>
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

// A value of the data file that its entry does not take.
struct RefusedValue {
    QString key;      // the data-file key, with its "="
    int camera = -1;  // -1: a key of no camera ("Camera No=")
    int scene = 0;    // 1..4 for a scene entry, 0 otherwise
    QString value;    // a number as the file has it; a text quoted, odd bytes as \xHH, cut
};

// Applies the keys found in the text. Keys may come in any order; a missing key leaves its
// entries as they were. A key's values are taken by count, across line ends; surplus values are
// skipped. A value that is not a number leaves its entry unchanged, and a text that ends early
// keeps what was read. A number is taken whenever its entry's register field can hold it (what
// a camera may report, as Camera, Read stores it, whether or not a button shows it); one that
// cannot fit its field, a scene number outside 1..4, a camera number outside 1..8 and a text
// the camera cannot take (longer than its register or the ID's three characters, or with
// anything but printable ASCII) are not taken: the entry keeps its value and the value is
// returned, in file order.
QList<RefusedValue> LoadDataFileText(const QByteArray& text, ParamTable* t);

}  // namespace orvex

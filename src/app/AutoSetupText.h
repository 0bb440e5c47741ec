#pragma once

// The automatic set-up's results in the words the message window shows them.

#include <QString>
#include <QStringList>

#include "link/Frames.h"

namespace orvex {

struct AutoSetupReport {
    QString title;    // "AUTO WHITE"; empty for an operation the panel does not know
    QString text;     // "OK : COLOR TEMP.=3200K"; "NG : ????" for a code it does not know
    bool ok = false;  // the set-up succeeded
};

AutoSetupReport DescribeAutoSetupResult(const AutoSetupResult& result);

// Every text the message window's second line can show for an automatic set-up: "doing" and
// every result.
QStringList AutoSetupTexts();

}  // namespace orvex

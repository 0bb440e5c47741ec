#pragma once

// The camera's answer to an automatic white, black or shading set-up (group 40h): which set-up
// it was by its request's address (10h, 20h, 30h) and what came of it, in the words of the
// message window.

#include <QString>
#include <QStringList>
#include <optional>

namespace orvex {

struct AutoSetupOutcome {
    QString title;    // "AUTO WHITE"; empty for an address that is no set-up
    QString text;     // "OK : COLOR TEMP.=3200K", "NG : LOW LIGHT", "NG : ????" for an unknown code
    bool ok = false;  // the set-up succeeded ("OK ...")
};

// "AUTO WHITE", "AUTO BLACK", "AUTO SHADING" by the request's address.
QString AutoSetupTitle(quint8 operation);
// An answer without a result code is a result the panel does not know ("NG : ????").
AutoSetupOutcome DescribeAutoSetup(quint8 operation, std::optional<quint8> code);
// Every result text, each once.
QStringList AutoSetupResultTexts();

}  // namespace orvex

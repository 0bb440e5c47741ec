#pragma once

// The camera's answer to an automatic white, black or shading set-up (group 40): which set-up
// it was by its request's address ("10", "20", "30") and what came of it, in the words of the
// message window.

#include <QString>
#include <QStringList>

namespace orvex {

struct AutoSetupOutcome {
    QString title;  // "AUTO WHITE"; empty for an address that is no set-up
    QString text;   // "OK : COLOR TEMP.=3200K", "NG : LOW LIGHT", "NG : ????" for an unknown code
    bool ok = false;  // the set-up succeeded ("OK ...")
};

// "AUTO WHITE", "AUTO BLACK", "AUTO SHADING" by the request's address.
QString AutoSetupTitle(const QString& operation);
AutoSetupOutcome AutoSetupResult(const QString& operation, const QString& code);
// Every result text, each once.
QStringList AutoSetupResultTexts();

}  // namespace orvex

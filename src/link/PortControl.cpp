/*
 * Takes a port from open to configured to closed, and turns failures into message boxes, except in
 * reopen(), which returns a code instead. OpenPort() opens, empties both queues and hands over to
 * configure(), which builds the settings text, parses it back into LineSettings, applies it and
 * raises DTR. ClosePort() undoes this in reverse. The failure detail is read from the port when
 * the box is built, so each box has to come before the next port call.
 */
#include "link/PortControl.h"

#include <QRegularExpression>

#include "link/PortErrors.h"
#include "link/Prompter.h"

namespace orvex {

QString LineSettingsText(const QString& comPort, const QString& comSpeed) {
    return comPort + QLatin1Char(':') + comSpeed + QStringLiteral(",n,8,1");
}

// The match ignores case, so "COM1:9600,n,8,1" gives baud 9600, parity 'N', 8 data bits and 1 stop
// bit. On rejection *out is left untouched.
int BuildLineSettings(const QString& text, LineSettings* out) {
    static const QRegularExpression re(
        QStringLiteral("^COM[1-9]:(\\d{3,6}),([NEOMS]),([5-8]),(1|2)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return 1;
    LineSettings s;
    s.baud = m.captured(1).toInt();
    s.parity = m.captured(2).toUpper().at(0).toLatin1();
    s.dataBits = m.captured(3).toInt();
    s.stopBits = m.captured(4).toInt();
    // The pattern accepts "000", which would be a speed of zero.
    if (s.baud <= 0)
        return 1;
    if (out)
        *out = s;
    return 0;
}

void PortControl::showOpenError(int code) {
    ShowOpenError(prompter_, code, port_.failureDetail());
}

void PortControl::OpenPort(const QString& comPort, const QString& comSpeed) {
    const int r = port_.open(comPort, kRxQueueBytes, kTxQueueBytes);
    if (r >= 0) {
        commId_ = r;
        for (int queue : {0, 1}) {
            // A failed flush is shown but does not stop the configuration.
            const int f = port_.flush(queue);
            if (f < 0)
                showOpenError(f);
        }
    } else {
        showOpenError(r);
    }
    // After a failed open the configuration steps can only fail again for the same reason;
    // one box says it.
    configure(comPort, comSpeed, r >= 0, r >= 0);
}

bool PortControl::configure(const QString& comPort, const QString& comSpeed, bool opened,
                            bool report) {
    const QString text = LineSettingsText(comPort, comSpeed);
    LineSettings settings;
    if (BuildLineSettings(text, &settings) != 0) {
        if (report)
            prompter_.MsgBox(QStringLiteral("通信条件") + text, Prompter::Plain, AppTitle());
        return false;
    }
    // A port still completing its open (a network line connecting) keeps the settings for
    // when it is there.
    if (!opened)
        return false;
    int r = port_.setState(settings);
    if (r < 0 && report)
        showOpenError(r);
    // Kept before r is reused: DTR is raised even when the settings were refused, and its own
    // failure does not change the result.
    const bool configured = r >= 0;
    r = port_.setDtr(true);
    if (r < 0 && report)
        showOpenError(r);
    return configured;
}

void PortControl::ClosePort() {
    // A port that never opened has nothing to close or report.
    if (!port_.isOpen())
        return;
    // DTR has to drop while the port is still open; a failure here does not prevent the close.
    int r = port_.setDtr(false);
    if (r < 0)
        showOpenError(r);
    r = port_.close();
    if (r < 0)
        showOpenError(r);
}

int PortControl::reopen(const QString& comPort, const QString& comSpeed) {
    if (port_.isOpen())
        return 0;
    const int r = port_.reopen(comPort, kRxQueueBytes, kTxQueueBytes);
    if (r < 0)
        return r;
    commId_ = r;
    port_.flush(0);
    port_.flush(1);
    configure(comPort, comSpeed, true, false);
    // Asks the port again because it may have been lost during the steps above. Settings that were
    // refused do not count as a failed reopen.
    return port_.isOpen() ? 0 : IE_NOPEN;
}

}  // namespace orvex

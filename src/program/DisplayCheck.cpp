#include "program/DisplayCheck.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace orvex {

namespace {

void sayNoDisplay(const char* why) {
    std::fprintf(stderr, "orvex-control: cannot open its windows: %s\n", why);
}

void onToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // The toolkit found no platform it could start: the display is gone or refused us.
        const QByteArray display = qgetenv("DISPLAY");
        const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
        const QByteArray why = "no display could be reached (DISPLAY=" + display +
                               ", WAYLAND_DISPLAY=" + wayland + ")";
        sayNoDisplay(why.constData());
        std::fflush(stderr);
        std::_Exit(kNoDisplayStatus);
    }
    // Its complaints on the way there would only repeat the line above in longer words.
    if (context.category && qstrncmp(context.category, "qt.qpa.", 7) == 0)
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

}  // namespace

bool displayConfigured(const QStringList& arguments) {
    for (const QString& arg : arguments) {
        if (arg == QLatin1String("-platform") || arg.startsWith(QLatin1String("-platform=")) ||
            arg == QLatin1String("--platform") || arg.startsWith(QLatin1String("--platform=")))
            return true;  // the user chose a platform; it reports for itself
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // A Wayland client finds its default socket by itself; only X needs DISPLAY.
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        sayNoDisplay(
            "no display (DISPLAY and WAYLAND_DISPLAY are not set); start it in a "
            "desktop session");
        return false;
    }
    return true;
}

void reportUnreachableDisplay() {
    qInstallMessageHandler(onToolkitMessage);
}

void restoreMessageHandler() {
    qInstallMessageHandler(nullptr);
}

}  // namespace orvex

#include "model/Display.h"

#include <cmath>

namespace orvex {

namespace {

// The field line periods of the two systems, in seconds, and their lines per field.
constexpr double kNtscLine = 6.35555636e-05;
constexpr double kPalLine = 6.4e-05;
constexpr double kNtscLines = 262.5;
constexpr double kPalLines = 312.5;

// A number as the panel prints it: shortest decimal form, after one blank unless negative.
QString numberText(double t) {
    const QString digits = QString::number(t, 'g', 15);
    return t < 0 ? digits : QStringLiteral(" ") + digits;
}

}  // namespace

QString PlainNumber(int v) {
    return QString::number(v);
}

QString SignedNumber(int v) {
    return v < 0 ? QStringLiteral("-") + QString::number(-static_cast<long>(v))
                 : QStringLiteral(" ") + QString::number(v);
}

QString FormatDb(int v) {
    return SignedNumber(v) + QStringLiteral("dB");
}

QString LockScanText(int v, TvSystem system) {
    const bool pal = system == TvSystem::Pal;
    if (v <= 0)
        return numberText(-v) + (pal ? QStringLiteral("/25") : QStringLiteral("/30"));
    const double lines = (pal ? kPalLines : kNtscLines) - v;
    // Beyond the field the time formula turns negative, which is no shutter time: the text
    // then says what the setting is, its line count.
    if (lines < 0)
        return QStringLiteral("%1 lines").arg(v);
    double t = 1.0 / (lines * (pal ? kPalLine : kNtscLine));
    if (t >= 1000) {
        t = std::floor(t + 0.5);
    } else if (t >= 100) {
        t = std::floor(t * 10 + 0.5) / 10;
    } else {
        t = std::floor(t * 100 + 0.5) / 100;
    }
    return QStringLiteral("1/") + numberText(t);
}

}  // namespace orvex

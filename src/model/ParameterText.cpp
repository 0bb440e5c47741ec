#include "model/ParameterText.h"

#include <iterator>

#include "model/Display.h"
#include "model/ParameterCatalogue.h"

namespace orvex {

namespace {

// In catalogue order: the table's numeric entries, then the title and the camera ID.
constexpr const char* kLabels[] = {
    "Camera mode",  "Bar/Cam",       "Detail",      "Shutter",       "Gain switch",
    "AGC",          "White balance", "Colour temp", "Contrast",      "Iris mode",
    "Master black", "Master gain",   "Iris",        "R gain",        "B gain",
    "R black",      "B black",       "Max gain",    "High gain",     "AGC limit",
    "Iris gate",    "Gate H",        "Gate V",      "Gate size",     "Preset shutter",
    "Ext trigger",  "Lock scan",     "ID display",  "Title display", "Lens type",
    "Open adjust",  "Close adjust",  "Iris speed",  "Open limit",    "Close limit",
    "Gamma",        "Knee",          "White clip",  "G on sync",     "Genlock input",
    "Fld/Frm",      "Shading mode",  "R shading",   "G shading",     "B shading",
    "SC fine",      "SC coarse",     "H phase",     "Title",         "Camera ID",
};
static_assert(std::size(kLabels) == std::size(kParameterRows), "one label per parameter");

}  // namespace

QString ParameterLabel(EntryRef entry) {
    return QLatin1String(kLabels[&ParameterOf(entry) - kParameterRows]);
}

QString ValueText(EntryRef entry, int value, const QString& camSystem) {
    const ParameterRow& row = ParameterOf(entry);
    switch (row.kind) {
        case ParameterKind::Choice:
            if (const ChoiceMember* m = MemberOf(row, value))
                return QString::fromLatin1(m->name).toUpper();
            return PlainNumber(value);
        case ParameterKind::OnOff:
            return value ? QStringLiteral("ON") : QStringLiteral("OFF");
        case ParameterKind::Text:
            return QString();
        case ParameterKind::Number:
            break;
    }
    if (entry == EntryRef(Scene::MaxGain) || entry == EntryRef(Scene::HighGain) ||
        entry == EntryRef(Scene::AgcLimit))
        return FormatDb(value).trimmed();
    if (entry == EntryRef(Cam::VarShutter))
        return LockScanText(value, camSystem).trimmed();
    if (entry == EntryRef(Cam::IrisGateSize))
        return PlainNumber(value + 1);
    return PlainNumber(value);
}

QString ValueText(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace orvex

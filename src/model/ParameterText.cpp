#include "model/ParameterText.h"

#include "model/Display.h"

namespace orvex {

namespace {

bool isPal(const QString& camSystem) {
    return camSystem == QLatin1String("PAL");
}

}  // namespace

QString ShownText(const ParameterRow& p, int value, bool pal) {
    switch (p.form) {
        case ValueForm::Plain:
            break;
        case ValueForm::PlusOne:
            return PlainNumber(value + 1);
        case ValueForm::Db:
            return FormatDb(value);
        case ValueForm::LockScan:
            return LockScanText(value, pal ? QStringLiteral("PAL") : QStringLiteral("NTSC"));
    }
    return PlainNumber(value);
}

QString ValueText(const ParameterRow& p, int value, bool pal) {
    switch (p.kind) {
        case ParameterKind::Choice:
            if (const ChoiceMember* m = MemberOf(p, value))
                return QLatin1String(m->caption);
            return PlainNumber(value);
        case ParameterKind::OnOff:
            return value ? QStringLiteral("ON") : QStringLiteral("OFF");
        case ParameterKind::Text:
            return QString();
        case ParameterKind::Number:
            break;
    }
    return ShownText(p, value, pal).trimmed();
}

QString ValueText(EntryRef entry, int value, const QString& camSystem) {
    return ValueText(ParameterOf(entry), value, isPal(camSystem));
}

QString ValueText(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString UnitOf(const ParameterRow& p) {
    return QLatin1String(p.unit);
}

QString ParameterLabel(EntryRef entry) {
    return QLatin1String(ParameterOf(entry).label);
}

QString FieldName(EntryRef entry) {
    return QLatin1String(ParameterOf(entry).caption);
}

QString FieldSetting(EntryRef entry, int value, const QString& camSystem) {
    return FieldName(entry) + QStringLiteral(" = ") + ValueText(entry, value, camSystem);
}

}  // namespace orvex

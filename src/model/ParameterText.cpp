/*
 * Builds display strings from a parameter's descriptor. ValueText chooses the wording by kind and
 * passes numbers on to ShownText, which formats them by the row's form; FieldSetting puts the
 * caption in front of the result.
 */
#include "model/ParameterText.h"

#include "model/Display.h"

namespace orvex {

QString ShownText(const ParameterRow& p, int value, TvSystem system) {
    switch (p.form) {
        case ValueForm::Plain:
            break;
        case ValueForm::PlusOne:
            // Only the text is shifted: a stored 0 reads "1".
            return PlainNumber(value + 1);
        case ValueForm::Db:
            return FormatDb(value);
        case ValueForm::LockScan:
            return LockScanText(value, system);
    }
    return PlainNumber(value);
}

QString ValueText(const ParameterRow& p, int value, TvSystem system) {
    switch (p.kind) {
        case ParameterKind::Choice:
            if (const ChoiceMember* m = MemberOf(p, value))
                return QLatin1String(m->caption);
            // A value that matches no member still gets a text, its bare number.
            return PlainNumber(value);
        case ParameterKind::OnOff:
            return value ? QStringLiteral("ON") : QStringLiteral("OFF");
        case ParameterKind::Text:
            // An integer can't carry a text's content; the QString overload words that.
            return QString();
        case ParameterKind::Number:
            break;
    }
    // The label's padding is dropped so the value fits in a sentence: " 18dB" becomes "18dB".
    return ShownText(p, value, system).trimmed();
}

QString ValueText(EntryRef entry, int value, TvSystem system) {
    return ValueText(ParameterOf(entry), value, system);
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

QString FieldSetting(EntryRef entry, int value, TvSystem system) {
    // Uses the control's caption, not the label from ParameterLabel.
    return FieldName(entry) + QStringLiteral(" = ") + ValueText(entry, value, system);
}

}  // namespace orvex

#include "api/CatalogueDoc.h"

#include <QStringList>

namespace orvex::api {

const char kGeneratedBegin[] = "<!-- generated from the parameter catalogue: do not edit below -->";
const char kGeneratedEnd[] = "<!-- end of the generated part -->";

namespace {

QString cell(QString text) {
    return text.replace(QLatin1Char('|'), QLatin1String("\\|"));
}

QString osc(const QString& name) {
    QString path = name;
    return QStringLiteral("/orvex/<camera>/") + path.replace(QLatin1Char('.'), QLatin1Char('/'));
}

QString values(const ParameterInfo& p) {
    switch (p.kind) {
        case ParameterKind::Number:
            return QStringLiteral("%1 … %2").arg(p.minimum).arg(p.maximum);
        case ParameterKind::Choice: {
            QStringList members;
            for (const ChoiceMember& m : p.members)
                members << QStringLiteral("`%1` (%2)").arg(m.name).arg(m.value);
            return members.join(QStringLiteral(", "));
        }
        case ParameterKind::OnOff:
            return QStringLiteral("`true`/`false` (OSC 1/0)");
        case ParameterKind::Text:
            return QStringLiteral("up to %1 characters").arg(p.maxLength);
    }
    return QString();
}

}  // namespace

QString CatalogueMarkdown(const QList<ParameterInfo>& catalogue) {
    QString out;
    out += QStringLiteral("## Parameters\n\n");
    out += QStringLiteral("| Name | OSC address | Kind | Values | Scope | Available | Meaning |\n");
    out += QStringLiteral("|---|---|---|---|---|---|---|\n");
    for (const ParameterInfo& p : catalogue)
        out += QStringLiteral("| `%1` | `%2` | %3 | %4 | %5 | %6 | %7 |\n")
                   .arg(p.name, osc(p.name), KindName(p.kind), cell(values(p)),
                        p.scene ? QStringLiteral("scene") : QStringLiteral("camera"),
                        p.available ? QStringLiteral("yes") : QStringLiteral("no"),
                        cell(p.description));
    out += QStringLiteral("\n## Operations\n\n");
    out += QStringLiteral("| Operation | OSC address | Needs `confirm` | Takes `scene` |\n");
    out += QStringLiteral("|---|---|---|---|\n");
    for (const Operation op : AllOperations()) {
        QString address = osc(OperationName(op));
        if (TakesScene(op))
            address += QStringLiteral("/<1-4>");
        // camera.copy names its cameras and groups: a WebSocket request only.
        address = op == Operation::CameraCopy ? QStringLiteral("(WebSocket only)")
                                              : QStringLiteral("`%1 1`").arg(address);
        out += QStringLiteral("| `%1` | %2 | %3 | %4 |\n")
                   .arg(OperationName(op), address,
                        NeedsConfirmation(op) ? QStringLiteral("yes") : QStringLiteral("no"),
                        TakesScene(op) ? QStringLiteral("1 … 4") : QStringLiteral("no"));
    }
    return out;
}

QString WithGeneratedPart(const QString& document, const QString& generated) {
    const QString begin = QString::fromLatin1(kGeneratedBegin);
    const QString end = QString::fromLatin1(kGeneratedEnd);
    const QString part = begin + QLatin1Char('\n') + generated + end + QLatin1Char('\n');
    const qsizetype from = document.indexOf(begin);
    const qsizetype to = from < 0 ? -1 : document.indexOf(end, from);
    if (from < 0 || to < 0) {
        QString doc = document;
        if (!doc.isEmpty() && !doc.endsWith(QLatin1Char('\n')))
            doc += QLatin1Char('\n');
        return doc + QLatin1Char('\n') + part;
    }
    qsizetype after = to + end.size();
    if (after < document.size() && document[after] == QLatin1Char('\n'))
        ++after;
    return document.left(from) + part + document.mid(after);
}

}  // namespace orvex::api

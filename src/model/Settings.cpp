#include "model/Settings.h"

#include "model/FieldReader.h"

namespace orvex {

namespace {

QString accepted(const QString& value, std::initializer_list<const char*> allowed,
                 const char* fallback) {
    for (const char* a : allowed) {
        if (value == QLatin1String(a))
            return value;
    }
    return QString::fromLatin1(fallback);
}

}  // namespace

Settings Settings::Defaults() {
    return Settings{QStringLiteral("NTSC"), QStringLiteral("COM1"), QStringLiteral("9600"),
                    QStringLiteral("SVW")};
}

void ReadSettingsText(const QByteArray& text, Settings* s) {
    FieldReader reader(text);
    FieldReader::Field field;
    while (reader.next(&field)) {
        const int eq = field.text.indexOf('=');
        if (eq < 0)
            continue;
        const QString key = QString::fromLatin1(field.text.left(eq + 1));
        const QString value = QString::fromLatin1(field.text.mid(eq + 1)).trimmed();
        if (key == QLatin1String("Camera system=")) {
            s->CamSystem = accepted(value, {"NTSC", "PAL"}, "NTSC");
        } else if (key == QLatin1String("Com number=")) {
            s->ComPort = accepted(value, {"COM1", "COM2", "COM3"}, "COM1");
        } else if (key == QLatin1String("Com speed=")) {
            s->ComSpeed = accepted(value, {"2400", "4800", "9600"}, "9600");
        } else if (key == QLatin1String("Control mode=")) {
            s->CtlMode = accepted(value, {"KMW", "SVW", "PDM"}, "SVW");
        }
    }
}

QByteArray SettingsText(const Settings& s) {
    const QString text = QStringLiteral("Camera system= ") + s.CamSystem + QStringLiteral("\r\n") +
                         QStringLiteral("Com number= ") + s.ComPort + QStringLiteral("\r\n") +
                         QStringLiteral("Com speed= ") + s.ComSpeed + QStringLiteral("\r\n") +
                         QStringLiteral("Control mode= ") + s.CtlMode + QStringLiteral("\r\n");
    return text.toLatin1();
}

QString ConditionText(const Settings& s) {
    return s.CamSystem + QStringLiteral("  ") + s.ComPort + QStringLiteral("  ") + s.ComSpeed +
           QStringLiteral("  ") + s.CtlMode;
}

}  // namespace orvex

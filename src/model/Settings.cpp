/*
 * Converts the four settings between enum values and the words used in the settings file and the
 * status line. Each setting has one word table, searched by value for writing and by word for
 * reading, so both directions share the same spelling. ReadSettingsText and SettingsText each
 * spell out the file's keys themselves, so a key changed in one must be changed in the other.
 */
#include "model/Settings.h"

#include <iterator>

#include "model/FieldReader.h"

namespace orvex {

namespace {

template <typename E>
struct Word {
    E value;
    const char* text;
};

// A new enumerator needs a row in its table; without one its text is empty and its word is not
// recognised on reading.
constexpr Word<TvSystem> kSystems[] = {{TvSystem::Ntsc, "NTSC"}, {TvSystem::Pal, "PAL"}};
constexpr Word<ComPort> kPorts[] = {
    {ComPort::Com1, "COM1"}, {ComPort::Com2, "COM2"}, {ComPort::Com3, "COM3"}};
constexpr Word<LineSpeed> kSpeeds[] = {
    {LineSpeed::Baud2400, "2400"}, {LineSpeed::Baud4800, "4800"}, {LineSpeed::Baud9600, "9600"}};
constexpr Word<ControlMode> kModes[] = {{ControlMode::OneWay, "KMW"},
                                        {ControlMode::Standard, "SVW"},
                                        {ControlMode::MultiCamera, "PDM"}};

// A value without a row gives a null string.
template <typename E, std::size_t N>
QString textOf(const Word<E> (&words)[N], E value) {
    for (const Word<E>& w : words) {
        if (w.value == value)
            return QLatin1String(w.text);
    }
    return QString();
}

// The comparison is exact, case included: "ntsc" finds nothing, and neither does "NTSC" with a
// blank after it, so surrounding blanks must be removed first.
template <typename E, std::size_t N>
std::optional<E> named(const Word<E> (&words)[N], const QString& text) {
    for (const Word<E>& w : words) {
        if (text == QLatin1String(w.text))
            return w.value;
    }
    return std::nullopt;
}

}  // namespace

QString SettingText(TvSystem system) {
    return textOf(kSystems, system);
}
QString SettingText(ComPort port) {
    return textOf(kPorts, port);
}
QString SettingText(LineSpeed speed) {
    return textOf(kSpeeds, speed);
}
QString SettingText(ControlMode mode) {
    return textOf(kModes, mode);
}

std::optional<TvSystem> TvSystemNamed(const QString& text) {
    return named(kSystems, text);
}
std::optional<ComPort> ComPortNamed(const QString& text) {
    return named(kPorts, text);
}
std::optional<LineSpeed> LineSpeedNamed(const QString& text) {
    return named(kSpeeds, text);
}
std::optional<ControlMode> ControlModeNamed(const QString& text) {
    return named(kModes, text);
}

int BaudRate(LineSpeed speed) {
    switch (speed) {
        case LineSpeed::Baud2400:
            return 2400;
        case LineSpeed::Baud4800:
            return 4800;
        case LineSpeed::Baud9600:
            break;
    }
    // Baud9600 leaves the switch to arrive here, as does a value outside the enumeration.
    return 9600;
}

void ReadSettingsText(const QByteArray& text, Settings* s) {
    const Settings defaults = Settings::defaults();
    FieldReader reader(text);
    FieldReader::Field field;
    while (reader.next(&field)) {
        const int eq = field.text.indexOf('=');
        if (eq < 0)
            continue;
        // The key keeps its equals sign and is not trimmed, while the value is: "Com speed= 4800"
        // splits into "Com speed=" and "4800". A blank before the equals sign makes the key
        // unknown, and the field is ignored.
        const QString key = QString::fromLatin1(field.text.left(eq + 1));
        const QString value = QString::fromLatin1(field.text.mid(eq + 1)).trimmed();
        // Fields are applied as they come, so the last of a repeated key wins. An unknown word
        // replaces even a setting made earlier: "Com speed= 1200" gives 9600, whatever the speed
        // was.
        if (key == QLatin1String("Camera system=")) {
            s->system = TvSystemNamed(value).value_or(defaults.system);
        } else if (key == QLatin1String("Com number=")) {
            s->port = ComPortNamed(value).value_or(defaults.port);
        } else if (key == QLatin1String("Com speed=")) {
            s->speed = LineSpeedNamed(value).value_or(defaults.speed);
        } else if (key == QLatin1String("Control mode=")) {
            s->mode = ControlModeNamed(value).value_or(defaults.mode);
        }
    }
}

QByteArray SettingsText(const Settings& s) {
    const QString text =
        QStringLiteral("Camera system= ") + SettingText(s.system) + QStringLiteral("\r\n") +
        QStringLiteral("Com number= ") + SettingText(s.port) + QStringLiteral("\r\n") +
        QStringLiteral("Com speed= ") + SettingText(s.speed) + QStringLiteral("\r\n") +
        QStringLiteral("Control mode= ") + SettingText(s.mode) + QStringLiteral("\r\n");
    return text.toLatin1();
}

// The defaults read "NTSC  COM1  9600  SVW".
QString ConditionText(const Settings& s) {
    return SettingText(s.system) + QStringLiteral("  ") + SettingText(s.port) +
           QStringLiteral("  ") + SettingText(s.speed) + QStringLiteral("  ") + SettingText(s.mode);
}

}  // namespace orvex

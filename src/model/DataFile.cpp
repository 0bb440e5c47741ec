#include "model/DataFile.h"

#include <QStringList>

#include "model/Display.h"
#include "model/FieldReader.h"
#include "model/ParameterCatalogue.h"
#include "model/RegisterMap.h"

namespace orvex {

namespace {

const char kCamNoKey[] = "Camera No=";
const char kCamIdKey[] = "Camera ID=";
const char kCamTitleKey[] = "Camera Title=";
const char kSceneNoKey[] = "Scene number=";

constexpr int kFirstIdCamera = 1;  // camera 0 is addressed without an ID

QString numberField(int v) {
    return SignedNumber(v) + QLatin1Char(' ');
}

// Quotes end a field when read back, so none may appear inside one.
QString textField(const QString& text) {
    QString t = text;
    t.replace(QLatin1Char('"'), QLatin1Char('\''));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// Both panel files map one byte to one character, as the line does.
QString fromFileBytes(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

QString valueLine(const char* key, const QStringList& values) {
    return QLatin1String(key) + QLatin1Char(',') + values.join(QLatin1Char(','));
}

bool isCameraNumber(int v) {
    return v >= 1 && v < kCameras;
}

// Reads the values of the keys into a table and notes the numbers it does not take.
class Loader {
public:
    Loader(const QByteArray& text, ParamTable* t) : in_(text), t_(t) {}

    QList<RefusedValue> run() {
        FieldReader::Field field;
        while (in_.next(&field))
            readKey(field.text);
        return refused_;
    }

private:
    // The next field as a number into *out. A field that is not a number, or one that accept
    // refuses, leaves *out as it was and still counts as this value; so does the end of the text.
    template <typename Accept>
    void readNumber(qint16* out, Accept accept, const char* key, int camera, int scene) {
        FieldReader::Field f;
        qint16 v = 0;
        if (!in_.next(&f) || !ParseNumber(f.text, &v))
            return;
        if (accept(v)) {
            *out = v;
            return;
        }
        refused_.append({QLatin1String(key), camera, scene, fromFileBytes(f.text.trimmed())});
    }

    // The next field as a text into *out, when the camera can take it (the control API's rule:
    // printable ASCII, not longer than its register or the ID); otherwise it is noted.
    void readText(QString* out, EntryRef entry, const char* key, int camera) {
        FieldReader::Field f;
        if (!in_.next(&f))
            return;
        const QString text = fromFileBytes(f.text);
        if (TextFits(ParameterOf(entry), text)) {
            *out = text;
            return;
        }
        refused_.append({QLatin1String(key), camera, 0, shownText(text)});
    }

    // A refused text for a message: quoted, bytes that are no printable ASCII as \xHH, a long
    // one cut with its length.
    static QString shownText(const QString& text) {
        constexpr int kShown = 16;
        QString out;
        for (const QChar c : text.left(kShown)) {
            out += IsPrintableAscii(QStringView(&c, 1))
                       ? QString(c)
                       : QStringLiteral("\\x") +
                             QString::number(c.unicode(), 16).toUpper().rightJustified(2, '0');
        }
        out = QLatin1Char('"') + out + QLatin1Char('"');
        if (text.size() > kShown)
            out += QStringLiteral("... (%1 characters)").arg(text.size());
        return out;
    }

    // Reads the values of key into the table, as many as the text still holds.
    void readKey(const QByteArray& key) {
        if (key == kCamNoKey) {
            readNumber(&t_->chosenCamera, isCameraNumber, kCamNoKey, -1, 0);
            return;
        }
        if (key == kCamIdKey) {
            for (int cam = kFirstIdCamera; cam < kCameras; ++cam)
                readText(&t_->cameraIds[cam], EntryRef::cameraId(), kCamIdKey, cam);
            return;
        }
        if (key == kCamTitleKey) {
            for (int cam = 0; cam < kCameras; ++cam)
                readText(&t_->cameraTitles[cam], EntryRef::title(), kCamTitleKey, cam);
            return;
        }
        if (key == kSceneNoKey) {
            for (int cam = 0; cam < kCameras; ++cam)
                readNumber(&t_->chosenScenes[cam], IsSceneSlot, kSceneNoKey, cam, 0);
            return;
        }
        for (const SceneEntryInfo& info : SceneEntries()) {
            if (key != info.key)
                continue;
            auto accept = [&](int v) { return FieldsHold(info.entry, v); };
            for (int cam = 0; cam < kCameras; ++cam) {
                for (int slot = 1; slot <= kScenes; ++slot)
                    readNumber(&t_->at(info.entry, cam, slot), accept, info.key, cam, slot);
            }
            return;
        }
        for (const CamEntryInfo& info : CamEntries()) {
            if (!info.key || key != info.key)
                continue;
            auto accept = [&](int v) { return FieldsHold(info.entry, v); };
            for (int cam = 0; cam < kCameras; ++cam)
                readNumber(&t_->at(info.entry, cam), accept, info.key, cam, 0);
            return;
        }
        // Anything else is not a key: a comment, an empty line, another key or a surplus value.
    }

    FieldReader in_;
    ParamTable* t_;
    QList<RefusedValue> refused_;
};

}  // namespace

QByteArray DataFileText(const ParamTable& t) {
    const QString rule = QLatin1Char('\'') + QString(68, QLatin1Char('*'));
    QStringList lines;
    lines << rule << QStringLiteral("'   Orvex Control Data") << rule << QString()
          << QStringLiteral("'**** MAIN (W/Scene File)");

    lines << valueLine(kCamNoKey, {numberField(t.chosenCamera)});
    QStringList values;
    for (int cam = kFirstIdCamera; cam < kCameras; ++cam)
        values << textField(t.cameraIds[cam]);
    lines << valueLine(kCamIdKey, values);
    values.clear();
    for (int cam = 0; cam < kCameras; ++cam)
        values << textField(t.cameraTitles[cam]);
    lines << valueLine(kCamTitleKey, values);
    values.clear();
    for (int cam = 0; cam < kCameras; ++cam)
        values << numberField(t.chosenScenes[cam]);
    lines << valueLine(kSceneNoKey, values);

    for (const SceneEntryInfo& info : SceneEntries()) {
        values.clear();
        for (int cam = 0; cam < kCameras; ++cam) {
            for (int slot = 1; slot <= kScenes; ++slot)
                values << numberField(t.at(info.entry, cam, slot));
        }
        lines << valueLine(info.key, values);
    }

    auto cameraLines = [&](bool detail2) {
        for (const CamEntryInfo& info : CamEntries()) {
            if (!info.key || info.detail2 != detail2)
                continue;
            values.clear();
            for (int cam = 0; cam < kCameras; ++cam)
                values << numberField(t.at(info.entry, cam));
            lines << valueLine(info.key, values);
        }
    };
    lines << QString() << QStringLiteral("'**** SUB 1");
    cameraLines(false);
    lines << QString() << QStringLiteral("'**** SUB 2");
    cameraLines(true);
    lines << QString();

    QByteArray out;
    for (const QString& line : lines) {
        out += line.toLatin1();
        out += "\r\n";
    }
    return out;
}

QList<RefusedValue> LoadDataFileText(const QByteArray& text, ParamTable* t) {
    return Loader(text, t).run();
}

}  // namespace orvex

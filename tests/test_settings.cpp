/*
 * Checks the text form of the settings in both directions, the field splitter and number parser
 * for such text, and the preferences file. Data-driven tests come in pairs: the _data slot fills a
 * table, and Qt Test runs the slot of the same name once per row, which fetches the columns by
 * name. The settings rows start from the defaults, so a key the text lacks shows up as its default
 * in the result.
 */
#include <QtTest>

#include <QTemporaryDir>

#include "app/Preferences.h"
#include "model/FieldReader.h"
#include "model/Settings.h"

using namespace orvex;

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void readSettings_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("condition");
        const QString defaults = QStringLiteral("NTSC  COM1  9600  SVW");
        QTest::newRow("all four") << QByteArray(
                                         "Camera system= PAL\r\nCom number= COM2\r\nCom speed= "
                                         "4800\r\nControl mode= PDM\r\n")
                                  << "PAL  COM2  4800  PDM";
        // The four values are refused one by one: lower-case pal, COM4, 19200 and XYZ each end as
        // the default.
        QTest::newRow("values not accepted take their defaults")
            << QByteArray(
                   "Camera system= pal\r\nCom number= COM4\r\nCom speed= 19200\r\nControl mode= "
                   "XYZ\r\n")
            << defaults;
        QTest::newRow("no blank after =, blanks around the value")
            << QByteArray("Com speed=2400\r\nControl mode=    KMW   \r\n")
            << "NTSC  COM1  2400  KMW";
        QTest::newRow("blank before = is another key")
            << QByteArray("Com speed = 2400\r\n") << defaults;
        // When a key comes twice the later one wins, so COM2 replaces COM3; the speed is not in
        // the text and stays 9600.
        QTest::newRow("other order, empty lines, other keys, repeated key")
            << QByteArray(
                   "\r\nControl mode= PDM\r\n\r\nFoo= bar\r\nCom number= COM3\r\n"
                   "Com number= COM2\r\nCamera system= PAL\r\n")
            << "PAL  COM2  9600  PDM";
        // A lone LF, a lone CR and the end of the text all end a field; the last line here has no
        // line end.
        QTest::newRow("LF only and CR only line ends")
            << QByteArray("Camera system= PAL\nCom number= COM3\rCom speed= 2400")
            << "PAL  COM3  2400  SVW";
        QTest::newRow("case matters in keys") << QByteArray("camera system= PAL\r\n") << defaults;
        QTest::newRow("empty file") << QByteArray() << defaults;
        // The length 10 is passed because the data starts with a NUL byte; without it the array
        // would end there and the row would only repeat the empty file.
        QTest::newRow("binary junk") << QByteArray("\0\x01\xFF=,,\"\r\n\x02", 10) << defaults;
        QTest::newRow("commas split fields")
            << QByteArray("Com number= COM2,Com speed= 4800\r\n") << "NTSC  COM2  4800  SVW";
    }
    void readSettings() {
        QFETCH(QByteArray, file);
        QFETCH(QString, condition);
        Settings s = Settings::defaults();
        ReadSettingsText(file, &s);
        QCOMPARE(ConditionText(s), condition);
    }

    void writeSettings_exactlyFourCrLfLines() {
        const Settings s{TvSystem::Pal, ComPort::Com3, LineSpeed::Baud2400, ControlMode::OneWay};
        QCOMPARE(SettingsText(s), QByteArray("Camera system= PAL\r\nCom number= COM3\r\n"
                                             "Com speed= 2400\r\nControl mode= KMW\r\n"));
        // The defaults differ from s in all four members, so equality proves that each one was
        // read back.
        Settings back = Settings::defaults();
        ReadSettingsText(SettingsText(s), &back);
        QVERIFY(back == s);
    }

    void fieldReader_quotesBlanksAndEmptyFields() {
        // The comma before the first CR LF leaves an empty field after 12, while the empty line
        // gives no field. A comma inside quotes belongs to the field, and a quote that is not
        // closed runs to the end of the text.
        FieldReader r(QByteArray("  key=, \"a, b\" ,12 ,\r\n\r\n  last\r\n\"open"));
        QStringList got;
        FieldReader::Field f;
        while (r.next(&f))
            got << (f.quoted ? "q:" : "") + QString::fromLatin1(f.text);
        QCOMPARE(got, (QStringList{"key=", "q:a, b", "12", "", "last", "q:open"}));
    }

    void parseNumber_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("signed form") << QByteArray(" 5 ") << true << 5;
        QTest::newRow("negative") << QByteArray("-128 ") << true << -128;
        // A number out of range still counts as valid and stops at the qint16 limit, even with
        // more digits than 32 bits can hold.
        QTest::newRow("above 16 bits clamps") << QByteArray("99999999999999") << true << 32767;
        QTest::newRow("below clamps") << QByteArray("-40000") << true << -32768;
        QTest::newRow("not a number") << QByteArray("1x") << false << 0;
        QTest::newRow("empty") << QByteArray("") << false << 0;
        QTest::newRow("sign only") << QByteArray("-") << false << 0;
    }
    // The user's preferences live in their own file: defaults when it is missing, and what
    // was saved comes back.
    void preferencesRoundTrip() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.ini"));
        // Nothing has been written to the fresh directory yet, so this load meets a missing file.
        QCOMPARE(Preferences::load(file), Preferences());
        Preferences p;
        p.paceByTick = true;
        p.networkLine = QStringLiteral("rfc2217://127.0.0.1:4001");
        QVERIFY(p.save(file));
        QCOMPARE(Preferences::load(file), p);
    }
    void parseNumber() {
        QFETCH(QByteArray, field);
        QFETCH(bool, ok);
        QFETCH(int, value);
        // 77 is a mark: when parsing fails the output must still hold it, so a caller keeps its
        // former value.
        qint16 out = 77;
        QCOMPARE(ParseNumber(field, &out), ok);
        QCOMPARE(int(out), ok ? value : 77);
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "test_settings.moc"

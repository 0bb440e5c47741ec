/*
 * Translates the result of an automatic set-up into a title, a message and a success flag. The
 * operation picks one of three code tables, and lookUp finds the code's text in it. AutoSetupTexts
 * collects the texts of the same tables, so a new entry shows up in both.
 */
#include "app/AutoSetupText.h"

namespace orvex {

namespace {

struct Result {
    quint8 code;
    const char* text;
};

const Result kWhite[] = {
    {0x01, "OK : COLOR TEMP.=3200K"},
    {0x02, "OK : COLOR TEMP.=5600K"},
    {0x11, "NG : Chage BAR/CAM sw to CAM"},
    {0x12, "NG : Chage WHITE BAL sw to MEMORY"},
    {0x13, "NG : LOW LIGHT"},
    {0x15, "NG : COLOR TEMP. is too high"},
    {0x16, "NG : COLOR TEMP. is too low"},
};
// Codes count per table: 0x00 is OK here, but the white table does not list it and lookUp gives
// kUnknown there.
const Result kBlack[] = {
    {0x00, "OK"},
    {0x11, "NG : Chage BAR/CAM sw to CAM"},
    {0x17, "NG : IRIS is not Closed"},
};
const Result kShading[] = {
    {0x00, "OK"},
    {0x11, "NG : Chage BAR/CAM sw to CAM"},
    {0x13, "NG : LOW LIGHT"},
    {0x15, "NG : COLOR TEMP. is too high"},
    {0x16, "NG : COLOR TEMP. is too low"},
    {0x19, "NG : CONTROL LIMIT"},
};

const QString kUnknown = QStringLiteral("NG : ????");

// Without a code no entry matches, whatever the code field holds, and the text is kUnknown.
template <size_t N>
QString lookUp(const Result (&table)[N], const AutoSetupResult& r) {
    for (const Result& entry : table) {
        if (r.hasCode && r.code == entry.code)
            return QLatin1String(entry.text);
    }
    return kUnknown;
}

}  // namespace

AutoSetupReport DescribeAutoSetupResult(const AutoSetupResult& r) {
    AutoSetupReport report;
    switch (r.operation) {
        case 0x10:
            report.title = QStringLiteral("AUTO WHITE");
            report.text = lookUp(kWhite, r);
            report.ok = r.hasCode && r.code == 0x01;
            break;
        case 0x20:
            report.title = QStringLiteral("AUTO BLACK");
            report.text = lookUp(kBlack, r);
            // Success is 0x00 here, so hasCode has to be tested: a missing code must not pass as
            // OK because its field happens to be zero.
            report.ok = r.hasCode && r.code == 0x00;
            break;
        case 0x30:
            report.title = QStringLiteral("AUTO SHADING");
            report.text = lookUp(kShading, r);
            report.ok = r.hasCode && r.code == 0x00;
            break;
        default:
            break;
    }
    return report;
}

QStringList AutoSetupTexts() {
    QStringList texts = {QStringLiteral("doing"), kUnknown};
    for (const Result& r : kWhite)
        texts << QLatin1String(r.text);
    for (const Result& r : kBlack)
        texts << QLatin1String(r.text);
    for (const Result& r : kShading)
        texts << QLatin1String(r.text);
    // The tables share texts: of the 18 gathered, 12 remain, each at its first place.
    texts.removeDuplicates();
    return texts;
}

}  // namespace orvex

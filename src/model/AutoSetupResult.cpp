/*
 * Turns an automatic set-up's address and result code into message text through two lookups:
 * setUpOf() picks the set-up's row, and that row's own table gives the text. Codes have meaning
 * only within their set-up: 00h is "OK" for black and shading but unknown for white.
 */
#include "model/AutoSetupResult.h"

#include <iterator>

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

struct SetUp {
    quint8 operation;
    const char* title;
    const Result* results;
    std::size_t count;
};

const SetUp kSetUps[] = {
    {0x10, "AUTO WHITE", kWhite, std::size(kWhite)},
    {0x20, "AUTO BLACK", kBlack, std::size(kBlack)},
    {0x30, "AUTO SHADING", kShading, std::size(kShading)},
};

const SetUp* setUpOf(quint8 operation) {
    for (const SetUp& s : kSetUps)
        if (operation == s.operation)
            return &s;
    return nullptr;
}

}  // namespace

QString AutoSetupTitle(quint8 operation) {
    const SetUp* s = setUpOf(operation);
    return s ? QLatin1String(s->title) : QString();
}

AutoSetupOutcome DescribeAutoSetup(quint8 operation, std::optional<quint8> code) {
    const SetUp* s = setUpOf(operation);
    if (!s)
        return {};
    // The unknown text stands unless a code matches; an absent code equals no table entry, so it
    // stays then too.
    AutoSetupOutcome out{QLatin1String(s->title), QStringLiteral("NG : ????"), false};
    for (std::size_t i = 0; i < s->count; ++i)
        if (code == s->results[i].code)
            out.text = QLatin1String(s->results[i].text);
    // Success is read from the wording, so a success text in the tables must begin with "OK".
    out.ok = out.text.startsWith(QLatin1String("OK"));
    return out;
}

// The tables repeat texts, such as the BAR/CAM one: 17 entries with the unknown text shrink to 11,
// first occurrences kept in order.
QStringList AutoSetupResultTexts() {
    QStringList texts{QStringLiteral("NG : ????")};
    for (const SetUp& s : kSetUps)
        for (std::size_t i = 0; i < s.count; ++i)
            texts << QLatin1String(s.results[i].text);
    texts.removeDuplicates();
    return texts;
}

}  // namespace orvex

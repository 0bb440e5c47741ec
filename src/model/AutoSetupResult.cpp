#include "model/AutoSetupResult.h"

#include <iterator>

namespace orvex {

namespace {

struct Result {
    const char* code;
    const char* text;
};

const Result kWhite[] = {
    {"01", "OK : COLOR TEMP.=3200K"},
    {"02", "OK : COLOR TEMP.=5600K"},
    {"11", "NG : Chage BAR/CAM sw to CAM"},
    {"12", "NG : Chage WHITE BAL sw to MEMORY"},
    {"13", "NG : LOW LIGHT"},
    {"15", "NG : COLOR TEMP. is too high"},
    {"16", "NG : COLOR TEMP. is too low"},
};
const Result kBlack[] = {
    {"00", "OK"},
    {"11", "NG : Chage BAR/CAM sw to CAM"},
    {"17", "NG : IRIS is not Closed"},
};
const Result kShading[] = {
    {"00", "OK"},
    {"11", "NG : Chage BAR/CAM sw to CAM"},
    {"13", "NG : LOW LIGHT"},
    {"15", "NG : COLOR TEMP. is too high"},
    {"16", "NG : COLOR TEMP. is too low"},
    {"19", "NG : CONTROL LIMIT"},
};

struct SetUp {
    const char* operation;
    const char* title;
    const Result* results;
    std::size_t count;
};

const SetUp kSetUps[] = {
    {"10", "AUTO WHITE", kWhite, std::size(kWhite)},
    {"20", "AUTO BLACK", kBlack, std::size(kBlack)},
    {"30", "AUTO SHADING", kShading, std::size(kShading)},
};

const SetUp* setUpOf(const QString& operation) {
    for (const SetUp& s : kSetUps)
        if (operation == QLatin1String(s.operation))
            return &s;
    return nullptr;
}

}  // namespace

QString AutoSetupTitle(const QString& operation) {
    const SetUp* s = setUpOf(operation);
    return s ? QLatin1String(s->title) : QString();
}

AutoSetupOutcome AutoSetupResult(const QString& operation, const QString& code) {
    const SetUp* s = setUpOf(operation);
    if (!s)
        return {};
    AutoSetupOutcome out{QLatin1String(s->title), QStringLiteral("NG : ????"), false};
    for (std::size_t i = 0; i < s->count; ++i)
        if (code == QLatin1String(s->results[i].code))
            out.text = QLatin1String(s->results[i].text);
    out.ok = out.text.startsWith(QLatin1String("OK"));
    return out;
}

QStringList AutoSetupResultTexts() {
    QStringList texts{QStringLiteral("NG : ????")};
    for (const SetUp& s : kSetUps)
        for (std::size_t i = 0; i < s.count; ++i)
            texts << QLatin1String(s.results[i].text);
    texts.removeDuplicates();
    return texts;
}

}  // namespace orvex

/*
 * Finds catalogue rows and choice members, and judges whether a number or text may be set. The
 * lookups are linear, match names case-sensitively and return pointers into the constant tables.
 * ParameterAccepts refuses every number for a Text, whose content TextFits judges.
 */
#include "model/ParameterCatalogue.h"

#include <algorithm>

namespace orvex {

const ParameterRow* FindParameter(QStringView name) {
    for (const ParameterRow& p : kParameterRows) {
        if (name == QLatin1String(p.name))
            return &p;
    }
    return nullptr;
}

bool ParameterAccepts(const ParameterRow& p, int v) {
    switch (p.kind) {
        case ParameterKind::Choice:
            // Gaps are refused: shutter mode 2 lies within 0 to 7 but is no member.
            return MemberOf(p, v) != nullptr;
        case ParameterKind::OnOff:
            return v == 0 || v == 1;
        case ParameterKind::Number:
            // The bounds on v keep the shift valid. Lock scan has holes 3, so 1 is refused (3 >> 1
            // is 1) and 2 passes (3 >> 2 is 0).
            return v >= p.low && v <= p.high && !(v >= 0 && v < 16 && (p.holes >> v) & 1);
        case ParameterKind::Text:
            break;
    }
    return false;
}

int ParameterMinimum(const ParameterRow& p) {
    return p.kind == ParameterKind::Text ? 0 : p.low;
}

int ParameterMaximum(const ParameterRow& p) {
    return p.kind == ParameterKind::Text ? 0 : p.high;
}

int ParameterMaxLength(const ParameterRow& p) {
    return p.kind == ParameterKind::Text ? p.high : 0;
}

bool IsPrintableAscii(QStringView text) {
    // Empty text passes, so a title can be blank.
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; });
}

bool TextFits(const ParameterRow& p, QStringView text) {
    return p.kind == ParameterKind::Text && text.size() <= ParameterMaxLength(p) &&
           IsPrintableAscii(text);
}

const ChoiceMember* MemberNamed(const ParameterRow& p, QStringView name) {
    for (int i = 0; i < p.memberCount; ++i) {
        if (name == QLatin1String(p.members[i].name))
            return &p.members[i];
    }
    return nullptr;
}

const ChoiceMember* MemberOf(const ParameterRow& p, int value) {
    for (int i = 0; i < p.memberCount; ++i) {
        if (p.members[i].value == value)
            return &p.members[i];
    }
    return nullptr;
}

}  // namespace orvex

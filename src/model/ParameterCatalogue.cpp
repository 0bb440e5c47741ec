#include "model/ParameterCatalogue.h"

#include <algorithm>

namespace orvex {

namespace {

int rowIndex(EntryRef e) {
    switch (e.kind) {
        case EntryRef::SceneEntry:
            return e.index;
        case EntryRef::CameraEntry:
            return kSceneEntries + e.index;
        case EntryRef::TitleText:
            return kSceneEntries + kCamEntries;
        case EntryRef::IdText:
            return kSceneEntries + kCamEntries + 1;
    }
    return 0;
}

// The register map's text row of an entry, if it has one.
const FieldRow* textField(EntryRef e) {
    for (const FieldRow& f : kFieldRows) {
        if (f.entry == e && f.encoding == Encoding::Text)
            return &f;
    }
    return nullptr;
}

}  // namespace

const ParameterRow& ParameterOf(EntryRef entry) {
    return kParameterRows[rowIndex(entry)];
}

const ParameterRow* FindParameter(QStringView name) {
    for (const ParameterRow& p : kParameterRows) {
        if (name == QLatin1String(p.name))
            return &p;
    }
    return nullptr;
}

int ParameterMinimum(const ParameterRow& p) {
    switch (p.kind) {
        case ParameterKind::Number:
            return EntryRowOf(p.entry).low;
        case ParameterKind::Choice:
            return std::min_element(p.members, p.members + p.memberCount,
                                    [](auto& a, auto& b) { return a.value < b.value; })
                ->value;
        case ParameterKind::OnOff:
        case ParameterKind::Text:
            return 0;
    }
    return 0;
}

int ParameterMaximum(const ParameterRow& p) {
    switch (p.kind) {
        case ParameterKind::Number:
            return EntryRowOf(p.entry).high;
        case ParameterKind::Choice:
            return std::max_element(p.members, p.members + p.memberCount,
                                    [](auto& a, auto& b) { return a.value < b.value; })
                ->value;
        case ParameterKind::OnOff:
            return 1;
        case ParameterKind::Text:
            return 0;
    }
    return 0;
}

int ParameterMaxLength(const ParameterRow& p) {
    if (p.kind != ParameterKind::Text)
        return 0;
    if (p.entry == EntryRef::cameraId())
        return kCameraIdChars;
    const FieldRow* f = textField(p.entry);
    return f ? f->width : 0;
}

bool IsPrintableAscii(QStringView text) {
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

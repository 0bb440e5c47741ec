#include "model/AnswerDecoding.h"

#include <optional>

namespace orvex {

namespace {

// One entry of a bit-field answer: its register, where it lives, its bits, and the limits that
// keep it within the members of its button group.
struct SwitchField {
    const char* group;
    const char* address;
    bool scene;  // true: a scene entry (working set); false: a camera entry
    int entry;   // Scene or Cam, as its index
    int shift;
    int width;
    bool limited;
    int low;
    int high;
};

constexpr SwitchField field(const char* g, const char* a, Scene e, int shift, int width) {
    return {g, a, true, static_cast<int>(e), shift, width, false, 0, 0};
}
constexpr SwitchField field(const char* g, const char* a, Scene e, int shift, int width, int low,
                            int high) {
    return {g, a, true, static_cast<int>(e), shift, width, true, low, high};
}
constexpr SwitchField field(const char* g, const char* a, Cam e, int shift, int width) {
    return {g, a, false, static_cast<int>(e), shift, width, false, 0, 0};
}
constexpr SwitchField field(const char* g, const char* a, Cam e, int shift, int width, int low,
                            int high) {
    return {g, a, false, static_cast<int>(e), shift, width, true, low, high};
}

// The entries of one register are stored in this order. Shutter mode and iris gate mode are
// kept as reported even where no button matches: the windows decide how to show them.
constexpr SwitchField kSwitchFields[] = {
    field("22", "00", Scene::ColorTemp, 0, 1),
    field("22", "01", Scene::GainSw, 5, 2, 0, 2),
    field("22", "02", Cam::GammaSw, 1, 1),
    field("22", "02", Cam::KneeSw, 2, 1),
    field("22", "02", Cam::WhiteClipSw, 3, 1),
    field("22", "04", Scene::IrisMode, 0, 2, 1, 2),
    field("22", "04", Scene::WhiteBal, 2, 2, 0, 2),
    field("22", "04", Scene::AgcSw, 4, 2, 0, 2),
    field("22", "05", Scene::ShutterMode, 0, 3),
    field("22", "05", Cam::PresetShutter, 3, 3, 1, 7),
    field("22", "05", Cam::TriggerShutter, 6, 2),
    field("22", "07", Scene::DtlSw, 2, 2),
    field("22", "08", Scene::BarSw, 0, 1),
    field("22", "08", Scene::Contrast, 1, 1),
    field("22", "11", Cam::GOnSyncSw, 5, 1),
    field("22", "11", Cam::GlInImpedance, 7, 1),
    field("2A", "00", Cam::IdMode, 0, 2, 0, 2),
    field("2A", "00", Cam::TitleMode, 2, 2, 0, 2),
    field("2A", "00", Cam::OpenAdjust, 4, 1),
    field("2A", "00", Cam::CloseAdjust, 5, 1),
    field("2A", "00", Cam::IrisGateMode, 6, 2),
    field("2A", "01", Cam::LensType, 0, 1),
    field("2A", "01", Cam::ShadingMode, 2, 1),
    field("2A", "01", Cam::FieldFrameSw, 4, 1),
    field("2A", "01", Cam::IrisGateSize, 5, 2),
    field("2A", "01", Scene::CamMode, 7, 1),
    field("2A", "04", Cam::IrisGateH, 0, 4),
    field("2A", "05", Cam::IrisGateV, 0, 4),
    field("2A", "06", Scene::HighGain, 0, 5),
    field("2A", "07", Scene::MaxGain, 0, 5),
    field("2A", "08", Scene::AgcLimit, 0, 5),
};

// Value registers whose entry is simply the signed first data byte.
struct ValueRow {
    const char* address;
    bool scene;
    int entry;
};

const ValueRow kSignedRows[] = {
    {"18", true, static_cast<int>(Scene::RedGain)},
    {"1A", true, static_cast<int>(Scene::BlueGain)},
    {"21", true, static_cast<int>(Scene::RedBlack)},
    {"23", true, static_cast<int>(Scene::BlueBlack)},
    {"2A", true, static_cast<int>(Scene::MasterGain)},
    {"2B", true, static_cast<int>(Scene::MasterBlack)},
    {"34", false, static_cast<int>(Cam::HPhase)},
    {"3B", false, static_cast<int>(Cam::LensCloseLimit)},
    {"3C", false, static_cast<int>(Cam::LensOpenLimit)},
    {"8F", false, static_cast<int>(Cam::RedShading)},
    {"90", false, static_cast<int>(Cam::GreenShading)},
    {"91", false, static_cast<int>(Cam::BlueShading)},
};

int hexDigit(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// A data string of the answer as its byte, or nothing when it is not two hex digits.
std::optional<int> dataByte(const QString& s) {
    if (s.size() != 2)
        return std::nullopt;
    const int hi = hexDigit(s.at(0));
    const int lo = hexDigit(s.at(1));
    if (hi < 0 || lo < 0)
        return std::nullopt;
    return hi * 16 + lo;
}

qint16& entryOf(ParamTable& t, int cam, bool scene, int entry) {
    return scene ? t.work(static_cast<Scene>(entry), cam) : t.at(static_cast<Cam>(entry), cam);
}

bool isCamera(int cam) {
    return cam >= 0 && cam < kCameras;
}

}  // namespace

int GetBits(int v, int shift, int width) {
    return (v >> shift) & ((1 << width) - 1);
}

void ClampValue(qint16& x, int low, int high) {
    if (x < low)
        x = static_cast<qint16>(low);
    if (x > high)
        x = static_cast<qint16>(high);
}

int SignedByte(int b) {
    return b > 127 ? b - 256 : b;
}

bool ApplySwitchReply(ParamTable& t, int cam, const QString& group, const QString& address,
                      const QString& data1) {
    const std::optional<int> b = dataByte(data1);
    if (!isCamera(cam) || !b)
        return false;
    bool applied = false;
    for (const SwitchField& f : kSwitchFields) {
        if (group != QLatin1String(f.group) || address != QLatin1String(f.address))
            continue;
        qint16& x = entryOf(t, cam, f.scene, f.entry);
        x = static_cast<qint16>(GetBits(*b, f.shift, f.width));
        if (f.limited)
            ClampValue(x, f.low, f.high);
        applied = true;
    }
    return applied;
}

bool ApplyValueReply(ParamTable& t, int cam, const QString& group, const QString& address,
                     const QString& data1, const QString& data2) {
    if (!isCamera(cam) || group != QLatin1String("32"))
        return false;
    const std::optional<int> b1 = dataByte(data1);

    for (const ValueRow& row : kSignedRows) {
        if (address != QLatin1String(row.address))
            continue;
        if (!b1)
            return false;
        entryOf(t, cam, row.scene, row.entry) = static_cast<qint16>(SignedByte(*b1));
        return true;
    }

    // The iris level has one register per iris mode; only the one in use is the camera's level.
    const bool remoteIris = address == QLatin1String("2E");
    if (remoteIris || address == QLatin1String("39")) {
        if (!b1 || t.work(Scene::IrisMode, cam) != (remoteIris ? 1 : 2))
            return false;
        t.work(Scene::IrisLevel, cam) = static_cast<qint16>(SignedByte(*b1));
        return true;
    }

    if (address == QLatin1String("3A")) {
        if (!b1)
            return false;
        // The step sits in the high nibble as a 4-bit two's-complement number.
        const int step = *b1 / 16;
        t.at(Cam::LensSpeed, cam) = static_cast<qint16>(step > 7 ? step - 16 : step);
        return true;
    }

    const bool subcarrier = address == QLatin1String("33");
    if (!subcarrier && address != QLatin1String("38"))
        return false;
    const std::optional<int> b2 = dataByte(data2);
    if (!b1 || !b2)
        return false;
    if (subcarrier) {
        // Coarse in bits 15-14 of the word, fine as a signed byte in bits 13-6.
        t.at(Cam::ScFine, cam) = static_cast<qint16>(SignedByte((*b1 % 64) * 4 + *b2 / 64));
        t.at(Cam::ScCoarse, cam) = static_cast<qint16>(*b1 / 64);
    } else {
        // A positive lock scan is a 16-bit word; the others come as FFh and their low byte.
        t.at(Cam::VarShutter, cam) = static_cast<qint16>(*b1 < 128 ? *b1 * 256 + *b2 : *b2 - 256);
    }
    return true;
}

}  // namespace orvex

#include "model/AnswerDecoding.h"

#include "model/RegisterMap.h"
#include "model/RegisterWrites.h"

namespace orvex {

namespace {

bool isCamera(int cam) {
    return cam >= 0 && cam < kCameras;
}

bool isSwitch(const FieldRow& f) {
    return f.encoding == Encoding::Bits;
}

bool isValue(const FieldRow& f) {
    return f.encoding == Encoding::Word || f.encoding == Encoding::LockScan;
}

// How many data bytes the field needs: the low byte of a word only when its bits reach there.
int bytesNeeded(const FieldRow& f) {
    if (f.encoding == Encoding::Bits)
        return 1;
    return f.encoding == Encoding::Word && f.shift >= 8 ? 1 : 2;
}

}  // namespace

int DecodeField(const FieldRow& f, const QByteArray& data) {
    if (data.isEmpty())
        return 0;
    const int b1 = static_cast<quint8>(data.at(0));
    const int b2 = data.size() > 1 ? static_cast<quint8>(data.at(1)) : 0;
    if (f.encoding == Encoding::LockScan) {
        // A positive lock scan is a 16-bit word; the others come as FFh and their low byte.
        return b1 < 128 ? b1 * 256 + b2 : b2 - 256;
    }
    const int reg = f.encoding == Encoding::Bits ? b1 : b1 << 8 | b2;
    const int v = GetBits(reg, f.shift, f.width);
    return f.isSigned && v >= 1 << (f.width - 1) ? v - (1 << f.width) : v;
}

namespace {

template <typename Kind>
bool apply(ParamTable& t, int cam, const RegisterAnswer& a, Kind ofKind, const KeepField& keep) {
    if (!isCamera(cam))
        return false;
    const FieldRow* first = nullptr;
    const FieldRow* last = nullptr;
    for (const FieldRow& f : kFieldRows) {
        const bool match = ofKind(f) && AnswerGroup(f.group) == a.group && f.address == a.address;
        if (match && !first)
            first = &f;
        if (match)
            last = &f + 1;
    }
    if (!first)
        return false;
    for (const FieldRow* f = first; f != last; ++f) {
        if (a.data.size() < bytesNeeded(*f))
            return false;
        // The iris level has one register per iris mode; only the one in use is the level.
        if (f->irisMode != 0 && t.work(Scene::IrisMode, cam) != f->irisMode)
            return false;
    }
    for (const FieldRow* f = first; f != last; ++f) {
        if (keep && keep(f->entry))
            continue;
        qint16& x = EntryValue(t, cam, f->entry);
        x = static_cast<qint16>(DecodeField(*f, a.data));
        if (f->limited)
            ClampValue(x, f->limitLow, f->limitHigh);
    }
    return true;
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

bool ApplySwitchReply(ParamTable& t, int cam, const RegisterAnswer& answer,
                      const KeepField& keep) {
    return apply(t, cam, answer, isSwitch, keep);
}

bool ApplyValueReply(ParamTable& t, int cam, const RegisterAnswer& answer,
                     const KeepField& keep) {
    return apply(t, cam, answer, isValue, keep);
}

}  // namespace orvex

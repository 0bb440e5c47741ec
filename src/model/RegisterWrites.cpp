/*
 * Turns one camera's values in the parameter table into register frames, working from the rows of
 * kFieldRows. eachRegister cuts that table into runs of neighbouring rows with the same register
 * key and hands each run to a visitor. The block read, the block writes and the single write each
 * supply such a visitor, and the two writers let registerWrite fold the rows they accept into one
 * frame. Nothing is sent or remembered here, so results depend only on the map and the table
 * passed in.
 */
#include "model/RegisterWrites.h"

namespace orvex {

namespace {

bool isCamera(int cam) {
    return cam >= 0 && cam < kCameras;
}

// A field's value in its place, cut to the field's width so it cannot reach another field.
quint16 placed(const FieldRow& f, int v) {
    // A width of 3 gives the mask 7, so -1 is cut to 7 and with shift 2 lands as 0x1C.
    const unsigned width = (1u << f.width) - 1u;
    return static_cast<quint16>((static_cast<unsigned>(v) & width) << f.shift);
}

// Positive values go unchanged, 5 as 0x0005. Zero and below get 0xFF as the high byte, so -1
// becomes 0xFFFF and 0 becomes 0xFF00, not 0x0000.
quint16 lockScanWord(int v) {
    return v > 0 ? static_cast<quint16>(v & 0xFFFF) : static_cast<quint16>(0xFF00 | (v & 0xFF));
}

// A row with irisMode 0 holds in any mode. Only FieldWrite asks this.
bool applies(const FieldRow& f, const ParamTable& t, int cam) {
    return f.irisMode == 0 || t.work(Scene::IrisMode, cam) == f.irisMode;
}

// The frame of the register of rows [first, last) made from the rows that take(row) accepts.
template <typename Take>
std::optional<RegisterWrite> registerWrite(const FieldRow* first, const FieldRow* last,
                                           const ParamTable& t, int cam, Take take) {
    RegisterWrite w;
    w.group = first->group;
    w.address = first->address;
    quint16 bits = 0;
    // Collects the bits the accepted fields own; its complement is the keep-mask. Fields on bits
    // 0-1 and 4 give 0x13, hence 0xEC.
    quint16 open = 0;
    bool any = false;
    for (const FieldRow* f = first; f != last; ++f) {
        if (!take(*f))
            continue;
        any = true;
        switch (f->encoding) {
            case Encoding::Bits:
            case Encoding::Word:
                bits |= placed(*f, EntryValue(t, cam, f->entry));
                open |= f->bitMask();
                break;
            case Encoding::LockScan:
                bits = lockScanWord(EntryValue(t, cam, f->entry));
                break;
            case Encoding::Text:
                w.text = LineTitle(t.cameraTitles[cam], f->width);
                break;
        }
    }
    // Without this, a register with no accepted row would still yield a frame, and a value
    // register would be overwritten with zero.
    if (!any)
        return std::nullopt;
    // The first row decides the frame's kind even if it was not accepted, so the rows of one
    // register must agree on it.
    switch (first->encoding) {
        case Encoding::Bits:
            w.kind = RegisterWrite::Bits;
            w.data1 = static_cast<quint8>(bits);
            w.data2 = static_cast<quint8>(~open);
            break;
        case Encoding::Word:
        case Encoding::LockScan:
            w.kind = RegisterWrite::Word;
            w.data1 = static_cast<quint8>(bits >> 8);
            w.data2 = static_cast<quint8>(bits);
            break;
        case Encoding::Text:
            w.kind = RegisterWrite::Text;
            break;
    }
    return w;
}

// Calls visit(first, last) for the rows of each register, in map order.
template <typename Visit>
void eachRegister(Visit visit) {
    const FieldRow* const end = std::end(kFieldRows);
    for (const FieldRow* first = std::begin(kFieldRows); first != end;) {
        const FieldRow* last = first;
        // Only neighbours are joined: a register whose rows were separated in the map would be
        // visited twice.
        while (last != end && last->registerKey() == first->registerKey())
            ++last;
        visit(first, last);
        first = last;
    }
}

}  // namespace

qint16& EntryValue(ParamTable& t, int cam, EntryRef e) {
    return e.kind == EntryRef::SceneEntry ? t.work(e.scene(), cam) : t.at(e.camera(), cam);
}

qint16 EntryValue(const ParamTable& t, int cam, EntryRef e) {
    return e.kind == EntryRef::SceneEntry ? t.work(e.scene(), cam) : t.at(e.camera(), cam);
}

QString LineTitle(const QString& title, int chars) {
    return title.isEmpty() ? title : title.leftJustified(chars, QLatin1Char(' '), true);
}

QList<RegisterRead> BlockReadRequests() {
    QList<RegisterRead> out;
    eachRegister([&](const FieldRow* first, const FieldRow*) {
        if (first->encoding != Encoding::Text)
            out.append({ReadGroup(first->group), first->address});
    });
    return out;
}

QList<RegisterWrite> BlockWrites(Block block, const ParamTable& t, int cam) {
    QList<RegisterWrite> out;
    if (!isCamera(cam))
        return out;
    eachRegister([&](const FieldRow* first, const FieldRow* last) {
        const auto w = registerWrite(first, last, t, cam,
                                     [&](const FieldRow& f) { return BlockOf(f.entry) == block; });
        if (w)
            out.append(*w);
    });
    return out;
}

std::optional<RegisterWrite> FieldWrite(EntryRef e, const ParamTable& t, int cam) {
    if (!isCamera(cam))
        return std::nullopt;
    std::optional<RegisterWrite> out;
    eachRegister([&](const FieldRow* first, const FieldRow* last) {
        // eachRegister cannot be stopped early, so once a frame is found the remaining registers
        // are passed over.
        if (out)
            return;
        for (const FieldRow* f = first; f != last; ++f) {
            if (f->entry != e || !applies(*f, t, cam))
                continue;
            // A switch field goes alone; a value register always carries all its fields.
            out = f->encoding == Encoding::Bits
                      ? registerWrite(f, f + 1, t, cam, [](const FieldRow&) { return true; })
                      : registerWrite(first, last, t, cam, [](const FieldRow&) { return true; });
            return;
        }
    });
    return out;
}

}  // namespace orvex

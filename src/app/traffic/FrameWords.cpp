/*
 * Turns the raw bytes of a command or answer frame into readable text and a list of field names,
 * looked up in the field table of the register map. bodyOf strips an optional prefix and cuts out
 * the body; DescribeCommand and DescribeAnswer then choose the wording by group and body length,
 * and hand register frames to describeFields. A read request and its answer use group numbers
 * shifted from the register's own, so the group is converted back before the table is searched.
 * Nothing is kept between calls.
 */
#include "app/traffic/FrameWords.h"

#include "link/Frames.h"
#include "model/AnswerDecoding.h"
#include "model/ParameterText.h"
#include "model/RegisterMap.h"

namespace orvex {

namespace {

constexpr quint8 kAutoGroup = 0x40;  // automatic set-up: requested and answered in this group

// The prefix is read before the rest is checked, so oneWay and cameraField can be set even when ok
// is false.
struct Body {
    bool ok = false;
    bool oneWay = false;
    QByteArray cameraField;
    QByteArray bytes;  // GROUP, ADDRESS, DATA... (the store command: its one byte)
};

// Takes one leading ACK, or SOH and three ID characters, then expects STX, a length byte and at
// least that many bytes. Bytes after the body are neither checked nor returned. An SOH frame
// shorter than four bytes keeps its SOH and so fails the STX test.
Body bodyOf(const QByteArray& frame) {
    Body b;
    QByteArray rest = frame;
    if (rest.startsWith(ACK)) {
        b.oneWay = true;
        rest.remove(0, 1);
    } else if (rest.startsWith(SOH) && rest.size() >= 4) {
        b.cameraField = rest.mid(1, 3);
        rest.remove(0, 4);
    }
    if (rest.size() < 2 || rest.at(0) != STX)
        return b;
    // Without the cast a length of 128 or more could turn negative where char is signed, and the
    // size test below would pass wrongly.
    const int len = static_cast<quint8>(rest.at(1));
    if (rest.size() < len + 2)
        return b;
    b.bytes = rest.mid(2, len);
    b.ok = true;
    return b;
}

// Reads past the end give 0, so callers can pick group, address and data before they have checked
// the length. A one-byte body, for example, has address 0.
quint8 at(const QByteArray& b, int i) {
    return i < b.size() ? static_cast<quint8>(b.at(i)) : 0;
}

QString hex2(quint8 v) {
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

QString registerText(quint8 group, quint8 address) {
    return hex2(group) + QLatin1Char('/') + hex2(address);
}

QString autoName(quint8 address) {
    switch (address) {
        case 0x10:
            return QStringLiteral("AUTO WHITE");
        case 0x20:
            return QStringLiteral("AUTO BLACK");
        case 0x30:
            return QStringLiteral("AUTO SHADING");
        default:
            return QStringLiteral("AUTO ") + hex2(address);
    }
}

// A field's value from a register: one byte of bit fields, or the two-byte value word.
int fieldValue(const FieldRow& f, quint8 d1, quint8 d2) {
    // The high byte decides the sign here: d1 = 1, d2 = 4 gives 260, while any d1 from 128 up
    // gives d2 - 256, so d2 = 246 gives -10.
    if (f.encoding == Encoding::LockScan)
        return d1 < 128 ? d1 * 256 + d2 : d2 - 256;
    // Bit fields live in the first byte alone, because in a switch write the second byte is the
    // keep-mask. Other encodings use both bytes as one word, high byte first.
    const int reg = f.encoding == Encoding::Bits ? d1 : d1 << 8 | d2;
    const int v = GetBits(reg, f.shift, f.width);
    // Two's complement in the field's own width: for a signed field of 8 bits, 246 is at least 128
    // and becomes 246 - 256 = -10.
    return f.isSigned && v >= 1 << (f.width - 1) ? v - (1 << f.width) : v;
}

// The fields of one register; a switch write names only the fields its keep-mask opens.
void describeFields(quint8 group, quint8 address, quint8 d1, quint8 d2, bool masked,
                    TvSystem system, FrameWords* w) {
    // Several table rows can share a register, so names and settings are gathered without repeats.
    // When no row matches, the text ends up empty, which the callers test to fall back on a hex
    // wording.
    QStringList settings;
    for (const FieldRow& f : kFieldRows) {
        if (f.group != group || f.address != address || f.encoding == Encoding::Text)
            continue;
        // A bit set in the mask means that bit is left as it is. With a field mask of 0Ch, d2 =
        // F3h lets the field through and d2 = FFh hides it.
        if (masked && f.encoding == Encoding::Bits && (d2 & f.bitMask()) != 0)
            continue;
        const QString name = FieldName(f.entry);
        if (!w->registers.contains(name))
            w->registers << name;
        const QString setting = FieldSetting(f.entry, fieldValue(f, d1, d2), system);
        if (!settings.contains(setting))
            settings << setting;
    }
    w->text = settings.join(QStringLiteral(", "));
}

FrameWords start(const Body& b) {
    FrameWords w;
    w.parsed = b.ok;
    w.oneWay = b.oneWay;
    w.cameraField = b.cameraField;
    return w;
}

}  // namespace

// The order of the tests matters. The automatic set-up is tried before the read request because
// both have two bytes, and the title before the four-byte write because a title of two characters
// has that length too.
FrameWords DescribeCommand(const QByteArray& frame, TvSystem system) {
    const Body b = bodyOf(frame);
    FrameWords w = start(b);
    if (!b.ok) {
        w.text = QStringLiteral("frame");
        return w;
    }
    const QByteArray& body = b.bytes;
    const quint8 group = at(body, 0);
    const quint8 address = at(body, 1);
    if (body.size() == 1 && group == static_cast<quint8>(StoreCommandByte)) {
        w.text = QStringLiteral("EEPROM store");
        w.registers << QStringLiteral("EEPROM");
    } else if (body.size() == 2 && group == kAutoGroup) {
        w.text = autoName(address) + QStringLiteral(" start");
        w.registers << autoName(address);
    } else if (body.size() == 2) {
        // A read request's group lies 3 above the register's: a request to 23h looks up the fields
        // of group 20h. The text below still shows the group as sent.
        const quint8 registerGroup = static_cast<quint8>(group - 3);
        // Just the names are wanted here, so the data bytes are zeros and the settings text made
        // from them is replaced on the next line.
        describeFields(registerGroup, address, 0, 0, false, system, &w);
        w.text = QStringLiteral("read ") + registerText(group, address);
        if (!w.registers.isEmpty())
            w.text += QStringLiteral(" (") + w.registers.join(QStringLiteral(", ")) + ')';
    } else if (group == kTextGroup) {
        QByteArray text = body.mid(2);
        // The title ends at the first zero byte. This cut must come before the blanks are trimmed,
        // or blanks in front of the zero would stay.
        const int end = text.indexOf('\0');
        if (end >= 0)
            text.truncate(end);
        // The title goes padded to its register's width; the blanks say nothing.
        while (text.endsWith(' '))
            text.chop(1);
        w.text = QStringLiteral("TITLE = '") + FromLineBytes(text) + '\'';
        w.registers << QStringLiteral("TITLE");
    } else if (body.size() == 4) {
        // Outside the value group the second data byte is a keep-mask, so fields it leaves alone
        // are not named. In the value group it is the low byte of the value.
        describeFields(group, address, at(body, 2), at(body, 3), group != kValueGroup, system, &w);
        // Reached when the table has no field for the register or the mask opens none; the data
        // bytes are then shown as they are.
        if (w.text.isEmpty())
            w.text = QStringLiteral("write ") + registerText(group, address) + ' ' +
                     MonitorText(body.mid(2)).trimmed();
    } else {
        w.text = QStringLiteral("frame ") + registerText(group, address);
    }
    return w;
}

// Works like DescribeCommand, but with no mask, since an answer reports the register's whole
// content. At least a group and an address are needed.
FrameWords DescribeAnswer(const QByteArray& frame, TvSystem system) {
    const Body b = bodyOf(frame);
    FrameWords w = start(b);
    if (!b.ok || b.bytes.size() < 2) {
        w.text = QStringLiteral("frame");
        return w;
    }
    const QByteArray& body = b.bytes;
    const quint8 group = at(body, 0);
    const quint8 address = at(body, 1);
    if (group == kAutoGroup) {
        w.text = autoName(address) + QStringLiteral(" result ") + hex2(at(body, 2));
        w.registers << autoName(address);
        return w;
    }
    // Answers come in the group 2 above the register's, so 22h also leads to group 20h.
    const quint8 registerGroup = static_cast<quint8>(group - 2);
    // A body with no data byte skips the lookup, as zeros would otherwise be reported as settings.
    // The text stays empty and the hex wording below is used.
    if (body.size() >= 3)
        describeFields(registerGroup, address, at(body, 2), at(body, 3), false, system, &w);
    if (w.text.isEmpty())
        w.text = QStringLiteral("answer ") + registerText(group, address) + ' ' +
                 MonitorText(body.mid(2)).trimmed();
    return w;
}

// The request must be exactly group and address, so a write never matches. Without a camera prefix
// on either side both fields are empty and compare equal.
bool AnswersRequest(const QByteArray& answer, const QByteArray& request) {
    const Body a = bodyOf(answer);
    const Body r = bodyOf(request);
    return a.ok && r.ok && a.bytes.size() >= 2 && r.bytes.size() == 2 &&
           a.cameraField == r.cameraField && at(a.bytes, 0) == AnswerGroupOf(at(r.bytes, 0)) &&
           at(a.bytes, 1) == at(r.bytes, 1);
}

// Unlike describeFields, this does not pass over text fields, so their names are offered too. The
// names of the store command and the automatic set-ups are added after the table's.
QStringList AllRegisterNames() {
    QStringList names;
    for (const FieldRow& f : kFieldRows) {
        const QString name = FieldName(f.entry);
        if (!names.contains(name))
            names << name;
    }
    names << QStringLiteral("EEPROM") << autoName(0x10) << autoName(0x20) << autoName(0x30);
    return names;
}

}  // namespace orvex

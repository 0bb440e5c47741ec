/*
 * Finds the field rows that match a frame's group and address and decodes each with DecodeField(),
 * except the title text. Writes are matched on the row's own group, answers on AnswerGroup() of
 * it. The iris mode passed in settles which iris-level row counts.
 */
#include "model/CarriedFields.h"

namespace orvex {

namespace {

bool appliesTo(const FieldRow& f, int iris) {
    return f.irisMode == 0 || f.irisMode == iris;
}

// The first data byte is the high one, so a word field from bit 8 up lies wholly in it; a lower
// field would otherwise be decoded with zero for the missing byte.
int bytesNeeded(const FieldRow& f) {
    if (f.encoding == Encoding::Bits)
        return 1;
    return f.encoding == Encoding::Word && f.shift >= 8 ? 1 : 2;
}

}  // namespace

bool IsReadBody(const QByteArray& body) {
    if (body.size() != 2)
        return false;
    const quint8 g = static_cast<quint8>(body.at(0));
    return g == ReadGroup(kSwitchBank1) || g == ReadGroup(kSwitchBank2) ||
           g == ReadGroup(kValueGroup);
}

QList<CarriedField> FieldsOfWrite(const QByteArray& body, int iris) {
    QList<CarriedField> out;
    if (body.size() < 3)
        return out;
    const quint8 group = static_cast<quint8>(body.at(0));
    const quint8 address = static_cast<quint8>(body.at(1));
    const QByteArray data = body.mid(2);
    for (const FieldRow& f : kFieldRows) {
        if (f.group != group || f.address != address || !appliesTo(f, iris))
            continue;
        switch (f.encoding) {
            case Encoding::Bits: {
                if (data.size() < 2)
                    return out;
                // A set mask bit means keep, so the inverse shows what is written: mask FCh opens
                // bits 0 and 1. A field only partly open is not reported.
                const quint16 open = static_cast<quint8>(~static_cast<quint8>(data.at(1)));
                if ((open & f.bitMask()) == f.bitMask())
                    out.append({f.entry, DecodeField(f, data), {}});
                break;
            }
            case Encoding::Word:
            case Encoding::LockScan:
                if (data.size() < 2)
                    return out;
                out.append({f.entry, DecodeField(f, data), {}});
                break;
            case Encoding::Text: {
                QByteArray chars = data;
                if (chars.endsWith('\0'))
                    chars.chop(1);
                out.append({f.entry, 0, QString::fromLatin1(chars)});
                break;
            }
        }
    }
    return out;
}

// All or nothing, unlike FieldsOfWrite(): one row of the other iris mode or a missing byte
// discards the fields already collected as well.
QList<CarriedField> FieldsOfAnswer(const RegisterAnswer& answer, int iris) {
    QList<CarriedField> out;
    for (const FieldRow& f : kFieldRows) {
        if (f.encoding == Encoding::Text || AnswerGroup(f.group) != answer.group ||
            f.address != answer.address)
            continue;
        if (!appliesTo(f, iris) || answer.data.size() < bytesNeeded(f))
            return {};
        qint16 v = static_cast<qint16>(DecodeField(f, answer.data));
        if (f.limited)
            ClampValue(v, f.limitLow, f.limitHigh);
        out.append({f.entry, v, {}});
    }
    return out;
}

}  // namespace orvex

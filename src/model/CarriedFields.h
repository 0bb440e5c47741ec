#pragma once

// Which table entries a frame body sets or an answer reports, and with which values: what the
// confirmed state of the parameters and the compare with the camera learn from the line.

#include <QByteArray>
#include <QList>
#include <QString>

#include "model/AnswerDecoding.h"
#include "model/RegisterMap.h"

namespace orvex {

struct CarriedField {
    EntryRef entry;
    int value = 0;  // numeric entries
    QString text;   // the title
};

// The fields a write body (GROUP, ADDRESS, DATA...) sets: a bit write the fields its keep-mask
// opens, a value write every field of its register, a text write the title. iris is the
// camera's iris mode, which decides whether a write of an iris-level register is the level.
// Read requests, the store command and unknown registers carry nothing.
QList<CarriedField> FieldsOfWrite(const QByteArray& body, int iris);

// The fields an answer reports, decoded and limited as the decoders store them; nothing for an
// iris-level register of the other iris mode or an answer too short for its register.
QList<CarriedField> FieldsOfAnswer(const RegisterAnswer& answer, int iris);

// Whether a body is a read request (answer awaited).
bool IsReadBody(const QByteArray& body);

}  // namespace orvex

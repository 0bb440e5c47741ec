#pragma once

#include <QByteArray>

namespace orvex {

// Reads a text file as fields separated by commas or line ends, as both panel files are
// written: blanks before a field are skipped, a field that starts with a double quote runs to
// the next double quote (so it may hold commas), and a line without a comma is one field.
// CR, LF and CR LF all end a line. Linear in the input, whatever the input holds.
class FieldReader {
public:
    struct Field {
        QByteArray text;
        bool quoted = false;
    };

    explicit FieldReader(QByteArray text) : text_(std::move(text)) {}

    // The next field, or false at the end of the text.
    bool next(Field* field);

private:
    bool isLineEnd(int i) const;
    void skipDelimiter();

    QByteArray text_;
    int pos_ = 0;
    bool afterComma_ = false;
};

// A decimal integer with optional sign and blanks around it; numbers beyond 16 bits are clamped.
// Returns false (leaving *out as it was) when the field is not a number.
bool ParseNumber(const QByteArray& field, qint16* out);

}  // namespace orvex

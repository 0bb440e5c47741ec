/*
 * Splits text into fields in one forward pass and turns a field into a 16-bit number. Each call to
 * next() takes one field and then its delimiter, and remembers whether that was a comma, which
 * decides if an empty field or a blank line comes next.
 */
#include "model/FieldReader.h"

#include <limits>

namespace orvex {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

bool FieldReader::isLineEnd(int i) const {
    return i < text_.size() && (text_.at(i) == '\r' || text_.at(i) == '\n');
}

void FieldReader::skipDelimiter() {
    const int n = text_.size();
    // Anything between a closing quote and the delimiter is dropped: "ab"cd,5 gives ab, then 5.
    while (pos_ < n && text_.at(pos_) != ',' && !isLineEnd(pos_))
        ++pos_;
    if (pos_ >= n) {
        // Cleared at the end of the text, so a trailing comma yields one empty field and the next
        // call returns false.
        afterComma_ = false;
    } else if (text_.at(pos_) == ',') {
        ++pos_;
        afterComma_ = true;
    } else {
        if (text_.at(pos_) == '\r' && pos_ + 1 < n && text_.at(pos_ + 1) == '\n')
            ++pos_;
        ++pos_;
        afterComma_ = false;
    }
}

bool FieldReader::next(Field* field) {
    const int n = text_.size();
    while (pos_ < n && isBlank(text_.at(pos_)))
        ++pos_;
    if (afterComma_) {
        // A comma promises a field, even an empty one at the end of the line.
        if (pos_ >= n || isLineEnd(pos_)) {
            field->text.clear();
            field->quoted = false;
            skipDelimiter();
            return true;
        }
    } else {
        // With no comma before it, an empty line yields no field and is skipped.
        while (pos_ < n && (isBlank(text_.at(pos_)) || isLineEnd(pos_)))
            ++pos_;
        if (pos_ >= n)
            return false;
    }

    if (text_.at(pos_) == '"') {
        const int start = pos_ + 1;
        int end = text_.indexOf('"', start);
        // An unclosed quote takes the rest of the text, line ends included.
        if (end < 0)
            end = n;
        field->text = text_.mid(start, end - start);
        field->quoted = true;
        pos_ = end < n ? end + 1 : n;
    } else {
        const int start = pos_;
        while (pos_ < n && text_.at(pos_) != ',' && !isLineEnd(pos_))
            ++pos_;
        int end = pos_;
        while (end > start && isBlank(text_.at(end - 1)))
            --end;
        field->text = text_.mid(start, end - start);
        field->quoted = false;
    }
    skipDelimiter();
    return true;
}

// *out is written only after the whole field has passed, so "12a", an empty field or a lone sign
// leaves it alone.
bool ParseNumber(const QByteArray& field, qint16* out) {
    const QByteArray t = field.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == '-' || t.at(i) == '+')) {
        negative = t.at(i) == '-';
        ++i;
        while (i < t.size() && isBlank(t.at(i)))
            ++i;
    }
    if (i >= t.size())
        return false;
    qint64 value = 0;
    for (; i < t.size(); ++i) {
        const char c = t.at(i);
        if (c < '0' || c > '9')
            return false;
        // Growth stops at six digits, at most 999999, so long input cannot overflow yet still
        // clamps; later characters are still checked.
        if (value < 100000)
            value = value * 10 + (c - '0');
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<qint16>::max())
        value = std::numeric_limits<qint16>::max();
    if (value < std::numeric_limits<qint16>::min())
        value = std::numeric_limits<qint16>::min();
    *out = static_cast<qint16>(value);
    return true;
}

}  // namespace orvex

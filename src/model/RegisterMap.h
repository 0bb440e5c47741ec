#pragma once

// The register map: every field of every camera register in register order, gathered from the
// parameter descriptors. The block read, the three block writes, the answer decoders and the
// data file's range checks follow from it.

#include <array>
#include <cstddef>

#include "model/ParameterCatalogue.h"

namespace orvex {

namespace map {

constexpr std::size_t fieldCount() {
    std::size_t n = 0;
    for (const ParameterRow& p : kParameterRows)
        n += p.fieldCount;
    return n;
}

constexpr bool before(const FieldRow& a, const FieldRow& b) {
    return a.registerKey() < b.registerKey() ||
           (a.registerKey() == b.registerKey() && a.shift < b.shift);
}

// The descriptors' fields, sorted by group, address and bit.
constexpr std::array<FieldRow, fieldCount()> inRegisterOrder() {
    std::array<FieldRow, fieldCount()> out{};
    std::size_t n = 0;
    for (const ParameterRow& p : kParameterRows) {
        for (int i = 0; i < p.fieldCount; ++i) {
            std::size_t at = n++;
            const FieldRow f = p.fields[i];
            for (; at > 0 && before(f, out[at - 1]); --at)
                out[at] = out[at - 1];
            out[at] = f;
        }
    }
    return out;
}

}  // namespace map

// Every field of every register, in register order (group, address, then bit): the block read
// and the block writes go through the registers in this order. Shutter mode and iris gate mode
// are read back as reported, also where no button matches: the windows decide how to show them.
inline constexpr std::array<FieldRow, map::fieldCount()> kFieldRows = map::inRegisterOrder();

namespace map {

// No two fields share a register's bits at the same place.
constexpr bool distinct() {
    for (std::size_t i = 1; i < kFieldRows.size(); ++i) {
        if (!before(kFieldRows[i - 1], kFieldRows[i]))
            return false;
    }
    return true;
}

}  // namespace map

static_assert(map::distinct(), "two descriptors name the same field");

// Whether an entry can hold v in its register: what a camera may report and the panel may keep,
// whether or not a button shows it. An entry without a register holds any 16-bit value.
constexpr bool FieldsHold(EntryRef e, int v) {
    const ParameterRow& p = ParameterOf(e);
    for (int i = 0; i < p.fieldCount; ++i) {
        if (v >= FieldLowest(p.fields[i]) && v <= FieldHighest(p.fields[i]))
            return true;
    }
    return p.fieldCount == 0 && v >= -32768 && v <= 32767;
}

// The block an entry belongs to.
constexpr Block BlockOf(EntryRef e) {
    return ParameterOf(e).block;
}

}  // namespace orvex

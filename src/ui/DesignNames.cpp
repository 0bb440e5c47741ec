/*
 * Writes a Markdown table of the controls in the three binding tables, one line per binding row.
 * For each row the parameter's catalogue entry supplies name, meaning, table entry, data-file key
 * and the register fields, which small helpers turn into text. Nothing is read from live widgets
 * or a session, so the result depends on the static tables alone and keeps their order.
 */
#include "DesignNames.h"

#include <QStringList>

#include "WindowBindings.h"
#include "model/ParameterCatalogue.h"

namespace orvex::ui {

namespace {

// Pads to two digits with zeros, so 10 gives "0A"; a larger value takes more digits and is not
// cut.
QString hex(int v) {
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

// The last bit is inclusive: shift 4 and width 3 give 4 + 3 - 1 = 6, hence "bits 4-6".
QString bitsText(const FieldRow& f) {
    const int last = f.shift + f.width - 1;
    return f.width == 1 ? QStringLiteral("bit %1").arg(f.shift)
                        : QStringLiteral("bits %1-%2").arg(f.shift).arg(last);
}

QString fieldText(const FieldRow& f) {
    // Group and address are both in hex, so group 1 and address 10 read "01/0A".
    const QString reg = hex(f.group) + QLatin1Char('/') + hex(f.address);
    switch (f.encoding) {
        case Encoding::Bits:
            return reg + QLatin1Char(' ') + bitsText(f);
        case Encoding::Word:
            // The upper eight bits of a word are named as its first byte; any other part of a
            // word, the lower eight bits included, is given as bits.
            if (f.shift == 8 && f.width == 8)
                return reg + QStringLiteral(" first byte");
            return reg + QStringLiteral(" word ") + bitsText(f);
        case Encoding::LockScan:
            return reg + QStringLiteral(" lock-scan word");
        case Encoding::Text:
            return reg + QStringLiteral(" text");
    }
    return reg;
}

QString registers(EntryRef e) {
    // Answered before the catalogue is asked, because the camera ID is described as part of each
    // frame's address and not by register fields.
    if (e == EntryRef::cameraId())
        return QStringLiteral("address of every frame (multi-camera unit)");
    QStringList out;
    const ParameterRow& p = ParameterOf(e);
    for (int i = 0; i < p.fieldCount; ++i) {
        const FieldRow& f = p.fields[i];
        QString text = fieldText(f);
        // A parameter can have separate fields for the two iris modes, and the suffix tells them
        // apart in the joined list. Other irisMode values add nothing.
        if (f.irisMode == 1)
            text += QStringLiteral(" (iris REMOTE)");
        else if (f.irisMode == 2)
            text += QStringLiteral(" (iris AUTO)");
        out << text;
    }
    return out.join(QStringLiteral(", "));
}

// A null key marks a parameter that the data file does not hold.
QString dataFileKey(EntryRef e) {
    const char* key = ParameterOf(e).key;
    return key ? QStringLiteral("`%1`").arg(QLatin1String(key)) : QStringLiteral("(not saved)");
}

// An unescaped bar would end the Markdown cell early and shift the columns after it.
QString cell(QString text) {
    return text.replace(QLatin1Char('|'), QLatin1String("\\|"));
}

}  // namespace

QString DesignNamesMarkdown() {
    QString out = QStringLiteral(
        "# Design names\n\n"
        "Every control that shows and edits a camera setting, by its design name: the\n"
        "`objectName()` of the widget (tests find controls by it; a member of an option group is\n"
        "`Name(index)`, the index being the value it stands for). Generated from the windows'\n"
        "binding rows, the parameter catalogue and the register map by `test_designnames`;\n"
        "`ORVX_UPDATE_DOCS=1` writes it afresh.\n\n"
        "| Design name | Value label | Parameter | Meaning | Window | Table entry | Register | "
        "Data-file key |\n"
        "|---|---|---|---|---|---|---|---|\n");
    for (const BindingTable& table :
         {MainWindowBindings(), LensWindowBindings(), ProcessWindowBindings()}) {
        for (const Binding* row = table.first; row != table.last; ++row) {
            const ParameterRow& p = ParameterOf(row->parameter);
            // Nine markers fill eight columns, as %5 and %6 share the Window cell. They are
            // replaced in one call, so text inserted for one is not searched for the next.
            out += QStringLiteral("| `%1` | %2 | `%3` | %4 | %5 (`%6`) | `%7` | %8 | %9 |\n")
                       .arg(QLatin1String(row->control),
                            row->label ? QStringLiteral("`%1`").arg(QLatin1String(row->label))
                                       : QString(),
                            QLatin1String(p.name), cell(QString::fromUtf8(p.meaning)),
                            QLatin1String(table.role), QLatin1String(table.window),
                            QLatin1String(p.entryName), registers(row->parameter),
                            dataFileKey(row->parameter));
        }
    }
    return out;
}

}  // namespace orvex::ui

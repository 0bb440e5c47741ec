/*
 * Checks the generated design-names document and the windows' binding rows against each other. The
 * text built from the rows must equal the file in the source tree, the rows of the three windows
 * together must bind each catalogue parameter once, and some rendered rows are compared as literal
 * text. The tests share no state and open no window, as they work on the tables and the text
 * alone.
 */
#include <QFile>
#include <QtTest>

#include "DesignNames.h"
#include "WindowBindings.h"
#include "model/ParameterCatalogue.h"

using namespace orvex;

class DesignNamesTest : public QObject {
    Q_OBJECT
private slots:
    // docs/design-names.md is made from the binding rows; ORVX_UPDATE_DOCS=1 writes it afresh.
    void document_isCurrent() {
        const QString path = QStringLiteral(ORVX_SOURCE_DIR "/docs/design-names.md");
        QFile file(path);
        // A file that cannot be opened counts as empty, so a missing document is reported as
        // stale, or is created when the update variable is set.
        const QString current =
            file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        // The same QFile is opened again for writing below, and QFile refuses to open while it is
        // already open.
        file.close();
        const QString wanted = ui::DesignNamesMarkdown();
        if (wanted != current && qEnvironmentVariableIsSet("ORVX_UPDATE_DOCS")) {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(wanted.toUtf8());
            return;
        }
        QVERIFY2(wanted == current,
                 "docs/design-names.md is stale: run test_designnames with ORVX_UPDATE_DOCS=1");
    }

    // Every entry of the table is bound in exactly one window (the title and ID included), so
    // the windows show everything the camera and the data file hold.
    void everyParameter_hasOneControl() {
        // Counts rows by parameter name over all three tables, so a parameter bound in two
        // different windows comes to 2.
        QMap<QString, int> bound;
        for (const ui::BindingTable& t :
             {ui::MainWindowBindings(), ui::LensWindowBindings(), ui::ProcessWindowBindings()}) {
            for (const ui::Binding* row = t.first; row != t.last; ++row)
                ++bound[QLatin1String(ParameterOf(row->parameter).name)];
        }
        // A name that no row binds gives value()'s default of 0, so missing and doubled bindings
        // both fail here.
        for (const ParameterRow& p : kParameterRows)
            QCOMPARE(bound.value(QLatin1String(p.name)), 1);
    }

    void rows_nameTheirRegisters() {
        const QString md = ui::DesignNamesMarkdown();
        QVERIFY(md.contains("| `VScroll4` | `GainRDsp` | `paint.red_gain` |"));
        QVERIFY(md.contains("`RedGain` | 30/18 first byte | `Red gain=` |"));
        QVERIFY(md.contains("30/2E first byte (iris REMOTE), 30/39 first byte (iris AUTO)"));
        QVERIFY(md.contains("`LensSpeed` | 30/3A word bits 12-15 | `Lens speed=` |"));
        QVERIFY(md.contains("`OpenAdjust` | 28/00 bit 4 | (not saved) |"));
    }
};

QTEST_MAIN(DesignNamesTest)
#include "test_designnames.moc"

#include <QApplication>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include "detail/Form6.h"
#include "detail/MonitorWindow.h"
#include "support/UiRig.h"
#include "widgets/Design.h"
#include "widgets/MessageBoxPrompter.h"

using namespace orvex;
using orvex::test::UiRig;

namespace {

// The colour a window shows at a point of one of its controls.
QColor shownAt(QWidget* window, QWidget* control, QPoint at) {
    const QImage image = window->grab().toImage();
    return image.pixelColor(control->mapTo(window, at));
}

}  // namespace

class WindowsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ui::setUpApplication(); }

    // The window system appends an application display name to every title it shows; the
    // panel sets none, so each title is the window's caption as designed.
    void titles_areTheDesignedCaptionsAlone() {
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        UiRig rig;
        const QList<QPair<QWidget*, QString>> windows = {
            {&rig.main, "Orvex-S4 Control"},  {rig.main.form2, "Orvex Control Sub1"},
            {rig.main.form3, "Store"},        {rig.main.form4, "Orvex Control Sub2"},
            {rig.main.form5, "Send Monitor"}, {rig.main.form6, "SET UP"},
            {rig.main.form7, "Message"},      {rig.main.form8, "Rec Monitor"},
        };
        for (const auto& [w, caption] : windows) {
            w->show();
            QCOMPARE(w->windowTitle(), caption);
            QVERIFY(w->windowHandle());
            QCOMPARE(w->windowHandle()->title(), caption);
        }
    }

    void boxTitles_areTheirOwnOrTheProgramTitle_data() {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("shown");
        QTest::newRow("link time-out") << "Acknowledge"
                                       << "Acknowledge";
        QTest::newRow("save question") << "File save"
                                       << "File save";
        QTest::newRow("no title of its own") << "" << AppTitle();
    }
    void boxTitles_areTheirOwnOrTheProgramTitle() {
        QFETCH(QString, asked);
        QFETCH(QString, shown);
        QWidget parent;
        ui::MessageBoxPrompter boxes;
        boxes.setParent(&parent);
        QString seen;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seen = box->windowHandle() ? box->windowHandle()->title() : QString();
            box->accept();
        });
        boxes.MsgBox(QStringLiteral("No Acknowledge"), Prompter::Exclamation, asked);
        QCOMPARE(seen, shown);
    }

    // The monitors stay open until the program ends: neither the close box nor Alt+F4 (both
    // a close request from the window system) takes them away.
    void monitors_ignoreTheCloseBox() {
        UiRig rig;
        for (QWidget* w : {rig.main.form5, rig.main.form8}) {
            QVERIFY(w->isVisible());  // shown at start-up
            w->windowHandle()->close();
            QVERIFY2(w->isVisible(), qPrintable(w->windowTitle()));
            QVERIFY(!w->close());
            QVERIFY(w->isVisible());
        }
    }

    // White: the window, the frames Camera, Serial Port and Speed and their options. The
    // Control Mode frame and its options keep the standard background.
    void setUpDialog_coloursAsDesigned() {
        UiRig rig;
        ui::Form6* dialog = rig.main.form6;
        dialog->show();
        const QColor standard = QApplication::palette().color(QPalette::Window);
        QVERIFY(standard != QColor(Qt::white));
        for (const char* name :
             {"Option1(1)", "Option1(3)", "Option2(4)", "Option2(1)", "Option3(0)", "Option3(1)"}) {
            auto* b = UiRig::find<QRadioButton>(dialog, name);
            const QPoint free(b->width() - 3, b->height() / 2);  // right of the caption
            QCOMPARE(shownAt(dialog, b, free), QColor(Qt::white));
        }
        for (const char* name : {"Frame1", "Frame2", "Frame3"}) {
            QWidget* f = UiRig::find(dialog, name);
            QCOMPARE(shownAt(dialog, f, QPoint(f->width() / 2, f->height() - 6)),
                     QColor(Qt::white));
        }
        QWidget* mode = UiRig::find(dialog, "Frame4");
        QCOMPARE(shownAt(dialog, mode, QPoint(mode->width() / 2, mode->height() - 6)), standard);
        for (const char* name : {"Option4(0)", "Option4(1)", "Option4(2)"}) {
            auto* b = UiRig::find<QRadioButton>(dialog, name);
            QCOMPARE(shownAt(dialog, b, QPoint(b->width() - 3, b->height() / 2)), standard);
        }
        QCOMPARE(shownAt(dialog, dialog, QPoint(dialog->width() - 4, dialog->height() - 4)),
                 QColor(Qt::white));
    }
};

QTEST_MAIN(WindowsTest)
#include "test_windows.moc"

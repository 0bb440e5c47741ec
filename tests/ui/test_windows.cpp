#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include "detail/LensWindow.h"
#include "detail/MessageWindow.h"
#include "detail/MonitorWindow.h"
#include "detail/SetupDialog.h"
#include "link/Frames.h"
#include "model/Display.h"
#include "support/UiRig.h"
#include "widgets/Design.h"
#include "widgets/MessageBoxPrompter.h"
#include "widgets/SSRibbon.h"

using namespace orvex;
using orvex::test::UiRig;

namespace {

// The colour a window shows at a point of one of its controls.
QColor shownAt(QWidget* window, QWidget* control, QPoint at) {
    const QImage image = window->grab().toImage();
    return image.pixelColor(control->mapTo(window, at));
}

// Why a control's text does not show whole in it at its own font, or an empty string.
QString clipped(QWidget* w) {
    const QFontMetrics fm(w->font());
    auto tooNarrow = [&](const QString& text, int needed, int has) {
        return needed <= has
                   ? QString()
                   : QStringLiteral("\"%1\" needs %2 px, has %3").arg(text).arg(needed).arg(has);
    };
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty())
            return QString();
        const QRect r = l->contentsRect();
        if (l->wordWrap()) {
            const int h = l->heightForWidth(r.width());
            return h <= r.height() ? QString()
                                   : QStringLiteral("\"%1\" needs %2 px high, has %3")
                                         .arg(l->text())
                                         .arg(h)
                                         .arg(r.height());
        }
        if (fm.tightBoundingRect(l->text()).height() > r.height())
            return QStringLiteral("\"%1\" is cut at the bottom").arg(l->text());
        return tooNarrow(l->text(), fm.horizontalAdvance(l->text()), r.width());
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        // The caption sits on the border line, after its indent and padding, and ends clear of
        // the border's right edge.
        return tooNarrow(g->title(), fm.horizontalAdvance(g->title()) + 6 + 3, g->width());
    }
    if (qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w)) {
        auto* b = static_cast<QAbstractButton*>(w);
        const bool radio = qobject_cast<QRadioButton*>(w);
        const int mark = w->style()->pixelMetric(
            radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, w);
        const int gap = w->style()->pixelMetric(
            radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, nullptr,
            w);
        return tooNarrow(b->text(), mark + gap + fm.horizontalAdvance(b->text()), b->width());
    }
    if (auto* b = qobject_cast<QPushButton*>(w))
        return tooNarrow(b->text(), fm.horizontalAdvance(b->text()) + 8, b->width());
    if (auto* b = qobject_cast<ui::SSRibbon*>(w))
        return tooNarrow(b->text(), fm.horizontalAdvance(b->text()) + 4, b->width());
    return QString();
}

// Whether a control lies inside its window's client area.
bool insideWindow(QWidget* w) {
    QWidget* window = w->window();
    return window->rect().contains(QRect(w->mapTo(window, QPoint(0, 0)), w->size()));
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
            {&rig.main, "Orvex-S4 Control"},
            {rig.main.lensWindow(), "Orvex Control Sub1"},
            {rig.main.storeDialog(), "Store"},
            {rig.main.processWindow(), "Orvex Control Sub2"},
            {rig.main.sendMonitor(), "Send Monitor"},
            {rig.main.setupDialog(), "SET UP"},
            {rig.main.messageWindow(), "Message"},
            {rig.main.receiveMonitor(), "Rec Monitor"},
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

    // A box is as wide as its caption needs in a title bar (bold, with an icon and three
    // buttons beside it), however short its text: the window manager does not cut the title.
    void boxes_areWideEnoughForTheirTitle_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("type");
        QTest::newRow("File load") << "Load file ?"
                                   << "File load" << int(Prompter::Question);
        QTest::newRow("Exit") << "Exit PC control ?" << AppTitle() << int(Prompter::Question);
        QTest::newRow("No Answer") << "No Answer"
                                   << "Answer from Camera" << int(Prompter::Exclamation);
    }
    void boxes_areWideEnoughForTheirTitle() {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(int, type);
        QWidget parent;
        ui::MessageBoxPrompter boxes;
        boxes.setParent(&parent);
        int width = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            width = box->width();
            box->reject();
        });
        boxes.MsgBox(text, Prompter::Type(type), title);
        QFont bold = QApplication::font();
        bold.setBold(true);
        const int needed = QFontMetrics(bold).horizontalAdvance(title) + 4 * 20;
        QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
    }

    // The monitors stay open until the program ends: neither the close box nor Alt+F4 (both
    // a close request from the window system) takes them away.
    void monitors_ignoreTheCloseBox() {
        UiRig rig;
        for (QWidget* w : {rig.main.sendMonitor(), rig.main.receiveMonitor()}) {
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
        ui::SetupDialog* dialog = rig.main.setupDialog();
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

    // Every caption of every window, as designed, shows whole at the font it is drawn in.
    void everyCaption_showsWhole() {
        UiRig rig;
        QStringList faults;
        for (QWidget* window : rig.windows()) {
            for (QWidget* w : window->findChildren<QWidget*>()) {
                if (w->window() != window)
                    continue;  // a control of another window
                const QString why = clipped(w);
                if (!why.isEmpty())
                    faults << window->objectName() + "." + w->objectName() + ": " + why;
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    // Every line lies inside its frame, clear of the border, and shows whether its frame is in
    // use or not (greyed with the caption, never gone). AGC's buttons switch the master gain
    // bar's frame, and the panel starts with it and the iris bar's frame out of use.
    void everyLine_showsInsideItsFrame_inUseOrNot() {
        UiRig rig;
        QGroupBox* gain = UiRig::find<QGroupBox>(&rig.main, "GainValFrm");
        const auto faults = [&] {
            QStringList found;
            for (QWidget* window : rig.windows()) {
                const QImage image = window->grab().toImage();
                for (QFrame* line : window->findChildren<QFrame*>()) {
                    const bool across = line->frameShape() == QFrame::HLine;
                    if (line->window() != window || !line->isVisibleTo(window) ||
                        (!across && line->frameShape() != QFrame::VLine))
                        continue;
                    const QString name = window->objectName() + "." + line->objectName();
                    // Inside the border line with two pixels to spare; the caption's side is
                    // open (lines there join buttons).
                    if (auto* frame = qobject_cast<QGroupBox*>(line->parentWidget());
                        frame && !frame->rect().adjusted(3, 0, -3, -3).contains(line->geometry()))
                        found << name + ": crosses the border of " + frame->objectName();
                    const QPoint middle = line->mapTo(window, line->rect().center());
                    const QPoint beside = middle + (across ? QPoint(0, -2) : QPoint(-2, 0));
                    // One that differs from its background by a shade no eye sees is not drawn.
                    if (qAbs(qGray(image.pixel(middle)) - qGray(image.pixel(beside))) < 48)
                        found << name + (line->isEnabled() ? ": not seen" : ": not seen out of use");
                }
            }
            return found.join("\n");
        };
        QVERIFY(!gain->isEnabled());
        QCOMPARE(faults(), QString());
        rig.click(&rig.main, "AgcSel(1)");  // MANUAL: the master gain is in use
        QVERIFY(gain->isEnabled());
        QCOMPARE(faults(), QString());
        rig.click(&rig.main, "AgcSel(0)");
        QVERIFY(!gain->isEnabled());
        QCOMPARE(faults(), QString());
    }

    // And every text the panel puts into a control while it runs.
    void everyTextShown_showsWhole() {
        UiRig rig;
        struct Shown {
            QWidget* window;
            QString control;
            QStringList texts;
        };
        QStringList numbers;  // the value bars' labels
        for (int v : {-128, -88, 127, 0})
            numbers << PlainNumber(v);
        QStringList dbs;
        for (int v = 0; v <= 18; ++v)
            dbs << FormatDb(v);
        QStringList lockTexts;
        for (const char* system : {"NTSC", "PAL"}) {
            for (int v = -240; v <= 512; ++v)
                lockTexts << LockScanText(v, *TvSystemNamed(QLatin1String(system)));
        }
        QStringList conditions;
        for (const char* system : {"NTSC", "PAL"}) {
            for (const char* port : {"COM1", "COM2", "COM3"}) {
                for (const char* speed : {"2400", "4800", "9600"}) {
                    for (const char* mode : {"KMW", "SVW", "PDM"}) {
                        rig.s.settings.system = *TvSystemNamed(system);
                        rig.s.settings.port = *ComPortNamed(port);
                        rig.s.settings.speed = *LineSpeedNamed(speed);
                        rig.s.settings.mode = *ControlModeNamed(mode);
                        conditions << rig.s.conditionLine();
                    }
                }
            }
        }
        // The longest frames: a title write with the multi-camera ID in front, and what one
        // read of the port may bring.
        const QString longestSent = MonitorText(QByteArray(22, char(0xDD)));
        const QString longestRead = MonitorText(QByteArray(kReadChunk, char(0xDD)));
        QList<Shown> shown = {
            {rig.main.messageWindow(), "Label1", {"AUTO WHITE", "AUTO BLACK", "AUTO SHADING"}},
            {rig.main.messageWindow(), "Label2", ui::MainWindow::autoMessageTexts()},
            {rig.main.sendMonitor(), "Label7", {longestSent}},
            {rig.main.receiveMonitor(), "Label1", {longestRead}},
            {rig.main.lensWindow(), "LockDsp", lockTexts},
            {&rig.main, "Condition", conditions},
            {&rig.main, "AgcLimitDsp", dbs},
            {&rig.main, "GainMaxDsp", dbs},
            {&rig.main, "GainHighDsp", dbs},
            {rig.main.lensWindow(), "SpeedDsp", {"-7", "7"}},
            {rig.main.lensWindow(), "PosiHDsp", {"11"}},
            {rig.main.processWindow(), "ScCvalue", {"3"}},
        };
        for (int cam = 1; cam <= 8; ++cam)
            shown.append({&rig.main, ui::memberName("CamIDdsp", cam), {"WWW", "MMM", "@@@"}});
        for (const char* name :
             {"Label6", "Label7", "Label8", "GainRDsp", "GainBDsp", "BlackRDsp", "BlackBDsp"})
            shown.append({&rig.main, name, numbers});
        for (const char* name : {"OpenLimitDsp", "CloseLimitDsp"})
            shown.append({rig.main.lensWindow(), name, numbers});
        for (const char* name : {"ShdRvalue", "ShdGvalue", "ShdBvalue", "HPvalue", "ScFvalue"})
            shown.append({rig.main.processWindow(), name, numbers});

        QStringList faults;
        for (const Shown& s : shown) {
            auto* label = UiRig::find<QLabel>(s.window, s.control);
            for (const QString& text : s.texts) {
                if (auto* monitor = qobject_cast<ui::MonitorWindow*>(s.window))
                    monitor->showBytes(QByteArray::fromHex(text.toLatin1()));
                else
                    label->setText(text);
                const QString why = clipped(label);
                if (!why.isEmpty())
                    faults << s.window->objectName() + "." + s.control + ": " + why;
                else if (!insideWindow(label))
                    faults << s.window->objectName() + "." + s.control + ": outside its window";
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }
};

QTEST_MAIN(WindowsTest)
#include "test_windows.moc"

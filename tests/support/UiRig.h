#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/Session.h"
#include "detail/LensWindow.h"
#include "detail/MessageWindow.h"
#include "detail/MonitorWindow.h"
#include "detail/ProcessWindow.h"
#include "detail/SetupDialog.h"
#include "detail/StoreSceneDialog.h"
#include "main/MainWindow.h"
#include "support/FakeSerialPort.h"
#include "support/FrameText.h"
#include "support/ManualClock.h"
#include "support/ScriptedPrompter.h"
#include "widgets/SpinButton.h"

namespace orvex::test {

// The whole panel on a fake port with scripted message boxes, started as the program starts
// it, in a scratch working directory. The timers are stopped: tests step the link themselves.
struct UiRig {
    QTemporaryDir dir;
    FakeSerialPort* port = new FakeSerialPort;
    ScriptedPrompter* prompter = new ScriptedPrompter;
    Session s{std::unique_ptr<SerialPort>(port), std::unique_ptr<Prompter>(prompter), dir.path()};
    ui::MainWindow::DetailWindows detailWindows;
    ui::MainWindow main{s, nullptr, detailWindows};
    // The link's time: it moves only when the test says so.
    ManualClock lineClock;
    int exits = 0;

    explicit UiRig(
        const QByteArray& settingsFile = QByteArray(), bool load = true,
        ui::MainWindow::DetailWindows detail = ui::MainWindow::DetailWindows::WithMainWindow)
        : detailWindows(detail) {
        s.link.setClock(lineClock.fn());
        if (!settingsFile.isEmpty())
            writeFile(QStringLiteral("ORVX.INI"), settingsFile);
        main.onExit = [this] { ++exits; };
        if (load)
            start();
    }
    ~UiRig() { main.onExit = nullptr; }

    void start() {
        main.start();
        stopTimers();
    }
    void stopTimers() { s.shutDownLink(); }

    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(s.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    QByteArray readFile(const QString& name) {
        QFile f(s.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Finds a control of a window by its design name.
    template <typename T = QWidget>
    static T* find(QWidget* window, const QString& name) {
        T* w = window->findChild<T*>(name);
        if (!w)
            qFatal("no control %s in %s", qPrintable(name), qPrintable(window->objectName()));
        return w;
    }

    // The user's click, which does nothing on a disabled control.
    static void click(QWidget* window, const QString& name) {
        QWidget* w = find(window, name);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    }
    static void spinUp(QWidget* window, const QString& name) {
        QToolButton* b = find<ui::SpinButton>(window, name)->upArrow();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static void spinDown(QWidget* window, const QString& name) {
        QToolButton* b = find<ui::SpinButton>(window, name)->downArrow();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static void moveBar(QWidget* window, const QString& name, int value) {
        find<QScrollBar>(window, name)->setValue(value);
    }
    static bool pressed(QWidget* window, const QString& name) {
        return find<QAbstractButton>(window, name)->isChecked();
    }
    static QString text(QWidget* window, const QString& name) {
        QWidget* w = find(window, name);
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->text();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return e->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return b->text();
        return QString();
    }

    // Frames queued since the queue was last cleared, as text.
    QStringList queued() const { return FrameTexts(s.link.queue()); }
    void clearQueue() { s.link.clearQueue(); }
    bool editMark() const { return !main.findChild<QLabel*>("EditDsp")->isHidden(); }

    qint16& work(Scene e) { return s.table.work(e, s.currentCamera); }
    // Refreshes the windows with the working set as it stands (a refresh reloads the scene).
    void refreshWithWorkingSet() {
        s.table.CopyScene(s.currentCamera, s.table.chosenScenes[s.currentCamera], 0);
        main.RefreshAll();
    }
    qint16& cam(Cam e) { return s.table.at(e, s.currentCamera); }
    // The eight windows of the panel.
    QList<QWidget*> windows() {
        return {&main,
                main.lensWindow(),
                main.storeDialog(),
                main.processWindow(),
                main.sendMonitor(),
                main.setupDialog(),
                main.messageWindow(),
                main.receiveMonitor()};
    }
};

}  // namespace orvex::test

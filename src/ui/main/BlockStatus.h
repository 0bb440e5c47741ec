#pragma once

#include <QObject>

class QAction;
class QLabel;
class QPushButton;
class QStatusBar;
class QWidget;

namespace orvex {
class BlockOperations;
class FadeEngine;
}

namespace orvex::ui {

class StatusNotes;

// A running Read, Write, scene or PRESET, and a running fade, in the main window's status line:
// how far it is ("Reading 12 / 32", "Fading to scene 2: 40 %"), a Cancel button, and Esc on the
// window while it runs; Cancel stops both. When one ends the status line says how far it got,
// for a few seconds.
class BlockStatus : public QObject {
    Q_OBJECT
public:
    BlockStatus(BlockOperations& blocks, FadeEngine& fades, QStatusBar* bar, StatusNotes& notes,
                QWidget* window);

    QString progressText() const;
    QPushButton* cancelButton() const { return cancel_; }
    QAction* cancelAction() const { return cancelAction_; }

private:
    void update();
    void cancel();

    BlockOperations& blocks_;
    FadeEngine& fades_;
    StatusNotes& notes_;
    QLabel* progress_;
    QPushButton* cancel_;
    QAction* cancelAction_;
};

}  // namespace orvex::ui

#pragma once

#include <QObject>

class QAction;
class QLabel;
class QPushButton;
class QStatusBar;
class QWidget;

namespace orvex {
class BlockOperations;
}

namespace orvex::ui {

class StatusNotes;

// A running Read, Write, scene or PRESET in the main window's status line: how far it is
// ("Reading 12 / 32"), a Cancel button, and Esc on the window while it runs. When it ends the
// status line says how far it got, for a few seconds.
class BlockStatus : public QObject {
    Q_OBJECT
public:
    BlockStatus(BlockOperations& blocks, QStatusBar* bar, StatusNotes& notes, QWidget* window);

    QString progressText() const;
    QPushButton* cancelButton() const { return cancel_; }
    QAction* cancelAction() const { return cancelAction_; }

private:
    void update();

    BlockOperations& blocks_;
    StatusNotes& notes_;
    QLabel* progress_;
    QPushButton* cancel_;
    QAction* cancelAction_;
};

}  // namespace orvex::ui

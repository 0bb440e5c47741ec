#pragma once

#include <QObject>
#include <QString>
#include <QTime>

class QLabel;
class QStatusBar;

namespace orvex::ui {

// The main window's status line: which camera the panel talks to, the last automatic set-up
// result (kept after the message window hides itself), and for a few seconds what a whole-set
// operation just did. Everything here is extra to the designed window; no designed text moves.
class StatusNotes : public QObject {
    Q_OBJECT
public:
    // How long "Camera, Write queued at ..." and the like stay.
    static constexpr int kDoneMs = 6000;
    // Between the last text and the window's right edge.
    static constexpr int kRightMargin = 8;

    explicit StatusNotes(QStatusBar* bar);

    // number 1-8 and its ID in the multi-camera mode; number 0 (the other modes) shows none.
    void showCamera(int number, const QString& id);
    void showAutoResult(const QString& title, const QString& text, QTime when);
    // One text at a time: while a block operation runs, its progress has the line and a note
    // waits; the block's own end shows its summary with the waiting note after it.
    void showDone(const QString& what, QTime when);
    void showBlockEnd(const QString& summary, QTime when);
    void setBlockRunning(bool running);
    // Fields of the chosen camera the camera has not confirmed; none hides the note.
    void showUnconfirmed(int unconfirmed, int failed);

    QString cameraText() const;
    QString autoText() const;
    QString doneText() const;
    QString unconfirmedText() const;

private:
    QStatusBar* bar_;
    QLabel* camera_;
    QLabel* auto_;
    QLabel* unconfirmed_;
    bool blockRunning_ = false;
    QString waiting_;
};

}  // namespace orvex::ui

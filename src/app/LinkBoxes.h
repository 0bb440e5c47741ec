#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include "link/Link.h"

namespace orvex {

// The link's boxes that are open ("No Acknowledge", "No Answer", a failure of the line). They
// inform and never hold the line: the other frames and cameras are served while they are open.
// The same box again, for the same camera, while it is still open counts up instead of opening
// another: "No Acknowledge (3)". A box about a frame of a running block operation offers to
// cancel the rest of that block. QtCore only: the windows show them, the control API reports
// them.
class LinkBoxes : public QObject {
    Q_OBJECT
public:
    struct Box {
        int id = 0;  // never reused within a run
        QString text;  // the fixed text
        QString title;
        Prompter::Type type = Prompter::Exclamation;
        int camera = -1;  // the camera of the frame it is about; -1 for the line itself
        int count = 1;    // how often it happened while open
        int block = 0;    // the running block it offers to cancel; 0 none
        QDateTime opened;  // UTC
        QDateTime last;    // the latest time it happened

        // The text and, from the second time on, the count: "No Acknowledge (2)".
        QString shownText() const;
    };

    using QObject::QObject;

    // The link said it; opens a box or counts up the open one.
    void show(const LinkBox& box);
    // The operator (or whoever shows them) closed it.
    void close(int id);
    // A block operation ended: its boxes offer nothing more.
    void blockEnded(int block);

    QList<Box> open() const { return boxes_; }
    const Box* find(int id) const;
    // The texts shown, oldest first.
    QStringList texts() const;

signals:
    void opened(int id);
    void changed(int id);  // counted up, or its offer to cancel went
    void closed(int id);

private:
    QList<Box> boxes_;
    int lastId_ = 0;
};

}  // namespace orvex

/*
 * Keeps the list of open link boxes, folding a repeat into the box already there. show() either
 * counts up a match or appends a new box, and close() and blockEnded() later work on the same
 * list, each reporting through a signal.
 */
#include "app/LinkBoxes.h"

namespace orvex {

QString LinkBoxes::Box::shownText() const {
    return count > 1 ? QStringLiteral("%1 (%2)").arg(text).arg(count) : text;
}

void LinkBoxes::show(const LinkBox& box) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (Box& b : boxes_) {
        if (b.text == box.text && b.title == box.title && b.camera == box.camera) {
            ++b.count;
            b.last = now;
            // A repeat that names no block keeps the one noted before, so the offer to cancel
            // stays.
            if (box.block != 0)
                b.block = box.block;
            emit changed(b.id);
            return;
        }
    }
    Box b;
    b.id = ++lastId_;
    b.text = box.text;
    b.title = box.title;
    b.type = box.type;
    b.camera = box.camera;
    b.block = box.block;
    b.opened = now;
    b.last = now;
    boxes_.append(b);
    emit opened(b.id);
}

void LinkBoxes::close(int id) {
    for (int i = 0; i < boxes_.size(); ++i) {
        if (boxes_[i].id == id) {
            boxes_.removeAt(i);
            emit closed(id);
            return;
        }
    }
}

void LinkBoxes::blockEnded(int block) {
    for (Box& b : boxes_) {
        // Zero marks a box without a block; a call with 0 must not report those as changed.
        if (block != 0 && b.block == block) {
            b.block = 0;
            emit changed(b.id);
        }
    }
}

// Points into the list, so don't keep it across show() or close().
const LinkBoxes::Box* LinkBoxes::find(int id) const {
    for (const Box& b : boxes_) {
        if (b.id == id)
            return &b;
    }
    return nullptr;
}

QStringList LinkBoxes::texts() const {
    QStringList out;
    for (const Box& b : boxes_)
        out << b.shownText();
    return out;
}

}  // namespace orvex

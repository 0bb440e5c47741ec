#pragma once

#include <QHash>
#include <QObject>

class QMessageBox;
class QWidget;

namespace orvex {
class Session;
}

namespace orvex::ui {

// The link's open boxes on screen: one window each, never modal, so the panel and the line go
// on while it is open. A repeat shows its count in the box ("No Acknowledge (3)"); in the
// multi-camera mode a second line names the camera; a box about a running block operation has
// a button that cancels the rest of it. OK (or closing the window) closes the box.
class LinkBoxWindows : public QObject {
    Q_OBJECT
public:
    LinkBoxWindows(Session& session, QWidget* owner);

    // The window of an open box, nullptr when none.
    QMessageBox* window(int id) const { return shown_.value(id); }
    // The object name of the button that cancels the rest of a block.
    static constexpr const char* kCancelBlockButton = "LinkBoxCancelBlock";

private:
    void open(int id);
    void update(int id);
    void closed(int id);

    Session& s_;
    QWidget* owner_;
    QHash<int, QMessageBox*> shown_;
};

}  // namespace orvex::ui

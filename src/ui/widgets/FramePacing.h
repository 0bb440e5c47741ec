#pragma once

// Each window painted at most once per frame of the screen. An update request a window gets
// sooner than one frame after its last paint is held and handed back once that frame has
// passed, so the changes of several exchanges on the line (progress, marks, counts, traffic
// rows, the values an answer brought) are painted together. Immediate repaints (the line
// monitors') do not go through update requests and are not held.

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

namespace orvex::ui {

class FramePacing : public QObject {
public:
    // On the application, once; the frame is the primary screen's (60 Hz when it says none).
    static void install();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FramePacing(QObject* parent);
    struct Window {
        qint64 lastNs = -1;
        bool held = false;
    };
    QElapsedTimer clock_;
    qint64 frameNs_;
    QHash<QObject*, Window> windows_;
};

}  // namespace orvex::ui

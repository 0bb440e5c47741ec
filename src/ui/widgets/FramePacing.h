#pragma once

// Each window painted at most once per frame of the screen. An update request a window gets
// sooner than one frame after its last paint is held and handed back once that frame has
// passed, so the changes of several exchanges on the line (progress, marks, counts, traffic
// rows, the values an answer brought) are painted together. Immediate repaints (the line
// monitors') do not go through update requests and are not held.
//
// While frames follow each other on the line, a paint goes where the line needs nothing of the
// panel: in the stretch after a frame went out, before its reply can come. One held past its
// frame is handed back when the next frame has gone, rather than where it would hold up the
// reading of a reply or the frame due after the quiet gap; never later than kMaxHoldFrames
// after the window's last paint.

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

namespace orvex::ui {

class FramePacing : public QObject {
    Q_OBJECT
public:
    // On the application, once (later calls give the one installed): it owns the pacing, so
    // every window shares it. The frame is the primary screen's (60 Hz when it says none).
    static FramePacing* install();
    // A frame has just gone out on the line, and no reply can come before quietNs have passed.
    void lineSent(qint64 quietNs);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // A paint starts only this long before the reply can come at the earliest.
    static constexpr qint64 kPaintRoomNs = 4'000'000;
    // The line counts as idle once this many frames passed after the earliest reply to the last
    // frame without another frame.
    static constexpr int kLineFollowFrames = 2;
    // A held paint waits for the line at most until this many frames after the last paint.
    static constexpr int kMaxHoldFrames = 3;

private:
    explicit FramePacing(QObject* parent);
    struct Window {
        qint64 lastNs = -1;
        bool held = false;        // an update request is held for it
        bool handedBack = false;  // ... and has been posted again, to be painted
    };
    bool linePermits(qint64 now) const;
    void wake(QObject* window, qint64 atNs);
    void consider(QObject* window);
    void handBack(QObject* window);

    QElapsedTimer clock_;
    qint64 frameNs_;
    qint64 replyDueNs_ = -1;  // the earliest reply to the frame last sent
    QHash<QObject*, Window> windows_;
};

}  // namespace orvex::ui

#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

#include "link/Link.h"

namespace orvex {

// The operations that queue many frames at once, as the operator follows them.
enum class BlockKind { Read, Write, Scene, Preset };

// Follows the block operations on the link: how many of a block's frames are through, and
// how to stop them. The link tags the frames; this counts them as the link reports its steps
// and says so in the operator's words ("Reading 12 / 32"). QtCore only.
class BlockOperations : public QObject {
    Q_OBJECT
public:
    struct Progress {
        BlockKind kind;
        int scene;  // the scene sent, for BlockKind::Scene
        int block;
        int total;
        int done;
        int camera;  // the camera its frames are for
    };

    explicit BlockOperations(Link& link, QObject* parent = nullptr);

    // Queues fill()'s frames as one block and follows it; returns the block's number, or 0 when
    // fill() queued nothing.
    int run(BlockKind kind, const std::function<void()>& fill, int scene = 0);
    bool running() const { return !blocks_.isEmpty(); }
    QList<Progress> blocks() const { return blocks_; }

    // "Reading 12 / 32", and how many more blocks wait behind it; empty when none runs.
    QString progressText() const;

    // Drops the frames not yet sent of every running block (see Link::cancelBlock). Emits
    // finished() for each with what it got through, then queueShortened().
    void cancelAll();
    // The same for one running block; false when it is not running.
    bool cancel(int block);
    // The running block of that number.
    std::optional<Progress> find(int block) const;

    // Every step of the link, as the session passes it on.
    void onExchange(const LinkExchange& step);
    // Counts again now; normally done once the link's step has settled.
    void recount();

    static QString doingText(BlockKind kind, int scene);
    static QString nameText(BlockKind kind, int scene);

signals:
    // A block started, went a step further or ended: progressText() has news.
    void progressChanged();
    // A block ended, all through or cancelled; summary says how far it got.
    void finished(const QString& summary, bool cancelled);
    // The same, as numbers: the block as it ended.
    void ended(const orvex::BlockOperations::Progress& block, bool cancelled);
    // Frames left the queue without being sent; the link may be free for the next.
    void queueShortened();

private:
    void cancelled(Progress p);

    Link& link_;
    QList<Progress> blocks_;
    // The link reports a step before it drops the frame, so the count waits for the step to end.
    QTimer recount_;
};

}  // namespace orvex

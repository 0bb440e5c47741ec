#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>

#include "api/ControlBackend.h"
#include "app/BlockOperations.h"
#include "link/Link.h"

namespace orvex {
class Session;
}

namespace orvex::api {

// The operation a block operation of the panel is to a client.
Operation OperationOfBlock(BlockKind kind);

// Follows the operations that take time, whoever started them, and tells how they go as
// OperationEvents: an automatic set-up's "doing" and its result; a block read, write, scene or
// PRESET sent whole, from its start through each frame to its end with the frames the camera
// never took; and frames a remote operation queued on its own (eeprom.store).
class OperationWatch : public QObject {
    Q_OBJECT
public:
    explicit OperationWatch(Session& session, QObject* parent = nullptr);

    // Follows the frames of block (queued by the API between Link::openBlock and closeBlock)
    // as the operation op of camera, from now to the last one.
    void watchFrames(Operation op, int camera, int block);

signals:
    void happened(const orvex::api::OperationEvent& event);

private:
    struct Watched {
        Operation operation;
        int camera = 0;
        int scene = 0;
        int done = -1;  // as last told
        int total = 0;
        int failed = 0;
        bool ownBlock = false;  // a block of the API's own, not of BlockOperations
    };
    void onProgress();
    void onEnded(const BlockOperations::Progress& block, bool cancelled);
    void onStep(const LinkExchange& step);
    void recountOwn();
    void tell(const Watched& w, OperationEvent::Stage stage, const QString& text = QString());

    Session& s_;
    QHash<int, Watched> blocks_;  // by block number
    // The link reports a step before it drops the frame: own blocks are counted after it.
    QTimer recount_;
};

}  // namespace orvex::api

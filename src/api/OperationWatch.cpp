/*
 * Turns signals of the session, its link and its block operations into OperationEvents, all sent
 * out through tell(). Automatic set-ups hold no state here: request and answer are each told as
 * they come. Blocks are kept in blocks_ by number: onProgress and onEnded follow those of
 * BlockOperations, while blocks handed to watchFrames are counted by recountOwn from the link's
 * queue. onStep adds timeouts to either kind, and that count decides between Done and Failed at
 * the end.
 */
#include "api/OperationWatch.h"

#include "app/Session.h"
#include "model/AutoSetupResult.h"

namespace orvex::api {

Operation OperationOfBlock(BlockKind kind) {
    switch (kind) {
        case BlockKind::Read:
            return Operation::BlockRead;
        case BlockKind::Write:
            return Operation::BlockWrite;
        case BlockKind::Scene:
            return Operation::SceneRecall;
        case BlockKind::Preset:
            return Operation::ScenePreset;
    }
    // Reached only by a value outside the enumerators.
    return Operation::BlockRead;
}

namespace {

// By the address of the request in group 40h.
std::optional<Operation> autoSetupOf(quint8 request) {
    switch (request) {
        case 0x10:
            return Operation::AutoWhite;
        case 0x20:
            return Operation::AutoBlack;
        case 0x30:
            return Operation::AutoShading;
        default:
            return std::nullopt;
    }
}

}  // namespace

OperationWatch::OperationWatch(Session& session, QObject* parent) : QObject(parent), s_(session) {
    // At interval 0 the recount runs from the event loop after the current signal has returned,
    // and many steps in one turn share one recount.
    recount_.setSingleShot(true);
    recount_.setInterval(0);
    connect(&recount_, &QTimer::timeout, this, &OperationWatch::recountOwn);
    connect(&s_, &Session::autoSetupRequested, this, [this](quint8 request) {
        if (const auto op = autoSetupOf(request))
            tell(Watched{*op, s_.currentCamera}, OperationEvent::Doing);
    });
    connect(&s_, &Session::autoSetupAnswered, this, [this](const AutoSetupAnswer& answer) {
        const auto op = autoSetupOf(answer.operation);
        if (!op)
            return;
        const AutoSetupOutcome result = DescribeAutoSetup(
            answer.operation, answer.hasCode ? std::optional<quint8>(answer.code) : std::nullopt);
        tell(Watched{*op, s_.currentCamera},
             result.ok ? OperationEvent::Done : OperationEvent::Failed, result.text);
    });
    connect(&s_.blocks, &BlockOperations::progressChanged, this, &OperationWatch::onProgress);
    connect(&s_.blocks, &BlockOperations::ended, this, &OperationWatch::onEnded);
    connect(&s_, &Session::linkExchange, this, &OperationWatch::onStep);
}

void OperationWatch::watchFrames(Operation op, int camera, int block) {
    // The frames must be queued before this call: the total is what the link still holds for the
    // block. With none pending, or block 0, nothing is watched and no event is sent.
    const int total = s_.link.pendingInBlock(block);
    if (block == 0 || total == 0)
        return;
    Watched w{op, camera};
    w.total = total;
    w.done = 0;
    w.ownBlock = true;
    blocks_.insert(block, w);
    tell(w, OperationEvent::Doing);
}

void OperationWatch::onProgress() {
    for (const BlockOperations::Progress& p : s_.blocks.blocks()) {
        auto it = blocks_.find(p.block);
        if (it == blocks_.end()) {
            Watched w{OperationOfBlock(p.kind), s_.currentCamera, p.scene};
            w.total = p.total;
            it = blocks_.insert(p.block, w);
        }
        // A done of -1 marks an entry not told yet, so counts of 0, 0, 1 give Doing, nothing,
        // Progress.
        if (it->done == p.done)
            continue;
        const bool first = it->done < 0;
        it->done = p.done;
        tell(*it, first ? OperationEvent::Doing : OperationEvent::Progress);
    }
}

void OperationWatch::onEnded(const BlockOperations::Progress& block, bool cancelled) {
    // take() also removes the entry, and gives a default one with total 0 when the block was
    // unknown.
    Watched w = blocks_.take(block.block);
    if (w.total == 0) {  // ended before its start was seen
        w = Watched{OperationOfBlock(block.kind), s_.currentCamera, block.scene};
        w.total = block.total;
    }
    w.done = block.done;
    tell(w, cancelled      ? OperationEvent::Cancelled
            : w.failed > 0 ? OperationEvent::Failed
                           : OperationEvent::Done);
}

void OperationWatch::onStep(const LinkExchange& step) {
    if (step.block == 0)
        return;
    const auto it = blocks_.find(step.block);
    if (it == blocks_.end())
        return;
    // A timed-out frame is only counted here; the verdict waits for the end of the block.
    if (step.kind == LinkExchange::AckTimedOut || step.kind == LinkExchange::AnswerTimedOut)
        ++it->failed;
    // start() on a running timer would begin its wait again, so it is left alone.
    if (it->ownBlock && !recount_.isActive())
        recount_.start();
}

void OperationWatch::recountOwn() {
    for (auto it = blocks_.begin(); it != blocks_.end();) {
        if (!it->ownBlock) {
            ++it;
            continue;
        }
        // With 10 frames in all and 4 still pending, 6 are done; a frame that timed out counts too
        // once it has left the queue.
        const int done = it->total - s_.link.pendingInBlock(it.key());
        if (done >= it->total) {
            it->done = it->total;
            tell(*it, it->failed > 0 ? OperationEvent::Failed : OperationEvent::Done);
            it = blocks_.erase(it);
            continue;
        }
        if (done != it->done) {
            it->done = done;
            tell(*it, OperationEvent::Progress);
        }
        ++it;
    }
}

void OperationWatch::tell(const Watched& w, OperationEvent::Stage stage, const QString& text) {
    OperationEvent e;
    e.operation = w.operation;
    e.camera = w.camera;
    e.scene = w.scene;
    e.stage = stage;
    // The -1 stays internal: a client sees 0.
    e.done = std::max(w.done, 0);
    e.total = w.total;
    e.failed = w.failed;
    e.text = text;
    emit happened(e);
}

}  // namespace orvex::api

/*
 * Puts a local and a network port behind one interface and picks between them each time a line is
 * opened. Both are wired up once, at construction, and an event is passed on only while its port
 * is the active one, so the idle port stays silent. The port picked stays active even if its open
 * fails, so a later question about the failure reaches the right one.
 */
#include "link/LinePort.h"

#include "link/NetworkLine.h"

namespace orvex {

LinePort::LinePort() {
    for (SerialPort* p : {static_cast<SerialPort*>(&local_), static_cast<SerialPort*>(&network_)}) {
        p->setLostHandler([this, p] {
            // Compared when the event comes, not when the handler is set, so a switch needs no
            // rewiring.
            if (active_ == p)
                reportLost();
        });
        p->setOpenedHandler([this, p] {
            if (active_ == p)
                reportOpened();
        });
        p->setFaultHandler([this, p] {
            if (active_ == p)
                reportFault();
        });
        p->setWriteErrorHandler([this, p] {
            if (active_ == p)
                reportWriteError();
        });
        p->setReadyReadHandler([this, p] {
            if (active_ == p)
                reportReadyRead();
        });
    }
}

LinePort::~LinePort() {
    // The handlers capture this, and the ports are destroyed after this body; cleared here, they
    // cannot call into a half-destroyed object.
    for (SerialPort* p : {static_cast<SerialPort*>(&local_), static_cast<SerialPort*>(&network_)}) {
        p->setLostHandler(nullptr);
        p->setOpenedHandler(nullptr);
        p->setFaultHandler(nullptr);
        p->setWriteErrorHandler(nullptr);
        p->setReadyReadHandler(nullptr);
    }
}

int LinePort::open(const QString& name, int rxQueue, int txQueue) {
    return openLine(name, rxQueue, txQueue, false);
}

int LinePort::reopen(const QString& name, int rxQueue, int txQueue) {
    return openLine(name, rxQueue, txQueue, true);
}

int LinePort::openLine(const QString& name, int rxQueue, int txQueue, bool again) {
    // The override wins over the name and is used as it stands, without ResolveDevice.
    const QString target = override_.isEmpty() ? ResolveDevice(name) : override_;
    SerialPort* want = LooksLikeNetworkLine(target) ? static_cast<SerialPort*>(&network_)
                                                    : static_cast<SerialPort*>(&local_);
    if (want != active_) {
        // The other kind may still hold a device or a connection attempt.
        if (active_ == &network_ || active_->isOpen())
            active_->close();
        // Switched before the open, so that events raised during it already pass the handlers'
        // check.
        active_ = want;
    }
    if (want == &network_)
        return network_.open(target, rxQueue, txQueue);
    // The local port gets the name unresolved; the resolved target served only to choose the port.
    const QString device = override_.isEmpty() ? name : override_;
    return again ? local_.reopen(device, rxQueue, txQueue) : local_.open(device, rxQueue, txQueue);
}

}  // namespace orvex

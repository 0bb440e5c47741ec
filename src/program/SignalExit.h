#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace orvex {

// SIGTERM, SIGHUP and SIGINT end the program the orderly way, without the exit question: once
// the event loop sees the signal, `orderly` runs (the composition root closes the port, which
// drops DTR and removes the port's lock file) and the event loop ends with status 0.
// One at a time; the default handling comes back when it is destroyed.
class SignalExit : public QObject {
public:
    explicit SignalExit(std::function<void()> orderly, QObject* parent = nullptr);
    ~SignalExit() override;

private:
    void onSignal();

    std::function<void()> orderly_;
    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    bool requested_ = false;
};

}  // namespace orvex

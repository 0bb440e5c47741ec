#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <array>

#include "link/Link.h"
#include "model/ParamTable.h"

namespace orvex {

// Which cameras have stopped answering, kept from the steps the link reports: a camera that let
// a frame go unacknowledged ("No Acknowledge") or a read request unanswered ("No Answer") is not
// answering until anything comes from it again (an ACK, a NAK, an answer). A camera nothing was
// sent to is taken to answer. QtCore only.
class CameraAnswering : public QObject {
    Q_OBJECT
public:
    struct Silence {
        QDateTime since;  // UTC, the first time-out in a row
        QString why;      // "No Acknowledge" or "No Answer"
    };

    using QObject::QObject;

    // What the link reported; connected to the session's linkExchange.
    void take(const LinkExchange& step);
    // Forgets everything (new settings: the cameras may be others).
    void forget();

    bool answering(int camera) const;
    // Since when and why camera does not answer; an invalid time while it answers.
    Silence silence(int camera) const;
    // The cameras not answering, in number order.
    QList<int> notAnswering() const;

signals:
    void changed(int camera, bool answering);

private:
    void mark(int camera, bool answering, const QString& why);

    std::array<Silence, kCameras> silent_{};
};

}  // namespace orvex

#pragma once

// Compare with camera: the camera's registers read into a copy of the table, the working set
// left alone, then every field where panel and camera differ.

#include <QList>
#include <QObject>
#include <QSet>

#include "app/ParameterService.h"
#include "model/ParamTable.h"

namespace orvex {

class ParameterHistory;
class Session;

struct FieldDifference {
    EntryRef entry;
    int panel = 0;
    int camera = 0;
    QString label;      // "R gain"
    QString panelText;  // as the windows show it
    QString cameraText;
};

class CameraComparison : public QObject {
    Q_OBJECT
public:
    // history: where "Take camera values" goes as one step (none in some tests).
    CameraComparison(Session& session, ParameterHistory* history, QObject* parent = nullptr);

    // Nothing comes back on the 1-way line; a lost line answers nothing either.
    bool available() const;
    // Queues the read of every register of the current camera; false when not available or a
    // compare is already reading.
    bool start();
    bool running() const { return running_; }
    // Every register answered (false after a "No Answer" or a lost line).
    bool complete() const { return complete_; }
    int camera() const { return camera_; }
    int registersAnswered() const { return answered_; }

    // Fields where the panel's value differs from the camera's answer, in catalogue order; only
    // for the camera compared while it is the current one.
    QList<FieldDifference> differences() const;

    // The panel takes the camera's values of the differing fields as a block read would, also
    // values no button shows: one undo step.
    void takeCameraValues();
    // Sends the panel's values of the differing fields only; returns how many.
    int sendPanelValues();

signals:
    void finished();

private:
    void take(const RegisterAnswer& answer);

    Session& s_;
    ParameterHistory* history_;
    ParamTable copy_;
    QList<RegisterAnswer> answers_;
    QSet<int> fields_;  // catalogue rows the camera reported
    int camera_ = 0;
    int answered_ = 0;
    bool running_ = false;
    bool complete_ = false;
};

}  // namespace orvex

#pragma once

#include <QAbstractTableModel>
#include <deque>

#include "app/traffic/TrafficRecorder.h"

namespace orvex {

// The last rows of the traffic, for the Traffic window: bounded (the oldest row goes when a
// new one comes past the capacity), filtered by camera, register and result, and paused
// without losing what comes meanwhile.
class TrafficModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kDefaultCapacity = 10000;

    enum class ResultFilter : quint8 {
        All,
        Ack,
        Nak,  // exchanges that met at least one NAK
        Answer,
        NoAcknowledge,
        NoAnswer,
        Line,
        Unparsed,
    };

    explicit TrafficModel(int capacity = kDefaultCapacity, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void append(const TrafficRow& row);
    // Several rows at once: one insertion for the rows shown.
    void append(const QList<TrafficRow>& rows);
    void clear();
    // Paused, the view stands still; rows that come meanwhile are shown on resuming (still
    // within the capacity).
    void setPaused(bool paused);
    bool paused() const { return paused_; }

    // -1: every camera; 0: rows that name no camera.
    void setCameraFilter(int camera);
    // Empty: every register; otherwise rows concerning the field of that name.
    void setRegisterFilter(const QString& name);
    void setResultFilter(ResultFilter filter);

    // The row shown at a view row.
    const TrafficRow& shownRow(int row) const;
    QList<TrafficRow> shownRows() const;
    int storedRows() const { return static_cast<int>(rows_.size()); }
    int capacity() const { return capacity_; }

    static QString resultFilterName(ResultFilter filter);

private:
    bool shows(const TrafficRow& row) const;
    void store(const QList<TrafficRow>& rows);
    void refilter();

    int capacity_;
    std::deque<TrafficRow> rows_;
    qint64 firstSeq_ = 0;          // sequence number of rows_.front()
    std::deque<qint64> shown_;     // sequence numbers of the rows that pass the filters
    std::deque<TrafficRow> held_;  // came while paused
    bool paused_ = false;
    int cameraFilter_ = -1;
    QString registerFilter_;
    ResultFilter resultFilter_ = ResultFilter::All;
};

}  // namespace orvex

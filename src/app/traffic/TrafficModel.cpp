#include "app/traffic/TrafficModel.h"

#include "app/traffic/TrafficText.h"

namespace orvex {

TrafficModel::TrafficModel(int capacity, QObject* parent)
    : QAbstractTableModel(parent), capacity_(qMax(1, capacity)) {}

int TrafficModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int TrafficModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(TrafficColumn::Count);
}

QVariant TrafficModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return QVariant();
    return TrafficCell(shownRow(index.row()), static_cast<TrafficColumn>(index.column()));
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return TrafficColumnTitle(static_cast<TrafficColumn>(section));
}

const TrafficRow& TrafficModel::shownRow(int row) const {
    return rows_[static_cast<size_t>(shown_[static_cast<size_t>(row)] - firstSeq_)];
}

QList<TrafficRow> TrafficModel::shownRows() const {
    QList<TrafficRow> out;
    out.reserve(rowCount());
    for (int i = 0; i < rowCount(); ++i)
        out << shownRow(i);
    return out;
}

bool TrafficModel::shows(const TrafficRow& row) const {
    if (cameraFilter_ >= 0 && qMax(row.camera, 0) != cameraFilter_)
        return false;
    if (!registerFilter_.isEmpty() && !row.registers.contains(registerFilter_))
        return false;
    switch (resultFilter_) {
        case ResultFilter::All:
            return true;
        case ResultFilter::Ack:
            return row.outcome == TrafficOutcome::Ack;
        case ResultFilter::Nak:
            return row.naks > 0;
        case ResultFilter::Answer:
            return row.outcome == TrafficOutcome::Answer;
        case ResultFilter::NoAcknowledge:
            return row.outcome == TrafficOutcome::NoAcknowledge;
        case ResultFilter::NoAnswer:
            return row.outcome == TrafficOutcome::NoAnswer;
        case ResultFilter::Line:
            return row.outcome == TrafficOutcome::Line;
        case ResultFilter::Unparsed:
            return row.outcome == TrafficOutcome::Unparsed;
    }
    return true;
}

void TrafficModel::store(const TrafficRow& row) {
    if (static_cast<int>(rows_.size()) >= capacity_) {
        if (!shown_.empty() && shown_.front() == firstSeq_) {
            beginRemoveRows(QModelIndex(), 0, 0);
            shown_.pop_front();
            rows_.pop_front();
            ++firstSeq_;
            endRemoveRows();
        } else {
            rows_.pop_front();
            ++firstSeq_;
        }
    }
    const qint64 seq = firstSeq_ + static_cast<qint64>(rows_.size());
    rows_.push_back(row);
    if (shows(row)) {
        const int at = rowCount();
        beginInsertRows(QModelIndex(), at, at);
        shown_.push_back(seq);
        endInsertRows();
    }
}

void TrafficModel::append(const TrafficRow& row) {
    if (paused_) {
        held_.push_back(row);
        if (static_cast<int>(held_.size()) > capacity_)
            held_.pop_front();
        return;
    }
    store(row);
}

void TrafficModel::clear() {
    beginResetModel();
    firstSeq_ += static_cast<qint64>(rows_.size());
    rows_.clear();
    shown_.clear();
    held_.clear();
    endResetModel();
}

void TrafficModel::setPaused(bool paused) {
    if (paused == paused_)
        return;
    paused_ = paused;
    if (paused_)
        return;
    std::deque<TrafficRow> held;
    held.swap(held_);
    for (const TrafficRow& r : held)
        store(r);
}

void TrafficModel::refilter() {
    beginResetModel();
    shown_.clear();
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (shows(rows_[i]))
            shown_.push_back(firstSeq_ + static_cast<qint64>(i));
    }
    endResetModel();
}

void TrafficModel::setCameraFilter(int camera) {
    cameraFilter_ = camera;
    refilter();
}

void TrafficModel::setRegisterFilter(const QString& name) {
    registerFilter_ = name;
    refilter();
}

void TrafficModel::setResultFilter(ResultFilter filter) {
    resultFilter_ = filter;
    refilter();
}

QString TrafficModel::resultFilterName(ResultFilter filter) {
    switch (filter) {
        case ResultFilter::All:
            return QStringLiteral("All results");
        case ResultFilter::Ack:
            return QStringLiteral("ACK");
        case ResultFilter::Nak:
            return QStringLiteral("NAK");
        case ResultFilter::Answer:
            return QStringLiteral("Answer");
        case ResultFilter::NoAcknowledge:
            return QStringLiteral("No Acknowledge");
        case ResultFilter::NoAnswer:
            return QStringLiteral("No Answer");
        case ResultFilter::Line:
            return QStringLiteral("Line");
        case ResultFilter::Unparsed:
            return QStringLiteral("Noise and bad frames");
    }
    return QString();
}

}  // namespace orvex

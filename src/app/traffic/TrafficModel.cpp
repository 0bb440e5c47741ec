/*
 * Keeps a bounded run of traffic rows and shows the ones that pass three filters as a flat table.
 * Rows are numbered in sequence as they are stored; rows_ holds them without gaps from firstSeq_,
 * and shown_ holds the numbers of the visible ones in rising order. Dropping old rows therefore
 * moves firstSeq_ without renumbering shown_. New rows go through store, or wait in held_ while
 * the model is paused, and a filter change rebuilds shown_ from rows_.
 */
#include "app/traffic/TrafficModel.h"

#include "app/traffic/TrafficText.h"

namespace orvex {

// A capacity of zero or less becomes 1, so there is room for the newest row.
TrafficModel::TrafficModel(int capacity, QObject* parent)
    : QAbstractTableModel(parent), capacity_(qMax(1, capacity)) {}

// A table has no child rows, so a valid parent gives 0, as Qt expects of a flat model.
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

// Row headers are left to the base class, which numbers the sections.
QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return TrafficColumnTitle(static_cast<TrafficColumn>(section));
}

// The sequence number minus firstSeq_ is the position in rows_: with firstSeq_ 500 and shown_[3] =
// 512, view row 3 is rows_[12]. The row is not range-checked, and the reference is good only while
// that row stays stored.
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
    // Rows without a camera carry -1, which is raised to 0 here so that filter 0 finds them.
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
            // Goes by the count and not the outcome, so an exchange that was refused once and then
            // acknowledged passes both this filter and the Ack one.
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

// Makes room first, then adds, with view notices for visible rows only.
void TrafficModel::store(const QList<TrafficRow>& rows) {
    // The oldest rows that make room for the new ones, and how many of them are shown.
    const qsizetype incoming = qMin<qsizetype>(rows.size(), capacity_);
    // This is the number of old rows to drop. With capacity 100, 98 rows stored from number 500
    // and 5 coming, it is 3, and newFirst is 503. As incoming is at most the capacity, it cannot
    // exceed the rows stored.
    const qsizetype keep = qMax<qsizetype>(0, qsizetype(rows_.size()) + incoming - capacity_);
    const qint64 newFirst = firstSeq_ + keep;
    qsizetype gone = 0;
    // shown_ is in rising order, so the visible rows that go are all at its front.
    while (gone < qsizetype(shown_.size()) && shown_[size_t(gone)] < newFirst)
        ++gone;
    // The view must be told before rows disappear, and beginRemoveRows needs a range that is not
    // empty. If only hidden rows go, the other branch drops them without a notice.
    if (gone > 0) {
        beginRemoveRows(QModelIndex(), 0, int(gone) - 1);
        shown_.erase(shown_.begin(), shown_.begin() + gone);
        rows_.erase(rows_.begin(), rows_.begin() + keep);
        firstSeq_ = newFirst;
        endRemoveRows();
    } else {
        rows_.erase(rows_.begin(), rows_.begin() + keep);
        firstSeq_ = newFirst;
    }
    std::deque<qint64> added;
    // When more rows come than fit, the earliest are skipped: 150 rows into a capacity of 100
    // start at index 50.
    for (qsizetype i = rows.size() - incoming; i < rows.size(); ++i) {
        const qint64 seq = firstSeq_ + static_cast<qint64>(rows_.size());
        rows_.push_back(rows.at(i));
        if (shows(rows.at(i)))
            added.push_back(seq);
    }
    if (added.empty())
        return;
    // Putting the rows into rows_ first is allowed because the view counts shown_, which grows
    // only between the begin and end calls. The range is inclusive: 3 rows added after 40 are rows
    // 40 to 42.
    const int at = rowCount();
    beginInsertRows(QModelIndex(), at, at + int(added.size()) - 1);
    shown_.insert(shown_.end(), added.begin(), added.end());
    endInsertRows();
}

void TrafficModel::append(const TrafficRow& row) {
    append(QList<TrafficRow>{row});
}

void TrafficModel::append(const QList<TrafficRow>& rows) {
    if (rows.isEmpty())
        return;
    if (paused_) {
        for (const TrafficRow& r : rows)
            held_.push_back(r);
        // Held rows obey the capacity too, so a long pause keeps the newest ones and memory stays
        // bounded.
        while (static_cast<int>(held_.size()) > capacity_)
            held_.pop_front();
        return;
    }
    store(rows);
}

// Rows held during a pause are cleared as well, and the pause itself stays on. Sequence numbers go
// on from where they were instead of starting again.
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
    // Held rows are filtered when they are stored, so a filter changed during the pause applies to
    // them.
    QList<TrafficRow> held(held_.begin(), held_.end());
    held_.clear();
    store(held);
}

// Rebuilds the visible list from the stored rows. As this is a model reset, views lose their
// selection and current row.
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

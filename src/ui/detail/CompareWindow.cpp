/*
 * Lists the settings whose values differ between panel and camera and lets the operator carry them
 * over in one direction or the other. The comparison object holds the differences; the dialog
 * keeps a reference to it, so it has to outlive the dialog. Its finished signal leads to
 * showResult, which fills the table anew. showReading clears the table and switches both transfer
 * buttons off, and showResult switches them on again when there is a difference to transfer.
 */
#include "detail/CompareWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/CameraComparison.h"

namespace orvex::ui {

CompareWindow::CompareWindow(CameraComparison& comparison, QWidget* parent)
    : QDialog(parent),
      comparison_(comparison),
      summary_(new QLabel(this)),
      table_(new QTableWidget(0, 3, this)),
      take_(new QPushButton(tr("Take camera values"), this)),
      send_(new QPushButton(tr("Send panel values"), this)) {
    setObjectName(QStringLiteral("compareWindow"));
    setWindowTitle(tr("Compare with camera"));
    summary_->setObjectName(QStringLiteral("compareSummary"));
    summary_->setWordWrap(true);
    table_->setObjectName(QStringLiteral("compareTable"));
    table_->setHorizontalHeaderLabels({tr("Setting"), tr("Panel"), tr("Camera")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    take_->setObjectName(QStringLiteral("takeCameraValues"));
    send_->setObjectName(QStringLiteral("sendPanelValues"));
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("compareClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(take_);
    buttons->addWidget(send_);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(table_);
    layout->addLayout(buttons);
    resize(420, 320);

    connect(&comparison_, &CameraComparison::finished, this, &CompareWindow::showResult);
    connect(take_, &QPushButton::clicked, this, [this] {
        comparison_.takeCameraValues();
        emit cameraValuesTaken();
        showResult();
    });
    connect(send_, &QPushButton::clicked, this, [this] {
        const int n = comparison_.sendPanelValues();
        // The rows stay in the table, still showing the values from before the sending. Both
        // buttons go off so that a second click cannot send again before the next result is shown.
        take_->setEnabled(false);
        send_->setEnabled(false);
        summary_->setText(
            tr("The panel's values of %n setting(s) were sent to the camera.", nullptr, n));
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void CompareWindow::showReading() {
    table_->setRowCount(0);
    take_->setEnabled(false);
    send_->setEnabled(false);
    summary_->setText(tr("Reading the camera's settings..."));
}

void CompareWindow::showResult() {
    // A run in progress has no final list yet, so an early call shows the reading text; the
    // finished signal brings the call that shows the result.
    if (comparison_.running())
        return showReading();
    const QList<FieldDifference> diffs = comparison_.differences();
    // The rows must exist before setItem can fill them. The table owns its items and deletes those
    // that are replaced or whose row goes.
    table_->setRowCount(diffs.size());
    for (int i = 0; i < diffs.size(); ++i) {
        const FieldDifference& d = diffs.at(i);
        table_->setItem(i, 0, new QTableWidgetItem(d.label));
        table_->setItem(i, 1, new QTableWidgetItem(d.panelText));
        table_->setItem(i, 2, new QTableWidgetItem(d.cameraText));
    }
    QString text = diffs.isEmpty() ? tr("No difference: the camera holds what the panel shows.")
                                   : tr("%n setting(s) differ between panel and camera.", nullptr,
                                        static_cast<int>(diffs.size()));
    // Independent of the count: when a partial reading finds no difference, the operator sees the
    // no-difference text followed by this limit on it.
    if (!comparison_.complete())
        text += QLatin1Char(' ') +
                tr("Not every setting was read (no answer, or the line was lost); only those "
                   "read are compared.");
    summary_->setText(text);
    take_->setEnabled(!diffs.isEmpty());
    send_->setEnabled(!diffs.isEmpty());
}

}  // namespace orvex::ui

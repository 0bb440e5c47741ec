/*
 * Shows the recorded traffic in a table, with filters, pause, clear, copy, CSV export and a switch
 * for the log file. The filters are set on the service's model and the table displays that model
 * directly, so the row count, the copy and the export work from the same rows as the view. Showing
 * and hiding the window tells the service whether it is open. The log switch works both ways: the
 * user starts or stops the log with it, and it is set back when the log stops by itself.
 */
#include "detail/TrafficWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/Session.h"
#include "app/traffic/FrameWords.h"
#include "app/traffic/TrafficText.h"
#include "model/FileIo.h"
#include "widgets/Design.h"

namespace orvex::ui {

namespace {

QPushButton* pushButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QLatin1String(caption), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

}  // namespace

TrafficWindow::TrafficWindow(Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), s_(session), service_(session) {
    setObjectName(QStringLiteral("trafficWindow"));
    setWindowTitle(QStringLiteral("Traffic"));
    setFont(sansFont(8.25));

    cameraFilter = new QComboBox(this);
    cameraFilter->setObjectName(QStringLiteral("cameraFilter"));
    // Each filter entry carries its value as item data, which is what goes to the model. -1 here,
    // and the empty name in the register list, are the entries for no restriction.
    cameraFilter->addItem(QStringLiteral("All cameras"), -1);
    for (int n = 1; n < kCameras; ++n)
        cameraFilter->addItem(QStringLiteral("Camera %1").arg(n), n);
    registerFilter = new QComboBox(this);
    registerFilter->setObjectName(QStringLiteral("registerFilter"));
    registerFilter->addItem(QStringLiteral("All registers"), QString());
    for (const QString& name : AllRegisterNames())
        registerFilter->addItem(name, name);
    resultFilter = new QComboBox(this);
    resultFilter->setObjectName(QStringLiteral("resultFilter"));
    // Counts through the enumerators, so ResultFilter must run from 0 without gaps and end with
    // Unparsed; one added after it would not be offered.
    for (int f = 0; f <= static_cast<int>(TrafficModel::ResultFilter::Unparsed); ++f)
        resultFilter->addItem(
            TrafficModel::resultFilterName(static_cast<TrafficModel::ResultFilter>(f)), f);

    pauseButton = pushButton(this, "pauseButton", "&Pause");
    pauseButton->setCheckable(true);
    // The shortcut letter is L because Copy already uses C.
    clearButton = pushButton(this, "clearButton", "C&lear");
    copyButton = pushButton(this, "copyButton", "&Copy");
    exportButton = pushButton(this, "exportButton", "&Export CSV...");
    logSwitch = new QCheckBox(QStringLiteral("Log to file"), this);
    logSwitch->setObjectName(QStringLiteral("logSwitch"));
    logSwitch->setToolTip(service_.logDirectory());
    // Set before toggled is connected, so opening the window neither switches the log nor writes
    // the preferences.
    logSwitch->setChecked(service_.log() != nullptr);
    countLabel = new QLabel(this);
    countLabel->setObjectName(QStringLiteral("countLabel"));

    view = new QTableView(this);
    view->setObjectName(QStringLiteral("trafficView"));
    view->setModel(&service_.model());
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->horizontalHeader()->setStretchLastSection(true);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(11);
    view->setFont(mono);
    // One width for each of the six columns; the array and the loop limit must change together.
    // The last one is stretched to fill the window anyway.
    const int widths[] = {92, 56, 30, 240, 330, 74};
    for (int c = 0; c < 6; ++c)
        view->setColumnWidth(c, widths[c]);

    auto* filters = new QHBoxLayout;
    filters->addWidget(cameraFilter);
    filters->addWidget(registerFilter);
    filters->addWidget(resultFilter);
    filters->addStretch(1);
    filters->addWidget(logSwitch);
    auto* actions = new QHBoxLayout;
    actions->addWidget(pauseButton);
    actions->addWidget(clearButton);
    actions->addWidget(copyButton);
    actions->addWidget(exportButton);
    actions->addStretch(1);
    actions->addWidget(countLabel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(view, 1);
    layout->addLayout(actions);

    // A reference to the service's own model, so the lambdas that capture it remain valid after
    // the constructor returns.
    TrafficModel& m = service_.model();
    // Connected once the lists are filled: the first addItem changes the current index, and that
    // would otherwise already call the model.
    connect(cameraFilter, &QComboBox::currentIndexChanged, this,
            [this, &m] { m.setCameraFilter(cameraFilter->currentData().toInt()); });
    connect(registerFilter, &QComboBox::currentIndexChanged, this,
            [this, &m] { m.setRegisterFilter(registerFilter->currentData().toString()); });
    connect(resultFilter, &QComboBox::currentIndexChanged, this, [this, &m] {
        m.setResultFilter(
            static_cast<TrafficModel::ResultFilter>(resultFilter->currentData().toInt()));
    });
    connect(pauseButton, &QPushButton::toggled, this, [&m](bool on) { m.setPaused(on); });
    connect(clearButton, &QPushButton::clicked, &m, &TrafficModel::clear);
    connect(copyButton, &QPushButton::clicked, this, &TrafficWindow::copySelection);
    connect(exportButton, &QPushButton::clicked, this, &TrafficWindow::exportShown);
    connect(logSwitch, &QCheckBox::toggled, this, &TrafficWindow::onLogSwitch);
    // The switch shows whether the log runs: off again once it has stopped on a failure.
    auto showLog = [this] {
        // Without the blocker, setChecked would emit toggled and run onLogSwitch, and a log that
        // stopped on a failure would also be stored as switched off.
        const QSignalBlocker quiet(logSwitch);
        logSwitch->setChecked(service_.log() != nullptr);
    };
    connect(&service_, &TrafficService::logStopped, this, showLog);
    connect(&s_, &Session::preferencesChanged, this, showLog);
    // The view's own Copy takes one cell; here it takes the selected rows.
    view->installEventFilter(this);
    // Follows the newest row unless the user has scrolled back to look at older ones.
    connect(&m, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        // Measured before the rows go in, because afterwards the maximum may have grown and a view
        // at the end would look scrolled back. At 40 of 40 the view follows; at 35 of 40 it stays
        // put. With too few rows to scroll both are 0, which counts as following.
        const QScrollBar* bar = view->verticalScrollBar();
        following_ = bar->value() >= bar->maximum();
    });
    connect(&m, &QAbstractItemModel::rowsInserted, this, [this] {
        showCount();
        if (following_)
            view->scrollToBottom();
    });
    // Removals and resets change the count without an insertion, so they refresh the label
    // themselves.
    connect(&m, &QAbstractItemModel::rowsRemoved, this, &TrafficWindow::showCount);
    connect(&m, &QAbstractItemModel::modelReset, this, &TrafficWindow::showCount);
    showCount();
    placeWindow(this, 195, 7905, 17700, 5400);
}

// show() does nothing for a window that is already visible but covered; raise() brings it to the
// front and activateWindow() asks for the keyboard focus.
void TrafficWindow::showWindow() {
    show();
    raise();
    activateWindow();
}

// Also runs when a minimised window is restored, so the service can be told more than once that
// the window is open.
void TrafficWindow::showEvent(QShowEvent* event) {
    service_.setWindowOpen(true);
    QWidget::showEvent(event);
}

void TrafficWindow::hideEvent(QHideEvent* event) {
    service_.setWindowOpen(false);
    QWidget::hideEvent(event);
}

// Returning true ends the key press here; passed on, it would reach the view's own Copy and
// replace the clipboard text. All other events go through unchanged.
bool TrafficWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        copySelection();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TrafficWindow::showCount() {
    const TrafficModel& m = service_.model();
    countLabel->setText(QStringLiteral("%1 of %2 rows").arg(m.rowCount()).arg(m.storedRows()));
}

void TrafficWindow::copySelection() {
    QList<int> rows;
    for (const QModelIndex& i : view->selectionModel()->selectedRows())
        rows << i.row();
    // With nothing selected the clipboard keeps what it had.
    if (rows.isEmpty())
        return;
    // The selection model does not promise table order. Rows picked as 7, 3, 5 are copied as 3, 5,
    // 7.
    std::sort(rows.begin(), rows.end());
    QList<TrafficRow> picked;
    // The view has no proxy model in between, so its row number can be used directly as the number
    // of a shown row.
    for (int r : rows)
        picked << service_.model().shownRow(r);
    QApplication::clipboard()->setText(TrafficClipboardText(picked));
}

// An empty string from WriteWholeFile means success. A failure is reported to the user here, so a
// caller may ignore the result, as exportShown does.
bool TrafficWindow::exportTo(const QString& path) {
    const QString error = WriteWholeFile(path, TrafficCsv(service_.model().shownRows()));
    if (error.isEmpty())
        return true;
    s_.prompter().MsgBox(QStringLiteral("The traffic could not be exported.\n") + error,
                         Prompter::Exclamation, QStringLiteral("Traffic"));
    return false;
}

void TrafficWindow::exportShown() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export traffic"),
                                                      QStringLiteral("traffic.csv"),
                                                      QStringLiteral("CSV files (*.csv)"));
    // The path is empty when the user cancels the file dialog.
    if (!path.isEmpty())
        exportTo(path);
}

// Switches the running log first and then stores the choice. A failed save is reported but does
// not undo the switch.
void TrafficWindow::onLogSwitch(bool on) {
    service_.setLogEnabled(on);
    // Only the switch is stored: a network line given on the command line stays this run's.
    Preferences stored = Preferences::load(storeFile);
    stored.trafficLog = on;
    QString why;
    if (!stored.save(storeFile, &why)) {
        s_.prompter().MsgBox(QStringLiteral("The preferences could not be saved; they hold "
                                            "until the panel ends.\n") +
                                 why,
                             Prompter::Exclamation, AppTitle());
    }
}

}  // namespace orvex::ui

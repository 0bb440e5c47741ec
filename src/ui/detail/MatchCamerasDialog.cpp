/*
 * Copies chosen groups of settings from one camera to others, at once or as a fade, and lists
 * beforehand what would change. The controls hold the whole choice: source(), targets(), groups()
 * and fadeMs() read them afresh, and showDifferences() rebuilds the list and the state of the Send
 * button from them. Changes elsewhere in the session arrive through later(), which gathers them
 * into one rebuild. send() makes the copy, reports the outcome for each camera and rebuilds the
 * list.
 */
#include "detail/MatchCamerasDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/FadeEngine.h"
#include "app/Session.h"
#include "model/ParameterText.h"

namespace orvex::ui {

namespace {

// An ID made of blanks counts as none. Camera 2 with the ID "AB" becomes "Camera 2 (AB)", and
// without an ID "Camera 2".
QString cameraName(const Session& s, int camera) {
    const QString id = s.table.cameraIds[camera].trimmed();
    return id.isEmpty() ? MatchCamerasDialog::tr("Camera %1").arg(camera)
                        : MatchCamerasDialog::tr("Camera %1 (%2)").arg(camera).arg(id);
}

}  // namespace

MatchCamerasDialog::MatchCamerasDialog(Session& session, QWidget* parent)
    : QDialog(parent),
      s_(session),
      source_(new QComboBox(this)),
      fade_(new QDoubleSpinBox(this)),
      differences_(new QTreeWidget(this)),
      summary_(new QLabel(this)),
      send_(new QPushButton(tr("Send"), this)) {
    setObjectName(QStringLiteral("matchWindow"));
    setWindowTitle(tr("Match cameras"));
    source_->setObjectName(QStringLiteral("matchSource"));
    // Cameras count from 1 and kCameras itself is excluded. The number is stored as item data
    // because showDifferences() replaces the text with the camera's name.
    for (int c = 1; c < kCameras; ++c)
        source_->addItem(QString::number(c), c);

    auto* targetFrame = new QGroupBox(tr("Copy to"), this);
    auto* targetGrid = new QGridLayout(targetFrame);
    for (int c = 1; c < kCameras; ++c) {
        auto* box = new QCheckBox(QString::number(c), targetFrame);
        box->setObjectName(QStringLiteral("matchTarget(%1)").arg(c));
        // Four boxes to a row: camera 6 gives 5 / 4 = 1 and 5 % 4 = 1, the second row and second
        // column.
        targetGrid->addWidget(box, (c - 1) / 4, (c - 1) % 4);
        // Camera c sits at position c - 1, which targets() and showDifferences() rely on.
        targets_.append(box);
        connect(box, &QCheckBox::toggled, this, &MatchCamerasDialog::showDifferences);
    }
    auto* groupFrame = new QGroupBox(tr("Settings"), this);
    auto* groupGrid = new QGridLayout(groupFrame);
    for (const MatchGroupRow& g : MatchGroups()) {
        auto* box = new QCheckBox(tr(g.label), groupFrame);
        box->setObjectName(QStringLiteral("matchGroup(%1)").arg(QLatin1String(g.name)));
        // Paint and Master start ticked. This happens before the connect below, so it does not run
        // showDifferences() on a half-built dialog.
        box->setChecked(g.group == MatchGroup::Paint || g.group == MatchGroup::Master);
        // Read before the append, so it is the position of the new box. The boxes keep the order
        // of MatchGroups(), and groups() uses the same position to get from a box back to its
        // group.
        const int i = static_cast<int>(groups_.size());
        groupGrid->addWidget(box, i / 2, i % 2);
        groups_.append(box);
        connect(box, &QCheckBox::toggled, this, &MatchCamerasDialog::showDifferences);
    }

    fade_->setObjectName(QStringLiteral("matchFade"));
    // The box counts in seconds, the engine's limit is in milliseconds.
    fade_->setRange(0.0, FadeEngine::kMaxMs / 1000.0);
    fade_->setDecimals(1);
    fade_->setSingleStep(0.5);
    fade_->setSuffix(QStringLiteral(" s"));
    fade_->setToolTip(tr("0 sends the values at once; 0.1 to 60 s fades each target to them"));

    differences_->setObjectName(QStringLiteral("matchDifferences"));
    differences_->setColumnCount(3);
    differences_->setHeaderLabels({tr("Setting"), tr("Now"), tr("Copied")});
    differences_->header()->setSectionResizeMode(QHeaderView::Stretch);
    differences_->setSelectionMode(QAbstractItemView::NoSelection);
    summary_->setObjectName(QStringLiteral("matchSummary"));
    summary_->setWordWrap(true);
    send_->setObjectName(QStringLiteral("matchSend"));
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("matchClose"));

    auto* form = new QFormLayout;
    form->addRow(tr("Copy from"), source_);
    form->addRow(tr("Fade"), fade_);
    auto* choices = new QHBoxLayout;
    choices->addLayout(form);
    choices->addWidget(targetFrame);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(send_);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(groupFrame);
    layout->addWidget(differences_, 1);
    layout->addWidget(summary_);
    layout->addLayout(buttons);
    resize(460, 480);

    // A single shot with interval 0 fires when control is back in the event loop, so a burst of
    // changes leads to one rebuild instead of one for each.
    again_.setSingleShot(true);
    again_.setInterval(0);
    connect(&again_, &QTimer::timeout, this, &MatchCamerasDialog::showDifferences);
    connect(source_, &QComboBox::currentIndexChanged, this, &MatchCamerasDialog::showDifferences);
    connect(&s_.parameters, &ParameterService::changed, this, &MatchCamerasDialog::later);
    connect(&s_.fades, &FadeEngine::ended, this, &MatchCamerasDialog::later);
    connect(send_, &QPushButton::clicked, this, &MatchCamerasDialog::send);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void MatchCamerasDialog::open(int source) {
    // Choosing the source would otherwise run showDifferences() through its signal, in addition to
    // the call below.
    const QSignalBlocker quiet(source_);
    // findData() returns -1 for a camera that is not in the list; the first entry is taken then.
    source_->setCurrentIndex(std::max(0, source_->findData(source)));
    summary_->clear();
    // Needed on every opening, since later() ignores changes while the dialog is hidden.
    showDifferences();
    show();
    raise();
    activateWindow();
}

// Does nothing while the dialog is hidden or a rebuild is already waiting.
void MatchCamerasDialog::later() {
    if (isVisible() && !again_.isActive())
        again_.start();
}

int MatchCamerasDialog::source() const {
    return source_->currentData().toInt();
}

// The source's own box is disabled but keeps its tick. It is left out here and counts again as
// soon as another source is chosen.
QList<int> MatchCamerasDialog::targets() const {
    QList<int> out;
    for (int c = 1; c < kCameras; ++c) {
        if (targets_.at(c - 1)->isChecked() && targets_.at(c - 1)->isEnabled())
            out.append(c);
    }
    return out;
}

QList<MatchGroup> MatchCamerasDialog::groups() const {
    QList<MatchGroup> out;
    for (int i = 0; i < groups_.size(); ++i) {
        if (groups_.at(i)->isChecked())
            out.append(MatchGroups().at(i).group);
    }
    return out;
}

int MatchCamerasDialog::fadeMs() const {
    // Rounded because the product of a decimal fraction may fall just short of a whole number: 2.5
    // s becomes 2500 ms.
    return SceneFadeMs(qRound(fade_->value() * 1000));
}

// The first loop has to come before targets() is read, because it sets the enabled states that
// targets() checks. Renaming the source's items leaves the current index alone, so it does not
// call this method again.
void MatchCamerasDialog::showDifferences() {
    for (int c = 1; c < kCameras; ++c) {
        targets_.at(c - 1)->setText(cameraName(s_, c));
        targets_.at(c - 1)->setEnabled(c != source());
        source_->setItemText(c - 1, cameraName(s_, c));
    }
    differences_->clear();
    int differing = 0;
    for (int target : targets()) {
        const QList<MatchDifference> diffs = MatchDifferences(s_, source(), target, groups());
        auto* top = new QTreeWidgetItem(differences_);
        top->setText(0, cameraName(s_, target));
        top->setText(1, diffs.isEmpty()     ? tr("already the same")
                        : diffs.size() == 1 ? tr("1 setting differs")
                                            : tr("%1 settings differ").arg(diffs.size()));
        top->setFirstColumnSpanned(diffs.isEmpty());
        for (const MatchDifference& d : diffs)
            new QTreeWidgetItem(top, {d.label, d.nowText, d.copiedText});
        // Summed over all targets: with 0 differences on one and 3 on another the total is 3, and
        // there is something to send.
        differing += static_cast<int>(diffs.size());
    }
    differences_->expandAll();
    // CheckMatch() returns a reason when the choice is not allowed. Send needs both: no such
    // reason and at least one difference.
    const std::optional<Rejection> why = CheckMatch(s_, source(), targets(), groups());
    send_->setEnabled(!why && differing > 0);
}

void MatchCamerasDialog::send() {
    const QList<MatchOutcome> done =
        MatchCameras(s_, source(), targets(), groups(), fadeMs(), Origin::Operator);
    QStringList lines;
    // A held camera gets its own line and skips the rest, as nothing was sent to it. For the
    // others the line counts the settings sent and then adds each refused one with its reason.
    for (const MatchOutcome& o : done) {
        if (o.held) {
            QString line = tr("%1: held, it is on air; nothing sent").arg(cameraName(s_, o.camera));
            // The hint about overriding is added in Block mode only.
            if (s_.onAir.mode() == GuardMode::Block)
                line += tr(" (hold Shift and press Send to override)");
            lines << line;
            continue;
        }
        QString line =
            o.sent.size() == 1
                ? tr("%1: 1 setting sent").arg(cameraName(s_, o.camera))
                : tr("%1: %2 settings sent").arg(cameraName(s_, o.camera)).arg(o.sent.size());
        for (const auto& [entry, why] : o.refused)
            line += tr("; %1 not sent: %2").arg(ParameterLabel(entry), why.message);
        lines << line;
    }
    if (fadeMs() > 0 && !done.isEmpty())
        lines << tr("Fading over %1 s.").arg(fade_->value(), 0, 'f', 1);
    summary_->setText(lines.join(QLatin1Char('\n')));
    // Leaves the summary in place, so the report stays readable beside the new list. When a fade
    // ends, its signal brings a further rebuild through later().
    showDifferences();
}

}  // namespace orvex::ui

/*
 * Turns the tally service's lamp states into painted strips on the camera buttons and a worded
 * label on the status bar. The constructor and the service's changed signal both lead to
 * refresh(), which reads the states afresh. shown_ runs parallel to strips_ and holds what each
 * strip was last given, so a strip is touched only when its lamp differs. The label has no such
 * record: statusText() reads the words back from the label itself.
 */
#include "main/TallyLamps.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>

#include "app/Session.h"
#include "widgets/ButtonOverlay.h"

namespace orvex::ui {

namespace {

const QColor kProgramme(0xD0, 0x00, 0x00);
const QColor kPreview(0x00, 0x90, 0x00);
const QColor kNoTally(0x90, 0x90, 0x90);

// How high the strip along a button's foot is, in pixels.
constexpr int kStripHeight = 4;

// The strip along the foot of a CAMERA NO button: drawn over the button, never in its way.
class Strip : public ButtonOverlay {
public:
    explicit Strip(QAbstractButton* button) : ButtonOverlay(button) { place(); }
    void showLamp(TallyLamp lamp) {
        lamp_ = lamp;
        // Off hides the strip just as None does; only the status label tells the two apart.
        setVisible(lamp == TallyLamp::Programme || lamp == TallyLamp::Preview ||
                   lamp == TallyLamp::NoTally);
        update();
    }

protected:
    QRect placeIn(const QRect& r) const override {
        // A button 40 wide and 30 high gets a strip at x 3, y 30 - 4 - 2 = 24, 34 wide. Under 6
        // pixels of width qMax gives 0 instead of a negative size.
        return {3, r.height() - kStripHeight - 2, qMax(0, r.width() - 6), kStripHeight};
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        switch (lamp_) {
            case TallyLamp::Programme:
                p.fillRect(rect(), kProgramme);
                break;
            case TallyLamp::Preview:
                p.fillRect(rect(), kPreview);
                break;
            case TallyLamp::NoTally:
                p.fillRect(rect(), QBrush(kNoTally, Qt::BDiagPattern));
                break;
            case TallyLamp::None:
            case TallyLamp::Off:
                break;
        }
    }

private:
    TallyLamp lamp_ = TallyLamp::None;
};

}  // namespace

TallyLamps::TallyLamps(Session& session, QStatusBar* bar, const QList<QAbstractButton*>& buttons,
                       QObject* parent)
    : QObject(parent), s_(session), status_(new QLabel(bar)) {
    status_->setObjectName(QStringLiteral("StatusTally"));
    status_->setToolTip(tr("Tally from the vision mixer (File, Preferences..., Tally)"));
    status_->setContentsMargins(4, 0, 4, 0);
    bar->addPermanentWidget(status_);
    status_->hide();
    for (int i = 0; i < buttons.size(); ++i) {
        // The button is the strip's parent and deletes it; strips_ only borrows the pointer.
        auto* strip = new Strip(buttons[i]);
        strip->setObjectName(QStringLiteral("TallyStrip(%1)").arg(i + 1));
        strips_ << strip;
        // Matches the strip's own first state, hidden with None, so the first refresh() may skip
        // it.
        shown_ << TallyLamp::None;
    }
    connect(&s_.tally, &TallyService::changed, this, &TallyLamps::refresh);
    refresh();
}

void TallyLamps::refresh() {
    const bool multi = s_.rules().cameraSelection;
    for (int i = 0; i < strips_.size(); ++i) {
        // Outside the multi-camera mode each strip is given None, which clears lamps left from
        // before; the status lamp below does not depend on the mode.
        const TallyLamp lamp = multi ? s_.tally.lamp(i + 1) : TallyLamp::None;
        if (lamp != shown_[i]) {
            shown_[i] = lamp;
            // strips_ holds plain QWidget pointers because Strip is known in this file only. The
            // cast holds as long as the constructor alone fills the list, with strips.
            static_cast<Strip*>(strips_[i])->showLamp(lamp);
        }
    }
    const TallyLamp lamp = s_.tally.lamp(s_.currentCamera);
    QString text;
    QString style;
    switch (lamp) {
        case TallyLamp::None:
            status_->hide();
            return;
        case TallyLamp::Programme:
            text = QStringLiteral("\u25CF ON AIR");
            style = QStringLiteral("color: white; background: #d00000; font-weight: bold;");
            break;
        case TallyLamp::Preview:
            text = QStringLiteral("\u25CF PREVIEW");
            style = QStringLiteral("color: white; background: #009000; font-weight: bold;");
            break;
        case TallyLamp::Off:
            text = QStringLiteral("\u25CB off air");
            style = QStringLiteral("color: #606060;");
            break;
        case TallyLamp::NoTally:
            text = QStringLiteral("\u25CC no tally");
            style = QStringLiteral("color: black; background: #e8c000;");
            break;
    }
    status_->setText(text);
    status_->setStyleSheet(style);
    status_->show();
}

QString TallyLamps::statusText() const {
    // isHidden() and not !isVisible(): the words are reported even while the window itself is not
    // on screen.
    if (status_->isHidden())
        return QString();
    // Drops the symbol and the blank after it, so each text set in refresh() must begin with
    // exactly two such characters.
    return status_->text().mid(2);
}

TallyLamp TallyLamps::strip(int camera) const {
    return camera >= 1 && camera <= strips_.size() ? shown_[camera - 1] : TallyLamp::None;
}

}  // namespace orvex::ui

#include "widgets/SSRibbon.h"

#include <QButtonGroup>
#include <QPainter>

#include "widgets/Design.h"

namespace orvex::ui {

SSRibbon::SSRibbon(const QString& word, Look look, QWidget* parent)
    : QAbstractButton(parent), look_(look) {
    setText(word);
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    // The arrow keys move to any member of the group, whether Tab stops on it or not.
    setAutoExclusive(true);
    setFont(systemFont(look == Look::Scene ? 9.75 : 6.75));
    connect(this, &QAbstractButton::toggled, this, &SSRibbon::updateTabStops);
}

void SSRibbon::updateTabStops() {
    // Tab stops on the pressed member only, as in a group of option buttons, so that Space on
    // arrival presses what is pressed already. A group with none pressed is reached at its top.
    QButtonGroup* g = group();
    if (!g)
        return;
    const QAbstractButton* pressed = g->checkedButton();
    for (QAbstractButton* b : g->buttons())
        b->setFocusPolicy(!pressed || b == pressed ? Qt::TabFocus : Qt::NoFocus);
}

void SSRibbon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    const bool down = isChecked() || isDown();
    const QColor darkGrey(64, 64, 64);
    QColor face = lightGrey();
    QColor ink = Qt::black;
    if (down) {
        switch (look_) {
            case Look::Standard:
                face = darkGrey, ink = Qt::yellow;
                break;
            case Look::CamMode:
                face = darkGrey, ink = Qt::cyan;
                break;
            case Look::Scene:
                face = Qt::cyan, ink = Qt::black;
                break;
        }
    }
    if (!isEnabled())
        ink = down ? QColor(150, 150, 150) : QColor(128, 128, 128);
    p.fillRect(r, face);
    // A bevel: raised when up, sunk when pressed.
    const QColor light = down ? QColor(32, 32, 32) : Qt::white;
    const QColor shade = down ? QColor(160, 160, 160) : QColor(96, 96, 96);
    p.setPen(light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(shade);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(ink);
    p.setFont(font());
    p.drawText(r.adjusted(1, 1, -1, -1), Qt::AlignCenter, text());
    if (hasFocus()) {
        p.setPen(QPen(ink, 1, Qt::DotLine));
        p.drawRect(r.adjusted(2, 2, -3, -3));
    }
}

}  // namespace orvex::ui

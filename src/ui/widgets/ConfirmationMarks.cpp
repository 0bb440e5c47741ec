/*
 * Keeps the marks on a window's bound controls in step with the confirmation states of the current
 * camera's fields. The constructor builds an entry with its frames for each row whose parameter
 * has such a state, then fills them all. Later changes pass through showParameter(), which shows
 * settled states at once and leaves pending ones to a single-shot timer. Both paths end in show(),
 * the one place that changes tooltips, italics and frame styles. The frames follow their targets
 * by event filter, without calls from outside.
 */
#include "widgets/ConfirmationMarks.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QPainter>

#include "app/Session.h"
#include "widgets/ControlBindings.h"

namespace orvex::ui {

namespace {

constexpr int kMargin = 2;  // the frame lies just outside the widget
const char kDesignedTip[] = "orvexDesignedToolTip";

// Remembers a widget's tooltip on the first call, as a property of the widget, and returns that
// text from then on. It must run before show() first changes the tooltip; otherwise each new state
// would be appended to the one before. An empty tooltip is remembered too.
QString designedTip(QWidget* w) {
    const QVariant v = w->property(kDesignedTip);
    if (v.isValid())
        return v.toString();
    w->setProperty(kDesignedTip, w->toolTip());
    return w->toolTip();
}

}  // namespace

MarkFrame::MarkFrame(QList<QWidget*> targets, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    for (QWidget* t : targets) {
        targets_.append(t);
        t->installEventFilter(this);
    }
    hide();
}

void MarkFrame::setStyle(Style style) {
    if (style == style_)
        return;
    style_ = style;
    follow();
    update();
}

// Spans the targets that share the frame's parent, since their geometries are in that parent's
// coordinates. Hidden targets still count towards the rectangle, but one visible target is needed
// for the frame to show. Two 20x20 buttons at (10,10) and (40,10) unite to 50x20 at (10,10), so
// the frame is 54x24 at (8,8).
void MarkFrame::follow() {
    QRect r;
    bool visible = false;
    for (const QPointer<QWidget>& t : targets_) {
        if (!t || t->parentWidget() != parentWidget())
            continue;
        r = r.united(t->geometry());
        visible = visible || t->isVisibleTo(parentWidget());
    }
    if (style_ == Hidden || !visible || r.isEmpty()) {
        hide();
        return;
    }
    setGeometry(r.adjusted(-kMargin, -kMargin, kMargin, kMargin));
    show();
    raise();
}

bool MarkFrame::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            follow();
            break;
        default:
            break;
    }
    // The event must still reach the target, so it is not swallowed.
    return false;
}

void MarkFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (style_ == Red) {
        p.setPen(QPen(QColor(0xD0, 0, 0), 2));
        // Inset by half the pen's width, so the 2-pixel line stays inside the frame's margin and
        // off the target.
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    } else if (style_ == Dotted) {
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1, Qt::DotLine));
        // With a 1-pixel pen drawRect() reaches one pixel beyond the width and height given, hence
        // the shorter rectangle.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

ConfirmationMarks::ConfirmationMarks(Session& session, const ControlBindings& bindings,
                                     QObject* parent)
    : QObject(parent), s_(session) {
    for (const Binding* row : bindings.rows()) {
        // Such rows get no entry, and shown() answers Unknown for them.
        if (!ConfirmedState::kept(row->parameter))
            continue;
        Marked m;
        m.row = row;
        m.label = bindings.label(*row);
        QList<QWidget*> controls;
        if (QButtonGroup* g = bindings.group(*row)) {
            for (QAbstractButton* b : g->buttons())
                controls.append(b);
        } else if (QWidget* c = bindings.control(*row)) {
            controls.append(c);
        }
        if (m.label) {
            m.labelFrame = new MarkFrame({m.label}, m.label->parentWidget());
            m.labelFrame->setObjectName(QStringLiteral("mark:") + m.label->objectName());
            m.tipped.append(m.label.data());
        }
        if (!controls.isEmpty()) {
            // One frame surrounds all of the row's controls; follow() leaves out a button whose
            // parent differs from the first one's.
            m.controlFrame = new MarkFrame(controls, controls.first()->parentWidget());
            m.controlFrame->setObjectName(QStringLiteral("mark:") + QLatin1String(row->control));
        }
        marked_.append(m);
    }
    pendingDelay_.setSingleShot(true);
    pendingDelay_.setInterval(kPendingShownAfterMs);
    connect(&pendingDelay_, &QTimer::timeout, this, &ConfirmationMarks::showPendingNow);
    connect(&s_.confirmed, &ConfirmedState::stateChanged, this,
            [this](EntryRef p, int camera, const FieldState&) {
                // Changes of other cameras are dropped here; their states are read when that
                // camera is chosen and the refresh comes.
                if (camera == s_.parameters.currentCamera())
                    showParameter(p);
            });
    // Another camera chosen, a file loaded: the windows are filled again, so are the marks.
    connect(&s_.parameters, &ParameterService::changed, this,
            [this](EntryRef p, int, const ParameterValue&, Origin origin) {
                if (origin == Origin::Refresh || origin == Origin::File)
                    showParameter(p);
            });
    showAll();
}

Confirmation ConfirmationMarks::shown(const Binding& row) const {
    for (const Marked& m : marked_) {
        // Rows are told apart by address, so a copy of a Binding finds nothing.
        if (m.row == &row)
            return m.state;
    }
    return Confirmation::Unknown;
}

// Goes round the delay: fields already pending are marked at once.
void ConfirmationMarks::showAll() {
    const int cam = s_.parameters.currentCamera();
    for (Marked& m : marked_)
        show(m, s_.confirmed.state(m.row->parameter, cam));
}

void ConfirmationMarks::showParameter(EntryRef p) {
    const int cam = s_.parameters.currentCamera();
    const FieldState state = s_.confirmed.state(p, cam);
    if (state.state == Confirmation::Pending) {
        // A running timer is not started again, or a long drag would put the marks off until it
        // ended. With one field pending at 0 ms and another at 100 ms, both are looked up at 150
        // ms. Until then a field keeps its earlier marks, a red frame included.
        if (!pendingDelay_.isActive())
            pendingDelay_.start();
        return;
    }
    for (Marked& m : marked_) {
        if (m.row->parameter == p)
            show(m, state);
    }
}

void ConfirmationMarks::showPendingNow() {
    const int cam = s_.parameters.currentCamera();
    for (Marked& m : marked_) {
        // Read afresh, as the field may have been settled, or another camera chosen, while the
        // timer ran.
        const FieldState state = s_.confirmed.state(m.row->parameter, cam);
        if (state.state == Confirmation::Pending)
            show(m, state);
    }
}

void ConfirmationMarks::show(Marked& m, const FieldState& state) {
    const QString tip = ConfirmationText(state);
    // Compared apart from the state, because the text can change while the state stays the same.
    if (tip != m.tip) {
        m.tip = tip;
        for (const QPointer<QWidget>& w : m.tipped) {
            if (!w)
                continue;
            const QString designed = designedTip(w);
            w->setToolTip(designed.isEmpty() ? tip : designed + QLatin1Char('\n') + tip);
        }
    }
    if (state.state == m.state)
        return;
    m.state = state.state;
    const bool pending = m.state == Confirmation::Pending;
    const bool failed = m.state == Confirmation::Failed;
    if (m.label) {
        QFont f = m.label->font();
        f.setItalic(pending);
        m.label->setFont(f);
    }
    const MarkFrame::Style style =
        failed ? MarkFrame::Red : (pending ? MarkFrame::Dotted : MarkFrame::Hidden);
    // A pending label has its italics; the dotted frame goes round the control only.
    if (m.labelFrame)
        m.labelFrame->setStyle(failed ? MarkFrame::Red : MarkFrame::Hidden);
    if (m.controlFrame)
        m.controlFrame->setStyle(style);
}

}  // namespace orvex::ui

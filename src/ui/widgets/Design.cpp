#include "widgets/Design.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QWidget>
#include <cmath>

#include "app/Version.h"

namespace orvex::ui {

namespace {

// What the window system's frame takes from a window's outer rectangle.
constexpr int kFrameWidth = 6;
constexpr int kFrameHeight = 18;
constexpr int kClientMargin = 4;
constexpr int kSystemPixels = 15;
// A frame's caption starts after the border's indent and padding, and ends clear of the
// border's right edge.
constexpr int kCaptionIndent = 6;
constexpr int kCaptionEndGap = 3;
// The smallest caption size: a little under the 8.25 pt the designs use for frame captions
// elsewhere, so that SHUTTER, CAM MODE, CONTRAST and BAR/CAM fit their narrow frames.
constexpr int kSmallestCaptionPixels = 9;
// What is out of use is drawn in this grey: captions, texts and lines.
constexpr QRgb kOutOfUseGrey = 0x808080;

// The same font with every attribute set, so that a parent's font no longer reaches it.
QFont fixedCopy(const QFont& font) {
    QFont f(font.family());
    f.setStyleHint(font.styleHint());
    // A font given in points (the platform's) has no pixel size of its own yet.
    f.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize());
    f.setBold(font.bold());
    return f;
}

bool captionFits(const QGroupBox* frame, const QFont& font) {
    return QFontMetrics(font).horizontalAdvance(frame->title()) + kCaptionIndent +
               kCaptionEndGap <=
           frame->width();
}

QFont sized(const QString& family, double points, bool bold) {
    QFont f(family);
    f.setStyleHint(QFont::SansSerif);
    // Pixel sizes keep the designed layout the same on every screen setting.
    f.setPixelSize(qRound(points * 96.0 / 72.0));
    f.setBold(bold);
    return f;
}

}  // namespace

QColor bgr(unsigned value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

const QColor& lightGrey() {
    static const QColor c = bgr(0xC0C0C0);
    return c;
}

QFont sansFont(double points) {
    return sized(QStringLiteral("Liberation Sans"), points, false);
}
QFont arialFont(double points) {
    return sized(QStringLiteral("Liberation Sans"), points, false);
}
QFont systemFont(double points) {
    // The System face is no larger than its one size, a 16-pixel cell about 7 pixels wide on
    // average, whatever a design asks for: a bold sans at 15 pixels has those metrics. Scaled
    // to 13.5 pt it would be a fifth wider and cut the message texts.
    QFont f = sized(QStringLiteral("Liberation Sans"), points, true);
    f.setPixelSize(qMin(f.pixelSize(), kSystemPixels));
    return f;
}

QIcon programIcon() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.drawRoundedRect(QRectF(4, 16, 44, 32), 4, 4);
    const QPointF hood[] = {{48, 26}, {60, 18}, {60, 46}, {48, 38}};
    p.drawPolygon(hood, 4);
    const QColor channels[] = {QColor(0xff, 0x30, 0x30), QColor(0x30, 0xc0, 0x30),
                               QColor(0x30, 0x60, 0xff)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(channels[i]);
        p.drawEllipse(QPointF(16 + 10 * i, 32), 6, 6);
    }
    return QIcon(pixmap);
}

void setUpApplication() {
    QApplication::setApplicationName(QStringLiteral("orvex-control"));
    QApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    QApplication::setWindowIcon(programIcon());
    // The exit question decides when the panel ends, not the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setFont(sansFont(9.75));
}

void fitCaptions(QWidget* window) {
    for (QGroupBox* frame : window->findChildren<QGroupBox*>()) {
        if (frame->window() != window || captionFits(frame, frame->font()))
            continue;
        // The contents keep the frame's font; only the caption gets smaller.
        for (QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->setFont(fixedCopy(child->font()));
        QFont f = fixedCopy(frame->font());
        while (!captionFits(frame, f) && f.pixelSize() > kSmallestCaptionPixels)
            f.setPixelSize(f.pixelSize() - 1);
        frame->setFont(f);
    }
}

void placeWindow(QWidget* window, int left, int top, int width, int height) {
    QSize client(tw(width) - kFrameWidth, tw(height) - kFrameHeight);
    const QRect used = window->childrenRect();
    client = client.expandedTo(QSize(used.right() + kClientMargin, used.bottom() + kClientMargin));
    window->resize(client);
    window->move(tw(left), tw(top));
}

void styleFrames(QWidget* window, const QColor& background) {
    window->setStyleSheet(
        QStringLiteral(
            "QGroupBox { border: 1px solid #808080; margin-top: 6px; background: %1; }"
            "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
            " left: 4px; padding: 0px 1px; }"
            "QGroupBox:disabled, QLabel:disabled, QRadioButton:disabled,"
            " QCheckBox:disabled { color: #808080; }")
            .arg(background.name()));
}

QGroupBox* makeFrame(QWidget* parent, const QString& name, const QString& caption, QRect geometry,
                     const QFont& font) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    frame->setFont(font);
    frame->setGeometry(geometry);
    return frame;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, QRect geometry,
                  Qt::Alignment align) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(align);
    label->setGeometry(geometry);
    return label;
}

void setColours(QWidget* w, const QColor& background, const QColor& text) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Disabled, QPalette::WindowText, text);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void drawFocusMark(QPainter& p, const QRect& r) {
    p.save();
    p.setPen(QPen(focusMarkColour(), kFocusMarkWidth));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(1, 1, -1, -1));
    p.restore();
}

const QColor& focusMarkColour() {
    static const QColor colour(0, 90, 220);
    return colour;
}

namespace {

// A vertical bar drawn with its maximum at the top. Drawing it that way leaves the arrows and
// the trough acting as on a plain scroll bar (the top arrow subtracts), so while the mouse holds
// one of them its steps are turned round; keys and the wheel follow the inverted controls.
//
// A live bar never jumps by a slip: Home and End (which would put it at an end of its range at
// once) and the scroll bar's context menu (Top, Bottom) do nothing. And its thumb is dragged
// finely: the bars are short for their 256 or more settings (about 33 pixels of thumb travel
// on the main window), so a drag moves at most kDragSteps settings per pixel of mouse travel,
// and with Shift held kFineDragPixels pixels make one setting.
class FaderBar : public QScrollBar {
public:
    static constexpr double kDragSteps = 2.0;
    static constexpr int kFineDragPixels = 2;

    explicit FaderBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
        setInvertedAppearance(true);
        setInvertedControls(false);
        // Reached with Tab and by a click; the arrow and page keys then move it.
        setFocusPolicy(Qt::StrongFocus);
        setContextMenuPolicy(Qt::PreventContextMenu);
        connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
            if (mouseHeld_)
                turnStepRound(action);
        });
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        mouseHeld_ = true;
        dragging_ = e->button() == Qt::LeftButton &&
                    part(e->position().toPoint()) == QStyle::SC_ScrollBarSlider;
        if (dragging_)
            anchor(e);
        QScrollBar::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!dragging_ || !isSliderDown()) {
            QScrollBar::mouseMoveEvent(e);
            return;
        }
        // Shift pressed or let go during the drag: go on from here at the other rate.
        if (fine_ != fine(e))
            anchor(e);
        const double pixels = anchorY_ - e->position().y();  // up raises, as on a fader
        const double steps = fine_ ? pixels / kFineDragPixels : pixels * dragSteps();
        setSliderPosition(qBound(minimum(), anchorValue_ + int(std::trunc(steps)), maximum()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QScrollBar::mouseReleaseEvent(e);
        mouseHeld_ = e->buttons() != Qt::NoButton;
        if (!mouseHeld_)
            dragging_ = false;
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Home || e->key() == Qt::Key_End) {
            e->accept();
            return;
        }
        QScrollBar::keyPressEvent(e);
    }
    void paintEvent(QPaintEvent* e) override {
        QScrollBar::paintEvent(e);
        if (hasFocus()) {
            QPainter p(this);
            drawFocusMark(p, rect());
        }
    }
    void focusInEvent(QFocusEvent* e) override {
        QScrollBar::focusInEvent(e);
        update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QScrollBar::focusOutEvent(e);
        update();
    }

private:
    QStyleOptionSlider options() const {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        return opt;
    }
    QStyle::SubControl part(const QPoint& at) const {
        const QStyleOptionSlider opt = options();
        return style()->hitTestComplexControl(QStyle::CC_ScrollBar, &opt, at, this);
    }
    // Settings per pixel of a drag: as many as the thumb's own travel gives, at most
    // kDragSteps.
    double dragSteps() const {
        const QStyleOptionSlider opt = options();
        const int groove =
            style()
                ->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, this)
                .height();
        const int thumb =
            style()
                ->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this)
                .height();
        const int travel = groove - thumb;
        if (travel <= 0)
            return kDragSteps;
        return qMin(kDragSteps, double(maximum() - minimum()) / travel);
    }
    static bool fine(const QMouseEvent* e) { return e->modifiers() & Qt::ShiftModifier; }
    void anchor(const QMouseEvent* e) {
        anchorY_ = e->position().y();
        anchorValue_ = sliderPosition();
        fine_ = fine(e);
    }
    // Runs before the new position becomes the value: value() is still the old one.
    void turnStepRound(int action) {
        switch (action) {
            case SliderSingleStepAdd:
                setSliderPosition(value() - singleStep());
                break;
            case SliderSingleStepSub:
                setSliderPosition(value() + singleStep());
                break;
            case SliderPageStepAdd:
                setSliderPosition(value() - pageStep());
                break;
            case SliderPageStepSub:
                setSliderPosition(value() + pageStep());
                break;
            default:
                break;
        }
    }

    bool mouseHeld_ = false;
    bool dragging_ = false;
    bool fine_ = false;
    double anchorY_ = 0;
    int anchorValue_ = 0;
};

}  // namespace

QScrollBar* valueBar(QWidget* parent, const QString& name, QRect geometry) {
    auto* bar = new FaderBar(parent);
    bar->setObjectName(name);
    bar->setSingleStep(1);
    bar->setPageStep(4);
    bar->setGeometry(geometry);
    return bar;
}

QFrame* makeLine(QWidget* parent, const QString& name, QRect geometry) {
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(geometry.width() >= geometry.height() ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    // Out of use with its frame, a line is greyed as the caption is, not drawn in the shade of
    // the background.
    QPalette p = line->palette();
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(kOutOfUseGrey));
    line->setPalette(p);
    line->setGeometry(geometry);
    return line;
}

void bringToFront(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

namespace {

class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* window, std::function<void()> then)
        : QObject(window), then_(std::move(then)) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                then_();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> then_;
};

}  // namespace

void afterFirstPaint(QWidget* window, std::function<void()> then) {
    new FirstPaintWatch(window, std::move(then));
}

}  // namespace orvex::ui

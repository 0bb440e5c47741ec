#include "WindowPlaces.h"

#include <QEvent>
#include <algorithm>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include "app/Preferences.h"
#include "detail/LensWindow.h"
#include "detail/MessageWindow.h"
#include "detail/MonitorWindow.h"
#include "detail/ProcessWindow.h"
#include "detail/SetupDialog.h"
#include "detail/StoreSceneDialog.h"
#include "detail/TrafficWindow.h"
#include "main/MainWindow.h"

namespace orvex::ui {

namespace {

constexpr int kGap = 8;          // between the main window and one beside it
constexpr int kTitleStrip = 24;  // the part of a window one grabs to move it
constexpr int kGrabWidth = 48;   // how much of that strip must be on a screen
constexpr int kGrabHeight = 12;

const char kGroup[] = "windows/";

QList<QRect> screenRects() {
    QList<QRect> rects;
    for (const QScreen* s : QGuiApplication::screens())
        rects << s->geometry();
    return rects;
}

}  // namespace

std::optional<QPoint> placeBeside(const QRect& main, const QSize& frameSize, const QRect& available,
                                  const QList<QRect>& taken) {
    // Candidates per side: level with the main window, then under each window already there.
    QList<QPoint> tops;
    for (const int x : {main.right() + 1 + kGap, main.left() - kGap - frameSize.width()}) {
        tops << QPoint(x, main.top());
        for (const QRect& t : taken)
            tops << QPoint(x, t.bottom() + 1 + kGap);
    }
    tops << QPoint(main.left(), main.bottom() + 1 + kGap);
    const auto fits = [&](const QPoint& p) {
        const QRect r(p, frameSize);
        return available.contains(r) && !r.intersects(main);
    };
    const auto free = [&](const QPoint& p) {
        const QRect r(p, frameSize);
        for (const QRect& t : taken) {
            if (r.intersects(t))
                return false;
        }
        return true;
    };
    for (const QPoint& p : tops) {
        if (fits(p) && free(p))
            return p;
    }
    // Over another secondary window rather than over the main one.
    for (const QPoint& p : tops) {
        if (fits(p))
            return p;
    }
    return std::nullopt;
}

bool reachable(const QRect& frame, const QList<QRect>& screens) {
    const QRect strip(frame.topLeft(), QSize(frame.width(), kTitleStrip));
    for (const QRect& s : screens) {
        const QRect on = strip.intersected(s);
        if (on.width() >= kGrabWidth && on.height() >= kGrabHeight)
            return true;
    }
    return false;
}

WindowPlaces::WindowPlaces(MainWindow& main, const QString& file) : QObject(&main), main_(&main) {
    // A configuration file that is no regular file (the preferences report it) leaves the
    // places to this run alone.
    settings_ = OpenConfiguration(file);
    windows_ = {&main, main.sendMonitor(), main.receiveMonitor()};
    for (QWidget* w : windows_)
        w->installEventFilter(this);
    // Detail windows made after the first paint are taken in as they are made, before any shows.
    main.withDetailWindows(this, [this, &main] { takeWindows(main); });
    // The main window may be shown already; the others are placed as they first show.
    if (main.isVisible())
        place(&main);
}

void WindowPlaces::takeWindows(MainWindow& main) {
    for (QWidget* w : std::as_const(windows_))
        w->removeEventFilter(this);
    windows_ = {&main,
                main.lensWindow(),
                main.storeDialog(),
                main.processWindow(),
                main.sendMonitor(),
                main.setupDialog(),
                main.messageWindow(),
                main.receiveMonitor(),
                main.trafficWindow()};
    besideMain_ = {main.lensWindow(), main.storeDialog(), main.processWindow(), main.setupDialog()};
    // Large: where it covers none of the others (the monitor strips below the main window).
    clearOfOthers_ = main.trafficWindow();
    for (QWidget* w : windows_)
        w->installEventFilter(this);
}

WindowPlaces::~WindowPlaces() {
    save();
}

void WindowPlaces::save() {
    // A hidden window's place was taken as it hid: once the window manager has taken its frame
    // away, the window system reports another place for it.
    for (QWidget* w : windows_) {
        if (w->isVisible())
            remember(w);
    }
    if (!settings_)
        return;
    for (auto it = places_.cbegin(); it != places_.cend(); ++it)
        settings_->setValue(QLatin1String(kGroup) + it.key()->objectName(), it.value());
    settings_->sync();
}

bool WindowPlaces::eventFilter(QObject* watched, QEvent* event) {
    auto* w = static_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::Show:
            if (!placed_.contains(w))
                place(w);
            break;
        case QEvent::Hide:
            remember(w);
            if (settings_ && places_.contains(w))
                settings_->setValue(QLatin1String(kGroup) + w->objectName(), places_.value(w));
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowPlaces::remember(QWidget* window) {
    // Only where it was on screen this run; a window never shown keeps what was stored. The
    // place is the client area's corner, the same rectangle setGeometry() puts back: a frame
    // position put back as a client position would creep by the title bar every run.
    if (placed_.contains(window))
        places_[window] = window->geometry().topLeft();
}

QPoint WindowPlaces::frameOffset(QWidget* window) const {
    // Before its first showing a window has no frame yet; the main window's tells its size.
    const QWidget* framed = window->frameGeometry() != window->geometry() ? window : main_;
    return framed->geometry().topLeft() - framed->frameGeometry().topLeft();
}

void WindowPlaces::placeClear(QWidget* window) {
    // The designed place, else beside the main window, else below the lowest window there: the
    // first that is on the screen and covers none of the panel's windows on it.
    const QScreen* screen = main_->screen();
    if (!screen)
        return;
    const QPoint offset = frameOffset(window);
    const QSize size = frameSize(window);
    const QRect main = main_->frameGeometry();
    QList<QRect> shown;
    int lowest = main.bottom();
    for (QWidget* other : windows_) {
        if (other != window && other->isVisible()) {
            shown << other->frameGeometry();
            lowest = qMax(lowest, other->frameGeometry().bottom());
        }
    }
    const QPoint designed = window->geometry().topLeft() - offset;
    const QPoint candidates[] = {designed, QPoint(main.right() + 1 + kGap, main.top()),
                                 QPoint(main.left() - kGap - size.width(), main.top()),
                                 QPoint(designed.x(), lowest + 1 + kGap)};
    for (const QPoint& p : candidates) {
        const QRect r(p, size);
        if (!screen->availableGeometry().contains(r))
            continue;
        if (std::none_of(shown.cbegin(), shown.cend(),
                         [&r](const QRect& o) { return o.intersects(r); })) {
            putAt(window, p + offset);
            return;
        }
    }
}

void WindowPlaces::putAt(QWidget* window, const QPoint& client) {
    window->setGeometry(QRect(client, window->size()));
}

QSize WindowPlaces::frameSize(QWidget* window) const {
    // Before its first showing a window has no frame yet; the main window's tells its size.
    QSize size = window->frameGeometry().size();
    if (size == window->size())
        size += main_->frameGeometry().size() - main_->size();
    return size;
}

void WindowPlaces::place(QWidget* window) {
    placed_.insert(window);
    const QVariant stored =
        settings_ ? settings_->value(QLatin1String(kGroup) + window->objectName()) : QVariant();
    if (stored.canConvert<QPoint>() && stored.isValid()) {
        const QPoint at = stored.toPoint();
        if (reachable(QRect(at - frameOffset(window), frameSize(window)), screenRects())) {
            putAt(window, at);
            return;
        }
    }
    if (window == clearOfOthers_) {
        placeClear(window);
        return;
    }
    if (!besideMain_.contains(window))
        return;  // the designed place
    const QScreen* screen = main_->screen();
    if (!screen)
        return;
    QList<QRect> taken;
    for (QWidget* other : besideMain_) {
        if (other != window && other->isVisible())
            taken << other->frameGeometry();
    }
    if (const auto at = placeBeside(main_->frameGeometry(), frameSize(window),
                                    screen->availableGeometry(), taken)) {
        putAt(window, *at + frameOffset(window));
    }
}

}  // namespace orvex::ui

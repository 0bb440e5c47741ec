#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class QSettings;
class QWidget;

namespace orvex::ui {

class MainWindow;

// Where a window of frameSize goes so that it does not cover main: right of it, else left,
// else below; on each side under the windows already there (taken) when room is left.
// Nothing when no side of available has room.
std::optional<QPoint> placeBeside(const QRect& main, const QSize& frameSize, const QRect& available,
                                  const QList<QRect>& taken = {});

// True when enough of the window's title strip lies on one of the screens to grab it there.
bool reachable(const QRect& frame, const QList<QRect>& screens);

// Remembers where the operator put the panel's windows, in the user's configuration (never in
// ORVX.INI), and puts them there again at the next start. A window never placed before, or
// remembered off every screen, opens beside the main window when it is one of the dialogs and
// detail windows and the screen has room; the Traffic window where it covers none of the
// others (designed place, beside, or below them); otherwise where it was designed to be.
class WindowPlaces : public QObject {
    Q_OBJECT
public:
    // file: an INI file instead of the user's configuration (tests use a scratch file).
    explicit WindowPlaces(MainWindow& main, const QString& file = QString());
    ~WindowPlaces() override;

    // Writes every window's place now; also done as windows hide and at the end.
    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeWindows(MainWindow& main);
    void place(QWidget* window);
    void remember(QWidget* window);
    QSize frameSize(QWidget* window) const;
    // From the frame's corner to the client area's, as far as the window system has told.
    QPoint frameOffset(QWidget* window) const;
    void placeClear(QWidget* window);
    // Puts the client area's corner at client.
    static void putAt(QWidget* window, const QPoint& client);

    QWidget* main_;
    QList<QWidget*> windows_;
    QSet<QWidget*> besideMain_;
    QWidget* clearOfOthers_ = nullptr;
    QSet<QWidget*> placed_;
    QHash<QWidget*, QPoint> places_;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace orvex::ui

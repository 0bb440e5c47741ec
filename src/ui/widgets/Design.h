#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRect>
#include <QString>
#include <functional>

class QFrame;
class QGroupBox;
class QLabel;
class QPainter;
class QScrollBar;
class QWidget;

namespace orvex::ui {

// Layout units: 15 twips to a pixel at 96 dpi.
constexpr int kTwipsPerPixel = 15;
inline int tw(int twips) {
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}
inline QRect twRect(int left, int top, int width, int height) {
    return QRect(tw(left), tw(top), tw(width), tw(height));
}

// Colours as the window designs give them: &HBBGGRR.
QColor bgr(unsigned value);
const QColor& lightGrey();  // &HC0C0C0

// The design fonts on what this machine has: "MS Sans Serif", "Arial" and "System" map to an
// installed sans face (System is bold); sizes in points at 96 dpi.
QFont sansFont(double points);
QFont arialFont(double points);
QFont systemFont(double points);

// The program icon: a camera with its three colour channels.
QIcon programIcon();

// What the panel sets on its application object: name, version, icon, standard font. No
// display name: the window system would append it to every title, and each window and box
// shows exactly its own caption.
void setUpApplication();

// Shows a window in front of the others, with the keyboard focus.
void bringToFront(QWidget* window);
// Calls then once, in the turn of the event loop after the window's first paint.
void afterFirstPaint(QWidget* window, std::function<void()> then);

// Places a top-level window at its designed outer rectangle (twips). The client area is what
// the window frame leaves, and never smaller than the controls placed in it.
void placeWindow(QWidget* window, int left, int top, int width, int height);

// A frame whose caption is wider than the frame (with a gap before its right edge) gets a
// slightly smaller caption font (down to 9 pixels), its contents keeping theirs. Called once a
// window's controls are built.
void fitCaptions(QWidget* window);

// Frames draw their caption on the border line, as the designs were drawn.
void styleFrames(QWidget* window, const QColor& background);

// A frame with its caption; children are placed by pixel inside it.
QGroupBox* makeFrame(QWidget* parent, const QString& name, const QString& caption, QRect geometry,
                     const QFont& font);

// A value label: centred plain text, optionally on a coloured field.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, QRect geometry,
                  Qt::Alignment align = Qt::AlignCenter);
void setColours(QWidget* w, const QColor& background, const QColor& text);

// The mark of the control that has the keyboard focus, where the style draws none (value bars,
// spin buttons): a blue frame on the control's edge.
constexpr int kFocusMarkWidth = 2;
void drawFocusMark(QPainter& p, const QRect& r);
const QColor& focusMarkColour();

// A vertical value bar with the top as its maximum, as on a fader: the up arrow, a click above
// the thumb, the Up and PageUp keys and the wheel turned up all raise it; arrow step 1, page
// step 4. Home, End and a context menu do nothing; a drag of the thumb moves at most two
// settings per pixel, one per two pixels with Shift held.
// Its range is its parameter's: the window's bindings set it from the descriptor.
QScrollBar* valueBar(QWidget* parent, const QString& name, QRect geometry);

// A thin line, as the designs join buttons and mark a bar's middle.
QFrame* makeLine(QWidget* parent, const QString& name, QRect geometry);

// A control array member's design name: "WhiteBalSel(2)".
inline QString memberName(const QString& array, int index) {
    return QStringLiteral("%1(%2)").arg(array).arg(index);
}

}  // namespace orvex::ui

#pragma once

// Marks on the bound controls of a window for fields the camera has not confirmed: the value
// label in italics while pending, a red frame round label and control when failed, and the
// state with its time in the tooltips. Confirmed and unknown fields look as designed.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/ConfirmedState.h"

class QLabel;

namespace orvex {
class Session;
}

namespace orvex::ui {

class ControlBindings;
struct Binding;

// A frame drawn over a widget (or a group of widgets) without taking its clicks.
class MarkFrame : public QWidget {
    Q_OBJECT
public:
    enum Style { Hidden, Dotted, Red };
    MarkFrame(QList<QWidget*> targets, QWidget* parent);
    void setStyle(Style style);
    Style style() const { return style_; }
    void follow();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QPointer<QWidget>> targets_;
    Style style_ = Hidden;
};

class ConfirmationMarks : public QObject {
    Q_OBJECT
public:
    // A value the camera acknowledges within this time is never marked pending: a drag's
    // values come and go in milliseconds and would only make the label flicker.
    static constexpr int kPendingShownAfterMs = 150;

    ConfirmationMarks(Session& session, const ControlBindings& bindings, QObject* parent);

    // The state a row's marks show now.
    Confirmation shown(const Binding& row) const;
    // Every row as the current camera's states say.
    void showAll();

private:
    struct Marked {
        const Binding* row;
        QPointer<QLabel> label;
        QList<QPointer<QWidget>> tipped;  // the label; ControlTips gives the controls theirs
        MarkFrame* labelFrame = nullptr;
        MarkFrame* controlFrame = nullptr;
        Confirmation state = Confirmation::Unknown;
        QString tip;
    };
    void show(Marked& m, const FieldState& state);
    void showParameter(EntryRef parameter);
    void showPendingNow();

    Session& s_;
    QList<Marked> marked_;
    QTimer pendingDelay_;
};

}  // namespace orvex::ui

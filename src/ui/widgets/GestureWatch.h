#pragma once

// One gesture of the operator, for the undo history: from a mouse button's press to its
// release, or from a key's press to its release (auto-repeat included). A drag of a bar, a
// hold of a spin arrow or of an arrow key is then one step.

#include <QObject>

namespace orvex {
class ParameterHistory;
}

namespace orvex::ui {

class GestureWatch : public QObject {
    Q_OBJECT
public:
    // Watches every event of the application.
    explicit GestureWatch(ParameterHistory& history, QObject* parent = nullptr);
    ~GestureWatch() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ParameterHistory& history_;
    void endLater();

    int buttons_ = 0;
    quint64 serial_ = 0;  // a press since a release makes that release's end void
};

}  // namespace orvex::ui

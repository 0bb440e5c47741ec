#pragma once

#include <QAbstractButton>

namespace orvex::ui {

// A picture toggle button: draws its word or digit itself, black on light grey when up.
// Members of one group (a QButtonGroup) act as option buttons: Tab stops on the pressed one,
// the arrow keys choose among them.
class SSRibbon : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look {
        Standard,  // pressed: yellow on dark grey
        CamMode,   // pressed: cyan on dark grey
        Scene,     // pressed: black on cyan
    };

    SSRibbon(const QString& word, Look look, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(48, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateTabStops();

    Look look_;
};

}  // namespace orvex::ui

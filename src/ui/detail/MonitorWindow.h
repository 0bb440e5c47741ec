#pragma once

#include <QWidget>

class QLabel;

namespace orvex::ui {

// A one-line strip showing bytes as hexadecimal: the send monitor and the receive monitor.
class MonitorWindow : public QWidget {
    Q_OBJECT
public:
    // designRect: the window's outer rectangle in twips; labelWidth: the strip's, in twips.
    MonitorWindow(const QString& objectName, const QString& caption, const QString& labelName,
                  QRect designRect, int labelWidth, QWidget* parent = nullptr);

    // Replaces the text and repaints it before anything else happens.
    void showBytes(const QByteArray& bytes);
    QLabel* label() const { return label_; }

signals:
    // The strip was double-clicked: the traffic log opens.
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The monitors stay open until the program ends: the close box does nothing.
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* label_;
    int designLabelHeight_ = 0;
    int designHeight_ = 0;
};

}  // namespace orvex::ui

#pragma once

#include <QWidget>

class QTextBrowser;

namespace orvex::ui {

// The short manual shipped inside the program, read-only.
class ManualWindow : public QWidget {
    Q_OBJECT
public:
    // Where the manual is kept in the program's resources.
    static QString resourcePath();

    explicit ManualWindow(QWidget* parent = nullptr);
    QTextBrowser* text() const { return text_; }

private:
    QTextBrowser* text_;
};

}  // namespace orvex::ui

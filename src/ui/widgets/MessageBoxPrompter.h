#pragma once

#include <QString>

#include "link/Prompter.h"

class QWidget;

namespace orvex::ui {

// Message boxes on screen, modal, in the panel's four box types.
class MessageBoxPrompter : public Prompter {
public:
    Answer MsgBox(const QString& text, Type type, const QString& title) override;
    void setParent(QWidget* parent) { parent_ = parent; }

    // What a window manager's title bar takes besides the caption: the icon, the buttons and
    // their margins (some 20 pixels each), and a caption set in bold.
    static constexpr int kTitleBarExtra = 110;
    // The width a box needs so that its caption shows whole in the title bar.
    static int titleBarWidth(const QString& title);

private:
    QWidget* parent_ = nullptr;
};

}  // namespace orvex::ui

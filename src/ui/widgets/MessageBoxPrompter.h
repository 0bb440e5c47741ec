#pragma once

#include "link/Prompter.h"

class QWidget;

namespace orvex::ui {

// Message boxes on screen, modal, in the panel's four box types.
class MessageBoxPrompter : public Prompter {
public:
    Answer MsgBox(const QString& text, Type type, const QString& title) override;
    void setParent(QWidget* parent) { parent_ = parent; }

private:
    QWidget* parent_ = nullptr;
};

}  // namespace orvex::ui

#pragma once

#include <QString>

namespace orvex {

// Every message box of the panel goes through this, so tests can script the answers.
class Prompter {
public:
    // Box types: buttons plus icon, as the panel's texts were written for.
    enum Type {
        Plain = 0,         // OK only, no icon
        Question = 33,     // OK and Cancel, question icon
        Exclamation = 48,  // OK only, exclamation icon
        Information = 64,  // OK only, information icon
        SaveQuestion = 35,  // Yes, No and Cancel, question icon: save first, go on, or stop
    };
    enum Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

    virtual ~Prompter() = default;

    // Shows the box modally and returns the button chosen.
    virtual Answer MsgBox(const QString& text, Type type, const QString& title) = 0;
};

// The title every box carries unless it names its own.
inline QString AppTitle() {
    return QStringLiteral("Orvex Control");
}

}  // namespace orvex

#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "link/Prompter.h"

namespace orvex::test {

// Records every box and answers from a script (OK when the script is empty).
class ScriptedPrompter : public Prompter {
public:
    struct Box {
        QString text;
        Type type;
        QString title;
    };

    Answer MsgBox(const QString& text, Type type, const QString& title) override {
        boxes << Box{text, type, title};
        if (whileOpen)
            whileOpen();
        return answers.isEmpty() ? Ok : answers.takeFirst();
    }

    QStringList texts() const {
        QStringList out;
        for (const Box& b : boxes)
            out << b.text;
        return out;
    }

    QList<Box> boxes;
    QList<Answer> answers;
    // Runs while a box is "open", to see what the panel does meanwhile.
    std::function<void()> whileOpen;
};

}  // namespace orvex::test

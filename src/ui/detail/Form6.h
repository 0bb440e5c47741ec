#pragma once

#include <QWidget>

#include "widgets/ControlArray.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace orvex {
class Session;
}

namespace orvex::ui {

class Form1;

// The set-up dialog: camera system, port, speed and control mode, applied with a port restart.
class Form6 : public QWidget {
    Q_OBJECT
public:
    Form6(Session& session, Form1& main, QWidget* parent = nullptr);

    // Runs once, the first time the dialog is shown.
    void Form_Load();
    bool loaded() const { return loaded_; }

    void Option1_Click(int Index);
    void Option2_Click(int Index);
    void Option3_Click(int Index);
    void Option4_Click(int Index);
    void Ok_Click();
    void Chancel_Click();

    QString NewSystem, NewPort, NewSpeed, NewMode;

    QGroupBox *Frame1, *Frame2, *Frame3, *Frame4;
    OptionArray<QRadioButton> Option1{this}, Option2{this}, Option3{this}, Option4{this};
    QPushButton* Ok;
    QPushButton* Chancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Session& s_;
    Form1& main_;
    bool loaded_ = false;
};

}  // namespace orvex::ui

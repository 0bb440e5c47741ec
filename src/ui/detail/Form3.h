#pragma once

#include <QWidget>

#include "widgets/ControlArray.h"
#include "widgets/SSRibbon.h"

class QGroupBox;
class QPushButton;

namespace orvex {
class Session;
}

namespace orvex::ui {

class Form1;

// The store dialog: picks the scene that the working set is stored into.
class Form3 : public QWidget {
    Q_OBJECT
public:
    Form3(Session& session, Form1& main, QWidget* parent = nullptr);

    void StoreScene_Click(int Index);
    void StoreOk_Click();
    void StoreChancel_Click();

    QGroupBox* StoreSceneFrm;
    OptionArray<SSRibbon> StoreScene{this};
    QPushButton* StoreOk;
    QPushButton* StoreChancel;

private:
    Session& s_;
    Form1& main_;
};

}  // namespace orvex::ui

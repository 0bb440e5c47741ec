/*
 * Lets the operator pick one of four scene buttons and store the working set under that number. A
 * click writes the number to StoreSceneNo in the session's table at once; StoreOk_Click later
 * reads it from there, not from the buttons, and the other button merely hides the window.
 */
#include "detail/Form3.h"

#include <QGroupBox>
#include <QPushButton>

#include "app/PanelActions.h"
#include "app/Session.h"
#include "main/Form1.h"
#include "widgets/Design.h"

namespace orvex::ui {

Form3::Form3(Session& session, Form1& main, QWidget* parent)
    : QWidget(parent, Qt::Window), s_(session), main_(main) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Store"));
    setColours(this, lightGrey(), Qt::black);
    styleFrames(this, lightGrey());
    setFont(sansFont(9.75));

    StoreSceneFrm = makeFrame(this, QStringLiteral("StoreSceneFrm"), QStringLiteral("SCENE FILE"),
                              twRect(240, 240, 3255, 975), sansFont(9.75));
    const int lefts[] = {240, 960, 1680, 2400};
    for (int n = 1; n <= 4; ++n) {
        auto* b = new SSRibbon(QString::number(n), SSRibbon::Look::Scene, StoreSceneFrm);
        b->setObjectName(memberName(QStringLiteral("StoreScene"), n));
        b->setGeometry(twRect(lefts[n - 1], 360, 615, 375));
        StoreScene.add(n, b);
    }
    // Checked before the click handler is attached, so this default does not write StoreSceneNo.
    StoreScene(1)->setChecked(true);
    StoreScene.onClick([this](int i) { StoreScene_Click(i); });

    StoreOk = new QPushButton(QStringLiteral("Ok"), this);
    StoreOk->setObjectName(QStringLiteral("StoreOk"));
    StoreOk->setGeometry(twRect(480, 1560, 1095, 375));
    StoreChancel = new QPushButton(QStringLiteral("Chancel"), this);
    StoreChancel->setObjectName(QStringLiteral("StoreChancel"));
    StoreChancel->setGeometry(twRect(2160, 1560, 1095, 375));
    connect(StoreOk, &QPushButton::clicked, this, &Form3::StoreOk_Click);
    connect(StoreChancel, &QPushButton::clicked, this, &Form3::StoreChancel_Click);

    placeWindow(this, 2865, 2685, 3750, 2220);
}

void Form3::StoreScene_Click(int Index) {
    s_.table.StoreSceneNo = static_cast<qint16>(Index);
}

void Form3::StoreOk_Click() {
    // The orvex:: prefix is needed: inside this class StoreScene alone names the button array. The
    // edit mark is reset only after the store call.
    orvex::StoreScene(s_, s_.table.StoreSceneNo);
    main_.SetEditMark(0);
    hide();
}

void Form3::StoreChancel_Click() {
    // A scene clicked before cancelling stays in StoreSceneNo, and the edit mark is left as it
    // was.
    hide();
}

}  // namespace orvex::ui

#include "detail/StoreSceneDialog.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>

#include "app/PanelActions.h"
#include "app/Session.h"
#include "widgets/Design.h"

namespace orvex::ui {

StoreSceneDialog::StoreSceneDialog(Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), s_(session) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Store"));
    setColours(this, lightGrey(), Qt::black);
    styleFrames(this, lightGrey());
    setFont(sansFont(9.75));

    QGroupBox* frame =
        makeFrame(this, QStringLiteral("StoreSceneFrm"), QStringLiteral("SCENE FILE"),
                  twRect(240, 240, 3255, 975), sansFont(9.75));
    const int lefts[] = {240, 960, 1680, 2400};
    for (int n = 1; n <= 4; ++n) {
        auto* b = new SSRibbon(QString::number(n), SSRibbon::Look::Scene, frame);
        b->setObjectName(memberName(QStringLiteral("StoreScene"), n));
        b->setGeometry(twRect(lefts[n - 1], 360, 615, 375));
        sceneGroup.add(n, b);
    }
    sceneGroup(1)->setChecked(true);
    sceneGroup.onClick([this](int i) { chooseScene(i); });

    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("StoreOk"));
    ok->setGeometry(twRect(480, 1560, 1095, 375));
    auto* cancel = new QPushButton(QStringLiteral("Chancel"), this);
    cancel->setObjectName(QStringLiteral("StoreChancel"));
    cancel->setGeometry(twRect(2160, 1560, 1095, 375));
    connect(ok, &QPushButton::clicked, this, &StoreSceneDialog::onStoreConfirmed);
    connect(cancel, &QPushButton::clicked, this, &StoreSceneDialog::onStoreCancelled);
    // Ok is the default: Enter stores into the scene chosen, unless Chancel has the focus;
    // Escape is Chancel, as in every dialog.
    ok->setDefault(true);
    ok->setAutoDefault(true);
    cancel->setAutoDefault(true);
    ok_ = ok;
    cancel_ = cancel;

    placeWindow(this, 2865, 2685, 3750, 2220);
}

void StoreSceneDialog::showScene(int scene) {
    sceneGroup.select(scene);
    // The keys act at once: the arrows choose another scene, Enter stores.
    if (SSRibbon* b = sceneGroup(scene))
        b->setFocus(Qt::OtherFocusReason);
}

void StoreSceneDialog::chooseScene(int scene) {
    s_.table.storeScene = static_cast<qint16>(scene);
}

void StoreSceneDialog::onStoreConfirmed() {
    StoreScene(s_, s_.table.storeScene);
    hide();
}

void StoreSceneDialog::onStoreCancelled() {
    hide();
}

void StoreSceneDialog::keyPressEvent(QKeyEvent* event) {
    // Not a QDialog (it is modeless and only hidden), so the keys of one are given here.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ok_->click();
            return;
        case Qt::Key_Escape:
            cancel_->click();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

}  // namespace orvex::ui

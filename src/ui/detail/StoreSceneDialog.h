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

// The store dialog: picks the scene that the working set is stored into.
class StoreSceneDialog : public QWidget {
    Q_OBJECT
public:
    explicit StoreSceneDialog(Session& session, QWidget* parent = nullptr);

    // Presses the scene button of the scene the dialog opens with.
    void showScene(int scene);
    void chooseScene(int scene);
    void onStoreConfirmed();
    void onStoreCancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Session& s_;
    OptionArray<SSRibbon> sceneGroup{this};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace orvex::ui

#include "app/ApiWindows.h"

#include <QLabel>

#include "api/PanelBackend.h"
#include "app/Session.h"
#include "main/Form1.h"

namespace orvex {

void ShowRemoteOperations(api::PanelBackend& backend, ui::Form1& main) {
    QObject::connect(&backend, &api::PanelBackend::workingSetReplaced, &main, [&main] {
        Session& s = main.session();
        const int scene = s.table.SceneNo[s.CurCam];
        if (!IsSceneSlot(scene))
            return;
        // Pressed from code: the button's click must not recall the scene once more.
        const ui::FillGuard::Scope filling = main.fillGuard().fill();
        main.LoadScene.select(scene);
    });
    QObject::connect(&backend, &api::PanelBackend::tableReplaced, &main, [&main] {
        Session& s = main.session();
        for (int n : main.CamSel.indices()) {
            if (QLabel* id = main.CamIDdsp(n))
                id->setEnabled(n == s.CurCam && s.rules().cameraSelection);
        }
        main.ShowCamIds();
        main.RefreshAll();
    });
}

}  // namespace orvex

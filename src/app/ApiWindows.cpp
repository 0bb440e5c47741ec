#include "app/ApiWindows.h"

#include <QLabel>
#include <QLineEdit>

#include "api/PanelBackend.h"
#include "app/Session.h"
#include "detail/Form2.h"
#include "main/Form1.h"

namespace orvex {

void ShowRemoteOperations(api::PanelBackend& backend, ui::Form1& main) {
    // The two text fields are the operator's entry lines (sent with their OK buttons), not
    // bound controls; a remote text is shown in them too.
    QObject::connect(&main.session().parameters, &ParameterService::changed, &main,
                     [&main](EntryRef p, int, const ParameterValue& v, Origin origin) {
                         const QString* text = std::get_if<QString>(&v);
                         if (origin != Origin::Remote || !text)
                             return;
                         if (p == EntryRef::title())
                             main.form2->TitleChr->setText(*text);
                         else if (p == EntryRef::cameraId())
                             main.form2->IdChr->setText(*text);
                     });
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

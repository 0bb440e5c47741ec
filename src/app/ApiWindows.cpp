#include "app/ApiWindows.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "api/PanelBackend.h"
#include "app/Session.h"
#include "detail/Form2.h"
#include "detail/Form4.h"
#include "main/Form1.h"

namespace orvex {

namespace {

// Every control from the table, without taking the working set afresh from its scene (which
// RefreshAll does, and which would throw the remote edits away).
void showTable(ui::Form1& main) {
    Session& s = main.session();
    main.RefreshMain();
    main.form2->RefreshSub1();
    main.form4->RefreshSub2();
    s.SendOnChange = 0;
    main.ApplyCamMode(s.table.work(Scene::CamMode, s.CurCam));
    s.SendOnChange = 1;
}

}  // namespace

void ShowRemoteChanges(api::PanelBackend& backend, ui::Form1& main) {
    Session& s = main.session();
    auto* pending = new QTimer(&main);
    pending->setSingleShot(true);
    pending->setInterval(0);
    QObject::connect(pending, &QTimer::timeout, &main, [&main] { showTable(main); });
    QObject::connect(&s.parameters, &ParameterService::changed, pending,
                     [pending](EntryRef, int, const ParameterValue&, Origin origin) {
                         if (origin == Origin::Remote && !pending->isActive())
                             pending->start();
                     });
    QObject::connect(&s.parameters, &ParameterService::editMarkChanged, &main,
                     [&main](bool shown) { main.SetEditMark(shown ? 1 : 0); });
    QObject::connect(&backend, &api::PanelBackend::workingSetReplaced, &main, [&main, pending] {
        pending->stop();
        main.RefreshMain();
        main.SetEditMark(main.session().parameters.editMark() ? 1 : 0);
    });
    QObject::connect(&backend, &api::PanelBackend::tableReplaced, &main, [&main, pending] {
        pending->stop();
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

#include "program/ApiWindows.h"

#include <QLabel>
#include <QLineEdit>

#include "api/PanelBackend.h"
#include "app/Session.h"
#include "detail/LensWindow.h"
#include "main/MainWindow.h"

namespace orvex {

namespace {

QString member(const char* name, int index) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

}  // namespace

void ShowRemoteOperations(api::PanelBackend& backend, ui::MainWindow& main) {
    // The two text fields are the operator's entry lines (sent with their OK buttons), not
    // bound controls; a remote text is shown in them too.
    QObject::connect(
        &main.session().parameters, &ParameterService::changed, &main,
        [&main](EntryRef p, int, const ParameterValue& v, Origin origin) {
            const QString* text = std::get_if<QString>(&v);
            if (origin != Origin::Remote || !text)
                return;
            const char* field = p == EntryRef::title()      ? "TitleChr"
                                : p == EntryRef::cameraId() ? "IdChr"
                                                            : nullptr;
            if (!field)
                return;
            if (auto* line = main.lensWindow()->findChild<QLineEdit*>(QLatin1String(field)))
                line->setText(*text);
        });
    // The working set is its scene again: the refresh presses the scene's button, as the
    // scene buttons leave it.
    QObject::connect(&backend, &api::PanelBackend::workingSetReplaced, &main,
                     [&main] { main.RefreshAll(); });
    QObject::connect(&backend, &api::PanelBackend::tableReplaced, &main, [&main](Origin origin) {
        Session& s = main.session();
        for (int n = 1; n < kCameras; ++n) {
            if (auto* id = main.findChild<QLabel*>(member("CamIDdsp", n)))
                id->setEnabled(n == s.CurCam && s.rules().cameraSelection);
        }
        main.ShowCamIds();
        main.refreshAll(origin);
    });
}

}  // namespace orvex

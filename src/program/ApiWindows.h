#pragma once

namespace orvex::api {
class PanelBackend;
}
namespace orvex::ui {
class MainWindow;
}

namespace orvex {

// What the windows do beyond following each parameter's change (their bindings and entry lines
// show remote changes themselves): after a remote scene recall or clear the scene buttons show
// the chosen scene; after another camera or a loaded file every window is refreshed from the
// table, as the camera buttons and File > Load do.
void ShowRemoteOperations(api::PanelBackend& backend, ui::MainWindow& main);

}  // namespace orvex

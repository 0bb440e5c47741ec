#pragma once

namespace orvex::api {
class PanelBackend;
}
namespace orvex::ui {
class Form1;
}

namespace orvex {

// The windows follow what remote clients change: a remote set shows in its control at once
// (several in one event-loop turn are shown together), a replaced working set or table is
// shown again the way the windows' own buttons show it, and the edit mark follows the
// parameter service.
void ShowRemoteChanges(api::PanelBackend& backend, ui::Form1& main);

}  // namespace orvex

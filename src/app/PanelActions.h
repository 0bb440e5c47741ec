#pragma once

// The operations on whole sets that the windows' buttons and menus and the control API share.
// None of them asks the operator: the menus ask first, remote clients confirm in the request.
// The ones that disturb the picture go through the on-air guard first (origin says who asks):
// they return nullopt when done, and why, having done nothing, when it holds them.
// Each changes the table, keeps the edit mark in the parameter service and queues its frames;
// showing the result is the caller's business.

#include <QList>
#include <QString>

#include "app/FadeEngine.h"

namespace orvex {

class Session;

// Camera, Read: every register requested; the answers land in the table as they come. The
// working set is no longer what a scene holds, so the edit mark shows.
void ReadAllSettings(Session& s);
// Camera, Write: the current camera's whole table.
[[nodiscard]] SetResult WriteAllSettings(Session& s, Origin origin);
// Camera, Set: the camera stores its settings in its EEPROM.
void StoreSettingsInCamera(Session& s);

// Scene memory of the current camera. Recall (1-4) makes the scene the working set and sends
// it; store copies the working set into a scene; clear goes back to the chosen scene; preset
// puts the factory preset into the working set. Scenes outside 1-4 are ignored.
[[nodiscard]] SetResult RecallScene(Session& s, int scene, Origin origin);
void StoreScene(Session& s, int scene);
[[nodiscard]] SetResult ClearScene(Session& s, Origin origin);
[[nodiscard]] SetResult PresetScene(Session& s, Origin origin);
// The working set taken afresh from the chosen scene, as after another camera or a file.
void ReloadWorkingSet(Session& s);

// A fade of the current camera's working set to scene (1-4) over durationMs (FadeEngine's
// bounds) instead of the recall's jump: the scene becomes the chosen one at once, its switches
// and choices are set in the order a recall sends them, its numbers move. origin Operator makes
// it one undo step. Returns the fade's number, 0 when it could not start; *held says why when
// the on-air guard held it. The guard asks before RecallScene's jump, and before a fade only
// when a switch or choice it sets at once would be asked about on its own (bars, the camera
// mode): a fade that moves numbers only is the safe way to change a camera on air.
int FadeToScene(Session& s, int scene, int durationMs, Origin origin, SetResult* held = nullptr);
// A scene's settings of camera cam in the order a recall sends them (the registers' order).
QList<FadeTarget> SceneTargets(const ParamTable& t, int cam, int scene);

enum class AutoSetup { White, Black, Shading };
// The address of the automatic set-up's request in group 40.
quint8 AutoSetupRequest(AutoSetup which);
[[nodiscard]] SetResult StartAutoSetup(Session& s, AutoSetup which, Origin origin);

// Multi-camera mode: camera 1-8 becomes the one every window and command works on, with its
// working set taken from its chosen scene. False, changing nothing, for another number.
bool SelectCamera(Session& s, int camera);

}  // namespace orvex

/*
 * Carries out the panel's whole-set operations on a Session's current camera. An operation that
 * goes through the on-air guard asks it before touching the table, so a held request leaves table,
 * edit mark and queue as they were. Scene operations change the working set, slot 0 of the
 * camera's scenes, first and then send it as a block through s.blocks, since the senders read the
 * table. A fade hands its targets to the fade engine instead of copying the scene.
 */
#include "app/PanelActions.h"

#include "app/RegisterTransfer.h"
#include "app/Session.h"

namespace orvex {

void ReadAllSettings(Session& s) {
    s.readCamera();
    s.parameters.setEditMark(true);
}

SetResult WriteAllSettings(Session& s, Origin origin) {
    if (SetResult held = s.onAir.permit(OnAirAction::BlockWrite, origin))
        return held;
    s.blocks.run(BlockKind::Write, [&s] {
        SendMainSettings(s.link, s.table, s.currentCamera);
        SendSub1Settings(s.link, s.table, s.currentCamera);
        SendSub2Settings(s.link, s.table, s.currentCamera);
    });
    return std::nullopt;
}

void StoreSettingsInCamera(Session& s) {
    s.link.QueueStoreCommand();
}

SetResult RecallScene(Session& s, int scene, Origin origin) {
    // The range test comes before the guard, so the operator is not asked about a scene that does
    // not exist.
    if (!IsSceneSlot(scene))
        return Rejection{Rejection::OutOfRange,
                         QStringLiteral("scene %1 is not 1 to 4").arg(scene)};
    if (SetResult held = s.onAir.permit(OnAirAction::SceneRecall, origin, scene))
        return held;
    // CopyScene takes the destination before the source: recalling scene 3 copies slot 3 into slot
    // 0. Both table changes must precede the block, which would otherwise send the old working
    // set.
    s.table.chosenScenes[s.currentCamera] = static_cast<qint16>(scene);
    s.table.CopyScene(s.currentCamera, 0, scene);
    s.parameters.setEditMark(false);
    s.blocks.run(
        BlockKind::Scene, [&s] { SendMainSettings(s.link, s.table, s.currentCamera); }, scene);
    return std::nullopt;
}

void StoreScene(Session& s, int scene) {
    if (IsSceneSlot(scene))
        s.table.CopyScene(s.currentCamera, scene, 0);
    s.parameters.setEditMark(false);
}

SetResult ClearScene(Session& s, Origin origin) {
    if (SetResult held = s.onAir.permit(OnAirAction::SceneClear, origin))
        return held;
    ReloadWorkingSet(s);
    // CLEAR sends the stored scene again as a whole: a scene send the operator can stop.
    const int scene = s.table.chosenScenes[s.currentCamera];
    // With no valid chosen scene the reload above changed nothing, so the working set goes out as
    // it stands and the block carries scene number 0.
    s.blocks.run(
        BlockKind::Scene, [&s] { SendMainSettings(s.link, s.table, s.currentCamera); },
        IsSceneSlot(scene) ? scene : 0);
    s.parameters.setEditMark(false);
    return std::nullopt;
}

SetResult PresetScene(Session& s, Origin origin) {
    if (SetResult held = s.onAir.permit(OnAirAction::ScenePreset, origin))
        return held;
    s.table.presetWorkingSet(s.currentCamera);
    s.blocks.run(BlockKind::Preset, [&s] { SendMainSettings(s.link, s.table, s.currentCamera); });
    // The chosen scene's number stays as it was, so a later clear returns from the preset to that
    // scene.
    s.parameters.setEditMark(true);
    return std::nullopt;
}

void ReloadWorkingSet(Session& s) {
    const int scene = s.table.chosenScenes[s.currentCamera];
    if (IsSceneSlot(scene))
        s.table.CopyScene(s.currentCamera, 0, scene);
}

QList<FadeTarget> SceneTargets(const ParamTable& t, int cam, int scene) {
    QList<FadeTarget> out;
    if (!IsSceneSlot(scene) || cam < 0 || cam >= kCameras)
        return out;
    bool taken[kSceneEntries] = {};
    for (const FieldRow& f : kFieldRows) {
        if (f.entry.kind != EntryRef::SceneEntry || taken[f.entry.index])
            continue;
        // An entry that occurs in several field rows is taken at its first row only, which gives
        // one target per entry and keeps the row order.
        taken[f.entry.index] = true;
        out.append({f.entry, t.at(f.entry.scene(), cam, scene)});
    }
    return out;
}

int FadeToScene(Session& s, int scene, int durationMs, Origin origin, SetResult* held) {
    // This return leaves *held untouched, so a caller can tell a bad scene or duration from a fade
    // the guard held.
    if (!IsSceneSlot(scene) || durationMs <= 0)
        return 0;
    FadePlan plan;
    plan.camera = s.currentCamera;
    plan.targets = SceneTargets(s.table, s.currentCamera, scene);
    plan.durationMs = durationMs;
    plan.origin = origin;
    plan.scene = scene;
    if (SetResult why = s.onAir.permitFade(plan)) {
        if (held)
            *held = why;
        return 0;
    }
    return s.fades.start(plan);
}

quint8 AutoSetupRequest(AutoSetup which) {
    switch (which) {
        case AutoSetup::White:
            return 0x10;
        case AutoSetup::Black:
            return 0x20;
        case AutoSetup::Shading:
            return 0x30;
    }
    return 0;
}

SetResult StartAutoSetup(Session& s, AutoSetup which, Origin origin) {
    const OnAirAction action = which == AutoSetup::White   ? OnAirAction::AutoWhite
                               : which == AutoSetup::Black ? OnAirAction::AutoBlack
                                                           : OnAirAction::AutoShading;
    if (SetResult held = s.onAir.permit(action, origin))
        return held;
    s.link.QueueReadFrame(kAutoSetupGroup, AutoSetupRequest(which));
    emit s.autoSetupRequested(AutoSetupRequest(which));
    return std::nullopt;
}

bool SelectCamera(Session& s, int camera) {
    if (camera < 1 || camera >= kCameras)
        return false;
    s.table.chosenCamera = static_cast<qint16>(camera);
    // ReloadWorkingSet looks up the chosen scene through currentCamera, so the new number must be
    // in place before it runs.
    s.currentCamera = s.table.chosenCamera;
    ReloadWorkingSet(s);
    s.parameters.setEditMark(false);
    return true;
}

}  // namespace orvex

#pragma once

// Giving cameras of the multi-camera unit the look of another: the groups of settings an
// operator matches, the differences per target camera before anything is sent, and the copy
// of the differing values only, at once or as a fade. Each target's copy is one fade of the
// fade engine, so an operator's copy is one undo step on each target's history.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "app/ParameterService.h"

namespace orvex {

class Session;

enum class MatchGroup : quint8 { Paint, Master, Detail, Gamma, Shutter, Iris, Gain };

struct MatchGroupRow {
    MatchGroup group;
    const char* name;   // in the control API: "paint"
    const char* label;  // for people: "Paint (gains and blacks)"
    const EntryRef* entries;
    int count;
};

// Every group, in the order the dialog lists them.
const QList<MatchGroupRow>& MatchGroups();
const MatchGroupRow* FindMatchGroup(const QString& name);
QStringList MatchGroupNames();

struct MatchDifference {
    EntryRef entry;
    int now = 0;     // the target's value
    int copied = 0;  // the source's value
    QString label;   // "R gain"
    QString nowText;
    QString copiedText;  // as the windows show them
};

struct MatchOutcome {
    int camera = 0;
    int fade = 0;  // the fade's number; 0 when nothing differed or the target was held
    QList<MatchDifference> sent;
    QList<std::pair<EntryRef, Rejection>> refused;
};

// Why a copy cannot be made, or nothing: the multi-camera mode, cameras 1-8, targets other than
// the source, at least one target and one group.
std::optional<Rejection> CheckMatch(const Session& s, int source, const QList<int>& targets,
                                    const QList<MatchGroup>& groups);

// Where target differs from source in the groups, in the order a recall sends the settings.
QList<MatchDifference> MatchDifferences(const Session& s, int source, int target,
                                        const QList<MatchGroup>& groups);

// Copies the differing values of each target (checked with CheckMatch first), at once when
// durationMs is 0, else as a fade of that length (FadeEngine's bounds). A target the on-air
// guard holds gets nothing: every difference is refused with the guard's reason.
QList<MatchOutcome> MatchCameras(Session& s, int source, const QList<int>& targets,
                                 const QList<MatchGroup>& groups, int durationMs, Origin origin);

}  // namespace orvex

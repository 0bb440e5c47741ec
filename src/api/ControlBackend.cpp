/*
 * Turns the API's enums into the fixed words clients see, turns an operation's word back into its
 * enum, and gives the answers of a backend that neither fades nor copies. Operations go through a
 * single table, which the lookups in both directions and the list of operations share, so they
 * cannot disagree. The other enums use switches or an array, with the word fixed beside the value.
 * Clients compare these words, so changing one changes the protocol.
 */
#include "api/ControlBackend.h"

namespace orvex::api {

// The switch has no default, so a compiler that checks enum switches can point out a code added
// without a word. The return after it catches values outside the enum and reports them as a plain
// failure.
QString ErrorCodeName(ErrorCode code) {
    switch (code) {
        case ErrorCode::Malformed:
            return QStringLiteral("malformed");
        case ErrorCode::UnknownOperation:
            return QStringLiteral("unknown_operation");
        case ErrorCode::UnknownParameter:
            return QStringLiteral("unknown_parameter");
        case ErrorCode::WrongType:
            return QStringLiteral("wrong_type");
        case ErrorCode::OutOfRange:
            return QStringLiteral("out_of_range");
        case ErrorCode::NotAvailable:
            return QStringLiteral("not_available");
        case ErrorCode::NotAllowed:
            return QStringLiteral("not_allowed");
        case ErrorCode::NotConfirmed:
            return QStringLiteral("not_confirmed");
        case ErrorCode::TooLarge:
            return QStringLiteral("too_large");
        case ErrorCode::TooFast:
            return QStringLiteral("too_fast");
        case ErrorCode::TooManyClients:
            return QStringLiteral("too_many_clients");
        case ErrorCode::Failed:
            return QStringLiteral("failed");
        case ErrorCode::OnAir:
            return QStringLiteral("on_air");
    }
    return QStringLiteral("failed");
}

// None gives an empty string while NoTally gives a word, so a caller can tell a panel that hears
// no mixer from a camera without tally.
QString TallyName(Tally tally) {
    switch (tally) {
        case Tally::None:
            return QString();
        case Tally::NoTally:
            return QStringLiteral("no_tally");
        case Tally::Off:
            return QStringLiteral("off");
        case Tally::Preview:
            return QStringLiteral("preview");
        case Tally::Programme:
            return QStringLiteral("programme");
    }
    return QString();
}

QString OriginName(Origin origin) {
    switch (origin) {
        case Origin::Operator:
            return QStringLiteral("operator");
        case Origin::Remote:
            return QStringLiteral("remote");
        case Origin::CameraAnswer:
            return QStringLiteral("camera");
        case Origin::Refresh:
            return QStringLiteral("refresh");
        case Origin::File:
            return QStringLiteral("file");
    }
    return QStringLiteral("operator");
}

QString KindName(ParameterKind kind) {
    switch (kind) {
        case ParameterKind::Number:
            return QStringLiteral("number");
        case ParameterKind::Choice:
            return QStringLiteral("choice");
        case ParameterKind::OnOff:
            return QStringLiteral("onoff");
        case ParameterKind::Text:
            return QStringLiteral("text");
    }
    return QStringLiteral("number");
}

QString ConfirmationName(Confirmation state) {
    return ConfirmationWord(state);
}

// The stage is the index into the array, so the words must stay in the order of
// OperationEvent::Stage: Done is 2 and picks "done". A stage inserted in the enum needs its word
// at the same position.
QString StageName(OperationEvent::Stage stage) {
    static const char* const names[] = {"doing", "progress", "done", "failed", "cancelled"};
    return QLatin1String(names[stage]);
}

namespace {

struct OperationNameRow {
    Operation operation;
    const char* name;
};

// Row order is also the order AllOperations() returns, and so the order of the generated
// documentation table. An operation without a row would have an empty name and could not be
// requested by name.
const OperationNameRow kOperationNames[] = {
    {Operation::CameraSelect, "camera.select"}, {Operation::SceneRecall, "scene.recall"},
    {Operation::SceneStore, "scene.store"},     {Operation::SceneClear, "scene.clear"},
    {Operation::ScenePreset, "scene.preset"},   {Operation::AutoWhite, "auto.white"},
    {Operation::AutoBlack, "auto.black"},       {Operation::AutoShading, "auto.shading"},
    {Operation::BlockRead, "block.read"},       {Operation::BlockWrite, "block.write"},
    {Operation::EepromStore, "eeprom.store"},   {Operation::FileSave, "file.save"},
    {Operation::FileLoad, "file.load"},         {Operation::CameraCopy, "camera.copy"},
    {Operation::BlockCancel, "block.cancel"},
};

}  // namespace

QString OperationName(Operation operation) {
    for (const auto& row : kOperationNames)
        if (row.operation == operation)
            return QString::fromLatin1(row.name);
    return QString();
}

// The match is exact and case-sensitive: "scene.recall" finds SceneRecall, "Scene.Recall" gives
// nullopt.
std::optional<Operation> OperationFromName(const QString& name) {
    for (const auto& row : kOperationNames)
        if (name == QLatin1String(row.name))
            return row.operation;
    return std::nullopt;
}

// Built from the table on the first call and kept until the program ends, so callers may hold the
// reference.
const QList<Operation>& AllOperations() {
    static const QList<Operation> all = [] {
        QList<Operation> list;
        for (const auto& row : kOperationNames)
            list.append(row.operation);
        return list;
    }();
    return all;
}

// An operation not listed here counts as needing no confirmation, so a new one that overwrites a
// whole set must be added by hand.
bool NeedsConfirmation(Operation operation) {
    switch (operation) {
        case Operation::SceneStore:
        case Operation::BlockRead:
        case Operation::BlockWrite:
        case Operation::EepromStore:
        case Operation::FileSave:
        case Operation::FileLoad:
        case Operation::CameraCopy:
            return true;
        default:
            return false;
    }
}

bool TakesScene(Operation operation) {
    return operation == Operation::SceneRecall || operation == Operation::SceneStore;
}

// Used by a backend that does not override it. The variant then holds the Failure, so callers must
// test which alternative it has before reading a fade number.
std::variant<int, Failure> ControlBackend::fadeToScene(int, int, double, bool) {
    return Failure{ErrorCode::NotAvailable, QStringLiteral("this panel does not fade")};
}

std::variant<QList<CopyTarget>, Failure> ControlBackend::copy(const CopyRequest&) {
    return Failure{ErrorCode::NotAvailable, QStringLiteral("this panel does not copy cameras")};
}

}  // namespace orvex::api

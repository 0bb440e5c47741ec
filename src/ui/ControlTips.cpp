/*
 * Builds the tooltip texts for the controls of one window and makes each text afresh when its
 * tooltip is about to show. The constructor indexes the window's widgets by name, then turns
 * binding rows and command rows into closures kept per widget in tips_. A binding closure reads
 * the session when it is called, while a command closure returns a fixed text. The event filter
 * runs a widget's closure on a ToolTip event, and a change of confirmed state runs those of the
 * controls it concerns. Session and binding rows are held by reference, so both must outlive the
 * ControlTips object.
 */
#include "ControlTips.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLineEdit>

#include "app/Session.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterText.h"
#include "widgets/Design.h"

namespace orvex::ui {

namespace {

// The main window's commands.
constexpr CommandTip kMainCommands[] = {
    {"CamSel", "Control camera %1 of the multi-camera unit: every window shows and sends to it"},
    {"LoadScene",
     "Load scene %1 into the working set and send it to the camera (Ctrl+%1); with a fade "
     "time set beside SCENE FILE, fade to it (Ctrl+Shift+%1 fades always)"},
    {"SceneFadeTime",
     "Fade time of the scene buttons: 0 loads a scene at once, as designed; 0.1 to 60 s "
     "moves the bars to it over that time"},
    {"Command1",
     "PRESET: the main window's default settings into the working set, sent to the "
     "camera"},
    {"SceneClear", "CLEAR: back to the scene last loaded, sent to the camera again"},
    {"SceneStore",
     "STORE: keep the working set in one of the four scenes (File, Save writes "
     "them to the data file)"},
    {"AutoWhite", "Automatic white balance: the camera balances on the white it sees"},
    {"AutoBlack", "Automatic black balance: close the lens first"},
    {"AutoShad", "Automatic shading: the camera evens out the picture's brightness or colour"},
    {"Sub1", "Open detail window 1: iris gate, ID and title, lens, lock scan and shutter"},
    {"Sub2", "Open detail window 2: shading, gamma, knee, white clip and genlock"},
    {"StatusCancel",
     "Stop the running operation or fade (Esc): frames not yet sent are dropped, what was "
     "sent stays sent"},
};

constexpr CommandTip kLensCommands[] = {
    {"IdOkSw", "Send the camera ID typed beside it to the camera and keep it for this camera"},
    {"TtOkSw", "Send the title typed beside it to the camera"},
    {"Exit", "Close detail window 1"},
};

// The main window has a Command1 too, with another meaning, so a row counts only together with the
// window name that PanelCommandTips() pairs its table with.
constexpr CommandTip kProcessCommands[] = {
    {"Command1", "Close detail window 2"},
};

constexpr CommandTip kStoreCommands[] = {
    {"StoreScene", "Store the working set into scene %1"},
    {"StoreOk", "Store the working set into the scene chosen above"},
    {"StoreChancel", "Close without storing"},
};

// Only the Option1 text carries %1, so its members differ by index: Option1(3) reads COM3. The
// members of each other option group share one text.
constexpr CommandTip kSetupCommands[] = {
    {"Option1", "The serial port the camera's unit is on (COM%1)"},
    {"Option2", "The line speed to the camera's unit"},
    {"Option3", "The camera's television system"},
    {"Option4",
     "The unit between the panel and the camera: standard 2-way, multi-camera or "
     "special 1-way"},
    {"Ok", "Apply these settings, keep them in ORVX.INI and open the port again"},
    {"Chancel", "Close without changing anything"},
};

constexpr CommandTip kPreferencesCommands[] = {
    {"networkLine",
     "A serial device server instead of the local port: tcp://host:port (raw) or "
     "rfc2217://host:port; empty for the local port"},
    {"paceByTick",
     "Send one frame per 40 ms tick, as the timers of old did, instead of as soon "
     "as the camera has answered"},
    {"ok", "Take these preferences into use and keep them for the next start"},
    {"cancel", "Close without changing anything"},
};

constexpr CommandTip kTrafficCommands[] = {
    {"cameraFilter", "Show the exchanges of one camera only"},
    {"registerFilter", "Show the exchanges of one register only"},
    {"resultFilter", "Show only exchanges with this outcome"},
    {"pauseButton", "Hold the list still while the exchanges go on being recorded"},
    {"clearButton", "Empty the list"},
    {"copyButton", "Copy the chosen rows as text"},
    {"exportButton", "Save the list as a CSV file"},
    {"logSwitch", "Also write every exchange to the traffic log file"},
    {"trafficView", "Every exchange on the line, newest last, in words"},
};

// Handed out by MenuTips() and not listed in PanelCommandTips(), so a caller that wants both has
// to ask for both.
constexpr CommandTip kMenuItems[] = {
    {"trafficItem", "Every exchange on the line as one row in words"},
    {"Load", "Read the data file ORVX.DAT into the panel; nothing is sent (Ctrl+L)"},
    {"Save", "Write the scenes, the detail windows' settings and the IDs to ORVX.DAT (Ctrl+S)"},
    {"preferencesItem", "The panel's own preferences: network line and pacing"},
    {"END", "Close the port and end the program"},
    {"BlockRead", "Ask the camera for all its settings (Ctrl+R)"},
    {"BlockWrite", "Send the working set and the detail windows' settings to the camera (Ctrl+W)"},
    {"MemorySet", "Make the camera keep its current settings in its own EEPROM"},
    {"matchItem",
     "Copy one camera's look to others of the multi-camera unit: the differences first, "
     "then only those, at once or as a fade"},
};

// Taking the array by reference lets N be deduced, which puts last one past the final row. The
// result only points into rows, so the array must outlive it, as the static tables above do.
template <std::size_t N>
CommandTips tips(const char* window, const CommandTip (&rows)[N]) {
    return {window, std::begin(rows), std::end(rows)};
}

// "WhiteBalSel(2)" -> "WhiteBalSel", 2; a plain name gives index -1. By hand: it runs for
// every widget of every window at start-up.
QString arrayName(const QString& name, int* index) {
    *index = -1;
    const qsizetype open = name.lastIndexOf(QLatin1Char('('));
    // The last test asks for at least one character between the brackets: in "A()" open is 1 and
    // the size 3, so 1 + 2 >= 3 returns the whole name as a plain one.
    if (open < 0 || !name.endsWith(QLatin1Char(')')) || open + 2 >= name.size())
        return name;
    int n = 0;
    for (qsizetype i = open + 1; i < name.size() - 1; ++i) {
        const QChar c = name.at(i);
        // Testing n before the multiplication keeps it in range: the largest value let through,
        // 100000, grows to at most 1000009. A non-digit or a larger number returns the full name
        // with *index still -1, since it is set only after the loop.
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || n > 100'000)
            return name;
        n = n * 10 + (c.unicode() - '0');
    }
    *index = n;
    return name.left(open);
}

// Null is allowed and gives an empty word, because qobject_cast passes null through. The option
// tips rely on this when no member stands for the current value.
QString buttonWord(QWidget* w) {
    auto* b = qobject_cast<QAbstractButton*>(w);
    return b ? b->text().simplified() : QString();
}

}  // namespace

QList<CommandTips> PanelCommandTips() {
    return {tips("Form1", kMainCommands),           tips("Form2", kLensCommands),
            tips("Form4", kProcessCommands),        tips("Form3", kStoreCommands),
            tips("Form6", kSetupCommands),          tips("PreferencesDialog", kPreferencesCommands),
            tips("trafficWindow", kTrafficCommands)};
}

CommandTips MenuTips() {
    return tips("menus", kMenuItems);
}

QString ParameterTip(const Binding& row, int value, TvSystem system, const QString& memberWord,
                     const QString& chosenWord) {
    const ParameterRow& p = ParameterOf(row.parameter);
    QString tip = QString::fromUtf8(p.meaning);
    // Limits and current value go through the same formatter with the same television system, so
    // the figures in a tip can be compared with each other.
    auto shown = [&](int v) { return ShownText(p, v, system).trimmed(); };
    switch (row.kind) {
        case ControlKind::Bar:
        case ControlKind::Spin:
            // One arg() call with three strings fills the markers in a single pass, so a percent
            // sign and digit inside a shown value is not taken for a marker.
            tip += QStringLiteral("\nFrom %1 to %2, now %3")
                       .arg(shown(ParameterMinimum(p)), shown(ParameterMaximum(p)), shown(value));
            break;
        case ControlKind::Options:
            if (!memberWord.isEmpty())
                tip += QStringLiteral("\nThis button: %1").arg(memberWord);
            // Without a caption for the chosen member the line falls back to the value's own text,
            // so it is not left blank.
            tip += QStringLiteral("\nNow %1").arg(chosenWord.isEmpty() ? shown(value) : chosenWord);
            break;
        case ControlKind::Check:
            tip += value ? QStringLiteral("\nNow on") : QStringLiteral("\nNow off");
            break;
        case ControlKind::Text:
            tip += QStringLiteral("\nOk beside it sends what is typed here");
            break;
    }
    return tip;
}

ControlTips::ControlTips(Session& session, QWidget* window, const BindingTable* rows,
                         const CommandTips* commands)
    : QObject(window), s_(session), window_(window) {
    // The window's widgets by name, looked through once: an option group's members under the
    // group's name with their index, a plain control with index -1. Those of the windows it
    // owns are theirs: the main window's "Command1" is not detail window 2's.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window)
            continue;
        int index = -1;
        const QString name = arrayName(w->objectName(), &index);
        if (!name.isEmpty())
            named_[name].append({w, index});
    }
    if (rows) {
        for (const Binding* row = rows->first; row != rows->last; ++row)
            addRow(*row);
    }
    if (!commands)
        return;
    // Commands come after the binding rows, and add() replaces an earlier entry, so a widget named
    // in both tables ends up with the command's text.
    for (const CommandTip* c = commands->first; c != commands->last; ++c) {
        // A name that no widget carries gives an empty list, and the row is passed over without a
        // message.
        for (const Named& n : named_.value(QLatin1String(c->control))) {
            QString text = QString::fromUtf8(c->text);
            // A widget named LoadScene(3) gets "Load scene 3" and "Ctrl+3", since arg() replaces
            // every %1 in the text. A plain control has index -1 and keeps its text as written.
            if (n.index >= 0 && text.contains(QLatin1String("%1")))
                text = text.arg(n.index);
            add(n.widget, [text] { return text; });
        }
    }
}

int ControlTips::valueOf(const Binding& row) const {
    return s_.parameters.number(row.parameter);
}

// Parameters that ConfirmedState does not keep return with the tip unchanged. For the others the
// state is looked up for the camera current at the time of the call.
QString ControlTips::withState(const Binding& row, QString tip) const {
    // Whether the camera holds the value, as the value label's tip says it too.
    if (ConfirmedState::kept(row.parameter)) {
        tip += QLatin1Char('\n') +
               ConfirmationText(s_.confirmed.state(row.parameter, s_.parameters.currentCamera()));
    }
    return tip;
}

void ControlTips::followState(const Binding& row, QWidget* control) {
    if (!ConfirmedState::kept(row.parameter))
        return;
    // Callers run add() first, so every widget listed here has an entry in tips_; without one,
    // tipFor() would blank its tooltip. The QPointer turns null when the widget is destroyed, and
    // the loop below then skips it.
    stated_.append({row.parameter, control});
    // The first control makes the one connection. Its handler walks stated_ at each signal, so
    // controls appended later are served as well, and a second connection would only repeat the
    // work.
    if (stated_.size() > 1)
        return;
    // The tooltip is made again as it shows; this keeps the one a control holds meanwhile true.
    connect(&s_.confirmed, &ConfirmedState::stateChanged, this,
            [this](EntryRef p, int camera, const FieldState&) {
                // The tips speak of the current camera only, so a change at another one alters no
                // text.
                if (camera != s_.parameters.currentCamera())
                    return;
                // There is no early exit on a match, because the members of an option group are
                // all listed under the same parameter.
                for (const auto& [parameter, w] : std::as_const(stated_)) {
                    if (parameter == p && w)
                        w->setToolTip(tipFor(w));
                }
            });
}

// The closures made here capture row by reference, which refers to the table's own Binding and not
// to the caller's loop pointer. They stay valid as long as the table does.
void ControlTips::addRow(const Binding& row) {
    const QString name = QLatin1String(row.control);
    if (row.kind == ControlKind::Options) {
        for (const Named& n : named_.value(name)) {
            // A plain widget that shares the group's name stands for no value, so it gets no
            // option tip.
            if (n.index < 0)
                continue;
            QWidget* w = n.widget;
            add(w, [this, &row, w] {
                const int v = valueOf(row);
                // The chosen member is searched for each time the text is made, since the value
                // may have moved to another button. No match gives null, which buttonWord()
                // accepts.
                QWidget* chosen =
                    window_->findChild<QWidget*>(memberName(QLatin1String(row.control), v));
                return withState(row, ParameterTip(row, v, s_.settings.system, buttonWord(w),
                                                   buttonWord(chosen)));
            });
            followState(row, w);
        }
        return;
    }
    QWidget* w = nullptr;
    for (const Named& n : named_.value(name)) {
        if (n.index < 0) {
            w = n.widget;
            break;
        }
    }
    if (!w)
        return;
    if (row.kind == ControlKind::Text) {
        // ParameterTip() does not use the value for a text box, so 0 is passed and no number is
        // read from the parameters.
        add(w, [this, &row] { return withState(row, ParameterTip(row, 0, s_.settings.system)); });
    } else {
        add(w, [this, &row] {
            return withState(row, ParameterTip(row, valueOf(row), s_.settings.system));
        });
    }
    followState(row, w);
}

// The text is run once at once, so tooltips are filled before any event arrives. That call must
// come before std::move empties the function, and whatever the closure reads must be ready by
// then.
void ControlTips::add(QWidget* control, std::function<QString()> text) {
    control->setToolTip(text());
    control->installEventFilter(this);
    tips_.insert(control, std::move(text));
}

QString ControlTips::tipFor(QWidget* control) const {
    const auto it = tips_.constFind(control);
    return it == tips_.constEnd() ? QString() : (*it)();
}

QList<QWidget*> ControlTips::controls() const {
    return tips_.keys();
}

bool ControlTips::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // The cast holds because add() is the only place that installs this filter, and it takes a
        // QWidget.
        auto* w = static_cast<QWidget*>(watched);
        const auto it = tips_.constFind(w);
        if (it != tips_.constEnd())
            w->setToolTip((*it)());
    }
    // The base class returns false, so the event goes on to the widget, whose own handling then
    // shows the text just set.
    return QObject::eventFilter(watched, event);
}

}  // namespace orvex::ui

/*
 * Builds the preferences window, fills it from the stored preferences and writes it back on OK.
 * The path is open, which loads each field, then save, which checks all typed text before it
 * changes anything, stores the result and hands it to the session. Stored preferences and those in
 * force are kept apart, because options of the command line may lie over the stored ones for one
 * run. When the network line in force changes, save also closes the port and opens it again.
 * Tokens and page addresses come through callbacks that may be unset, in which case the window
 * shows that there are none.
 */
#include "detail/PreferencesDialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/Preferences.h"
#include "app/Session.h"
#include "detail/PageAddressBox.h"
#include "detail/TallyPreferences.h"
#include "link/Link.h"
#include "link/NetworkLine.h"

namespace orvex::ui {

// The widgets are made first and laid out afterwards. All have the window or one of its groups as
// parent, so Qt deletes them with it. No tab order is set here, so the order of creation decides
// it.
PreferencesDialog::PreferencesDialog(Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), s_(session) {
    setObjectName(QStringLiteral("PreferencesDialog"));
    setWindowTitle(QStringLiteral("Preferences"));

    networkLine = new QLineEdit(this);
    networkLine->setObjectName(QStringLiteral("networkLine"));
    networkLine->setPlaceholderText(QStringLiteral("tcp://host:port or rfc2217://host:port"));
    networkLine->setToolTip(QStringLiteral(
        "A camera behind a serial device server or ser2net. tcp:// carries the bytes as they "
        "are; rfc2217:// also sets speed, format and DTR at the far end. Empty: the COM port "
        "of the set-up dialog."));
    networkLine->setMinimumWidth(280);
    paceByTick = new QCheckBox(QStringLiteral("Pace frames by the 40 ms tick"), this);
    paceByTick->setObjectName(QStringLiteral("paceByTick"));

    apiWebSocket = new QCheckBox(QStringLiteral("WebSocket server (JSON)"), this);
    apiWebSocket->setObjectName(QStringLiteral("apiWebSocket"));
    apiOsc = new QCheckBox(QStringLiteral("OSC server (UDP)"), this);
    apiOsc->setObjectName(QStringLiteral("apiOsc"));
    // A spin box shows its special text in place of its lowest value. The reply port starts at 0,
    // so 0 reads as "the sender's port"; the two server ports start at 1 and have an empty text,
    // which leaves the number in sight. The upper limit of 65535 is what lets save cast the values
    // to quint16 without loss.
    const auto portBox = [this](const char* name, int minimum, const QString& zeroText) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QLatin1String(name));
        box->setRange(minimum, 65535);
        box->setSpecialValueText(zeroText);
        return box;
    };
    apiWebSocketPort = portBox("apiWebSocketPort", 1, QString());
    apiOscPort = portBox("apiOscPort", 1, QString());
    apiOscReplyPort = portBox("apiOscReplyPort", 0, QStringLiteral("the sender's port"));
    apiOscReplyPort->setToolTip(QStringLiteral(
        "Where OSC answers go: the port the question came from, or a fixed port for hubs that "
        "send from one port and listen on another."));
    apiAllInterfaces = new QCheckBox(
        QStringLiteral("Listen on every network interface (other machines can reach the panel)"),
        this);
    apiAllInterfaces->setObjectName(QStringLiteral("apiAllInterfaces"));
    apiLoopbackTrusted =
        new QCheckBox(QStringLiteral("Programs on this computer need no token"), this);
    apiLoopbackTrusted->setObjectName(QStringLiteral("apiLoopbackTrusted"));
    apiLoopbackTrusted->setToolTip(
        QStringLiteral("Turn it off on a computer that others use too."));
    apiOscAllowList = new QLineEdit(this);
    apiOscAllowList->setObjectName(QStringLiteral("apiOscAllowList"));
    apiOscAllowList->setPlaceholderText(
        QStringLiteral("addresses, e.g. 192.168.1.20 192.168.1.21"));
    apiOscAllowList->setToolTip(
        QStringLiteral("OSC senders on other machines are accepted only from these addresses."));
    apiOscBulkOperations = new QCheckBox(
        QStringLiteral("Bulk operations over OSC, each confirmed by a second message"), this);
    apiOscBulkOperations->setObjectName(QStringLiteral("apiOscBulkOperations"));
    apiOscBulkOperations->setToolTip(QStringLiteral(
        "Read, Write, Store in the camera, File Save and Load, Store of a scene. An OSC "
        "sender's address proves nothing, so these are off unless turned on here."));
    // Read-only rather than disabled, so that a token can still be selected and copied.
    const auto tokenField = [this](const char* name) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QLatin1String(name));
        field->setReadOnly(true);
        field->setMinimumWidth(280);
        return field;
    };
    observeToken = tokenField("observeToken");
    controlToken = tokenField("controlToken");
    renew = new QPushButton(QStringLiteral("Renew tokens"), this);
    renew->setObjectName(QStringLiteral("renewTokens"));
    renew->setToolTip(QStringLiteral("New tokens for both levels; the old ones stop working."));

    readCameraOnConnect = new QCheckBox(QStringLiteral("Read the camera's settings"), this);
    readCameraOnConnect->setObjectName(QStringLiteral("readCameraOnConnect"));
    readCameraOnConnect->setToolTip(QStringLiteral(
        "When the line comes up and when a camera is chosen, the panel reads the camera's "
        "settings (as Camera, Read does), so the windows show the camera's own values."));
    tally = new TallyPreferences(s_.tally, this);
    page = new PageAddressBox(this);
    runOverrides = new QLabel(this);
    runOverrides->setObjectName(QStringLiteral("runOverrides"));
    runOverrides->setWordWrap(true);
    runOverrides->hide();
    problem = new QLabel(this);
    problem->setObjectName(QStringLiteral("problem"));
    problem->setWordWrap(true);
    problem->hide();
    ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Network line"), networkLine);
    form->addRow(QString(), paceByTick);
    auto* api = new QGroupBox(QStringLiteral("Control API"), this);
    api->setObjectName(QStringLiteral("apiFrame"));
    // The fields were made as children of the window; adding them to this group's layout moves
    // them under the group.
    auto* apiForm = new QFormLayout(api);
    // The two servers in one grid, so that their Port fields stand one under the other.
    auto* servers = new QGridLayout;
    // The buddy ties each caption to its own port field, since both captions carry the same word.
    const auto serverRow = [&](int row, QCheckBox* server, QSpinBox* port, const char* name) {
        auto* caption = new QLabel(QStringLiteral("Port"), api);
        caption->setObjectName(QLatin1String(name));
        caption->setBuddy(port);
        servers->addWidget(server, row, 0);
        servers->addWidget(caption, row, 1);
        servers->addWidget(port, row, 2);
    };
    serverRow(0, apiWebSocket, apiWebSocketPort, "apiWebSocketPortCaption");
    serverRow(1, apiOsc, apiOscPort, "apiOscPortCaption");
    // The empty fourth column takes the spare width, which keeps the port fields next to their
    // check boxes.
    servers->setColumnStretch(3, 1);
    apiForm->addRow(servers);
    apiForm->addRow(apiAllInterfaces);
    apiForm->addRow(apiLoopbackTrusted);
    apiForm->addRow(QStringLiteral("OSC senders allowed"), apiOscAllowList);
    apiForm->addRow(QStringLiteral("OSC answers to"), apiOscReplyPort);
    apiForm->addRow(apiOscBulkOperations);
    apiForm->addRow(QStringLiteral("Observe token"), observeToken);
    apiForm->addRow(QStringLiteral("Control token"), controlToken);
    apiForm->addRow(QString(), renew);

    form->addRow(QString(), readCameraOnConnect);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(runOverrides);
    layout->addLayout(form);
    layout->addWidget(api);
    layout->addWidget(tally);
    layout->addWidget(page);
    layout->addWidget(problem);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &PreferencesDialog::save);
    // A default button answers Enter only inside a QDialog. This window is a plain QWidget, so
    // Enter in the network field is connected to save directly.
    connect(networkLine, &QLineEdit::returnPressed, this, &PreferencesDialog::save);
    // Cancel only hides the window. The edits remain in the fields until open fills them again
    // from the stored preferences.
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
    connect(renew, &QPushButton::clicked, this, &PreferencesDialog::onRenew);
}

// The callback must give exactly two entries, observe first and control second. A list of another
// length, or no callback at all, puts the note in both fields instead.
void PreferencesDialog::showTokens() {
    const QStringList t = tokens ? tokens() : QStringList();
    const QString none = QStringLiteral("(made when other machines are let in)");
    observeToken->setText(t.size() == 2 ? t.at(0) : none);
    controlToken->setText(t.size() == 2 ? t.at(1) : none);
}

// Renewal does not wait for OK, and Cancel does not take it back, as save never touches the
// tokens. On failure the fields keep the tokens they showed. On success the message line is
// hidden, even if it held the reason for a refused save, and the fields are read anew.
void PreferencesDialog::onRenew() {
    QString why;
    if (!renewTokens || !renewTokens(&why)) {
        problem->setText(QStringLiteral("The tokens were not renewed: ") + why);
        problem->show();
        return;
    }
    problem->hide();
    showTokens();
}

// Each opening loads the fields afresh, so nothing is left of edits that were cancelled or of an
// old message.
void PreferencesDialog::open() {
    // The stored preferences: a one-run option of the command line is shown apart, as such,
    // and OK never writes it.
    const Preferences& p = s_.storedPreferences();
    const QStringList overrides = s_.runOverrides().describe();
    runOverrides->setText(QStringLiteral("For this run only, from the command line (not "
                                         "stored):\n") +
                          overrides.join(QLatin1Char('\n')));
    runOverrides->setVisible(!overrides.isEmpty());
    networkLine->setText(p.networkLine);
    paceByTick->setChecked(p.paceByTick);
    apiWebSocket->setChecked(p.apiWebSocketEnabled);
    apiWebSocketPort->setValue(p.apiWebSocketPort);
    apiOsc->setChecked(p.apiOscEnabled);
    apiOscPort->setValue(p.apiOscPort);
    apiOscReplyPort->setValue(p.apiOscReplyPort);
    apiAllInterfaces->setChecked(p.apiAllInterfaces);
    apiLoopbackTrusted->setChecked(p.apiLoopbackTrusted);
    // Joined with blanks, one of the separators save splits at, so an unchanged list comes back
    // the same.
    apiOscAllowList->setText(p.apiOscAllowList.join(QLatin1Char(' ')));
    apiOscBulkOperations->setChecked(p.apiOscBulkOperations);
    showTokens();
    // Asked at each opening: the box tells where the page is served now, not what the check boxes
    // would bring after OK.
    page->showAddresses(pageAddresses ? pageAddresses() : QStringList());
    readCameraOnConnect->setChecked(p.readCameraOnConnect);
    tally->showConfig(p.tally);
    problem->hide();
    show();
    // If the window is already open behind others, show alone changes nothing; these two bring it
    // to the front and give it the keyboard.
    raise();
    activateWindow();
}

// Works on a copy of the stored preferences, so a setting without a field here keeps its value.
// The three checks come first, and each one returns with the window open, the reason shown and the
// focus on a field; up to there neither the file nor the session has changed.
void PreferencesDialog::save() {
    Preferences prefs = s_.storedPreferences();
    const QString line = networkLine->text().trimmed();
    QString why;
    // An empty line is valid, as it means the COM port, so it skips the parser. This call only
    // tests the text and fetches the reason.
    if (!line.isEmpty() && !ParseNetworkLine(line, nullptr, &why)) {
        // Stays open with the text as typed, so it can be mended.
        problem->setText(QStringLiteral("The network line was not taken: ") + why + '.');
        problem->show();
        networkLine->setFocus();
        return;
    }
    // A run of blanks, commas or semicolons counts as one separator: "a, b;c" gives a, b and c.
    // Empty parts from a separator at either end are dropped, so an empty field gives an empty
    // list.
    const QStringList allowed = apiOscAllowList->text().split(
        QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
    for (const QString& a : allowed) {
        // QHostAddress reads numeric addresses only and does not look up names, so a host name is
        // refused here. The first bad entry ends the check and is named in the message.
        if (QHostAddress(a).isNull()) {
            problem->setText(QStringLiteral("The OSC senders were not taken: %1 is not an "
                                            "address.")
                                 .arg(a));
            problem->show();
            apiOscAllowList->setFocus();
            return;
        }
    }
    // Gets the stored tally settings as its starting point and returns no value when an entry is
    // refused, with the reason in why.
    const std::optional<TallyConfig> tallyConfig = tally->config(prefs.tally, &why);
    if (!tallyConfig) {
        problem->setText(why);
        problem->show();
        tally->allowList->setFocus();
        return;
    }
    prefs.tally = *tallyConfig;
    prefs.apiWebSocketEnabled = apiWebSocket->isChecked();
    prefs.apiWebSocketPort = static_cast<quint16>(apiWebSocketPort->value());
    prefs.apiOscEnabled = apiOsc->isChecked();
    prefs.apiOscPort = static_cast<quint16>(apiOscPort->value());
    prefs.apiOscReplyPort = static_cast<quint16>(apiOscReplyPort->value());
    prefs.apiAllInterfaces = apiAllInterfaces->isChecked();
    prefs.apiLoopbackTrusted = apiLoopbackTrusted->isChecked();
    prefs.apiOscAllowList = allowed;
    prefs.apiOscBulkOperations = apiOscBulkOperations->isChecked();
    NetworkLine parsed;
    // What is stored is the parser's own text of the line, not the text as typed; an empty field
    // is stored as an empty string.
    prefs.networkLine = ParseNetworkLine(line, &parsed) ? parsed.text() : QString();
    prefs.paceByTick = paceByTick->isChecked();
    prefs.readCameraOnConnect = readCameraOnConnect->isChecked();
    hide();
    // A failed write does not stop the change: after the message the new preferences still go to
    // the session below, for this run.
    if (!prefs.save(storeFile, &why)) {
        s_.prompter().MsgBox(QStringLiteral("The preferences could not be saved; they hold "
                                            "until the panel ends.\n") +
                                 why,
                             Prompter::Exclamation, AppTitle());
    }
    // The lines are compared with the run's options applied. If such an option sets the network
    // line, a different stored line leaves the line in force as it was, and the port is not
    // disturbed. The session is given prefs, not this copy, so that one-run options do not get in
    // among the stored values.
    Preferences inForce = prefs;
    s_.runOverrides().applyTo(inForce);
    if (inForce.networkLine == s_.preferences().networkLine) {
        s_.setPreferences(prefs);
        return;
    }
    // Another line: the port is closed and opened again on it, as the set-up dialog does.
    s_.stopLink();
    // The order matters: the link stops before its port closes, the port closes while the old
    // preferences still hold, and the new ones are set before OpenPort, which has to find the new
    // line.
    s_.ClosePort();
    s_.setPreferences(prefs);
    s_.OpenPort();
    s_.startLink();
}

}  // namespace orvex::ui

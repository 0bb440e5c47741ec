#include "detail/PreferencesDialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Preferences.h"
#include "app/Session.h"
#include "link/Link.h"
#include "link/NetworkLine.h"
#include "main/MainWindow.h"

namespace orvex::ui {

PreferencesDialog::PreferencesDialog(Session& session, MainWindow& main, QWidget* parent)
    : QWidget(parent, Qt::Window), s_(session), main_(main) {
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
    readCameraOnConnect = new QCheckBox(QStringLiteral("Read the camera's settings"), this);
    readCameraOnConnect->setObjectName(QStringLiteral("readCameraOnConnect"));
    readCameraOnConnect->setToolTip(QStringLiteral(
        "When the line comes up and when a camera is chosen, the panel reads the camera's "
        "settings (as Camera, Read does), so the windows show the camera's own values."));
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
    form->addRow(QString(), readCameraOnConnect);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problem);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &PreferencesDialog::save);
    connect(networkLine, &QLineEdit::returnPressed, this, &PreferencesDialog::save);
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
}

void PreferencesDialog::open() {
    const Preferences& p = s_.preferences();
    networkLine->setText(p.networkLine);
    paceByTick->setChecked(p.paceByTick);
    readCameraOnConnect->setChecked(p.readCameraOnConnect);
    problem->hide();
    show();
    raise();
    activateWindow();
}

void PreferencesDialog::save() {
    Preferences prefs = s_.preferences();
    const QString line = networkLine->text().trimmed();
    QString why;
    if (!line.isEmpty() && !ParseNetworkLine(line, nullptr, &why)) {
        // Stays open with the text as typed, so it can be mended.
        problem->setText(QStringLiteral("The network line was not taken: ") + why + '.');
        problem->show();
        networkLine->setFocus();
        return;
    }
    NetworkLine parsed;
    prefs.networkLine = ParseNetworkLine(line, &parsed) ? parsed.text() : QString();
    prefs.paceByTick = paceByTick->isChecked();
    prefs.readCameraOnConnect = readCameraOnConnect->isChecked();
    hide();
    if (!prefs.save(storeFile)) {
        s_.prompter().MsgBox(QStringLiteral("The preferences could not be saved; they hold "
                                            "until the panel ends."),
                             Prompter::Exclamation, AppTitle());
    }
    if (prefs.networkLine == s_.preferences().networkLine) {
        s_.setPreferences(prefs);
        return;
    }
    // Another line: the port is closed and opened again on it, as the set-up dialog does.
    s_.stopLink();
    s_.ClosePort();
    s_.setPreferences(prefs);
    s_.OpenPort();
    main_.ShowCondition();
    s_.startLink();
}

}  // namespace orvex::ui

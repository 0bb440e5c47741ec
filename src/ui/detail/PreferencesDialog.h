#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orvex {
class Session;
}

namespace orvex::ui {

class TallyPreferences;
class PageAddressBox;

// The panel's own preferences (kept in the user's configuration, not in ORVX.INI): the
// network line that takes the place of the COM port, frame pacing, and the control API.
class PreferencesDialog : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesDialog(Session& session, QWidget* parent = nullptr);

    // Shows the stored preferences and brings the window up.
    void open();

    // Where the preferences are stored; empty for the user's configuration (tests point it at
    // a scratch file).
    QString storeFile;

    // The control API's tokens: observe and control, empty before there are any; and their
    // renewal, false with a reason. Set by the composition root.
    std::function<QStringList()> tokens;
    std::function<bool(QString*)> renewTokens;
    // Where the tablet page is served now, the address to show first; set by the composition
    // root.
    std::function<QStringList()> pageAddresses;

    QLineEdit* networkLine;
    QCheckBox* paceByTick;
    QCheckBox* apiWebSocket;
    QSpinBox* apiWebSocketPort;
    QCheckBox* apiOsc;
    QSpinBox* apiOscPort;
    QSpinBox* apiOscReplyPort;
    QCheckBox* apiAllInterfaces;
    QCheckBox* apiLoopbackTrusted;
    QLineEdit* apiOscAllowList;
    QCheckBox* apiOscBulkOperations;
    QLineEdit* observeToken;
    QLineEdit* controlToken;
    QPushButton* renew;
    QCheckBox* readCameraOnConnect;
    TallyPreferences* tally;
    PageAddressBox* page;
    // This run's command-line options, which the fields do not show and OK does not store.
    QLabel* runOverrides;
    QLabel* problem;
    QPushButton* ok;
    QPushButton* cancel;

private:
    void save();
    void showTokens();
    void onRenew();

    Session& s_;
};

}  // namespace orvex::ui

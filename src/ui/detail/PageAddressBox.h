#pragma once

#include <QGroupBox>
#include <QStringList>

class QLabel;

namespace orvex::ui {

// Where the tablet page is: its address, and a QR code of it for a tablet's camera while other
// machines may reach the panel. Part of File, Preferences.
class PageAddressBox : public QGroupBox {
    Q_OBJECT
public:
    explicit PageAddressBox(QWidget* parent = nullptr);

    // Where the page is served now, the one to show first; empty while the WebSocket server is
    // off. A loopback address means this computer only.
    void showAddresses(const QStringList& addresses);

    QLabel* address;
    QLabel* code;
    QLabel* hint;
};

}  // namespace orvex::ui

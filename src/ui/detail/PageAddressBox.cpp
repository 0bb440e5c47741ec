/*
 * Shows where the tablet page can be reached, in one of three states chosen by the list given to
 * showAddresses: not served, this computer only, or open to the network. The constructor makes the
 * three labels once, and each later call sets their text and shows or hides the QR code. Only the
 * first address decides the state and goes into the code.
 */
#include "detail/PageAddressBox.h"

#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QPixmap>
#include <QUrl>
#include <QVBoxLayout>

#include "widgets/QrCode.h"

namespace orvex::ui {

PageAddressBox::PageAddressBox(QWidget* parent) : QGroupBox(QStringLiteral("Tablet page"), parent) {
    setObjectName(QStringLiteral("pageFrame"));
    address = new QLabel(this);
    address->setObjectName(QStringLiteral("pageAddress"));
    address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    address->setTextFormat(Qt::PlainText);
    hint = new QLabel(this);
    hint->setObjectName(QStringLiteral("pageHint"));
    hint->setWordWrap(true);
    code = new QLabel(this);
    code->setObjectName(QStringLiteral("pageCode"));
    code->setToolTip(QStringLiteral("Point the tablet's camera at the code to open the page."));
    auto* text = new QVBoxLayout;
    text->addWidget(address);
    text->addWidget(hint);
    text->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(text, 1);
    layout->addWidget(code);
}

void PageAddressBox::showAddresses(const QStringList& addresses) {
    if (addresses.isEmpty()) {
        address->setText(QStringLiteral("(not served)"));
        hint->setText(QStringLiteral("The page is served with the WebSocket server; turn it on."));
        code->clear();
        code->hide();
        return;
    }
    address->setText(addresses.first());
    // QUrl takes the host out of the full address, without the port and without the brackets of an
    // IPv6 host, which is the bare form QHostAddress parses. A code would be of no use to a tablet
    // here, so an earlier one is cleared.
    if (QHostAddress(QUrl(addresses.first()).host()).isLoopback()) {
        hint->setText(QStringLiteral(
            "On this computer only. To open the page from a tablet, tick \"Listen on every "
            "network interface\" and press OK."));
        code->clear();
        code->hide();
        return;
    }
    QString more;
    // With the list A, B, C the hint ends in " Also at B, C."; with A alone nothing is added.
    if (addresses.size() > 1)
        more = QStringLiteral(" Also at ") + addresses.mid(1).join(QStringLiteral(", ")) + '.';
    hint->setText(QStringLiteral("Open it on a tablet on the same network, or point the "
                                 "tablet's camera at the code. The page asks for a token once.") +
                  more);
    code->setPixmap(QPixmap::fromImage(QrCodeImage(addresses.first(), 4)));
    code->show();
}

}  // namespace orvex::ui

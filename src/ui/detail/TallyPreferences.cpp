/*
 * Translates a TallyConfig into form fields and back. showConfig fills the fields; config reads
 * them into a copy of a base configuration, or refuses with a message when a sender address does
 * not parse. Nothing is applied here: the caller takes the result and passes it on. Apart from
 * that exchange, the counters label follows the service by itself through two signals. The combo
 * boxes carry the stored value as item data, so their order and captions can change without
 * changing what is saved.
 */
#include "detail/TallyPreferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSpinBox>

#include "app/tally/TallyService.h"

namespace orvex::ui {

namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");
// The IPv4 wildcard address: a socket bound to it receives on all of the computer's IPv4
// interfaces.
const QString kEveryInterface = QStringLiteral("0.0.0.0");

// With lowText given, the box shows that text in place of its lowest number, while value() still
// returns the number. The preview box at 0 reads "none" and yields 0. An empty lowText turns this
// off.
QSpinBox* spin(QWidget* parent, const QString& name, int low, int high,
               const QString& lowText = QString()) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(low, high);
    box->setSpecialValueText(lowText);
    return box;
}

}  // namespace

TallyPreferences::TallyPreferences(TallyService& service, QWidget* parent)
    : QGroupBox(QStringLiteral("Tally"), parent), service_(service) {
    setObjectName(QStringLiteral("tallyFrame"));
    enabled = new QCheckBox(QStringLiteral("Hear tally from the vision mixer (TSL UMD)"), this);
    enabled->setObjectName(QStringLiteral("tallyEnabled"));
    protocol = new QComboBox(this);
    protocol->setObjectName(QStringLiteral("tallyProtocol"));
    // The enumerator travels as item data; showConfig finds the row by it and config() casts it
    // back.
    protocol->addItem(QStringLiteral("TSL 3.1 over UDP"), int(TallyProtocol::Umd31));
    protocol->addItem(QStringLiteral("TSL 5.0 over UDP"), int(TallyProtocol::Umd5Udp));
    protocol->addItem(QStringLiteral("TSL 5.0 over TCP"), int(TallyProtocol::Umd5Tcp));
    // The range leaves out port 0 and fits a quint16, so the cast in config() loses nothing.
    port = spin(this, QStringLiteral("tallyPort"), 1, 65535);
    listenAddress = new QComboBox(this);
    listenAddress->setObjectName(QStringLiteral("tallyListenAddress"));
    listenAddress->setToolTip(QStringLiteral(
        "Tally comes from the mixer's network: choose the interface on it. This computer "
        "only hears programs on this machine."));
    allowList = new QLineEdit(this);
    allowList->setObjectName(QStringLiteral("tallyAllowList"));
    allowList->setPlaceholderText(QStringLiteral("mixer addresses; empty: any sender"));
    allowList->setToolTip(
        QStringLiteral("Only packets from these addresses are heard; others change nothing."));
    lamp = new QComboBox(this);
    lamp->setObjectName(QStringLiteral("tallyLamp"));
    lamp->addItem(QStringLiteral("left or right lamp"), int(Umd5Lamp::LeftOrRight));
    lamp->addItem(QStringLiteral("left lamp"), int(Umd5Lamp::Left));
    lamp->addItem(QStringLiteral("right lamp"), int(Umd5Lamp::Right));
    lamp->addItem(QStringLiteral("text tally"), int(Umd5Lamp::Text));
    lamp->setToolTip(QStringLiteral("TSL 5.0: red on this lamp is programme, green preview."));
    // A programme tally must be chosen, from 1 to 4; the preview tally below may also be 0, shown
    // as "none".
    programmeTally = spin(this, QStringLiteral("tallyProgrammeTally"), 1, 4);
    previewTally = spin(this, QStringLiteral("tallyPreviewTally"), 0, 4, QStringLiteral("none"));
    // Held in seconds here but in milliseconds in the configuration. At 0 the box reads "never",
    // and Qt leaves the suffix off that special text.
    silence = spin(this, QStringLiteral("tallySilence"), 0, 3600, QStringLiteral("never"));
    silence->setSuffix(QStringLiteral(" s"));
    silence->setToolTip(QStringLiteral(
        "Without a packet for this long the lamps say \"no tally\"; never: the last state "
        "holds (for mixers that send only changes)."));
    guard = new QComboBox(this);
    guard->setObjectName(QStringLiteral("tallyGuard"));
    guard->addItem(QStringLiteral("off"), int(GuardMode::Off));
    guard->addItem(QStringLiteral("ask first"), int(GuardMode::Ask));
    guard->addItem(QStringLiteral("block (Shift held overrides)"), int(GuardMode::Block));
    guard->setToolTip(QStringLiteral(
        "On the camera that is on air: colour bars, the AUTO set-ups, Camera, Write, File, "
        "Load, a scene button, CLEAR, PRESET, the camera mode, ID or title shown, iris gate "
        "ADJUST, and a fade that would switch one of these at its start. Painting is never "
        "held, nor what a fade moves."));
    counters = new QLabel(this);
    counters->setObjectName(QStringLiteral("tallyCounters"));
    counters->setWordWrap(true);

    auto* form = new QFormLayout(this);
    form->addRow(enabled);
    // The inner layouts are made without a parent; addRow puts them into the form, which then owns
    // them.
    auto* where = new QHBoxLayout;
    where->addWidget(protocol);
    where->addWidget(new QLabel(QStringLiteral("Port"), this));
    where->addWidget(port);
    form->addRow(QStringLiteral("Protocol"), where);
    form->addRow(QStringLiteral("Listen on"), listenAddress);
    form->addRow(QStringLiteral("Senders allowed"), allowList);
    auto* meaning = new QHBoxLayout;
    meaning->addWidget(new QLabel(QStringLiteral("5.0:"), this));
    meaning->addWidget(lamp);
    meaning->addWidget(new QLabel(QStringLiteral("3.1: programme tally"), this));
    meaning->addWidget(programmeTally);
    meaning->addWidget(new QLabel(QStringLiteral("preview"), this));
    meaning->addWidget(previewTally);
    form->addRow(QStringLiteral("Lamps"), meaning);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Camera"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Address / index"), this), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Screen (5.0)"), this), 2, 0);
    // Column 0 holds the row captions, so camera c sits in column c + 1. The boxes are appended in
    // camera order, which makes the list index the camera number; showConfig and config() depend
    // on that.
    for (int c = 0; c < kCameras; ++c) {
        auto* head = new QLabel(QString::number(c), this);
        head->setAlignment(Qt::AlignCenter);
        head->setToolTip(c == 0 ? QStringLiteral("the camera of the single-camera modes")
                                : QStringLiteral("camera %1 of the multi-camera unit").arg(c));
        grid->addWidget(head, 0, c + 1);
        addresses << spin(this, QStringLiteral("tallyAddress(%1)").arg(c), 0, 0xFFFE);
        // kAnyScreen has to be the lowest value of the range, since only the minimum is displayed
        // as "all".
        screens << spin(this, QStringLiteral("tallyScreen(%1)").arg(c), kAnyScreen, 0xFFFE,
                        QStringLiteral("all"));
        grid->addWidget(addresses.last(), 1, c + 1);
        grid->addWidget(screens.last(), 2, c + 1);
    }
    form->addRow(grid);
    auto* after = new QHBoxLayout;
    after->addWidget(silence);
    after->addWidget(new QLabel(QStringLiteral("On-air guard"), this));
    after->addWidget(guard);
    form->addRow(QStringLiteral("No tally after"), after);
    form->addRow(counters);

    // Both signals redraw just the label. The fields are not refilled, so counts arriving while
    // the user types do not undo the edit.
    connect(&service_, &TallyService::countersChanged, this, &TallyPreferences::showCounters);
    connect(&service_, &TallyService::changed, this, &TallyPreferences::showCounters);
}

// Rebuilds the list from the interfaces present at this moment and then selects the chosen
// address. The order is fixed: this computer first, the addresses found next, every interface
// last, and after that an absent address if one has to be kept.
void TallyPreferences::fillAddresses(const QString& chosen) {
    listenAddress->clear();
    listenAddress->addItem(QStringLiteral("this computer only (%1)").arg(kLoopback), kLoopback);
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        // Loopback already has its own entry at the top, and the list offers IPv4 only.
        if (a.isLoopback() || a.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        listenAddress->addItem(a.toString(), a.toString());
    }
    listenAddress->addItem(QStringLiteral("every interface (%1)").arg(kEveryInterface),
                           kEveryInterface);
    // Compares the item data, which is the bare address, and not the caption around it. The result
    // is -1 when there is no match.
    int at = listenAddress->findData(chosen);
    if (at < 0) {
        // An interface that is not there now stays chosen until the user picks another.
        listenAddress->addItem(QStringLiteral("%1 (not on this computer now)").arg(chosen), chosen);
        at = listenAddress->count() - 1;
    }
    listenAddress->setCurrentIndex(at);
}

// Fills each field from the configuration. A spin box pulls a number outside its range to the
// nearest limit, and config() would then read back that limit.
void TallyPreferences::showConfig(const TallyConfig& c) {
    enabled->setChecked(c.enabled);
    protocol->setCurrentIndex(protocol->findData(int(c.protocol)));
    port->setValue(c.port);
    fillAddresses(c.listenAddress);
    // The blank used as separator is one of those that config() splits on, so the list survives
    // the round trip.
    allowList->setText(c.allowList.join(QLatin1Char(' ')));
    lamp->setCurrentIndex(lamp->findData(int(c.lamp)));
    programmeTally->setValue(c.programmeTally);
    previewTally->setValue(c.previewTally);
    for (int i = 0; i < kCameras; ++i) {
        addresses[i]->setValue(c.address[i]);
        screens[i]->setValue(c.screen[i]);
    }
    // Whole seconds only: 2500 ms shows as 2. If the field still says 2, config() finds it equal
    // to 2500 / 1000 and keeps 2500; changed to 3, it gives 3000.
    silence->setValue(c.silenceMs / 1000);
    guard->setCurrentIndex(guard->findData(int(c.guard)));
    showCounters();
}

// Starting from base carries over whatever has no field here. Pass the configuration that the form
// was filled from, as the silence is compared with it. problem must point to a string: it is
// written on refusal and left alone on success.
std::optional<TallyConfig> TallyPreferences::config(const TallyConfig& base,
                                                    QString* problem) const {
    TallyConfig c = base;
    // Any run of blanks, commas or semicolons separates, so "a, b;c" gives three parts. An empty
    // field gives an empty list.
    const QStringList allowed =
        allowList->text().split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
    for (const QString& a : allowed) {
        // QHostAddress is null for text that is no numeric address, so host names are refused. The
        // first bad entry ends the reading, and the caller gets no half-filled configuration.
        if (QHostAddress(a).isNull()) {
            *problem =
                QStringLiteral("The tally senders were not taken: %1 is not an address.").arg(a);
            return std::nullopt;
        }
    }
    c.enabled = enabled->isChecked();
    c.protocol = static_cast<TallyProtocol>(protocol->currentData().toInt());
    c.port = static_cast<quint16>(port->value());
    c.listenAddress = listenAddress->currentData().toString();
    c.allowList = allowed;
    c.lamp = static_cast<Umd5Lamp>(lamp->currentData().toInt());
    c.programmeTally = programmeTally->value();
    c.previewTally = previewTally->value();
    for (int i = 0; i < kCameras; ++i) {
        c.address[i] = addresses[i]->value();
        c.screen[i] = screens[i]->value();
    }
    // Seconds in the dialog; a finer silence set in the file stays while the field is unchanged.
    if (silence->value() != base.silenceMs / 1000)
        c.silenceMs = silence->value() * 1000;
    c.guard = static_cast<GuardMode>(guard->currentData().toInt());
    return c;
}

// Looks at the service's own configuration and not at the check box, so the label describes what
// is running even while the form holds changes not yet taken.
void TallyPreferences::showCounters() {
    const TallyCounters& n = service_.counters();
    if (!service_.config().enabled) {
        counters->setText(QStringLiteral("Not listening."));
        return;
    }
    // Tested after the enabled flag, so that a listener switched off on purpose is not reported as
    // one that failed to open.
    if (!service_.listening()) {
        counters->setText(QStringLiteral("Not listening: the address or port could not be had."));
        return;
    }
    QString text = QStringLiteral(
                       "Heard: %1 packets, %2 malformed, %3 from senders not allowed, "
                       "%4 over the rate, %5 ignored.")
                       .arg(n.accepted)
                       .arg(n.malformed)
                       .arg(n.refused)
                       .arg(n.flooded)
                       .arg(n.ignored);
    // Added after the counts are filled in, so a percent sign in this text cannot be mistaken for
    // one of their place markers.
    if (!n.lastRefused.isEmpty())
        text += QStringLiteral(" Last sender refused: %1.").arg(n.lastRefused);
    if (!n.lastProblem.isEmpty())
        text += QStringLiteral(" Last malformed: %1.").arg(n.lastProblem);
    counters->setText(text);
}

}  // namespace orvex::ui

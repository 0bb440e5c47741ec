/*
 * Builds a window of four option groups and keeps the operator's choices as text until they are
 * accepted. The constructor makes the controls and wires their clicks; the first show loads the
 * session's settings into the New strings and the option groups. A click on an option then
 * rewrites one of those strings, so the session's settings stay untouched until Ok. Ok_Click takes
 * the link and the port down, stores the strings, updates the main window and brings the port and
 * the link up again.
 */
#include "detail/Form6.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

#include "app/Session.h"
#include "main/Form1.h"
#include "widgets/Design.h"

namespace orvex::ui {

namespace {

// The frame becomes the button's parent, so Qt deletes the button with it, and the buttons of one
// frame exclude one another without affecting the other groups. The index is the key for later
// lookups such as Option2(4); it need not follow the order on screen.
QRadioButton* option(QGroupBox* frame, OptionArray<QRadioButton>& array, const QString& name,
                     int index, const QString& caption, QRect geometry) {
    auto* b = new QRadioButton(caption, frame);
    b->setObjectName(memberName(name, index));
    b->setGeometry(geometry);
    array.add(index, b);
    return b;
}

}  // namespace

Form6::Form6(Session& session, Form1& main, QWidget* parent)
    : QWidget(parent, Qt::Window), s_(session), main_(main) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("SET UP"));
    setColours(this, Qt::white, Qt::black);
    styleFrames(this, Qt::white);
    setFont(sansFont(9.75));
    const QFont font = sansFont(9.75);

    Frame3 = makeFrame(this, QStringLiteral("Frame3"), QStringLiteral("Camera"),
                       twRect(240, 120, 1455, 1215), font);
    Frame1 = makeFrame(this, QStringLiteral("Frame1"), QStringLiteral("Serial Port"),
                       twRect(1800, 120, 1455, 1215), font);
    Frame2 = makeFrame(this, QStringLiteral("Frame2"), QStringLiteral("Speed"),
                       twRect(3360, 120, 1455, 1215), font);
    Frame4 = makeFrame(this, QStringLiteral("Frame4"), QStringLiteral("Control Mode"),
                       twRect(240, 1440, 4575, 1455), font);

    // Tab order: Serial Port, Speed, Camera, Ok, Chancel, Control Mode.
    option(Frame1, Option1, QStringLiteral("Option1"), 1, QStringLiteral("COM1"),
           twRect(240, 360, 975, 270));
    option(Frame1, Option1, QStringLiteral("Option1"), 2, QStringLiteral("COM2"),
           twRect(240, 600, 975, 270));
    option(Frame1, Option1, QStringLiteral("Option1"), 3, QStringLiteral("COM3"),
           twRect(240, 840, 975, 270));
    // The indexes of this group are the speed divided by 2400: 4 for 9600, 2 for 4800, 1 for 2400.
    // Form_Load divides and Option2_Click multiplies by the same number, so a further speed needs
    // an index that fits this rule.
    option(Frame2, Option2, QStringLiteral("Option2"), 4, QStringLiteral("9600"),
           twRect(240, 360, 855, 270));
    option(Frame2, Option2, QStringLiteral("Option2"), 2, QStringLiteral("4800"),
           twRect(240, 600, 855, 270));
    option(Frame2, Option2, QStringLiteral("Option2"), 1, QStringLiteral("2400"),
           twRect(240, 840, 855, 270));
    // Index 1 must stay PAL, because Form_Load and Option3_Click both test for it.
    option(Frame3, Option3, QStringLiteral("Option3"), 0, QStringLiteral("NTSC"),
           twRect(240, 480, 855, 270));
    option(Frame3, Option3, QStringLiteral("Option3"), 1, QStringLiteral("PAL"),
           twRect(240, 720, 855, 270));
    Ok = new QPushButton(QStringLiteral("Ok"), this);
    Ok->setObjectName(QStringLiteral("Ok"));
    Ok->setGeometry(twRect(960, 3000, 1335, 495));
    Chancel = new QPushButton(QStringLiteral("Chancel"), this);
    Chancel->setObjectName(QStringLiteral("Chancel"));
    Chancel->setGeometry(twRect(2760, 3000, 1335, 495));
    option(Frame4, Option4, QStringLiteral("Option4"), 0,
           QStringLiteral("Standard 2Way  ( for Sivan )"), twRect(240, 480, 3735, 270));
    option(Frame4, Option4, QStringLiteral("Option4"), 1,
           QStringLiteral("Multi Camera    ( for Pardo  )"), twRect(240, 720, 3735, 270));
    option(Frame4, Option4, QStringLiteral("Option4"), 2,
           QStringLiteral("Special 1 Way   ( for Kemlo )"), twRect(240, 960, 3735, 270));
    // The window, the frames Camera, Serial Port and Speed and their options are white; the
    // Control Mode frame and its options keep the standard background. The window's style
    // sheet decides over palettes, so the colours are rules of the sheet.
    setStyleSheet(styleSheet() +
                  QStringLiteral("#Frame1 QRadioButton, #Frame2 QRadioButton, #Frame3 QRadioButton"
                                 " { background: white; }"
                                 "#Frame4, #Frame4 QRadioButton { background: %1; }")
                      .arg(QApplication::palette().color(QPalette::Window).name()));
    // Each call puts its second widget right behind its first, so the pairs form a chain: a pair
    // has to start with the widget the pair before it ended on.
    QWidget::setTabOrder(Option1(1), Option1(2));
    QWidget::setTabOrder(Option1(2), Option1(3));
    QWidget::setTabOrder(Option1(3), Option2(4));
    QWidget::setTabOrder(Option2(4), Option2(2));
    QWidget::setTabOrder(Option2(2), Option2(1));
    QWidget::setTabOrder(Option2(1), Option3(0));
    QWidget::setTabOrder(Option3(0), Option3(1));
    QWidget::setTabOrder(Option3(1), Ok);
    QWidget::setTabOrder(Ok, Chancel);
    QWidget::setTabOrder(Chancel, Option4(0));
    QWidget::setTabOrder(Option4(0), Option4(1));
    QWidget::setTabOrder(Option4(1), Option4(2));

    // Design-time selections.
    Option3(0)->setChecked(true);
    Option1(1)->setChecked(true);
    Option2(4)->setChecked(true);

    // Attached after the default selections above, so those cannot run a handler. The New strings
    // stay empty until Form_Load fills them.
    Option1.onClick([this](int i) { Option1_Click(i); });
    Option2.onClick([this](int i) { Option2_Click(i); });
    Option3.onClick([this](int i) { Option3_Click(i); });
    Option4.onClick([this](int i) { Option4_Click(i); });
    connect(Ok, &QPushButton::clicked, this, &Form6::Ok_Click);
    connect(Chancel, &QPushButton::clicked, this, &Form6::Chancel_Click);

    placeWindow(this, 2460, 2505, 5055, 3765);
}

// Qt sends this event again when the window is reopened or restored. The flag keeps those later
// shows from loading the settings over the choices made since.
void Form6::showEvent(QShowEvent* event) {
    if (!loaded_)
        Form_Load();
    QWidget::showEvent(event);
}

void Form6::Form_Load() {
    loaded_ = true;
    const Settings& st = s_.settings;
    // Copied here so that Ok has a value to store for a group the operator never clicks.
    NewSystem = st.CamSystem;
    NewPort = st.ComPort;
    NewSpeed = st.ComSpeed;
    NewMode = st.CtlMode;
    // Only the last character counts: "COM3" selects 3. Text that does not end in a digit gives 0,
    // an index without a button in this group.
    Option1.select(st.ComPort.right(1).toInt());
    // The reverse of Option2_Click: "4800" gives 4800 / 2400 = 2. Text that is no number converts
    // to 0, which has no button here.
    Option2.select(static_cast<int>(std::lround(st.ComSpeed.toDouble() / 2400.0)));
    Option3.select(st.CamSystem == QLatin1String("PAL") ? 1 : 0);
    // Any mode other than PDM and KMW selects 0, the option that Option4_Click stores as SVW.
    Option4.select(st.CtlMode == QLatin1String("PDM")   ? 1
                   : st.CtlMode == QLatin1String("KMW") ? 2
                                                        : 0);
}

void Form6::Option1_Click(int Index) {
    // Yields one digit after COM, which matches Form_Load reading back one character.
    NewPort = QStringLiteral("COM") + QString::number(Index % 10);
}

void Form6::Option2_Click(int Index) {
    // Index 4 gives 4 * 2400, stored as the text "9600".
    NewSpeed = QString::number(Index * 2400);
}

void Form6::Option3_Click(int Index) {
    NewSystem = Index == 1 ? QStringLiteral("PAL") : QStringLiteral("NTSC");
}

void Form6::Option4_Click(int Index) {
    NewMode = Index == 1   ? QStringLiteral("PDM")
              : Index == 2 ? QStringLiteral("KMW")
                           : QStringLiteral("SVW");
}

// The order matters: the link stops before its port closes, and both are down while the port name
// and speed change. They return in the reverse order, the port first, once the settings are stored
// and written.
void Form6::Ok_Click() {
    s_.stopLink();
    s_.ClosePort();
    s_.settings.CamSystem = NewSystem;
    s_.settings.ComPort = NewPort;
    s_.settings.ComSpeed = NewSpeed;
    s_.settings.CtlMode = NewMode;
    main_.ShowCondition();
    s_.WriteSettings();
    main_.ApplyControlMode();
    main_.RefreshAll();
    s_.OpenPort();
    s_.startLink();
    main_.activateWindow();
    main_.raise();
    hide();
}

// Leaves the session's settings, the port and the link as they are. The main window comes forward
// before this one hides, so it is ready to take the focus.
void Form6::Chancel_Click() {
    main_.activateWindow();
    main_.raise();
    hide();
}

}  // namespace orvex::ui

// The camera's automatic white, black and shading set-up, and its result in the message window.
#include <QLabel>
#include <QTime>

#include "app/PanelActions.h"
#include "app/Session.h"
#include "detail/MessageWindow.h"
#include "link/Frames.h"
#include "main/MainWindow.h"
#include "main/StatusNotes.h"

namespace orvex::ui {

namespace {

// Ticks of the message window's 500 ms timer before it closes itself.
constexpr int kMsgTickMs = 500;
constexpr int kOneWayCount = 4;  // about 2 s: no result ever comes back
constexpr int kOkCount = 3;      // 1.5 s for a good result
constexpr int kResultCount = 6;  // 3 s for anything else

struct Result {
    const char* code;
    const char* text;
};

const Result kWhite[] = {
    {"01", "OK : COLOR TEMP.=3200K"},
    {"02", "OK : COLOR TEMP.=5600K"},
    {"11", "NG : Chage BAR/CAM sw to CAM"},
    {"12", "NG : Chage WHITE BAL sw to MEMORY"},
    {"13", "NG : LOW LIGHT"},
    {"15", "NG : COLOR TEMP. is too high"},
    {"16", "NG : COLOR TEMP. is too low"},
};
const Result kBlack[] = {
    {"00", "OK"},
    {"11", "NG : Chage BAR/CAM sw to CAM"},
    {"17", "NG : IRIS is not Closed"},
};
const Result kShading[] = {
    {"00", "OK"},
    {"11", "NG : Chage BAR/CAM sw to CAM"},
    {"13", "NG : LOW LIGHT"},
    {"15", "NG : COLOR TEMP. is too high"},
    {"16", "NG : COLOR TEMP. is too low"},
    {"19", "NG : CONTROL LIMIT"},
};

template <size_t N>
QString lookUp(const Result (&table)[N], const QString& code) {
    for (const Result& r : table) {
        if (code == QLatin1String(r.code))
            return QLatin1String(r.text);
    }
    return QStringLiteral("NG : ????");
}

}  // namespace

QStringList MainWindow::autoMessageTexts() {
    QStringList texts = {QStringLiteral("doing"), QStringLiteral("NG : ????")};
    for (const Result& r : kWhite)
        texts << QLatin1String(r.text);
    for (const Result& r : kBlack)
        texts << QLatin1String(r.text);
    for (const Result& r : kShading)
        texts << QLatin1String(r.text);
    texts.removeDuplicates();
    return texts;
}

void MainWindow::showAuto(const QString& title, AutoSetup which) {
    if (StartAutoSetup(s_, which, Origin::Operator))
        return;
    watchAutoFrame(title, BuildFrame(s_.frameTarget(),
                                     ReadBody(QStringLiteral("40"), AutoSetupRequest(which))));
    messageWindow_->show();
    messageWindow_->showMessage(title, QStringLiteral("doing"));
    if (!s_.rules().repliesRead)
        messageWindow_->closeAfter(kOneWayCount, kMsgTickMs);
}

void MainWindow::watchAutoFrame(const QString& title, const QByteArray& frame) {
    autoTitle_ = title;
    autoFrame_ = frame;
    if (autoWatch_)
        return;
    // A set-up the camera never took or never answered: the message window keeps "doing" as
    // designed, and the status line, where the result would have stayed, says so.
    // The answer's wait is the one after the set-up's ACK: one answer is awaited at a time.
    autoWatch_ = connect(&s_, &Session::linkExchange, this, [this](const LinkExchange& step) {
        QString why;
        switch (step.kind) {
            case LinkExchange::Acked:
                if (step.bytes == autoFrame_)
                    autoAwaited_ = true;
                return;
            case LinkExchange::Answered:
                autoAwaited_ = false;
                return;
            case LinkExchange::AnswerTimedOut:
                if (!autoAwaited_)
                    return;
                autoAwaited_ = false;
                why = QStringLiteral("no result, No Answer");
                break;
            case LinkExchange::AckTimedOut:
            case LinkExchange::Cancelled:
                if (step.bytes != autoFrame_)
                    return;
                why = step.kind == LinkExchange::Cancelled
                          ? QStringLiteral("no result, cancelled")
                          : QStringLiteral("no result, No Acknowledge");
                break;
            default:
                return;
        }
        statusNotes_->showAutoResult(autoTitle_, why, QTime::currentTime());
    });
}

void MainWindow::startAutoWhite() {
    showAuto(QStringLiteral("AUTO WHITE"), AutoSetup::White);
}
void MainWindow::startAutoBlack() {
    showAuto(QStringLiteral("AUTO BLACK"), AutoSetup::Black);
}
void MainWindow::startAutoShading() {
    showAuto(QStringLiteral("AUTO SHADING"), AutoSetup::Shading);
}

void MainWindow::ShowAutoResult(const QString& operation, const QString& code) {
    messageWindow_->show();
    int ticks = kResultCount;
    QString title;
    QString text;
    if (operation == QLatin1String("10")) {
        title = QStringLiteral("AUTO WHITE");
        text = lookUp(kWhite, code);
        if (code == QLatin1String("01"))
            ticks = kOkCount;
    } else if (operation == QLatin1String("20")) {
        title = QStringLiteral("AUTO BLACK");
        text = lookUp(kBlack, code);
        if (code == QLatin1String("00"))
            ticks = kOkCount;
    } else if (operation == QLatin1String("30")) {
        title = QStringLiteral("AUTO SHADING");
        text = lookUp(kShading, code);
        if (code == QLatin1String("00"))
            ticks = kOkCount;
    }
    messageWindow_->closeAfter(ticks, kMsgTickMs);
    messageWindow_->showMessage(title, text);
    if (!title.isEmpty())
        statusNotes_->showAutoResult(title, text, QTime::currentTime());
}

}  // namespace orvex::ui

// Renders every window of the panel to a PNG file, for the README. Runs on any Qt platform,
// the offscreen one included:  orvex-snapshot [directory]   (default: docs)
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "app/Session.h"
#include "detail/Form2.h"
#include "detail/Form3.h"
#include "detail/Form4.h"
#include "detail/Form6.h"
#include "detail/Form7.h"
#include "detail/MonitorWindow.h"
#include "detail/TrafficWindow.h"
#include "link/Frames.h"
#include "main/Form1.h"
#include "widgets/Design.h"

namespace {

// A line that is open and says only what the snapshot gives it: the windows show their
// start-up state, and the Traffic window a few scripted exchanges.
class QuietPort : public orvex::SerialPort {
public:
    int open(const QString&, int, int) override { return open_ = true, 0; }
    int close() override { return open_ = false, 0; }
    bool isOpen() const override { return open_; }
    int flush(int) override { return 0; }
    int setState(const orvex::LineSettings&) override { return 0; }
    int setDtr(bool) override { return 0; }
    int read(char* buffer, int maxBytes) override {
        const int n = static_cast<int>(std::min<qsizetype>(inbox.size(), maxBytes));
        std::copy(inbox.begin(), inbox.begin() + n, buffer);
        inbox.remove(0, n);
        return n;
    }
    int write(const QByteArray& b) override { return static_cast<int>(b.size()); }
    quint16 takeErrorWord() override { return 0; }
    QString failureDetail() const override { return QString(); }

    QByteArray inbox;

private:
    bool open_ = false;
};

class NoBoxes : public orvex::Prompter {
public:
    Answer MsgBox(const QString&, Type, const QString&) override { return Ok; }
};

// One exchange of each common kind through the real link, 40 ms apart on a fixed clock.
void scriptTraffic(orvex::Session& s, QuietPort& port, orvex::ui::TrafficWindow& traffic) {
    QDateTime now(QDate(2026, 12, 22), QTime(19, 30, 5, 120));
    traffic.service().recorder().setClock([&now] { return now; });
    orvex::Link& l = s.link;
    const QByteArray ack(1, orvex::ACK);
    auto step = [&](const QByteArray& reply) {
        now = now.addMSecs(40);
        port.inbox += reply;
        l.Timer1_Timer();
    };
    l.Timer2_Timer();
    l.Timer3_Timer();
    l.queue().clear();
    l.QueueWriteFrame("30", "18", -10, 0);
    step({});
    step(ack);
    l.QueueBitsFrame("20", "04", 1, 2, "F3");
    step({});
    step(QByteArray(1, orvex::NAK));
    step(ack);
    l.QueueTextFrame("48", "00", QStringLiteral("STUDIO 1    "));
    step({});
    step(ack);
    l.QueueReadFrame("23", "04");
    step({});
    step(ack + orvex::BuildFrame({}, QByteArray::fromHex("22040600")));
    l.QueueReadFrame("33", "2B");
    step({});
    step(ack + orvex::BuildFrame({}, QByteArray::fromHex("322BEC00")));
    step(QByteArray::fromHex("FF3C"));
    l.QueueStoreCommand();
    step({});
    step(ack);
    l.QueueWriteFrame("30", "2A", 3, 0);
    step({});
    for (int i = 0; i < orvex::kAckWaitTicks; ++i)
        l.Timer2_Timer();
    traffic.service().model();  // the batch in waiting
}

bool save(QWidget* w, const QString& dir, const QString& name) {
    w->show();
    QApplication::processEvents();
    return w->grab().save(QDir(dir).filePath(name));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    orvex::ui::setUpApplication();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    QDir().mkpath(out);

    QTemporaryDir work;  // no settings file: the panel's defaults
    auto* port = new QuietPort;
    orvex::Session session(std::unique_ptr<orvex::SerialPort>(port), std::make_unique<NoBoxes>(),
                           work.path());
    orvex::ui::Form1 main(session);
    main.Form_Load();
    session.shutDownLink();

    // A little life in the strips and the message window.
    main.form5->showBytes(QByteArray::fromHex("02043018140000CF"));
    main.form8->showBytes(QByteArray::fromHex("06"));
    main.form7->Label1->setText(QStringLiteral("AUTO WHITE"));
    main.form7->Label2->setText(QStringLiteral("OK : COLOR TEMP.=3200K"));

    bool ok = save(&main, out, QStringLiteral("main-window.png"));
    ok &= save(main.form2, out, QStringLiteral("detail-window-1.png"));
    ok &= save(main.form4, out, QStringLiteral("detail-window-2.png"));
    ok &= save(main.form3, out, QStringLiteral("store-dialog.png"));
    ok &= save(main.form6, out, QStringLiteral("setup-dialog.png"));
    ok &= save(main.form7, out, QStringLiteral("message-window.png"));
    ok &= save(main.form5, out, QStringLiteral("send-monitor.png"));
    ok &= save(main.form8, out, QStringLiteral("receive-monitor.png"));
    main.traffic->show();
    scriptTraffic(session, *port, *main.traffic);
    ok &= save(main.traffic, out, QStringLiteral("traffic-window.png"));
    return ok ? 0 : 1;
}

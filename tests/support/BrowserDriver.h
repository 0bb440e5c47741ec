#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtGlobal>

namespace orvex::test {

// Headless Chromium driving the tablet page, through tests/page/driver.mjs (Node and
// playwright-core against the installed Chromium). Calls run the caller's event loop while
// they wait, so a panel in the same process goes on serving the page.
class BrowserDriver {
public:
    explicit BrowserDriver(QString script) : script_(std::move(script)) {}
    ~BrowserDriver() {
        if (process_.state() != QProcess::NotRunning) {
            call(QStringLiteral("quit"), {}, 5000);
            process_.closeWriteChannel();
            if (!process_.waitForFinished(5000))
                process_.kill();
        }
    }

    // Starts Node and the browser. Empty when they run; otherwise why not, and unavailable
    // tells whether that is because something is not installed (rather than broken).
    QString start() {
        unavailable = true;
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty())
            return QStringLiteral("no node on PATH (Node.js 20 or later)");
        process_.setProgram(node);
        process_.setArguments({script_});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(5000))
            return QStringLiteral("node did not start: ") + process_.errorString();
        const QJsonValue chromium = call(QStringLiteral("launch"), {}, 60000);
        if (chromium.isUndefined()) {
            unavailable = error.startsWith(QLatin1String("unavailable: "));
            return error;
        }
        unavailable = false;
        return {};
    }
    bool unavailable = false;

    // One command of the driver; undefined on failure, with the reason in error.
    QJsonValue call(const QString& command, QJsonObject args = {}, int timeoutMs = 15000) {
        error.clear();
        const int id = ++lastId_;
        args.insert(QStringLiteral("id"), id);
        args.insert(QStringLiteral("cmd"), command);
        process_.write(QJsonDocument(args).toJson(QJsonDocument::Compact) + '\n');
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            while (process_.canReadLine()) {
                const QJsonObject answer = QJsonDocument::fromJson(process_.readLine()).object();
                if (answer.value(QStringLiteral("id")).toInt() != id)
                    continue;
                if (answer.contains(QStringLiteral("error"))) {
                    error = answer.value(QStringLiteral("error")).toString();
                    return QJsonValue(QJsonValue::Undefined);
                }
                return answer.value(QStringLiteral("value"));
            }
            if (process_.state() == QProcess::NotRunning) {
                error = QStringLiteral("the driver ended");
                return QJsonValue(QJsonValue::Undefined);
            }
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            QObject::connect(&process_, &QProcess::readyReadStandardOutput, &loop,
                             &QEventLoop::quit);
            loop.exec();
        }
        error = QStringLiteral("%1 got no answer within %2 ms").arg(command).arg(timeoutMs);
        return QJsonValue(QJsonValue::Undefined);
    }

    // Shorthands for one page.
    QJsonValue eval(const QString& page, const QString& js) {
        return call(QStringLiteral("eval"), {{"page", page}, {"js", js}});
    }
    bool waitFor(const QString& page, const QString& js, int timeoutMs = 10000) {
        if (!call(QStringLiteral("waitFor"), {{"page", page}, {"js", js}, {"timeout", timeoutMs}},
                  timeoutMs + 5000)
                 .isUndefined())
            return true;
        qWarning("waiting for %s: %s", qPrintable(js), qPrintable(error));
        return false;
    }

    QString error;

private:
    QString script_;
    QProcess process_;
    int lastId_ = 0;
};

}  // namespace orvex::test

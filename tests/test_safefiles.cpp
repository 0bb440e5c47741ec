// Every file the panel writes goes where its path, links resolved, is a regular file or
// nothing yet; anything else (a FIFO, a socket, a directory, a device) is reported and left
// exactly as it is, and nothing waits on it. A finished save is on the disk together with its
// directory entry. Only targets the test makes itself are used.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QSettings>
#include <QtTest>
#include <atomic>
#include <functional>
#include <thread>

#include "api/AccessTokens.h"
#include "app/Preferences.h"
#include "app/Session.h"
#include "app/traffic/TrafficLog.h"
#include "model/DataFile.h"
#include "model/FileIo.h"
#include "model/Settings.h"
#include "support/FakeSerialPort.h"
#include "support/ScriptedPrompter.h"

using namespace orvex;

namespace {

// Every fsync of a directory this program makes, with whether the watched file held its new
// contents at that moment (the rename was done): the symbol here takes the place of the C
// library's for the whole program.
struct DirectorySyncs {
    QString watchedFile;
    QByteArray newContents;
    std::atomic<int> afterRename{0};
    std::atomic<int> beforeRename{0};
};
DirectorySyncs* g_syncs = nullptr;

}  // namespace

extern "C" int fsync(int fd) {
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fsync"));
    struct stat st {};
    if (g_syncs && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        QFile f(g_syncs->watchedFile);
        const bool renamed = f.open(QIODevice::ReadOnly) && f.readAll() == g_syncs->newContents;
        ++(renamed ? g_syncs->afterRename : g_syncs->beforeRename);
    }
    return real(fd);
}

namespace {

enum class Kind { Fifo, Socket, Directory };

// A file of the kind at path that the test owns; the socket's descriptor stays open.
bool makeTarget(Kind kind, const QString& path, int* socketFd) {
    const QByteArray native = QFile::encodeName(path);
    switch (kind) {
        case Kind::Fifo:
            return ::mkfifo(native.constData(), 0600) == 0;
        case Kind::Directory:
            return QDir().mkdir(path);
        case Kind::Socket: {
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            if (size_t(native.size()) >= sizeof(addr.sun_path))
                return false;
            std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
            *socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            return *socketFd >= 0 &&
                   ::bind(*socketFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        }
    }
    return false;
}

mode_t typeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Opens a FIFO from the other end after a while, so that a program blocked in open() on it
// goes on (and the test fails by its clock rather than hanging).
class FifoRescue {
public:
    static constexpr int kAfterMs = 4000;
    explicit FifoRescue(const QString& path) : path_(QFile::encodeName(path)) {
        thread_ = std::thread([this] {
            for (int waited = 0; waited < kAfterMs && !done_; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (done_)
                return;
            const int fd = ::open(path_.constData(), O_RDWR | O_NONBLOCK);  // never blocks
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (fd >= 0)
                ::close(fd);
        });
    }
    ~FifoRescue() {
        done_ = true;
        thread_.join();
    }

private:
    QByteArray path_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

struct Rig {
    QTemporaryDir dir;
    test::FakeSerialPort* port = new test::FakeSerialPort;
    test::ScriptedPrompter* prompter = new test::ScriptedPrompter;
    Session s{std::unique_ptr<SerialPort>(port), std::unique_ptr<Prompter>(prompter), dir.path()};

    Rig() { s.table.InitDefaults(); }
    QString path(const QString& name) const { return dir.filePath(name); }
};

// One way the panel writes a file: the file's name in the rig's directory, and the save,
// which reports success.
struct Writer {
    const char* name;
    const char* file;
    std::function<bool(Rig&, const QString& path)> save;
};

const Writer kWriters[] = {
    {"data file", "ORVX.DAT", [](Rig& r, const QString&) { return r.s.SaveDataFile(); }},
    {"settings file", "ORVX.INI", [](Rig& r, const QString&) { return r.s.WriteSettings(); }},
    {"preferences", "orvex-control.ini",
     [](Rig&, const QString& path) {
         Preferences p;
         p.paceByTick = true;
         return p.save(path);
     }},
    {"token file", "api-tokens",
     [](Rig&, const QString& path) { return api::AccessTokens(path).renew(); }},
    {"traffic log", "traffic.csv",
     [](Rig& r, const QString&) {
         TrafficLog log(r.dir.path());
         log.append("a line\n");
         log.drain();
         return log.failure().isEmpty();
     }},
    {"traffic export", "export.csv",
     [](Rig&, const QString& path) { return WriteWholeFile(path, "a,b\n").isEmpty(); }},
};

}  // namespace

class SafeFilesTest : public QObject {
    Q_OBJECT
private slots:
    // A FIFO, a socket or a directory in a file's place, or behind a link in its place: the
    // save fails, says why, and the thing is still there as it was, the link still a link.
    void save_ontoSomethingElseThanAFile_isRefusedAndLeftAlone_data() {
        QTest::addColumn<int>("writer");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("throughLink");
        for (int w = 0; w < int(std::size(kWriters)); ++w) {
            for (const auto& [kind, kindName] :
                 {std::pair{Kind::Fifo, "FIFO"}, std::pair{Kind::Socket, "socket"},
                  std::pair{Kind::Directory, "directory"}}) {
                for (const bool link : {false, true}) {
                    QTest::addRow("%s, %s%s", kWriters[w].name, kindName,
                                  link ? " behind a link" : "")
                        << w << int(kind) << link;
                }
            }
        }
    }
    void save_ontoSomethingElseThanAFile_isRefusedAndLeftAlone() {
        QFETCH(int, writer);
        QFETCH(int, kind);
        QFETCH(bool, throughLink);
        Rig rig;
        const Writer& w = kWriters[writer];
        const QString path = rig.path(QLatin1String(w.file));
        QTemporaryDir elsewhere(QStringLiteral("/tmp/ops-XXXXXX"));  // short, for the socket
        const QString target = throughLink ? elsewhere.filePath(QStringLiteral("t")) : path;
        int socketFd = -1;
        QVERIFY(makeTarget(Kind(kind), target, &socketFd));
        if (throughLink)
            QVERIFY(QFile::link(target, path));
        const mode_t before = typeOf(target);

        bool saved = true;
        QElapsedTimer clock;
        clock.start();
        {
            const FifoRescue rescue(target);
            saved = w.save(rig, path);
        }
        if (socketFd >= 0)
            ::close(socketFd);
        QVERIFY2(clock.elapsed() < FifoRescue::kAfterMs, "the save waited on the FIFO");
        QVERIFY(!saved);
        QCOMPARE(typeOf(target), before);
        if (throughLink)
            QCOMPARE(typeOf(path), mode_t(S_IFLNK));
        // The boxes of the two designed files name the file and what is in its place.
        if (QByteArray(w.file).startsWith("ORVX")) {
            QCOMPARE(rig.prompter->boxes.size(), 1);
            const QString text = rig.prompter->boxes[0].text;
            QVERIFY2(text.contains(path) && text.contains("not a regular file"), qPrintable(text));
        }
    }

    // A link to a regular file or to nothing yet is followed: the file it leads to gets the
    // new contents and the link stays. The token file alone is never written through a link.
    void save_throughALink_data() {
        QTest::addColumn<int>("writer");
        QTest::addColumn<bool>("targetExists");
        for (int w = 0; w < int(std::size(kWriters)); ++w) {
            for (const bool exists : {true, false})
                QTest::addRow("%s, %s", kWriters[w].name, exists ? "to a file" : "dangling")
                    << w << exists;
        }
    }
    void save_throughALink() {
        QFETCH(int, writer);
        QFETCH(bool, targetExists);
        Rig rig;
        const Writer& w = kWriters[writer];
        const bool tokens = QByteArray(w.file) == "api-tokens";
        const QString path = rig.path(QLatin1String(w.file));
        QVERIFY(QDir(rig.dir.path()).mkdir(QStringLiteral("real")));
        const QString target = rig.path(QStringLiteral("real/target"));
        if (targetExists) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[before]\n");
        }
        QVERIFY(QFile::link(target, path));

        QCOMPARE(w.save(rig, path), !tokens);
        QCOMPARE(typeOf(path), mode_t(S_IFLNK));
        QFile f(target);
        if (tokens) {
            QCOMPARE(QFileInfo::exists(target), targetExists);
            QVERIFY(!targetExists || (f.open(QIODevice::ReadOnly) && f.readAll() == "[before]\n"));
        } else {
            QCOMPARE(typeOf(target), mode_t(S_IFREG));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.readAll() != "[before]\n");
        }
    }

    // A FIFO as the user's configuration or as the token file: start-up reads neither, waits
    // on neither, and says why.
    void read_ofAFifo_neitherWaitsNorReads_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("preferences") << "orvex-control.ini";
        QTest::newRow("token file") << "api-tokens";
        QTest::newRow("settings file") << "ORVX.INI";
    }
    void read_ofAFifo_neitherWaitsNorReads() {
        QFETCH(QString, file);
        Rig rig;
        const QString path = rig.path(file);
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        QElapsedTimer clock;
        clock.start();
        QString problem;
        {
            const FifoRescue rescue(path);
            if (file == "orvex-control.ini") {
                const Preferences p = Preferences::load(path, &problem);
                QVERIFY(p == Preferences());
            } else if (file == "api-tokens") {
                api::AccessTokens tokens(path);
                QVERIFY(!tokens.ensure(&problem));
                QVERIFY(!tokens.isLoaded());
            } else {
                rig.s.ReadSettings();
                QCOMPARE(rig.prompter->boxes.size(), 1);
                problem = rig.prompter->boxes[0].text;
            }
        }
        QVERIFY2(clock.elapsed() < FifoRescue::kAfterMs, "the read waited on the FIFO");
        QVERIFY2(problem.contains(path) && problem.contains("a FIFO"), qPrintable(problem));
        QCOMPARE(typeOf(path), mode_t(S_IFIFO));
    }

    // QSettings' lock file beside the preferences is under the same rule: a FIFO there is not
    // waited on while the preferences are written.
    void preferences_withAFifoAsTheirLockFile_areNotWritten() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("orvex-control.ini"));
        const QString lock = path + QStringLiteral(".lock");
        QVERIFY(::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0);
        QElapsedTimer clock;
        clock.start();
        QString problem;
        bool saved = true;
        {
            const FifoRescue rescue(lock);
            Preferences p;
            p.paceByTick = true;
            saved = p.save(path, &problem);
        }
        QVERIFY2(clock.elapsed() < FifoRescue::kAfterMs, "the save waited on the FIFO");
        QVERIFY(!saved);
        QVERIFY2(problem.contains(lock), qPrintable(problem));
        QCOMPARE(typeOf(lock), mode_t(S_IFIFO));
    }

    // The token file is not read through a link either: the tokens a link leads to are not
    // taken, and nothing is written in their place.
    void tokenFile_behindALink_isNotRead() {
        QTemporaryDir dir;
        const QString real = dir.filePath(QStringLiteral("chosen"));
        api::AccessTokens chosen(real);
        QVERIFY(chosen.ensure());
        const QString path = dir.filePath(QStringLiteral("api-tokens"));
        QVERIFY(QFile::link(real, path));
        api::AccessTokens tokens(path);
        QString why;
        QVERIFY(!tokens.ensure(&why));
        QVERIFY2(why.contains(QStringLiteral("link")), qPrintable(why));
        QCOMPARE(tokens.levelFor(chosen.controlToken()), api::AccessLevel::None);
        QCOMPARE(typeOf(path), mode_t(S_IFLNK));
    }

    // The directory is synced after the rename, so the saved file, not the old one, is what a
    // power loss leaves.
    void save_syncsTheDirectoryAfterTheRename_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("data file") << "ORVX.DAT";
        QTest::newRow("settings file") << "ORVX.INI";
    }
    void save_syncsTheDirectoryAfterTheRename() {
        QFETCH(QString, file);
        Rig rig;
        rig.s.settings.system = TvSystem::Pal;
        DirectorySyncs syncs;
        syncs.watchedFile = rig.path(file);
        syncs.newContents =
            file == DataFileName() ? DataFileText(rig.s.table) : SettingsText(rig.s.settings);
        g_syncs = &syncs;
        const bool saved = file == DataFileName() ? rig.s.SaveDataFile() : rig.s.WriteSettings();
        g_syncs = nullptr;
        QVERIFY(saved);
        QVERIFY(syncs.afterRename >= 1);
        QCOMPARE(int(syncs.beforeRename), 0);
    }
};

QTEST_GUILESS_MAIN(SafeFilesTest)
#include "test_safefiles.moc"

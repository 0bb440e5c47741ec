/*
 * Turns the simulator's command line into an Options value and produces the help text. One table
 * of option specs feeds both jobs: parseOptions registers each row with Qt's parser, and helpText
 * prints the same rows between a fixed introduction and a description of the state file. Parsing
 * stops at the first fault, returning no value and handing the message back through the error
 * pointer. The small parse helpers check a number before storing it, so defaults already held in
 * Options and its Config stay in force for whatever the user leaves out.
 */
#include "Options.h"

#include <QCommandLineParser>

#include <cmath>

#include "Wire.h"

namespace orvex::camsim {

namespace {

// One row of the option table. The strings must outlive the table, which holds only pointers to
// them; literals do.
struct Spec {
    const char* name;
    // Also decides how the parser treats the option: with a value name it demands a value, without
    // one it accepts none.
    const char* valueName;  // nullptr for a flag
    const char* help;
};

// Row order is the order in the help. parseOptions looks options up by these names as plain
// strings, so renaming a row means changing its lookup too: Qt only warns about an unknown name
// and reports it as not set.
constexpr Spec kSpecs[] = {
    {"port", "PATH", "Open this serial device (raw, 8N1, at --baud)."},
    {"pty", nullptr,
     "Create a pseudo-terminal pair; prints \"PTY <slave path>\" as the first line on stdout."},
    {"link", "PATH", "With --pty: make PATH a symlink to the slave (removed at exit)."},
    {"state", "FILE",
     "Load registers from FILE at start if it exists; rewrite it after every "
     "change and at exit (format below)."},
    {"mode", "MODE", "svw (standard 2-way, default), pdm (multi-camera), kmw (1-way)."},
    {"ids", "LIST",
     "pdm: up to eight comma-separated camera IDs, each right-aligned in three "
     "characters (default 1,2,3,4,5,6,7,8)."},
    {"baud", "N", "Line speed (default 9600): paces what is sent and received."},
    {"no-pacing", nullptr, "Send and take in bytes at once, whatever the baud rate."},
    {"reply-delay", "MS", "Wait this long before every reply (default 0)."},
    {"auto-delay", "MS", "Time an automatic set-up takes before its answer (default 1000)."},
    {"auto-result", "LIST",
     "Result codes of the automatic set-ups, e.g. white=01,black=00,shading=00 (hex)."},
    {"seed", "N", "Seed of the fault dice (default 1); the same seed repeats the same faults."},
    {"nak-rate", "P", "Answer a good frame with NAK instead of ACK with probability P."},
    {"drop-ack-rate", "P", "Leave out the ACK with probability P (the frame still takes effect)."},
    {"drop-answer-rate", "P", "Leave out a read's answer with probability P."},
    {"bad-answer-rate", "P",
     "Send an answer with a wrong checksum with probability P; sent again on the panel's NAK."},
    {"split-answers", nullptr, "Send answers in two or three pieces."},
    {"split-gap-ms", "MS", "Gap between the pieces of a split answer (default 50)."},
    {"noise-rate", "P",
     "Put one to three noise bytes before a reply with probability P (never 02h, 06h, 15h)."},
    {"mute-after", "N", "Fall silent after N frames: no reply and no effect any more."},
    {"tally-to", "HOST:PORT",
     "Also play a vision mixer's tally to HOST:PORT (UDP, or TCP with tsl5-tcp), following "
     "--tally-script."},
    {"tally-protocol", "P", "tsl3.1, tsl5-udp (default) or tsl5-tcp."},
    {"tally-script", "CUTS",
     "Cuts as programme/preview@ms, comma-separated, \"-\" for none, and after \";\" the "
     "loop's length: 1/2@0,2/1@4000,3/-@8000;12000 (default: 1 and 2 cut every 4 s). The numbers "
     "are display addresses (the panel's default: the camera's number)."},
    {"tally-refresh", "MS", "Send the state again this often between cuts (default 1000)."},
    {"log", nullptr, "Show every frame, decoded, on stderr."},
    {"strict", nullptr, "Exit with status 1 if any protocol violation occurred."},
    {"help", nullptr, "Show this help."},
    {"version", nullptr, "Show the version."},
};

// Printed as it stands, without wrapping, so the line breaks here are final. It ends in a newline
// because the first option row follows directly.
constexpr const char* kIntro =
    "Usage: orvex-camsim (--pty [--link PATH] | --port PATH) [options]\n"
    "\n"
    "Simulates the camera end of the Orvex control line: acknowledges frames, keeps a\n"
    "register file per camera, answers read requests and automatic set-ups, checks the\n"
    "panel's side of the protocol and injects line faults on request.\n"
    "\n"
    "Options:\n";

// Also printed unwrapped, with its columns aligned by hand. The leading newline leaves a blank
// line after the last option, and the entry for --state points the reader here.
constexpr const char* kFormat =
    "\n"
    "State file (plain text; '#' starts a comment):\n"
    "  mode svw                   the line mode\n"
    "  cam 0 id \"  1\"             pdm: the camera's ID (cameras are numbered in --ids order)\n"
    "  cam 0 20/04 19             bit-field register (groups 20, 28): one hex byte\n"
    "  cam 0 30/38 01 2C          value register (group 30): DATA1 DATA2 in hex\n"
    "  cam 0 48/00 \"TITLE\"        title text; \\\" \\\\ and \\xHH escapes\n"
    "  cam 0 count <name> N       per camera: frames acks naks answers stores writes\n"
    "                             changes mismatches\n"
    "  count <name> N             whole line: the above and resends panel-acks panel-naks\n"
    "                             injected-naks dropped-acks dropped-answers bad-answers\n"
    "                             split-answers noise-bytes muted foreign\n"
    "  violation <kind> N         ack-pending answer-pending answer-unacknowledged checksum\n"
    "                             length unknown-register framing truncated stray-reply\n"
    "                             accepted-bad-answer rejected-good-answer\n"
    "Only register lines are read back at start; counters count the current run.\n"
    "'changes' are writes that altered a register; 'mismatches' are writes that altered a\n"
    "register to something other than what was last sent for it in an answer.\n"
    "\n"
    "Exit status: 0, 1 with --strict after a violation, 2 for a bad command line or set-up.\n";

// Writes to out only on success, so a refused value leaves the caller's default alone. Both ends
// are allowed: 0 never hits, and 1 always does, as Dice::roll is compared with it.
bool parseRate(const QString& s, double* out) {
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0 || v > 1)
        return false;
    *out = v;
    return true;
}

// Takes milliseconds, fractions included, up to one hour, and stores whole microseconds: "0.25"
// becomes 250 and "50" becomes 50000. The upper bound also keeps the multiplication far inside the
// range of qint64.
bool parseMs(const QString& s, Micros* out) {
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0 || v > 3'600'000)
        return false;
    *out = Micros(static_cast<qint64>(std::llround(v * 1000)));
    return true;
}

// Reads name=code pairs in any order. Operations not named keep their codes, a repeated one takes
// the last, and empty items, such as after a trailing comma, are skipped. Items before a bad one
// have already been stored by then, which does no harm because the caller drops the whole result.
bool parseAutoResults(const QString& s, AutoResults* r, QString* error) {
    for (const QString& item : s.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList kv = item.split(QLatin1Char('='));
        bool ok = false;
        // ok stays false unless the item splits into exactly two parts, so the next test catches a
        // missing "=" as well as a bad number. The code is hex: "white=1F" gives 31, while
        // "white=100" gives 256 and is refused as too big for a byte.
        const uint code = kv.size() == 2 ? kv[1].trimmed().toUInt(&ok, 16) : 0;
        if (!ok || code > 0xFF) {
            *error = QStringLiteral("--auto-result: bad item \"%1\"").arg(item);
            return false;
        }
        const QString op = kv[0].trimmed();
        if (op == QLatin1String("white")) {
            r->white = static_cast<quint8>(code);
        } else if (op == QLatin1String("black")) {
            r->black = static_cast<quint8>(code);
        } else if (op == QLatin1String("shading")) {
            r->shading = static_cast<quint8>(code);
        } else {
            *error = QStringLiteral("--auto-result: no operation \"%1\"").arg(op);
            return false;
        }
    }
    return true;
}

}  // namespace

// Lays the table out in two columns: the option in the first 26 characters, its help wrapped to 80
// beside it.
QString helpText() {
    constexpr int kIndent = 26;
    constexpr int kWidth = 80;
    QString text = QString::fromLatin1(kIntro);
    for (const Spec& s : kSpecs) {
        QString name = QStringLiteral("  --") + QLatin1String(s.name);
        if (s.valueName)
            name += QLatin1Char(' ') + QLatin1String(s.valueName);
        // Padding to 25 and adding one space puts the help at column 26, level with the
        // continuation lines. leftJustified does not cut, so a longer name pushes its help to the
        // right but keeps the space.
        QString line = name.leftJustified(kIndent - 1) + QLatin1Char(' ');
        int words = 0;
        for (const QString& word : QString::fromLatin1(s.help).split(QLatin1Char(' '))) {
            // line already ends in a space, so the sum is the exact width with the new word: 70
            // and a word of 10 make 80 and fit, 11 wraps. The first word always stays beside the
            // option name, so no row starts with an empty help column.
            if (words > 0 && line.size() + word.size() > kWidth) {
                // Every word is added with a space after it; the last one is dropped here to avoid
                // trailing blanks.
                text += line.chopped(1) + QLatin1Char('\n');
                line = QString(kIndent, QLatin1Char(' '));
            }
            line += word + QLatin1Char(' ');
            ++words;
        }
        text += line.chopped(1) + QLatin1Char('\n');
    }
    return text + QString::fromLatin1(kFormat);
}

// args must not include the program name. The checks run in a fixed order and some depend on
// earlier ones: --ids looks at the mode, and the last tally check at the parsed host.
std::optional<Options> parseOptions(const QStringList& args, QString* error) {
    QCommandLineParser parser;
    // Lets "-pty" mean the same as "--pty"; by default Qt would read it as the three short options
    // p, t and y.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const Spec& s : kSpecs) {
        QCommandLineOption o(QString::fromLatin1(s.name), QString::fromLatin1(s.help));
        if (s.valueName)
            o.setValueName(QString::fromLatin1(s.valueName));
        parser.addOption(o);
    }
    // parse() skips the first element as the program name, so one is put in front; without it the
    // first real argument would be lost. Unlike process(), it neither exits nor prints, which
    // leaves errors to the caller.
    if (!parser.parse(QStringList{QStringLiteral("orvex-camsim")} + args)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments()[0]);
        return std::nullopt;
    }

    Options o;
    // An option that was not given reads as an empty string, and one given twice yields its last
    // value.
    auto value = [&parser](const char* name) { return parser.value(QString::fromLatin1(name)); };
    auto isSet = [&parser](const char* name) { return parser.isSet(QString::fromLatin1(name)); };
    // Returns nullopt so that a check can set the message and leave parseOptions in one statement.
    auto fail = [error](const QString& why) {
        *error = why;
        return std::nullopt;
    };

    o.help = isSet("help");
    o.version = isSet("version");
    // Returns before the required options are checked, so --help works on its own. The other
    // fields then hold defaults and must not be used to start a run.
    if (o.help || o.version)
        return o;

    o.pty = isSet("pty");
    o.port = value("port");
    o.link = value("link");
    o.state = value("state");
    o.log = isSet("log");
    o.strict = isSet("strict");
    // Equal means both or neither: with --pty and a port both sides are true, with neither both
    // are false. An empty --port value counts as not given.
    if (o.pty == !o.port.isEmpty())
        return fail(QStringLiteral("give either --pty or --port PATH"));
    if (!o.link.isEmpty() && !o.pty)
        return fail(QStringLiteral("--link needs --pty"));

    Config& c = o.sim;
    if (isSet("mode")) {
        // Matched without regard to case, while the message below quotes the value as typed.
        const QString m = value("mode").toLower();
        if (m == QLatin1String("svw"))
            c.mode = Mode::Svw;
        else if (m == QLatin1String("pdm"))
            c.mode = Mode::Pdm;
        else if (m == QLatin1String("kmw"))
            c.mode = Mode::Kmw;
        else
            return fail(QStringLiteral("--mode: svw, pdm or kmw, not \"%1\"").arg(value("mode")));
    }
    if (isSet("ids")) {
        if (c.mode != Mode::Pdm)
            return fail(QStringLiteral("--ids needs --mode pdm"));
        const QStringList ids = value("ids").split(QLatin1Char(','));
        if (ids.size() > 8)
            return fail(QStringLiteral("--ids: at most eight cameras"));
        for (const QString& id : ids) {
            // IDs are compared in their line form, because two different spellings that end up as
            // the same characters on the line could not be told apart. The list itself keeps the
            // IDs as given, as Config expects.
            const QByteArray onLine = lineId(id.toLatin1());
            for (const QByteArray& seen : c.ids) {
                if (lineId(seen) == onLine)
                    return fail(QStringLiteral("--ids: \"%1\" given twice").arg(id));
            }
            c.ids << id.toLatin1();
        }
    }
    if (isSet("baud")) {
        bool ok = false;
        c.baud = value("baud").toInt(&ok);
        // Zero and negative rates must not get through, since the time per byte is derived from
        // this number. At 9600 baud ten bits take 1041.7 microseconds, which byteTimeFor rounds up
        // to 1042.
        if (!ok || c.baud < 50 || c.baud > 4'000'000)
            return fail(QStringLiteral("--baud: bad rate \"%1\"").arg(value("baud")));
    }
    c.pacing = !isSet("no-pacing");
    if (isSet("reply-delay") && !parseMs(value("reply-delay"), &c.replyDelay))
        return fail(QStringLiteral("--reply-delay: milliseconds expected"));
    if (isSet("auto-delay") && !parseMs(value("auto-delay"), &c.autoDelay))
        return fail(QStringLiteral("--auto-delay: milliseconds expected"));
    if (isSet("split-gap-ms") && !parseMs(value("split-gap-ms"), &c.splitGap))
        return fail(QStringLiteral("--split-gap-ms: milliseconds expected"));
    // parseAutoResults has already written the message, so this returns directly instead of
    // overwriting it through fail.
    if (isSet("auto-result") && !parseAutoResults(value("auto-result"), &c.autoResults, error))
        return std::nullopt;
    if (isSet("seed")) {
        bool ok = false;
        c.seed = value("seed").toULongLong(&ok);
        if (!ok)
            return fail(QStringLiteral("--seed: a whole number expected"));
    }
    if (isSet("mute-after")) {
        bool ok = false;
        c.muteAfter = value("mute-after").toLongLong(&ok);
        // In Config a negative number means never, which is reached only by leaving the option
        // out. 0 is valid and makes the camera mute from the first frame; 3 lets three frames be
        // handled.
        if (!ok || c.muteAfter < 0)
            return fail(QStringLiteral("--mute-after: a frame count expected"));
    }
    // Pairs each option with the Config field it fills, so all the probabilities share one check
    // and one message.
    const struct {
        const char* name;
        double* rate;
    } rates[] = {{"nak-rate", &c.nakRate},
                 {"drop-ack-rate", &c.dropAckRate},
                 {"drop-answer-rate", &c.dropAnswerRate},
                 {"bad-answer-rate", &c.badAnswerRate},
                 {"noise-rate", &c.noiseRate}};
    for (const auto& r : rates) {
        if (isSet(r.name) && !parseRate(value(r.name), r.rate)) {
            return fail(QStringLiteral("--%1: a probability from 0 to 1 expected")
                            .arg(QLatin1String(r.name)));
        }
    }
    c.splitAnswers = isSet("split-answers");

    if (isSet("tally-to")) {
        const QString to = value("tally-to");
        // The last colon separates the port, so a bracketed host may contain colons itself. An
        // index of 0 would mean an empty host, so "studio:9000" passes and ":9000" does not.
        const qsizetype colon = to.lastIndexOf(QLatin1Char(':'));
        bool ok = colon > 0;
        const int port = ok ? to.mid(colon + 1).toInt(&ok) : 0;
        if (!ok || port < 1 || port > 65535)
            return fail(QStringLiteral("--tally-to: HOST:PORT expected, not \"%1\"").arg(to));
        o.tallyHost = to.left(colon);
        // The brackets only serve to set the host apart from the port and are removed before it is
        // stored.
        if (o.tallyHost.startsWith(QLatin1Char('[')) && o.tallyHost.endsWith(QLatin1Char(']')))
            o.tallyHost = o.tallyHost.mid(1, o.tallyHost.size() - 2);
        o.tallyPort = static_cast<quint16>(port);
    }
    if (isSet("tally-protocol")) {
        const QString p = value("tally-protocol").toLower();
        if (p == QLatin1String("tsl3.1"))
            o.tallyWire = TallyWire::Umd31;
        else if (p == QLatin1String("tsl5-udp"))
            o.tallyWire = TallyWire::Umd5Udp;
        else if (p == QLatin1String("tsl5-tcp"))
            o.tallyWire = TallyWire::Umd5Tcp;
        else
            return fail(QStringLiteral("--tally-protocol: tsl3.1, tsl5-udp or tsl5-tcp, not \"%1\"")
                            .arg(value("tally-protocol")));
    }
    // Runs even when --tally-script is absent, passing an empty string, so tallyScript is always
    // filled from the parser's result.
    const std::optional<TallyScript> script = parseTallyScript(value("tally-script"), error);
    if (!script)
        return std::nullopt;
    o.tallyScript = *script;
    if (isSet("tally-refresh")) {
        Micros refresh{0};
        // The limit is in microseconds: 10'000 is 10 ms, so "9.999" is refused.
        if (!parseMs(value("tally-refresh"), &refresh) || refresh < Micros(10'000))
            return fail(QStringLiteral("--tally-refresh: 10 ms or more expected"));
        // Drops any fraction of a millisecond, so 10.9 becomes 10. As the value is already at
        // least 10 ms, the cast cannot take it below the limit.
        o.tallyRefresh = std::chrono::duration_cast<std::chrono::milliseconds>(refresh);
    }
    // Refuses tally settings that would have no effect without a destination. It comes after their
    // own checks, so a malformed value is reported before the missing --tally-to.
    if (o.tallyHost.isEmpty() &&
        (isSet("tally-protocol") || isSet("tally-script") || isSet("tally-refresh")))
        return fail(QStringLiteral("the tally options need --tally-to"));
    return o;
}

}  // namespace orvex::camsim

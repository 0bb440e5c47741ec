/*
 * Turns the simulator's registers, titles and counters into lines of text and reads the register
 * and title lines back. Saving runs formatState into a temporary file that is then renamed over
 * the real one; loading passes the file's bytes to applyState, which writes straight into the
 * cameras of the CamSim it is given. Both resolve the path through stateTarget first. Text in
 * quotes goes through quoteText and unquoteText, which must stay inverses of each other or a saved
 * title would not load back.
 */
#include "StateFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <unistd.h>
#include <cstdio>

#include "CamSim.h"
#include "Wire.h"

namespace orvex::camsim {

namespace {

QByteArray hexOf(quint8 b) {
    return hexByte(b).toLatin1();
}

// The size test keeps the value at FF or below, so the cast to one byte loses nothing.
bool parseHexByte(const QByteArray& s, quint8* out) {
    if (s.size() != 2)
        return false;
    bool ok = false;
    const uint v = s.toUInt(&ok, 16);
    *out = static_cast<quint8>(v);
    return ok;
}

const char* modeName(Mode m) {
    switch (m) {
        case Mode::Svw:
            return "svw";
        case Mode::Pdm:
            return "pdm";
        case Mode::Kmw:
            return "kmw";
    }
    return "?";
}

}  // namespace

// Bytes outside 20..7E are written as \xHH, so a newline in a title cannot break the
// one-line-per-entry form that applyState splits on. A tab (09) becomes \x09 and a quote becomes
// \".
QByteArray quoteText(const QByteArray& text) {
    QByteArray out = "\"";
    for (char ch : text) {
        // Through quint8 a byte such as E9 compares as 233, whether or not plain char is signed.
        const auto c = static_cast<quint8>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c > 0x7E) {
            out += "\\x" + hexOf(c);
        } else {
            out += ch;
        }
    }
    return out + '"';
}

// Accepts just the escapes quoteText writes; a bare quote inside or an unknown escape fails. On
// failure `text` may already hold the part decoded so far.
bool unquoteText(const QByteArray& quoted, QByteArray* text) {
    if (quoted.size() < 2 || !quoted.startsWith('"') || !quoted.endsWith('"'))
        return false;
    text->clear();
    for (int i = 1; i < quoted.size() - 1; ++i) {
        const char c = quoted[i];
        if (c == '"')
            return false;
        if (c != '\\') {
            text->append(c);
            continue;
        }
        // The closing quote cannot double as an escaped character: in "\" the index reaches the
        // last position here and the text is refused.
        if (++i >= quoted.size() - 1)
            return false;
        const char e = quoted[i];
        if (e == '"' || e == '\\') {
            text->append(e);
        } else if (e == 'x') {
            quint8 b = 0;
            // With a single digit, as in "\x4", the two bytes taken are 4 and the closing quote,
            // which parseHexByte rejects.
            if (i + 2 >= quoted.size() || !parseHexByte(quoted.mid(i + 1, 2), &b))
                return false;
            text->append(static_cast<char>(b));
            // Stops on the second digit; the loop's own increment then steps past it.
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

QByteArray formatState(const CamSim& sim) {
    QByteArray out;
    out += "# orvex-camsim state: registers per camera, then the counters of this run\n";
    out += QByteArray("mode ") + modeName(sim.config().mode) + '\n';
    for (int i = 0; i < sim.cameraCount(); ++i) {
        const Camera& cam = sim.camera(i);
        const QByteArray prefix = "cam " + QByteArray::number(i) + ' ';
        if (sim.config().mode == Mode::Pdm)
            out += prefix + "id " + quoteText(cam.id) + '\n';
        // The map is ordered by key with the group in the high byte, so lines come out by group,
        // then address, and equal register contents give the same lines in the same order.
        for (const auto& [key, value] : cam.regs.all()) {
            out += prefix + hexOf(keyGroup(key)) + '/' + hexOf(keyAddress(key)) + ' ';
            // A value register is split high byte first: 300 is 0x012C and is written as 01 2C.
            if (keyGroup(key) == kValues)
                out += hexOf(static_cast<quint8>(value >> 8)) + ' ' + hexOf(value & 0xFF);
            else
                out += hexOf(static_cast<quint8>(value));
            out += '\n';
        }
        out += prefix + "48/00 " + quoteText(cam.regs.title()) + '\n';
        for (int c = 0; c < static_cast<int>(Counter::Count_); ++c) {
            if (!isPerCamera(static_cast<Counter>(c)))
                continue;
            out += prefix + "count " + counterName(static_cast<Counter>(c)) + ' ' +
                   QByteArray::number(cam.counters[static_cast<std::size_t>(c)]) + '\n';
        }
    }
    // No isPerCamera filter here: kinds already listed under each camera appear again with the
    // figure sim.count gives.
    for (int c = 0; c < static_cast<int>(Counter::Count_); ++c) {
        out += QByteArray("count ") + counterName(static_cast<Counter>(c)) + ' ' +
               QByteArray::number(sim.count(static_cast<Counter>(c))) + '\n';
    }
    for (int v = 0; v < static_cast<int>(Violation::Count_); ++v) {
        out += QByteArray("violation ") + violationName(static_cast<Violation>(v)) + ' ' +
               QByteArray::number(sim.count(static_cast<Violation>(v))) + '\n';
    }
    return out;
}

// Works line by line directly on `sim`, so when a line is refused, the registers from the lines
// before it are already set.
bool applyState(const QByteArray& text, CamSim& sim, QString* error) {
    const QList<QByteArray> lines = text.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        const QByteArray line = lines[n].trimmed();
        // Returns false in every case, so a caller can report and leave in one statement; the line
        // number counts from 1.
        auto fail = [&](const char* why) {
            *error = QStringLiteral("line %1: %2: %3")
                         .arg(n + 1)
                         .arg(QLatin1String(why), QString::fromLatin1(line));
            return false;
        };
        if (line.isEmpty() || line.startsWith('#') || !line.startsWith("cam "))
            continue;
        // simplified() folds runs of blanks into one, so extra spacing between fields yields no
        // empty entries.
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 3)
            return fail("incomplete line");
        bool ok = false;
        const int index = f[1].toInt(&ok);
        if (!ok || index < 0)
            return fail("bad camera number");
        const QByteArray& reg = f[2];
        if (reg == "id" || reg == "count")
            continue;
        quint8 group = 0;
        quint8 address = 0;
        if (reg.size() != 5 || reg[2] != '/' || !parseHexByte(reg.left(2), &group) ||
            !parseHexByte(reg.mid(3), &address)) {
            return fail("bad register name");
        }
        // Lines for a camera the simulator lacks are still parsed in full, so a malformed one
        // fails the load even though its value would be dropped.
        const bool known = index < sim.cameraCount();
        if (group == kText) {
            // The quoted text may hold blanks, so take it from the raw line.
            const int q = line.indexOf('"');
            QByteArray title;
            if (q < 0 || !unquoteText(line.mid(q), &title))
                return fail("bad text");
            if (known && address == kTitleAddress)
                sim.camera(index).regs.setTitle(title);
            continue;
        }
        // "cam 0 30/38 01 2C" has five fields and gives 0x012C; "cam 0 20/04 19" has four. A
        // surplus or missing byte is an error.
        const int bytes = group == kValues ? 2 : 1;
        if (f.size() != 3 + bytes)
            return fail(group == kValues ? "two data bytes expected" : "one data byte expected");
        quint8 d1 = 0;
        quint8 d2 = 0;
        if (!parseHexByte(f[3], &d1) || (bytes == 2 && !parseHexByte(f[4], &d2)))
            return fail("bad data byte");
        if (known)
            sim.camera(index).regs.set(group, address, bytes == 2 ? quint16(d1 << 8 | d2) : d1);
    }
    return true;
}

namespace {

// The file a state path leads to (a link is followed), or an empty string with the reason when
// something else than a regular file is there: a FIFO would hang the read and be replaced by
// the rename.
QString stateTarget(const QString& path, QString* error) {
    // Renaming onto a symbolic link would replace the link itself, so the work is done on the file
    // it points to. A target that does not exist yet passes, which lets a first save create it.
    const QFileInfo link(path);
    const QString target = link.isSymLink() ? link.symLinkTarget() : path;
    const QFileInfo info(target);
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("%1: not a regular file").arg(path);
        return QString();
    }
    return target;
}

}  // namespace

bool saveStateFile(const QString& given, const CamSim& sim, QString* error) {
    const QString path = stateTarget(given, error);
    if (path.isEmpty())
        return false;
    // No fsync: the file is rewritten after nearly every frame and a crash only loses the
    // last change; what matters is that a reader never sees a torn file.
    const QString temp = path + QStringLiteral(".tmp.") + QString::number(::getpid());
    // The temporary file sits beside the target, so the rename stays within one directory; the
    // process id keeps two running simulators from sharing its name.
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("%1: %2").arg(temp, f.errorString());
        return false;
    }
    const QByteArray text = formatState(sim);
    // A short write and the -1 of a failed one both differ from the size. The rename is then not
    // reached, and the previous state file stays as it was.
    if (f.write(text) != text.size()) {
        *error = QStringLiteral("%1: %2").arg(temp, f.errorString());
        f.close();
        QFile::remove(temp);
        return false;
    }
    // Closing flushes QFile's buffer; renaming earlier could show readers a file still lacking its
    // end.
    f.close();
    // std::rename replaces an existing target on POSIX systems, whereas QFile::rename refuses to
    // overwrite one.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) !=
        0) {
        *error = QStringLiteral("%1: cannot rename to %2").arg(temp, path);
        QFile::remove(temp);
        return false;
    }
    return true;
}

bool loadStateFile(const QString& given, CamSim& sim, QString* error) {
    const QString path = stateTarget(given, error);
    if (path.isEmpty())
        return false;
    if (!QFileInfo::exists(path))
        return true;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    QString why;
    // applyState names the line and the reason; the path is put in front here.
    if (!applyState(f.readAll(), sim, &why)) {
        *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

}  // namespace orvex::camsim

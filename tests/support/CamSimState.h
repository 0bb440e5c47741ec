/*
 * Turns the text of a state file into maps that a test can query. The text is split into lines,
 * and the first word of each line decides whether it sets the mode, a whole-line counter, a
 * violation count or something of one camera. The first line that does not parse sets the error
 * and ends the reading, so check ok() before trusting any value. The number lookups give -1 for an
 * entry that is absent, which keeps it apart from a real zero.
 */
#pragma once

// Reads the state file that orvex-camsim writes with --state, for end-to-end tests: what the
// simulated camera holds and what it counted. Parsed here on its own, not with the
// simulator's code, so a fault in either shows up.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace orvex::test {

struct CamSimState {
    struct Camera {
        QByteArray id;                        // multi-camera ID as on the line ("  1")
        // Address 05 of group 30 has the key 0x3005. Only group 30 holds two bytes.
        QMap<quint16, QByteArray> registers;  // (group << 8 | address) -> one or two bytes
        QByteArray title;                     // 48/00
        QMap<QString, qint64> counters;

        // Bit-field register (group 20 or 28) as a byte; -1 when absent.
        int bits(int group, int address) const {
            // A missing key yields an empty array, so the size test covers absence too. The
            // unsigned cast keeps FF at 255 instead of -1, which would read as absent.
            const QByteArray b = registers.value(static_cast<quint16>(group << 8 | address));
            return b.size() == 1 ? static_cast<quint8>(b[0]) : -1;
        }
        // Value register 30/address as DATA1 * 256 + DATA2; -1 when absent.
        int word(int address) const {
            const QByteArray b = registers.value(static_cast<quint16>(0x30 << 8 | address));
            // Bytes 01 2C give 1 * 256 + 44 = 300.
            return b.size() == 2 ? static_cast<quint8>(b[0]) << 8 | static_cast<quint8>(b[1]) : -1;
        }
        qint64 count(const QString& name) const { return counters.value(name, -1); }
    };

    QString mode;
    QMap<int, Camera> cameras;       // by the simulator's camera number
    QMap<QString, qint64> counters;  // whole line
    QMap<QString, qint64> violations;
    QString error;  // empty when the file was read and understood

    bool ok() const { return error.isEmpty(); }
    qint64 count(const QString& name) const { return counters.value(name, -1); }
    qint64 violation(const QString& kind) const { return violations.value(kind, -1); }
    // Also 0 when no violation line was read; violation() tells the two apart.
    qint64 violationTotal() const {
        qint64 total = 0;
        for (qint64 n : violations)
            total += n;
        return total;
    }
    // Violations other than zero, as "kind n" items: handy in a failure message.
    QString violationSummary() const {
        QStringList parts;
        for (auto it = violations.begin(); it != violations.end(); ++it) {
            if (it.value() != 0)
                parts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        }
        return parts.join(QStringLiteral(", "));
    }
    // The id must match byte for byte, padding included. The pointer goes into cameras, so it must
    // not outlive this object or a change to that map.
    const Camera* cameraById(const QByteArray& id) const {
        for (const Camera& c : cameras) {
            if (c.id == id)
                return &c;
        }
        return nullptr;
    }

    static CamSimState read(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            CamSimState s;
            s.error = QStringLiteral("%1: %2").arg(path, f.errorString());
            return s;
        }
        return parse(f.readAll());
    }

    static CamSimState parse(const QByteArray& text) {
        CamSimState s;
        const QList<QByteArray> lines = text.split('\n');
        // Entries read before a failing line stay in the maps. Messages count lines from 1.
        for (int n = 0; n < lines.size() && s.ok(); ++n)
            s.parseLine(lines[n].trimmed(), n + 1);
        return s;
    }

private:
    // Exactly two characters are required, so "5" and "005" fail. The output is written even on
    // failure.
    static bool hexByte(const QByteArray& t, quint8* out) {
        bool ok = false;
        const uint v = t.toUInt(&ok, 16);
        *out = static_cast<quint8>(v);
        return ok && t.size() == 2;
    }

    // Appends to out, which may hold part of the text when this fails.
    static bool unquote(const QByteArray& q, QByteArray* out) {
        if (q.size() < 2 || q.front() != '"' || q.back() != '"')
            return false;
        for (int i = 1; i < q.size() - 1; ++i) {
            if (q[i] != '\\') {
                out->append(q[i]);
                continue;
            }
            // A backslash just before the closing quote has nothing to escape.
            if (i + 1 >= q.size() - 1)
                return false;
            const char e = q[++i];
            quint8 b = 0;
            if (e == '"' || e == '\\') {
                out->append(e);
            } else if (e == 'x' && i + 2 < q.size() && hexByte(q.mid(i + 1, 2), &b)) {
                out->append(static_cast<char>(b));
                // Steps over the two digits: \x41 adds the single byte 41.
                i += 2;
            } else {
                return false;
            }
        }
        return true;
    }

    void fail(int n, const QByteArray& line) {
        error = QStringLiteral("line %1 not understood: %2").arg(n).arg(QString::fromLatin1(line));
    }

    void parseLine(const QByteArray& line, int n) {
        if (line.isEmpty() || line.startsWith('#'))
            return;
        // Spaces inside quotes are split and collapsed here as well, so quoted text is taken from
        // line, not from these fields.
        const QList<QByteArray> f = line.simplified().split(' ');
        bool ok = false;
        if (f[0] == "mode" && f.size() == 2) {
            mode = QString::fromLatin1(f[1]);
            ok = true;
        } else if ((f[0] == "count" || f[0] == "violation") && f.size() == 3) {
            const qint64 v = f[2].toLongLong(&ok);
            (f[0] == "count" ? counters : violations)[QString::fromLatin1(f[1])] = v;
        } else if (f[0] == "cam" && f.size() >= 4) {
            const int index = f[1].toInt(&ok);
            if (!ok) {
                fail(n, line);
                return;
            }
            Camera& cam = cameras[index];
            // The camera number set this to true; an unknown item must still end in failure.
            ok = false;
            const int quote = line.indexOf('"');
            quint8 group = 0;
            quint8 address = 0;
            if (f[2] == "id") {
                ok = quote > 0 && unquote(line.mid(quote), &cam.id);
            } else if (f[2] == "count" && f.size() == 5) {
                cam.counters[QString::fromLatin1(f[3])] = f[4].toLongLong(&ok);
            } else if (f[2] == "48/00") {
                // This case comes before the general register form, which 48/00 would also match.
                // Clearing lets a repeated title replace the earlier one.
                cam.title.clear();
                ok = quote > 0 && unquote(line.mid(quote), &cam.title);
            } else if (f[2].size() == 5 && f[2][2] == '/' && hexByte(f[2].left(2), &group) &&
                       hexByte(f[2].mid(3), &address)) {
                QByteArray bytes;
                // "cam 1 30/05 01 2C" has five fields; other groups carry one byte and have four.
                ok = f.size() == (group == 0x30 ? 5 : 4);
                for (int i = 3; ok && i < f.size(); ++i) {
                    quint8 b = 0;
                    ok = hexByte(f[i], &b);
                    bytes.append(static_cast<char>(b));
                }
                cam.registers[static_cast<quint16>(group << 8 | address)] = bytes;
            }
        }
        if (!ok)
            fail(n, line);
    }
};

}  // namespace orvex::test

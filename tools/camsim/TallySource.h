#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// The simulator as a vision mixer's tally output, so a demo shows the panel's lamps: a script
// of cuts, each naming the display address on programme and the one on preview, played in a
// loop and sent as TSL 3.1 or 5.0. The packets are built here from the published layouts, apart
// from the panel's own parsers on purpose.
namespace orvex::camsim {

enum class TallyWire { Umd31, Umd5Udp, Umd5Tcp };

struct Cut {
    std::chrono::milliseconds at{0};  // from the start of the script
    int programme = -1;               // display address, -1 none
    int preview = -1;
};

struct TallyScript {
    QList<Cut> cuts;                      // in time order, the first at 0
    std::chrono::milliseconds length{0};  // the loop starts again after this
};

// "1/2@0,2/1@4000,3/-@8000;12000": programme/preview@ms, "-" for none, and after ";" the
// length of the loop (default: the last cut's time plus the gap before it). Empty: cameras 1 and
// 2 cut every four seconds.
std::optional<TallyScript> parseTallyScript(const QString& text, QString* error);

class TallySource {
public:
    TallySource(TallyWire wire, TallyScript script, std::chrono::milliseconds refresh);

    // The cut in force at this time since the start.
    const Cut& cutAt(std::chrono::milliseconds since) const;
    // When the next packets are due: at a cut, or a refresh of the state in between (mixers
    // repeat their state, so a panel that starts later learns it).
    std::chrono::milliseconds nextSend(std::chrono::milliseconds since) const;
    // The datagrams (or TCP bytes, one entry) that tell every address of the script its lamps now.
    QList<QByteArray> packets(std::chrono::milliseconds since) const;

private:
    TallyWire wire_;
    TallyScript script_;
    std::chrono::milliseconds refresh_;
    QList<int> addresses_;  // every address the script names, in order
};

// One 3.1 packet: header 80h + address, control (tally 1 programme, tally 2 preview, full
// brightness), sixteen characters.
QByteArray tsl31Packet(int address, bool programme, bool preview, const QByteArray& text);
// One 5.0 packet for screen 0 with one display message per address: red on both lamps for
// programme, green for preview.
QByteArray tsl5Packet(const QList<int>& addresses, const Cut& cut);
// The TCP form: DLE/STX in front, every FEh doubled.
QByteArray tsl5Framed(const QByteArray& packet);

}  // namespace orvex::camsim

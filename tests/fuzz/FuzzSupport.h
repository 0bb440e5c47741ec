#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "link/Link.h"
#include "link/Prompter.h"
#include "link/SerialPort.h"
#include "app/RegisterTransfer.h"
#include "model/ParamTable.h"

namespace orvex::fuzz {

// Boxes close at once: the link's hold-and-resume path runs as it does on screen.
class NoBoxes : public Prompter {
public:
    Answer MsgBox(const QString&, Type, const QString&) override { return Ok; }
};

// The panel's answer decoders on a real table (the windows' half only sets controls).
class TableDecoder : public ReplyDecoder {
public:
    explicit TableDecoder(ParamTable& t) : t_(t) {}
    void DecodeSwitchReply(const QString& g, const QString& a, const QString& d1) override {
        ApplySwitchReplyText(t_, cam, g, a, d1);
    }
    void DecodeValueReply(const QString& g, const QString& a, const QString& d1,
                          const QString& d2) override {
        ApplyValueReplyText(t_, cam, g, a, d1, d2);
    }
    void ShowAutoResult(const QString&, const QString&) override {}
    int cam = 0;

private:
    ParamTable& t_;
};

// A port that hands out whatever the current tick was given.
class ChunkPort : public SerialPort {
public:
    int open(const QString&, int, int) override { return 0; }
    int close() override { return 0; }
    bool isOpen() const override { return true; }
    int flush(int) override { return 0; }
    int setState(const LineSettings&) override { return 0; }
    int setDtr(bool) override { return 0; }
    int read(char* buffer, int maxBytes) override {
        const int n = static_cast<int>(std::min<qsizetype>(pending.size(), maxBytes));
        std::copy(pending.begin(), pending.begin() + n, buffer);
        pending.remove(0, n);
        return readError ? -1 : n;
    }
    int write(const QByteArray& b) override {
        written += b.size();
        return static_cast<int>(b.size());
    }
    quint16 takeErrorWord() override { return 0; }
    QString failureDetail() const override { return QString(); }

    QByteArray pending;
    bool readError = false;
    qint64 written = 0;
};

// The link as the panel runs it in the standard mode, with a few requests waiting.
struct LinkRig {
    NoBoxes boxes;
    ParamTable table;
    TableDecoder decoder{table};
    ChunkPort port;
    Link link{boxes};

    LinkRig() {
        table.InitDefaults();
        link.setPort(&port);
        link.setDecoder(&decoder);
        link.Timer2_Timer();
        link.Timer3_Timer();
        link.QueueReadFrame("33", "18");
        link.QueueWriteFrame("30", "1A", 5, 0);
        link.QueueReadFrame("2B", "01");
    }

    // One tick with these bytes on the line, and the time-out ticks now and then.
    void tick(const QByteArray& bytes, std::uint8_t control) {
        port.pending += bytes;
        port.readError = (control & 0x0F) == 0x0F;
        link.Timer1_Timer();
        if (control & 0x10)
            link.Timer2_Timer();
        if (control & 0x20)
            link.Timer3_Timer();
        if ((control & 0xC0) == 0xC0)
            link.QueueReadFrame("23", "04");
        // The queue never runs dry, so every reply path stays reachable.
        if (link.TxCount() == 0)
            link.QueueReadFrame("33", "2E");
    }
};

}  // namespace orvex::fuzz

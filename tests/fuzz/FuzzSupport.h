#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "app/RegisterTransfer.h"
#include "link/Link.h"
#include "link/Prompter.h"
#include "link/SerialPort.h"
#include "model/ParamTable.h"
#include "support/FakeSerialPort.h"
#include "support/ScriptedPrompter.h"

namespace orvex::fuzz {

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

// The link as the panel runs it in the standard mode, with a few requests waiting.
struct LinkRig {
    // Boxes close at once: the link's hold-and-resume path runs as it does on screen.
    test::ScriptedPrompter boxes;
    ParamTable table;
    TableDecoder decoder{table};
    // Hands out whatever the ticks were given; open from the start, as the panel's port is.
    test::FakeSerialPort port;
    Link link{boxes};

    LinkRig() {
        port.setOpen(true);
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
        if ((control & 0x0F) == 0x0F)
            port.feedReadError();
        if (!bytes.isEmpty())
            port.feed(bytes);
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

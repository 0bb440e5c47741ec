#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "link/Frames.h"
#include "link/TxQueue.h"

namespace orvex {

class Prompter;
class SerialPort;

// Receives the decoded answers of the camera, by answer group.
class ReplyDecoder {
public:
    virtual ~ReplyDecoder() = default;
    // Groups "22" and "2A": bit-field registers.
    virtual void DecodeSwitchReply(const QString& group, const QString& address,
                                   const QString& data1) = 0;
    // Group "32": value registers.
    virtual void DecodeValueReply(const QString& group, const QString& address,
                                  const QString& data1, const QString& data2) = 0;
    // Group "40": the result of an automatic set-up.
    virtual void ShowAutoResult(const QString& operation, const QString& code) = 0;
};

// Timing of the link, in ticks of the timers that drive it.
constexpr int kTimer1Ms = 40;         // read, handle replies, send
constexpr int kTimer2Ms = 100;        // acknowledgement wait
constexpr int kTimer3Ms = 500;        // answer wait
constexpr int kAckWaitTicks = 10;     // one second for the ACK or NAK of a frame
constexpr int kAnswerWaitTicks = 50;  // 25 seconds for an answer frame
constexpr int kReadChunk = 64;        // bytes taken from the port per tick
// A frame start whose remaining bytes do not arrive within this many Timer1 ticks (0.4 s) is
// taken for line noise: its STX is dropped and the bytes behind it are scanned again, so a
// stray STX with a large LEN cannot swallow the acknowledgements that follow it.
constexpr int kStalePartialTicks = 10;

// The serial link: transmit queue, the three tick handlers, reply reassembly and dispatch.
// Plain methods, driven by the main window's timers and directly by tests.
class Link {
public:
    using Monitor = std::function<void(const QByteArray&)>;
    using TargetProvider = std::function<FrameTarget()>;

    explicit Link(Prompter& prompter);

    void setPort(SerialPort* port) { port_ = port; }
    void setTargetProvider(TargetProvider provider) { target_ = std::move(provider); }
    void setDecoder(ReplyDecoder* decoder) { decoder_ = decoder; }
    void setSendMonitor(Monitor monitor) { sendMonitor_ = std::move(monitor); }
    void setRecvMonitor(Monitor monitor) { recvMonitor_ = std::move(monitor); }
    // Consecutive writes of one register field replace each other while unsent (on by default).
    void setMergeWrites(bool on) { mergeWrites_ = on; }

    // Frame builders: each appends exactly one frame (or refreshes the unsent tail, see TxQueue).
    // Registers as bytes; a two-byte write sends its data bytes as given.
    void QueueWriteFrame(quint8 group, quint8 address, quint8 data1, quint8 data2);
    void QueueBitsFrame(quint8 group, quint8 address, int value, int shift, quint8 mask);
    void QueueReadFrame(quint8 group, quint8 address);
    void QueueTextFrame(quint8 group, quint8 address, const QString& text);
    void QueueStoreCommand();
    // The same with registers named by two hex digits; the two values of a write are encoded by
    // address (see WriteBody).
    void QueueWriteFrame(const QString& group, const QString& address, int value1, int value2);
    void QueueBitsFrame(const QString& group, const QString& address, int value, int shift,
                        const QString& mask);
    void QueueReadFrame(const QString& group, const QString& address);
    void QueueTextFrame(const QString& group, const QString& address, const QString& text);

    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();

    void SendFrame(const QByteArray& frame);
    // Reads the port's error word and, when it is not zero, shows its texts: after a failed
    // write, and when the line reports a failure of bytes write() had already taken.
    void ShowErrorWord();
    void DropHeadFrame();
    static int CheckReplyFrame(const QByteArray& frame, int n);
    void DecodeReply(const QByteArray& frame, int n);

    // Forgets a half-received frame; used when the port is closed and opened again.
    void resetReceive();
    // The port came back after it was lost: what was awaited on the old line will not come,
    // so the head frame goes out again and the queue goes on from it.
    void resumeAfterReopen();

    TxQueue& queue() { return queue_; }
    const TxQueue& queue() const { return queue_; }
    int TxCount() const { return queue_.TxCount(); }
    FrameForm form() const;

    // Link state, in the units of the tick handlers.
    int AckWait = 0;     // -1 none awaited; 1..10 ticks left for the head frame's ACK
    int AnswerWait = 0;  // -1 none awaited; 1..50 ticks left for an answer frame
    QByteArray RxBuffer;
    int RxPartial = 0;
    QStringList ReplyHex;  // body of the last good answer frame: GROUP, ADDRESS, DATA1, DATA2...

    // True while a message box of the link is open: nothing is read, sent or timed out.
    bool held() const { return held_; }
    // True while the port is open; an offline link keeps its queue and runs no time-outs.
    bool online() const;

private:
    void queueFrame(char kind, const QByteArray& body, const QByteArray& registerKey);
    QByteArray registerKey(char builder, quint8 group, quint8 address, quint8 mask) const;
    bool scanReceived();  // true when it consumed bytes
    void sendByte(char byte);
    void showBox(const std::function<void()>& show);

    Prompter& prompter_;
    SerialPort* port_ = nullptr;
    ReplyDecoder* decoder_ = nullptr;
    TargetProvider target_;
    Monitor sendMonitor_;
    Monitor recvMonitor_;
    TxQueue queue_;
    bool mergeWrites_ = true;
    bool headSent_ = false;
    bool held_ = false;
    int partialAge_ = 0;
};

}  // namespace orvex

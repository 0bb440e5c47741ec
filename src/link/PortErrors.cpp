/*
 * Turns the port's two kinds of failure into box texts. An open-error code is a single value and
 * selects one text, while the error word is a set of bits and may yield several lines. Both fall
 * back to the same unknown-cause text, and both Show functions append the port's detail through
 * WithDetail() before prompting.
 */
#include "link/PortErrors.h"

#include "link/Prompter.h"

namespace orvex {

namespace {

const QString kUnknownCause = QStringLiteral("エラーが発生したが、原因が不明");

struct BitText {
    quint16 bit;
    const char* text;
};

// Table order is the order of the lines in the box, whatever order the errors occurred in.
const BitText kCommErrorTexts[] = {
    {CE_RXOVER, "受信キューのオーバーフロー"},
    {CE_OVERRUN, "最後のデータを読み終わる前にデータが送信された"},
    {CE_RXPARITY, "パリティエラーが検出された"},
    {CE_FRAME, "フレーミナグエラーを検出"},
    {CE_BREAK, "ブレーク状態が検出された"},
    {CE_CTSTO, "ＣＴＳ信号のタイムアウト"},
    {CE_DSRTO, "ＤＳＲ信号のタイムアウト"},
    {CE_RLSDTO, "ＲＬＳＤ信号のタイムアウト"},
    {CE_TXFULL, "送信キューのオーバーフロー"},
    {CE_PTO, "パラレルデバイスのタイムアウト"},
    {CE_IOE, "パラレルデバイスの入出力エラー"},
    {CE_DNS, "パラレルデバイスが選択されていない"},
    {CE_OOP, "パラレルデバイスの用紙切れ"},
    {CE_MODE, "要求された通信モードをデバイスがサポートしていない"},
};

}  // namespace

QString OpenErrorText(int code) {
    switch (code) {
        case IE_BADID:
            return QStringLiteral("デバイス名が無効である");
        case IE_OPEN:
            return QStringLiteral("デバイスがすでにオープンされている");
        case IE_NOPEN:
            return QStringLiteral("デバイスをオープンできない");
        case IE_MEMORY:
            return QStringLiteral("デバイスキュー用にメモリを確保することができない");
        case IE_DEFAULT:
            return QStringLiteral("デフォルトパラメータのエラー");
        case IE_HARDWARE:
            return QStringLiteral("ハードウェアが存在しない");
        case IE_BYTESIZE:
            return QStringLiteral("サポートされていないバイトサイズ");
        case IE_BAUDRATE:
            return QStringLiteral("サポートされていないボーレート");
        default:
            return kUnknownCause;
    }
}

// A word of 0x0009 has CE_RXOVER and CE_FRAME set and gives two lines, each ending in "\r\n".
QString CommErrorText(quint16 word) {
    QString text;
    for (const BitText& entry : kCommErrorTexts) {
        if (word & entry.bit) {
            text += QString::fromUtf8(entry.text);
            text += QStringLiteral("\r\n");
        }
    }
    // Reached with no text when the word is 0 or holds only bits missing from the table, such as
    // CE_UNNAMED. If a listed bit is set as well, only that bit's text appears.
    return text.isEmpty() ? kUnknownCause : text;
}

QString WithDetail(const QString& text, const QString& detail) {
    if (detail.isEmpty())
        return text;
    // Texts from the bit table already end in a line break, so a second one would leave a blank
    // line; open-error texts and the unknown-cause text have none and get one here.
    return text.endsWith(QLatin1Char('\n')) ? text + detail : text + QLatin1Char('\n') + detail;
}

void ShowOpenError(Prompter& prompter, int code, const QString& detail) {
    prompter.MsgBox(WithDetail(OpenErrorText(code), detail), Prompter::Plain, AppTitle());
}

void ShowCommError(Prompter& prompter, quint16 word, const QString& detail) {
    prompter.MsgBox(WithDetail(CommErrorText(word), detail), Prompter::Plain, AppTitle());
}

}  // namespace orvex

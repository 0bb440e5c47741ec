// The camera's answers go to the parameter service, which stores them and announces every
// parameter of the answered register; the bound controls show them without sending back.
#include "app/RegisterTransfer.h"
#include "app/Session.h"
#include "main/MainWindow.h"

namespace orvex::ui {

void MainWindow::DecodeSwitchReply(const QString& group, const QString& address,
                                   const QString& data1) {
    if (const auto answer = AnswerFromText(group, address, {&data1}))
        s_.parameters.applyAnswer(*answer);
}

void MainWindow::DecodeValueReply(const QString& group, const QString& address,
                                  const QString& data1, const QString& data2) {
    if (const auto answer = AnswerFromText(group, address, {&data1, &data2}))
        s_.parameters.applyAnswer(*answer);
}

}  // namespace orvex::ui

#pragma once

#include <QImage>
#include <QString>

namespace orvex::ui {

// A QR code of text (error correction M), black modules on white with the standard quiet zone
// of four modules, each module scale pixels square. A null image when the text cannot be
// encoded (too long).
QImage QrCodeImage(const QString& text, int scale = 4);

}  // namespace orvex::ui

#include "widgets/QrCode.h"

#include <qrencode.h>

#include <QPainter>
#include <memory>

namespace orvex::ui {

namespace {

constexpr int kQuietZone = 4;  // modules of white around the code, as readers expect

}  // namespace

QImage QrCodeImage(const QString& text, int scale) {
    const QByteArray utf8 = text.toUtf8();
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), QRcode_free);
    if (!code || scale < 1)
        return {};
    const int modules = code->width;
    const int side = (modules + 2 * kQuietZone) * scale;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // The lowest bit of each byte is the module's colour; the others say what it is.
            if (code->data[y * modules + x] & 1)
                p.fillRect((x + kQuietZone) * scale, (y + kQuietZone) * scale, scale, scale,
                           Qt::black);
        }
    }
    return image;
}

}  // namespace orvex::ui

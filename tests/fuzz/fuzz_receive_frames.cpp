// The receive path fed well-formed answer frames mixed with raw bytes: the input describes
// what is on the line, and most of it becomes frames with a good checksum, which raw bytes
// alone would rarely produce, so the decoders see every group, address and value.
#include "FuzzSupport.h"
#include "link/Frames.h"

namespace {

const char kGroups[] = {0x22, 0x2A, 0x32, 0x40, 0x12, 0x3A};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvex::fuzz::LinkRig rig;
    std::size_t i = 0;
    auto take = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
    while (i < size) {
        const std::uint8_t op = take();
        QByteArray line;
        switch (op & 0x07) {
            case 0:
            case 1:
            case 2: {
                // An answer: group, address, body length 0..7, body bytes.
                QByteArray body;
                body.append(kGroups[take() % sizeof kGroups]);
                body.append(static_cast<char>(take()));
                const int extra = (op >> 3) & 0x07;
                for (int k = 0; k < extra; ++k)
                    body.append(static_cast<char>(take()));
                line = orvex::BuildFrame(orvex::FrameTarget{}, body);
                break;
            }
            case 3:
                line.append(orvex::ACK);
                break;
            case 4:
                line.append(orvex::NAK);
                break;
            case 5: {
                const int n = (op >> 3) & 0x1F;
                for (int k = 0; k < n; ++k)
                    line.append(static_cast<char>(take()));
                break;
            }
            case 6: {
                // A frame cut short or with one byte flipped.
                QByteArray body;
                body.append(kGroups[take() % sizeof kGroups]);
                body.append(static_cast<char>(take()));
                body.append(static_cast<char>(take()));
                body.append(static_cast<char>(take()));
                line = orvex::BuildFrame(orvex::FrameTarget{}, body);
                const int at = take() % line.size();
                if (op & 0x08) {
                    line.truncate(at);
                } else {
                    line[at] = static_cast<char>(line.at(at) ^ (1 << (op >> 5)));
                }
                break;
            }
            default:
                break;  // a tick with nothing new
        }
        rig.decoder.cam = (op >> 4) % orvex::kCameras;
        rig.tick(line, take());
    }
    for (int k = 0; k < 4; ++k)
        rig.tick(QByteArray(), 0x30);
    rig.checkLiveness();
    return 0;
}

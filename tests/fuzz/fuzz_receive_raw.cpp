// The receive path fed arbitrary bytes in arbitrary chunk sizes: reassembly, frame checks,
// dispatch and both answer decoders on a real table.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvex::fuzz::LinkRig rig;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t control = data[i++];
        // Chunks of 0..127 bytes: more than one read can take, so bytes also wait in the port.
        const std::size_t n = std::min<std::size_t>(control & 0x7F, size - i);
        rig.tick(QByteArray(reinterpret_cast<const char*>(data + i), static_cast<int>(n)), control);
        i += n;
    }
    for (int k = 0; k < 4; ++k)
        rig.tick(QByteArray(), 0x30);
    rig.checkLiveness();
    return 0;
}

// The "AMP" header reader and the MP3 wrapper over any bytes: the header's
// counts come back only with 11 bytes or more; a decoder that opens yields a
// sane format and frames that fit the largest frame, refuses too little room
// without writing, and ends.
// Seeds: MP3 data encoded by lame (tone and noise, mono and stereo), the
// same behind "AMP" headers, and cut-off copies.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Engine/Sound/Mp3Api.h"
#include "Engine/Sound/SndInt.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20))
        return 0;
    // An exactly sized copy, so a read past the data is caught.
    auto *bytes = static_cast<uint8_t *>(MEM_ALLOC(size ? size : 1, 0));
    if (size)
        memcpy(bytes, data, size);
    const void *rest = bytes;
    uint32_t restSize = static_cast<uint32_t>(size), head = 1, tail = 1;
    const bool amp = SndAmpHeaderRead(&rest, &restSize, &head, &tail);
    Check(amp ? restSize == size - 11 && rest == bytes + 11 : head == 0 && tail == 0 && restSize == size);

    Mp3Init();
    Mp3Decoder state;
    SndWaveFormat format{};
    if (Mp3Open(&state, bytes, static_cast<uint32_t>(size), &format)) {
        Check(format.channels == 1 || format.channels == 2);
        Check(format.samplesPerSec >= 8000 && format.samplesPerSec <= 48000);
        Check(format.bitsPerSample == 16 && format.blockAlign == 2 * format.channels);
        uint8_t out[4608];
        uint8_t small[16];
        for (uint32_t frames = 0; frames < 100000; ++frames) {
            // Too little room first: nothing may be written.
            memset(small, 0x5A, sizeof small);
            uint8_t *at = small;
            uint32_t room = sizeof small;
            const int tight = Mp3Decode(&state, &at, &room);
            if (tight == -2) {
                Check(at == small && room == sizeof small);
                for (uint8_t b : small)
                    Check(b == 0x5A);
            } else if (tight != 1) {
                break;
            }
            at = out;
            room = sizeof out;
            const int result = Mp3Decode(&state, &at, &room);
            Check(result == 0 || result == 1);
            Check(room <= sizeof out && at == out + (sizeof out - room));
            if (result != 1)
                break;
        }
    }
    MemFree(bytes);
    return 0;
}

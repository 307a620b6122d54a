// The MP3 decoder over libmpg123 in feed mode: the data is handed over in
// slices as the library asks for more, so nothing is copied whole and a
// frame search never reads past the caller's bytes.
#include "Platform/PlatMp3.h"

#include <mpg123.h>

namespace {

// The library buffers what it is fed; slices keep that copy small.
constexpr size_t kFeedSlice = 16384;

bool InitOnce() {
    static const bool ok = mpg123_init() == MPG123_OK;
    return ok;
}

// A library handle for 16-bit signed output at every rate it knows.
mpg123_handle *NewHandle() {
    int error = MPG123_OK;
    mpg123_handle *handle = mpg123_new(nullptr, &error);
    if (!handle)
        return nullptr;
    // Raw frames: the sound module trims encoder delays itself from the
    // header it reads, so the library must not trim them as well.
    mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none(handle);
    const long *rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    return handle;
}

}  // namespace

struct PlatMp3 {
    mpg123_handle *handle = nullptr;
    const uint8_t *data = nullptr;
    size_t size = 0;
    size_t fed = 0;
    long rate = 0;
    int channels = 0;
};

bool PlatMp3Init() {
    return InitOnce();
}

PlatMp3 *PlatMp3Create() {
    if (!InitOnce())
        return nullptr;
    PlatMp3 *decoder = new PlatMp3;
    decoder->handle = NewHandle();
    if (!decoder->handle) {
        delete decoder;
        return nullptr;
    }
    return decoder;
}

void PlatMp3Destroy(PlatMp3 *decoder) {
    if (!decoder)
        return;
    if (decoder->handle)
        mpg123_delete(decoder->handle);
    delete decoder;
}

namespace {

// One library decode step, feeding the next slice whenever the library runs
// dry. Returns the library's answer other than "need more".
int Step(PlatMp3 *d, unsigned char **audio, size_t *bytes) {
    for (;;) {
        off_t frame = 0;
        const int result = mpg123_decode_frame(d->handle, &frame, audio, bytes);
        if (result != MPG123_NEED_MORE)
            return result;
        if (d->fed >= d->size)
            return MPG123_DONE;
        const size_t slice = d->size - d->fed < kFeedSlice ? d->size - d->fed : kFeedSlice;
        if (mpg123_feed(d->handle, d->data + d->fed, slice) != MPG123_OK)
            return MPG123_ERR;
        d->fed += slice;
    }
}

}  // namespace

bool PlatMp3Open(PlatMp3 *decoder, const uint8_t *data, size_t size, uint32_t *rate, uint32_t *channels) {
    decoder->data = data;
    decoder->size = data ? size : 0;
    decoder->fed = 0;
    decoder->rate = 0;
    decoder->channels = 0;
    // A restart takes a fresh handle: the library announces the format of
    // the first frame only to a handle that has not seen it before.
    if (decoder->handle)
        mpg123_delete(decoder->handle);
    decoder->handle = NewHandle();
    if (!decoder->handle || mpg123_open_feed(decoder->handle) != MPG123_OK)
        return false;
    unsigned char *audio = nullptr;
    size_t bytes = 0;
    // The first answer after the first header is "new format", before any
    // frame is decoded.
    if (Step(decoder, &audio, &bytes) != MPG123_NEW_FORMAT)
        return false;
    int encoding = 0;
    if (mpg123_getformat(decoder->handle, &decoder->rate, &decoder->channels, &encoding) != MPG123_OK ||
        encoding != MPG123_ENC_SIGNED_16 || decoder->rate <= 0 || decoder->channels < 1 || decoder->channels > 2)
        return false;
    *rate = static_cast<uint32_t>(decoder->rate);
    *channels = static_cast<uint32_t>(decoder->channels);
    return true;
}

bool PlatMp3DecodeFrame(PlatMp3 *decoder, const uint8_t **pcm, size_t *bytes) {
    *pcm = nullptr;
    *bytes = 0;
    if (decoder->rate == 0)
        return false;
    unsigned char *audio = nullptr;
    size_t produced = 0;
    const int result = Step(decoder, &audio, &produced);
    if (result == MPG123_NEW_FORMAT) {
        // A change of rate or channels would change what the voice plays.
        long rate = 0;
        int channels = 0, encoding = 0;
        mpg123_getformat(decoder->handle, &rate, &channels, &encoding);
        if (rate != decoder->rate || channels != decoder->channels)
            return false;
        return PlatMp3DecodeFrame(decoder, pcm, bytes);
    }
    if (result != MPG123_OK)
        return false;
    *pcm = audio;
    *bytes = produced;
    return true;
}

// The JPEG encoder over libjpeg (the libjpeg-turbo build of ABI 62),
// looked up with dlopen so that the program starts without it. The
// library's error exit is replaced by a longjmp back into the one function
// that calls the library; no C++ object lives between that setjmp and the
// calls.
#include "Platform/PlatJpeg.h"

#include <dlfcn.h>

#include <csetjmp>
#include <cstdio>
#include <mutex>

#include <jpeglib.h>

namespace {

// Compresses 4-byte pixels to JPEG through library functions found at run time. The first request
// loads the library under a lock and remembers the outcome, so later requests only read the table
// of function pointers. An encode then feeds rows one by one, while destination callbacks collect
// the output in a fixed buffer and hand it to the caller's sink whenever it fills and once more at
// the end. A library error jumps back into the encode function, which frees the library's state
// and returns false.
constexpr const char *kLibrary = "libjpeg.so.62";
constexpr size_t kBufferBytes = 16384;

// The types are taken from the header's declarations, so a call through a pointer is checked like
// a direct one.
struct Encoder {
    decltype(&jpeg_std_error) stdError;
    decltype(&jpeg_CreateCompress) createCompress;
    decltype(&jpeg_set_defaults) setDefaults;
    decltype(&jpeg_set_quality) setQuality;
    decltype(&jpeg_start_compress) startCompress;
    decltype(&jpeg_write_scanlines) writeScanlines;
    decltype(&jpeg_finish_compress) finishCompress;
    decltype(&jpeg_destroy_compress) destroyCompress;
};

// Guards the load state and the attempt count below; encoding itself runs without it.
std::mutex g_lock;
bool g_tried = false;
bool g_loaded = false;
uint32_t g_attempts = 0;
const char *g_library = kLibrary;
Encoder g_encoder;

template <typename T>
bool Find(void *module, const char *name, T *fn) {
    *fn = reinterpret_cast<T>(dlsym(module, name));
    return *fn != nullptr;
}

// The module stays open until exit once its entries are found.
bool Load() {
    ++g_attempts;
    void *module = dlopen(g_library, RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return false;
    // Filled locally and published only when complete, so the shared table never holds a partial
    // set of entries.
    Encoder e{};
    if (Find(module, "jpeg_std_error", &e.stdError) && Find(module, "jpeg_CreateCompress", &e.createCompress) &&
        Find(module, "jpeg_set_defaults", &e.setDefaults) && Find(module, "jpeg_set_quality", &e.setQuality) &&
        Find(module, "jpeg_start_compress", &e.startCompress) &&
        Find(module, "jpeg_write_scanlines", &e.writeScanlines) &&
        Find(module, "jpeg_finish_compress", &e.finishCompress) &&
        Find(module, "jpeg_destroy_compress", &e.destroyCompress)) {
        g_encoder = e;
        return true;
    }
    dlclose(module);
    return false;
}

const Encoder *Get() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_tried) {
        // Set before the attempt, so a failed load is remembered and not repeated on every call.
        g_tried = true;
        g_loaded = Load();
    }
    return g_loaded ? &g_encoder : nullptr;
}

// The library knows only the base part. It must stay the first member, since ErrorExit casts the
// pointer back to reach the jump buffer.
struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

[[noreturn]] void ErrorExit(j_common_ptr info) {
    // The library requires that error_exit does not return to it.
    longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

void OutputMessage(j_common_ptr) {}  // warnings stay quiet

// The base must come first here as well: the callbacks cast info->dest back to this type.
struct Destination {
    jpeg_destination_mgr base;
    PlatJpegSink sink;
    void *context;
    JOCTET buffer[kBufferBytes];
};

void InitDestination(j_compress_ptr info) {
    auto *d = reinterpret_cast<Destination *>(info->dest);
    d->base.next_output_byte = d->buffer;
    d->base.free_in_buffer = kBufferBytes;
}

boolean EmptyBuffer(j_compress_ptr info) {
    auto *d = reinterpret_cast<Destination *>(info->dest);
    // The whole buffer is passed on whatever free_in_buffer says, as libjpeg calls this only when
    // it is full. Returning TRUE tells it that the space is free again.
    d->sink(d->context, d->buffer, kBufferBytes);
    d->base.next_output_byte = d->buffer;
    d->base.free_in_buffer = kBufferBytes;
    return TRUE;
}

void TermDestination(j_compress_ptr info) {
    auto *d = reinterpret_cast<Destination *>(info->dest);
    // Only the used part remains to be sent: with 16000 bytes still free, 16384 - 16000 = 384 go
    // out.
    const size_t n = kBufferBytes - d->base.free_in_buffer;
    if (n)
        d->sink(d->context, d->buffer, n);
}

// Every object here is plain data: the longjmp of an error skips no
// destructor.
bool Encode(const Encoder &e, const uint8_t *pixels, uint32_t width, uint32_t height, uint32_t pitch, int quality,
            Destination *dest) {
    jpeg_compress_struct info;
    ErrorManager errors;
    info.err = e.stdError(&errors.base);
    errors.base.error_exit = ErrorExit;
    errors.base.output_message = OutputMessage;
    // Must be armed before jpeg_CreateCompress, which can already report an error such as a
    // version mismatch.
    if (setjmp(errors.jump)) {
        e.destroyCompress(&info);
        return false;
    }
    e.createCompress(&info, JPEG_LIB_VERSION, sizeof(info));
    dest->base.init_destination = InitDestination;
    dest->base.empty_output_buffer = EmptyBuffer;
    dest->base.term_destination = TermDestination;
    info.dest = &dest->base;
    info.image_width = width;
    info.image_height = height;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    // Needs in_color_space set first, because the defaults derive the JPEG colour space from it.
    // The quality must follow, or the defaults would overwrite its tables.
    e.setDefaults(&info);
    e.setQuality(&info, quality, TRUE);
    e.startCompress(&info, TRUE);
    // The library advances next_scanline itself as rows are accepted.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t(info.next_scanline) * pitch);
        e.writeScanlines(&info, &row, 1);
    }
    e.finishCompress(&info);
    e.destroyCompress(&info);
    return true;
}

}  // namespace

bool PlatJpegAvailable() {
    return Get() != nullptr;
}

bool PlatJpegEncodeBgrx(const uint8_t *pixels, uint32_t width, uint32_t height, uint32_t pitch, int quality,
                        PlatJpegSink sink, void *context) {
    const Encoder *e = Get();
    if (!e || !sink)
        return false;
    // One per thread, so encodes on different threads do not share a buffer or a sink.
    static thread_local Destination dest;  // 16 KB: kept off the stack
    dest.sink = sink;
    dest.context = context;
    return Encode(*e, pixels, width, height, pitch, quality, &dest);
}

uint32_t PlatJpegLoadAttempts() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_attempts;
}

#if VD_TEST_BUILD
void PlatJpegResetForTest(const char *library) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_tried = false;
    g_loaded = false;
    // Only the pointer is kept: the string must live until the next load has run. The attempt
    // count is deliberately left running.
    g_library = library ? library : kLibrary;
}
#endif

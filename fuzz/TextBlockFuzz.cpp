// Text string files: any bytes as the block of file 0, loaded through the
// cache by a decode request for one of its ids; then every record the
// loader stored is decoded with and without a key. The loader must refuse
// what the decoder cannot read, never crash, assert or read outside the
// data. Seeds: fuzz/make_text_seeds.py.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Base/files/RtlApi.h"
#include "Text/textint.h"
#include "TextFuzzFiles.h"

namespace {

void Fetch(uint32_t) {}
void Delivered(void *, const char16_t *) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > (1u << 20))
        return 0;
    // The first two bytes: the strings per file (1..64) and the id asked for.
    const uint32_t stringsPerFile = data[0] % 64 + 1;
    const uint32_t id = data[1] % stringsPerFile;
    text_fuzz::ServeBytes(data + 2, uint32_t(size - 2));
    CPropContext *context = PropContextCreate(kPropInteractive);
    PropSetContext(context);
    TextSetFetchCallback(Fetch, stringsPerFile);
    char16_t name[3];
    FileIdToName(9000, name);
    const FileName names[] = {name};
    TextSetLanguageFiles(0, 1, names);
    TextDecodeRequest(TextEncodeId(id), Delivered, nullptr);
    const CList<TextCacheEntry> *all = &TextGetContext()->cache.entries.all;
    for (TextCacheEntry *entry = ListFirst(all); entry; entry = ListNext(all, entry)) {
        if (entry->record) {
            TextDecodeRecord(entry->record, 0);
            TextDecodeRecord(entry->record, 0x0123456789ABCDEFull);
        }
    }
    PropSetContext(nullptr);
    PropContextDestroy(context);
    TextSetFileIoForTest(nullptr);
    return 0;
}

// The profile reader over any bytes: the file text conversion, then the
// parser. Whatever it builds must survive the writer: the written text,
// parsed again, gives the same sections, keys and elements (elements read
// through the getters, which do not tell an empty element from an absent
// one). The one form the writer cannot keep is a key name that starts with
// ";" (read only after a section header on the same line): its line would
// read back as a comment, so such profiles skip the comparison.
// Seeds: fuzz/make_text_seeds.sh plus small texts of the rules.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Base/exe/ExeApi.h"
#include "Base/files/RtlApi.h"

namespace {

void Check(bool ok) {
    if (!ok)
        abort();
}

// Sections, keys and elements 0..elements-1 as one string; false when a key
// name starts with ";".
bool Dump(HProfile profile, uint32_t elements, std::u16string *out) {
    bool writable = true;
    HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
    while (const char16_t *section = ProfileSectionEnumNext(sections)) {
        *out += u"[";
        *out += section;
        *out += u"]\n";
        HProfKeyEnum keys = ProfileKeyEnumCreate(profile, section);
        while (const char16_t *key = ProfileKeyEnumNext(keys)) {
            writable &= key[0] != u';';
            *out += key;
            for (uint32_t i = 0; i < elements; ++i) {
                const char16_t *text = ProfileGetString(profile, section, key, nullptr, i);
                *out += u"\n  ";
                *out += text ? text : u"<none>";
                if (text) {
                    (void)ProfileGetInt(profile, section, key, 0, i);
                    (void)ProfileGetFloat(profile, section, key, 0, i);
                }
            }
            *out += u"\n";
        }
        HandleClose(HandleOf(keys));
    }
    HandleClose(HandleOf(sections));
    return writable;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 16))
        return 0;
    auto *image = static_cast<uint8_t *>(MEM_ALLOC(size ? size : 1, 0));
    if (size)
        memcpy(image, data, size);
    uint32_t bytes = 0;
    const char16_t *text = ExeFileToText(image, static_cast<uint32_t>(size), &bytes);
    const uint32_t units = bytes / 2;
    // No line holds more elements than commas plus one.
    uint32_t elements = 1;
    for (uint32_t i = 0; i < units; ++i)
        elements += text[i] == u',';
    elements = elements < 64 ? elements : 64;

    HProfile first = ProfileCreate();
    ProfileParseText(first, text, units);
    std::u16string before;
    const bool writable = Dump(first, elements, &before);
    CArray<char16_t> written;
    ProfileWriteText(first, &written);
    HProfile second = ProfileCreate();
    ProfileParseText(second, written.data, written.count);
    std::u16string after;
    Dump(second, elements, &after);
    Check(!writable || before == after);

    HandleClose(HandleOf(first));
    HandleClose(HandleOf(second));
    if (static_cast<const void *>(text) != image)
        MemFree(const_cast<char16_t *>(text));
    MemFree(image);
    return 0;
}

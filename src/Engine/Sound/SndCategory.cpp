// Sound categories: each has a volume group, a volume and a voice limit.
// The category file's keys and the environment presets are applied by the
// category module; until then the files are only checked for being there,
// and every sound is in the default category (group 0, no limit).
#include <vector>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndInt.h"
#include "Engine/Sound/SndPriv.h"

namespace {

constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

struct Categories {
    SndCategory fallback{kSndDefaultCategory, 0, 0, kNoLimit, 0};
    std::vector<SndCategory *> list;
};
Categories &Cats() {
    static Categories *categories = new Categories;  // never destroyed: read at exit
    return *categories;
}

// Reads a file whole to see that it is there; false when it cannot be read.
bool ReadableFile(const char16_t *fileName) {
    uint32_t error = 0;
    HFile file = FileOpen(fileName, kFileRead, &error);
    if (!file)
        return false;
    uint32_t size = 0;
    void *data = FileReadAll(file, &size);
    FileFreeData(file, data);
    HandleClose(HandleOf(file));
    return true;
}

}  // namespace

SndCategory *SndCategoryGet(uint32_t id) {
    for (SndCategory *category : Cats().list)
        if (category->id == id)
            return category;
    return &Cats().fallback;
}

void SndCategoriesRelease() {
    Categories &c = Cats();
    for (SndCategory *category : c.list)
        delete category;
    c.list.clear();
    c.fallback = SndCategory{kSndDefaultCategory, 0, 0, kNoLimit, 0};
}

void SndLoadCategoryFile(const char16_t *path) {
    ASSERT(path);
    // Sound switched off by the user has no categories to set: a missing file
    // is nothing to report then.
    if (!path[0] || SndGetDeviceType() == kSndDeviceOff)
        return;
    if (ReadableFile(path))
        return;
    // A pseudo name is two code units of an archive id, not text: name the id.
    char16_t shown[16];
    if (const uint32_t id = FileIdFromName(path)) {
        StrPrintfW(shown, 16, u"#%u", id);
        path = shown;
    }
    LogPrintf(2, "Sound: Failed to load category init file %S", path);
}

void SndLoadEnvironmentFile(const char16_t *path) {
    ASSERT(path);
    if (path[0] && SndGetDeviceType() != kSndDeviceOff)
        ReadableFile(path);
}

#if VD_TEST_BUILD
void SndCategorySetForTest(uint32_t id, uint32_t group, int32_t volume, uint32_t limit) {
    SndCategory *category = SndCategoryGet(id);
    if (category == &Cats().fallback && id != kSndDefaultCategory) {
        category = new SndCategory{id, 0, 0, kNoLimit, 0};
        Cats().list.push_back(category);
    }
    category->group = group;
    category->volume = volume;
    category->limit = limit;
}
#endif

// Sound categories: every sound belongs to one by a 32-bit id made from its
// name. The category file (a profile file, one section per category) gives
// each its volume, effect send, voice limits, volume group, 3D mode and solo
// or mute switch; the voice limit follows the voice headroom every update.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Base/files/File.h"
#include "Base/files/Profile.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndInt.h"
#include "Engine/Sound/SndPriv.h"

namespace {

// The value of each lowercase letter in a category id; several letters
// share a value, as the ids in the data were made.
constexpr uint8_t kLetterValue[26] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  9,  10, 11,
                                      12, 13, 14, 15, 16, 17, 18, 19, 15, 20, 21, 22, 21};

struct Categories {
    std::unordered_map<uint32_t, SndCategory *> table;
};
Categories &Cats() {
    static Categories *categories = new Categories;  // never destroyed: read at exit
    return *categories;
}

// An archive pseudo name is two code units of an id, not text: show the id.
// Set until a category file loads, and again when a load fails: new
// categories then start with the built-in limits.
bool SndCategoryFileMissing = true;
// Once any category is solo, only solo categories play.
bool SndCategorySoloActive = false;

}  // namespace

uint32_t SndCategoryId(const char16_t *name) {
    uint32_t radix[7], value[7];
    bool ended = false;
    for (uint32_t i = 0; i < 7; ++i) {
        const char16_t c = ended ? 0 : name[i];
        ended = ended || c == 0;
        const bool letter = c >= u'a' && c <= u'z';
        radix[i] = letter ? 23 : 1;
        value[i] = letter ? kLetterValue[c - u'a'] : 0;
    }
    uint32_t n = value[6];
    for (int i = 5; i >= 0; --i)
        n = n * radix[i] + value[i];
    return n + 0x30000000u;
}

uint32_t SndCategoryDefaultId() {
    return kSndDefaultCategory;
}

uint32_t SndCategoryMusicId() {
    return kSndMusicCategory;
}

SndCategory *SndCategoryGet(uint32_t id) {
    Categories &c = Cats();
    auto found = c.table.find(id);
    if (found != c.table.end())
        return found->second;
    SndCategory *category = new SndCategory{};
    category->id = id;
    if (SndCategoryFileMissing) {
        category->minSounds = 4;
        category->limit = 8;
        category->maxSounds = 12;
    }
    c.table.emplace(id, category);
    return category;
}

SndCategory *SndCategoryLookup(uint32_t id) {
    Categories &c = Cats();
    auto found = c.table.find(id);
    return found != c.table.end() ? found->second : SndCategoryGet(kSndDefaultCategory);
}

void SndCategoryUpdateLimit(SndCategory *category) {
    if ((SndCategorySoloActive && !category->solo) || category->mute) {
        category->limit = 0;
        return;
    }
    // MinSounds and MaxSounds come from the file as written: the target is
    // formed in double (rounded to nearest, ties to even) and kept inside
    // the i32 range.
    const double target = std::nearbyint(double(category->minSounds) +
                                      double(int64_t(category->maxSounds) - category->minSounds) *
                                          double(SndGetVoiceHeadroom()));
    const int32_t limit = static_cast<int32_t>(std::clamp(target, -2147483648.0, 2147483647.0));
    if (std::llabs(int64_t(limit) - category->limit) > 1)
        category->limit = limit;
}

// Stores the file's values of one category.
static void SndCategorySet(SndCategory *category, const SndCategory &values) {
    category->volume = values.volume;
    category->effects = values.effects;
    category->minSounds = values.minSounds;
    category->maxSounds = values.maxSounds;
    category->limit = values.maxSounds;
    category->soundType = values.soundType;
    category->mode3d = values.mode3d;
    category->solo = values.solo;
    if (values.solo)
        SndCategorySoloActive = true;
    category->mute = values.mute;
    StrCopyA(category->name, values.name, sizeof category->name);
}

void SndCategoryLoadFile(const char16_t *name) {
    SndCategoryFileMissing = false;
    if (!name || !name[0]) {
        SndCategoryFileMissing = true;
        return;
    }
    HProfile profile = ProfileCreate();
    if (!ProfileLoad(profile, name)) {
        char16_t buffer[16];
        LogPrintf(2, "Sound: Failed to load category init file %S", SndFileNameShown(name, buffer));
        SndCategoryFileMissing = true;
        HandleClose(HandleOf(profile));
        return;
    }
    HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
    while (const char16_t *section = ProfileSectionEnumNext(sections)) {
        if (StrLenW(section) >= 8) {
            LogPrintf(2, "Sound: Category name '%S' is longer than seven characters", section);
            continue;
        }
        SndCategory values{};
        values.volume = ProfileGetInt(profile, section, u"Volume", 0, 0);
        values.effects = ProfileGetInt(profile, section, u"Effects", -10000, 0);
        values.minSounds = ProfileGetInt(profile, section, u"MinSounds", 4, 0);
        values.maxSounds = ProfileGetInt(profile, section, u"MaxSounds", 8, 0);
        values.soundType = static_cast<uint32_t>(ProfileGetInt(profile, section, u"SoundType", 0, 0));
        // The volume group becomes request flags: a group the system lacks
        // would reach the group tables, so it counts as group 0.
        if (values.soundType >= kSndGroupCount)
            values.soundType = 0;
        values.mode3d = static_cast<uint32_t>(ProfileGetInt(profile, section, u"3DMode", 0, 0));
        values.solo = static_cast<uint32_t>(ProfileGetInt(profile, section, u"Solo", 0, 0));
        values.mute = static_cast<uint32_t>(ProfileGetInt(profile, section, u"Mute", 0, 0));
        for (uint32_t i = 0; i < 7 && section[i]; ++i)
            values.name[i] = section[i] < 0x80 ? static_cast<char>(section[i]) : '?';
        SndCategory *category = SndCategoryGet(SndCategoryId(section));
        SndCategorySet(category, values);
        SndCategoryUpdateLimit(category);
    }
    HandleClose(HandleOf(sections));
    HandleClose(HandleOf(profile));
}

void SndCategoryUpdateAll() {
    for (auto &entry : Cats().table)
        SndCategoryUpdateLimit(entry.second);
}

void SndCategoryDestroyAll() {
    Categories &c = Cats();
    for (auto &entry : c.table)
        delete entry.second;
    c.table.clear();
}

void SndLoadCategoryFile(const char16_t *path) {
    ASSERT(path);
    // Sound switched off by the user has no categories to set: a missing
    // file is nothing to report then.
    if (SndGetDeviceType() == kSndDeviceOff)
        return;
    SndCategoryLoadFile(path);
}

void SndLoadEnvironmentFile(const char16_t *path) {
    ASSERT(path);
    if (SndGetDeviceType() != kSndDeviceOff)
        SndEnvLoadFile(path);
}

#if VD_TEST_BUILD
void SndCategorySetForTest(uint32_t id, uint32_t group, int32_t volume, int32_t limit) {
    SndCategory *category = SndCategoryGet(id);
    category->soundType = group;
    category->volume = volume;
    category->limit = category->minSounds = category->maxSounds = limit;
}

void SndCategoryResetForTest() {
    SndCategoryDestroyAll();
    SndCategoryFileMissing = true;
    SndCategorySoloActive = false;
}
#endif

const char16_t *SndFileNameShown(const char16_t *name, char16_t (&buffer)[16]) {
    if (const uint32_t id = FileIdFromName(name)) {
        StrPrintfW(buffer, 16, u"%#08x", id);
        return buffer;
    }
    return name;
}

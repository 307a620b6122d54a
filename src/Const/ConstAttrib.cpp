// The attributes, which profession owns each, and each profession's order of
// its attributes. The order is the one the program's quick sort leaves when it
// sorts the attributes by profession (equal professions do not keep their
// numeric order), so the list is sorted with that sort at start-up.
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Sort.h"
#include "Const/ConstInt.h"

namespace {

constexpr AttributeDef kAttributes[] = {
#define ATTRIB(attribute, profession, name, description, primary) \
    {profession, attribute, name, description, primary},
#include "Const/data/Attrib.inc"
#undef ATTRIB
};
static_assert(sizeof kAttributes / sizeof kAttributes[0] == kConstAttribCount, "data/Attrib.inc: 51 rows");

static_assert(IConst::EveryRow(kAttributes,
                               [](const AttributeDef &a, uint32_t i) {
                                   return a.index == i && a.profession >= 1 && a.profession <= kConstProfessionCount &&
                                          a.primary <= 1 && a.nameId <= kConstTextNone &&
                                          a.descriptionId <= kConstTextNone;
                               }),
              "data/Attrib.inc: rows in order, professions 1..11, text ids, primary 0 or 1");

struct ByProfession {
    const AttributeDef *list[kConstAttribCount];
    ByProfession() {
        for (uint32_t i = 0; i < kConstAttribCount; ++i)
            list[i] = &kAttributes[i];
        SortQuick(list, kConstAttribCount,
                  [](const AttributeDef *a, const AttributeDef *b) { return a->profession < b->profession; });
    }
};
const ByProfession g_byProfession;

const AttributeDef &Attribute(uint32_t attribute) {
    ASSERT(attribute < kConstAttribCount);
    return kAttributes[attribute];
}

}  // namespace

uint32_t ConstAttribGetProfession(uint32_t attribute) {
    return Attribute(attribute).profession;
}

uint32_t ConstAttribGetNameId(uint32_t attribute) {
    return Attribute(attribute).nameId;
}

uint32_t ConstAttribGetDescriptionId(uint32_t attribute) {
    return Attribute(attribute).descriptionId;
}

uint32_t ConstAttribIsPrimary(uint32_t attribute) {
    return Attribute(attribute).primary;
}

uint32_t ConstAttribNextOfProfession(uint32_t profession, uint32_t *cursor) {
    ASSERT(cursor);
    const AttributeDef *const *list = g_byProfession.list;
    if (*cursor == 0) {
        // The first position whose profession is not below the one asked for.
        uint32_t lo = 0;
        uint32_t hi = kConstAttribCount;
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (list[mid]->profession < profession)
                lo = mid + 1;
            else
                hi = mid;
        }
        *cursor = lo;
    }
    if (*cursor >= kConstAttribCount || list[*cursor]->profession != profession)
        return kConstAttribCount;
    return list[(*cursor)++]->index;
}

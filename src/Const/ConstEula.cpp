// The agreement documents of the login regions.
#include "Base/rtl/ExeBase.h"
#include "Const/ConstApi.h"
#include "Const/ConstFileNames.h"

namespace {

using IConstFileNames::PseudoName;

// Builds one record per login region at compile time, holding the agreement's version and a file
// name per language, and decides whether the agreement is due. This takes two steps: BuildNames
// turns file ids into name text, and BuildEulas then stores pointers to that text.
struct EulaRow {
    uint32_t region;
    uint32_t version;
    uint32_t files[kConstEulaLanguageCount];
};

constexpr EulaRow kEulaRows[] = {
#define FILES(...) {__VA_ARGS__}
#define EULA(region, version, files) {region, version, files},
#include "Const/data/Eula.inc"
#undef EULA
#undef FILES
};
static_assert(sizeof kEulaRows / sizeof kEulaRows[0] == kConstEulaRegionCount, "data/Eula.inc: 7 regions");

constexpr bool RowsValid() {
    for (uint32_t i = 0; i < kConstEulaRegionCount; ++i) {
        if (kEulaRows[i].region != i)
            return false;
        for (uint32_t id : kEulaRows[i].files) {
            // Id 0 would make Handed return null, leaving a language without a file.
            if (id == 0 || id > kFileMaxId)
                return false;
        }
    }
    return true;
}
static_assert(RowsValid(), "data/Eula.inc: rows in order, a file for every language");

struct Names {
    PseudoName names[kConstEulaRegionCount][kConstEulaLanguageCount];
};

constexpr Names BuildNames() {
    Names out{};
    for (uint32_t i = 0; i < kConstEulaRegionCount; ++i) {
        for (uint32_t l = 0; l < kConstEulaLanguageCount; ++l)
            out.names[i][l] = IConstFileNames::NameOf(kEulaRows[i].files[l]);
    }
    return out;
}
// Must be a static object of its own, since kEulas keeps pointers into it.
constexpr Names kNames = BuildNames();

struct Eulas {
    EulaDef eulas[kConstEulaRegionCount];
};

constexpr Eulas BuildEulas() {
    Eulas out{};
    for (uint32_t i = 0; i < kConstEulaRegionCount; ++i) {
        out.eulas[i] = {kEulaRows[i].region, kEulaRows[i].version, {}};
        for (uint32_t l = 0; l < kConstEulaLanguageCount; ++l)
            out.eulas[i].files[l] = IConstFileNames::Handed(kNames.names[i][l]);
    }
    return out;
}
constexpr Eulas kEulas = BuildEulas();

}  // namespace

const EulaDef *ConstEulaGet(uint32_t region) {
    ASSERTMSG(region < kConstEulaRegionCount, "ConstEula: region out of range");
    const EulaDef *eula = &kEulas.eulas[region];
    ASSERTMSG(eula->region == region, "ConstEula: record out of place");
    return eula;
}

// A region of ~0u is answered before ConstEulaGet, whose range check it would fail. Version 0 is
// never due; otherwise any difference counts, so accepted version 5 against version 3 is due.
uint32_t ConstEulaScreenDue(uint32_t region, uint32_t acceptedVersion) {
    if (region == ~0u)
        return 0;
    const uint32_t version = ConstEulaGet(region)->version;
    return version != 0 && version != acceptedVersion;
}

FileName ConstEulaFile(const EulaDef *eula, uint32_t language) {
    // An out-of-range language falls back to the first file.
    return eula->files[language < kConstEulaLanguageCount ? language : 0];
}

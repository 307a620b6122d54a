/*
 * Puts logging wrappers around the map's chunk type table, and takes container images and the
 * client kind's type order apart for comparison. While a RecordingRows lives, a call through a
 * replaced row lands in a static function of Recorder, which finds the object through s_current,
 * logs the call and passes it on to the saved row in own. There is one s_current, so two such
 * objects must not overlap.
 */
#include "Engine/Map/MapTestUtil.h"

#include <utility>

RecordingRows *RecordingRows::s_current = nullptr;

namespace {

// The row's functions get no type number, so each type has its own instantiation and T supplies
// it.
template <uint32_t T>
struct Recorder {
    static RecordingRows *R() { return RecordingRows::s_current; }
    static void Create(const MapSize *size, uint32_t kind, uint32_t form, MsProgress *progress, CMap *map) {
        R()->calls.push_back("create " + std::to_string(T));
        R()->createSizes.push_back(*size);
        if (R()->own[T].create)
            R()->own[T].create(size, kind, form, progress, map);
    }
    static void Destroy(uint32_t form, CMap *map) {
        R()->calls.push_back("destroy " + std::to_string(T));
        if (R()->own[T].destroy)
            R()->own[T].destroy(form, map);
    }
    static int Load(uint32_t form, const char16_t *name, uint32_t kind, uint32_t flags, uint32_t size,
                    const void *data, const char16_t *deps, MsProgress *progress, CMap *map) {
        R()->calls.push_back("load " + std::to_string(T));
        // Logged before this check, so a load made to fail still shows in calls; the default ~0u
        // matches no type.
        if (R()->m_failLoad == T)
            return 0;
        return R()->own[T].load(form, name, kind, flags, size, data, deps, progress, map);
    }
    static int Bloat(uint32_t form, uint32_t kind, uint32_t size, const void *data, const char16_t *deps,
                     MapBloatContext *context, MsProgress *progress, CArray<uint8_t> *out) {
        R()->calls.push_back("bloat " + std::to_string(T));
        if (R()->m_failBloat == T)
            return 0;
        return R()->own[T].bloat ? R()->own[T].bloat(form, kind, size, data, deps, context, progress, out) : 1;
    }
    static void Install(RecordingRows *r) {
        const MapChunkType &o = r->own[T];
        r->rows[T] = o;
        // Wrapped only where the table has a function, so an absent operation stays absent to the
        // map.
        if (o.create)
            r->rows[T].create = Create;
        if (o.destroy)
            r->rows[T].destroy = Destroy;
        if (o.load)
            r->rows[T].load = Load;
        if (o.bloat)
            r->rows[T].bloat = Bloat;
        MapSetChunkTypeForTest(T, &r->rows[T]);
    }
};

template <uint32_t... T>
void InstallAll(RecordingRows *r, std::integer_sequence<uint32_t, T...>) {
    (Recorder<T>::Install(r), ...);
}

uint32_t Le32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

RecordingRows::RecordingRows() {
    s_current = this;
    for (uint32_t t = 0; t < kMapChunkTypes; ++t)
        own[t] = *MapGetChunkType(t);
    // Must follow the copy loop: Install reads own to choose what to wrap.
    InstallAll(this, std::make_integer_sequence<uint32_t, kMapChunkTypes>());
}

RecordingRows::~RecordingRows() {
    for (uint32_t t = 0; t < kMapChunkTypes; ++t)
        MapSetChunkTypeForTest(t, nullptr);
    s_current = nullptr;
}

std::vector<std::string> RecordingRows::Take() {
    return std::exchange(calls, {});
}

std::map<uint32_t, Bytes> SplitRiff(const Bytes &image) {
    std::map<uint32_t, Bytes> out;
    // Chunks start after four signature bytes and the type byte. One of size 3 at 5 has its data
    // at 13 to 15, and the next begins at 16.
    size_t at = 5;
    while (image.size() - at >= 8) {
        const uint32_t id = Le32(&image[at]);
        const uint32_t size = Le32(&image[at + 4]);
        if (image.size() - at - 8 < size)
            break;
        // A repeated id keeps the last chunk's data.
        out[id] = Bytes(image.begin() + at + 8, image.begin() + at + 8 + size);
        at += 8 + size;
    }
    return out;
}

std::vector<uint32_t> ClientTypes() {
    const MapKind *kind = MapGetKind(kMapKindClient);
    std::vector<uint32_t> types;
    for (uint32_t i = 0; i < kind->count; ++i)
        types.push_back(kind->entries[i].type);
    return types;
}

// Expansion of map files: the compact form ("Stripped") as downloaded into
// the full form ("Bloated") the client loads, chunk by chunk through the
// rows' bloat operations, and writing it back as stream 1. Stream 1 is
// written only after a complete expansion, so a failed one leaves whatever
// was there.
#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Map/PropApi.h"
#include "Engine/Map/ZnApi.h"

namespace {

// Turns one map container into the next form by walking the entries of its kind in order.
// MapBloatFile prepares progress and a buffer, MapBloat adds the file write, and MapDataBloat
// opens the source, creates the target and runs BloatEntry once per entry. Rows share one
// MapBloatContext, so what an earlier entry leaves there is available to later ones. The context
// is released before the target is serialized, and a stop at any entry leaves the output without a
// container.
constexpr uint32_t kBloatStep = 0x20000;

enum class Stop { None, Missing, Corrupt };

void LogStop(const char16_t *name, Stop stop, uint32_t type, uint32_t form, bool dependencies) {
    const MapNameText shown = MapDisplayName(name);
    LogPrintfW(2, u"Map '%s' %s chunk '%s %s %s'", shown.text, stop == Stop::Missing ? u"missing" : u"corrupt",
               MapGetChunkType(type)->name, MapFormName(form), dependencies ? u"Dependencies" : u"Data");
}

// Passes every name of a closed list through the translator into out,
// closed again.
void TranslateList(const char16_t *list, MapNameTranslator translator, void *user, CArray<char16_t> *out) {
    ArrayTruncate(out, 0);
    // An empty name ends the list, so the step is the name's length plus its terminator.
    for (const char16_t *name = list; *name; name += StrLenW(name) + 1) {
        char16_t buffer[kMapPathMaxName] = {};
        const char16_t *translated = translator(name, buffer, user);
        ASSERT(translated);
        const uint32_t length = StrLenW(translated);
        const uint32_t at = out->count;
        // The extra unit is the terminator: a two-letter name placed at 5 grows the array to 8 and
        // copies three units.
        ArrayGrow(out, at + length + 1, at + length + 1);
        memcpy(out->data + at, translated, size_t(length + 1) * sizeof(char16_t));
    }
    // The empty name closes the list; an empty input therefore still gives one zero unit.
    ArrayPush(out, char16_t(0));
}

// Runs after success and failure alike, so any part of the context may still be unset when it is
// called.
void ReleaseContext(MapBloatContext *context) {
    MapRowTerrainBloatDone(context);
    MapRowCollisionBloatDone(context);
    if (context->props) {
        PrDestroy(context->props);
        context->props = nullptr;
    }
    if (context->zones) {
        ZnDestroy(context->zones);
        context->zones = nullptr;
    }
}

// Expands one entry into the new container; Stop::None when it was done or
// skipped.
Stop BloatEntry(HRiff source, HRiff target, uint32_t kindIndex, const MapKindEntry &entry, uint32_t sourceForm,
                uint32_t form, MapBloatContext *context, MsProgress *progress, CArray<char16_t> *deps,
                CArray<char16_t> *translated, MapNameTranslator translator, void *user, bool *depsFailed) {
    const MapChunkType *row = MapGetChunkType(entry.type);
    ArrayTruncate(deps, 0);
    bool haveDeps = false;
    uint32_t size = 0;
    if (!(entry.flags & kMapEntryNoDependencies)) {
        // Dependencies are looked up under the source form's id and written back under the target
        // form's id further down.
        const uint32_t depId = MapChunkMakeDependencyId(entry.type, sourceForm);
        if (const void *depData = RiffGetChunk(source, depId, &size)) {
            const int ok = MapPathRead(size, depData, deps);
            RiffReleaseChunk(source, depId);
            if (!ok) {
                *depsFailed = true;
                // No target chunk has been begun yet, so there is none to end on this path.
                return Stop::Corrupt;
            }
            // The added zero closes the list, which TranslateList relies on to find its end.
            ArrayPush(deps, char16_t(0));
            haveDeps = true;
        }
    }
    const uint32_t dataId = MapChunkMakeId(entry.type, sourceForm);
    const void *data = RiffGetChunk(source, dataId, &size);
    // With neither data nor dependencies, a row that has a create operation is skipped and any
    // other row stops the expansion. Dependencies alone are enough to go on, so a bloat operation
    // can receive null data.
    if (!data && !haveDeps)
        return row->create ? Stop::None : Stop::Missing;
    const uint32_t targetId = MapChunkMakeId(entry.type, form);
    CArray<uint8_t> *chunk = RiffChunkBegin(target, targetId);
    chunk->step = kBloatStep;
    int ok = 1;
    if (row->bloat)
        ok = row->bloat(form, kindIndex, size, data, haveDeps ? deps->data : nullptr, context, progress, chunk);
    // A row without a bloat operation, or one that succeeds but writes nothing, has its source
    // bytes copied unchanged. MapRowCollisionBloat relies on this for forms other than the full
    // one.
    if (ok && chunk->count == 0 && data)
        ArrayAppendBytes(chunk, data, size);
    if (data)
        RiffReleaseChunk(source, dataId);
    // Ended before the result is tested, so every begun chunk is also ended when the row fails.
    RiffChunkEnd(target, targetId);
    if (!ok)
        return Stop::Corrupt;
    if (haveDeps) {
        const char16_t *list = deps->data;
        if (translator) {
            TranslateList(list, translator, user, translated);
            list = translated->data;
        }
        const uint32_t depTarget = MapChunkMakeDependencyId(entry.type, form);
        MapPathWrite(list, RiffChunkBegin(target, depTarget));
        RiffChunkEnd(target, depTarget);
    }
    return Stop::None;
}

}  // namespace

// Returns 1 with the container in out, or 0 after a refusal or a stopped entry. A null translator
// keeps dependency names as they are.
int MapDataBloat(const char16_t *name, uint32_t size, const void *image, uint32_t kindIndex, uint32_t form,
                 MsProgress *progress, CArray<uint8_t> *out, MapNameTranslator translator, void *user) {
    ASSERT(name && image && out && progress);
    ASSERT(kindIndex < kMapKinds && form < 3);
    ASSERT(kindIndex != kMapKindEditor || form == kMapFormRaw);
    out->step = kBloatStep;
    if (!MapCheckRiffType(size, image, name))
        return 0;
    // Each form is made from the one before it: form 2 reads chunks of form 1, form 1 reads form
    // 0, and form 0 reads its own form.
    const uint32_t sourceForm = form ? form - 1 : 0;
    const MapKind *kind = MapGetKind(kindIndex);
    HRiff source = RiffOpen(kRiffInPlace, size, image);
    if (!source) {
        // Downloaded or stored bytes: refused like a container of the wrong
        // type, never an assertion.
        const MapNameText shown = MapDisplayName(name);
        LogPrintfW(2, u"Map '%s' is not a valid riff type", shown.text);
        return 0;
    }
    HRiff target = RiffCreate(kind->riffType);
    ASSERT(target);
    CArray<char16_t> deps(128), translated(128);
    // Zeroed so that ReleaseContext can tell what the rows really made.
    MapBloatContext context{};
    // Entries weigh the same in the progress whatever their size; with four of them each gets
    // 0.25.
    const float share = 1.0f / float(kind->count);
    Stop stop = Stop::None;
    uint32_t done = 0;
    bool depsFailed = false;
    for (; done < kind->count; ++done) {
        const MapKindEntry &entry = kind->entries[done];
        ASSERT(entry.type < kMapChunkTypes);
        MsProgressPush(progress, share);
        stop = BloatEntry(source, target, kindIndex, entry, sourceForm, form, &context, progress, &deps, &translated,
                          translator, user, &depsFailed);
        // Leaves before the pop and before done advances, so done still names the failed entry for
        // the log.
        if (stop != Stop::None)
            break;
        MsProgressPop(progress);
    }
    if (stop != Stop::None) {
        LogStop(name, stop, kind->entries[done].type, sourceForm, depsFailed);
        // The range of the failed entry is left; the caller's reporter ends
        // with its own pop.
        MsProgressPop(progress);
    }
    // The target already holds the rows' output, so the context is not needed for writing.
    ReleaseContext(&context);
    if (stop == Stop::None)
        RiffWrite(target, out);
    HandleClose(HandleOf(target));
    HandleClose(HandleOf(source));
    return stop == Stop::None ? 1 : 0;
}

int MapBloat(uint32_t fileId, uint32_t kind, uint32_t size, const void *image, CArray<uint8_t> *out,
             MsProgress *progress) {
    // Emptied before anything can fail, so a refused map does not leave a previous result with the
    // caller.
    ArrayTruncate(out, 0);
    char16_t name[3];
    FileIdToName(fileId, name);
    if (!MapDataBloat(name, size, image, kind, kMapFormBloated, progress, out, nullptr, nullptr))
        return 0;
    uint32_t error = 0;
    HFile file = FileOpenStream(nullptr, fileId, 1, kFileWrite, &error);
    if (!file) {
        // During playback a refused open is not logged, but it still counts as failure. The
        // expanded bytes stay in out either way.
        if (!MapIsPlayback()) {
            const MapNameText shown = MapDisplayName(name);
            LogPrintfW(2, u"Map '%s' could not be opened for writing", shown.text);
        }
        return 0;
    }
    const bool written = FileWrite(file, out->data, out->count);
    HandleClose(HandleOf(file));
    return written ? 1 : 0;
}

// A caller that wants only the stored stream may pass a null output; the local array then holds
// the bytes until the write is over.
int MapBloatFile(uint32_t fileId, uint32_t size, const void *data, CArray<uint8_t> *output, MsProgressProc callback,
                 uint32_t user) {
    MsProgress progress;
    MsProgressInit(&progress, callback, user);
    CArray<uint8_t> local(256);
    return MapBloat(fileId, kMapKindClient, size, data, output ? output : &local, &progress);
}

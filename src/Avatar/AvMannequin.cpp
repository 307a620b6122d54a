// Mannequins: dressed player figures without agents, standing where the
// server places them; drawn when near the camera. The index comes with the
// server's message, so one past the table is logged and dropped.
#include "Avatar/AvFxInt.h"
#include "Avatar/AvIfaceInt.h"

namespace {

// Kept squared so it can be compared with Vec3LengthSq without a square root: 5000 * 5000 =
// 25000000.
constexpr float kMannequinNearSq = 25000000.0f;  // 5000 units

// Placement and look are set separately, so a record may hold a position while both handles are
// still empty.
struct Mannequin {
    float direction[2] = {1.0f, 0.0f};
    Vec3 position = {};
    HComposite composite{};
    HModel model{};
};

// Built on first use. A null slot is an index that was never placed or dressed.
CArray<Mannequin *> &MannequinTable() {
    static CArray<Mannequin *> table = [] {
        CArray<Mannequin *> t;
        ArrayInit(&t, 64);
        return t;
    }();
    return table;
}

bool MannequinIndexOk(uint32_t index, const char *operation) {
    if (index <= kMannequinMaxIndex)
        return true;
    AvLogPrintf(2, "%s: mannequin index %u beyond %u", operation, index, kMannequinMaxIndex);
    return false;
}

Mannequin *MannequinFind(uint32_t index) {
    CArray<Mannequin *> &t = MannequinTable();
    return index < t.count ? t[index] : nullptr;
}

Mannequin *MannequinGetOrCreate(uint32_t index) {
    CArray<Mannequin *> &t = MannequinTable();
    // Index 70 in a table of 3 grows it to 71 slots; the ones between must read as null, since
    // lookups and loops test for that.
    if (index >= t.count)
        ArraySetCount(&t, index + 1, 1);
    if (!t[index])
        t[index] = new Mannequin{};
    return t[index];
}

// Closes the handles but keeps the record, so the placement survives a release or a change of
// look.
void MannequinFree(Mannequin *m) {
    HandleCloseClear(&m->composite);
    HandleCloseClear(&m->model);
}

}  // namespace

// Only stores the values; MannequinSetLook hands them to the model when it builds one.
void MannequinSetPlacement(uint32_t index, const float position[3], const float direction[2]) {
    if (!MannequinIndexOk(index, "MannequinSetPlacement"))
        return;
    Mannequin *m = MannequinGetOrCreate(index);
    m->direction[0] = direction[0];
    m->direction[1] = direction[1];
    m->position = {position[0], position[1], position[2]};
}

void MannequinSetLook(uint32_t index, uint32_t appearance, uint32_t itemCount, const uint32_t items[5],
                      const uint32_t dyes[5], const uint32_t flags[5]) {
    if (!MannequinIndexOk(index, "MannequinSetLook"))
        return;
    if (itemCount > kMannequinItems) {
        AvLogPrintf(2, "MannequinSetLook: %u items, the first %u shown", itemCount, kMannequinItems);
        itemCount = kMannequinItems;
    }
    Mannequin *m = MannequinGetOrCreate(index);
    // The old handles must be closed before the next call overwrites them, or they would leak.
    MannequinFree(m);
    float scale = 1.0f;
    m->composite = g_avFx.playerComposite(2, 0, appearance, m->position, &m->model, &scale);
    CArray<uint32_t> ids;
    for (uint32_t i = 0; i < itemCount; ++i) {
        // Skipping keeps the arrays in step: items {7, 0, 9} give ids {7, 9}, and 9 still uses
        // dyes[2] and flags[2].
        if (items[i] == 0)
            continue;  // an empty slot
        g_avFx.setItem(m->composite, items[i], dyes[i], flags[i]);
        ArrayPush(&ids, items[i]);
    }
    CArray<uint32_t> manifest;
    if (ids.count)
        g_avFx.manifestAdd(ids.count, ids.data, &manifest);
    if (manifest.count)
        g_avFx.download(manifest.count, manifest.data, kMannequinDownloadFlags);
    ArrayDestroy(&manifest);
    ArrayDestroy(&ids);
    // Tested only after both arrays are destroyed, so this early return leaks nothing.
    if (!m->model)
        return;
    ModelSetPosition(m->model, m->position, Vec3{m->direction[0], m->direction[1], 0.0f});
    ModelPlaySequenceById(m->model, kMannequinSequence, 0);
    ModelSetScale(m->model, kMannequinScale);
}

void MannequinRelease(uint32_t index) {
    if (!MannequinIndexOk(index, "MannequinRelease"))
        return;
    // Looks up without creating, so releasing an unused index does not grow the table.
    if (Mannequin *m = MannequinFind(index))
        MannequinFree(m);
}

void MannequinDrawNear(const Vec3 &point, CArray<HGrModel> *list) {
    for (Mannequin *m : MannequinTable()) {
        if (!m || !m->model)
            continue;
        const Vec3 d = Vec3Sub(m->position, point);
        // Strictly less, so a mannequin exactly 5000 units away is not drawn.
        if (Vec3LengthSq(d) < kMannequinNearSq)
            ModelUpdate(m->model, list, 0.0f, 0);
    }
}

void MannequinShutdown() {
    CArray<Mannequin *> &t = MannequinTable();
    // Taken by reference so that the null below lands in the table itself.
    for (Mannequin *&m : t) {
        if (!m)
            continue;
        MannequinFree(m);
        delete m;
        m = nullptr;
    }
    ArrayDestroy(&t);
    // The static table is initialised only once, so it is made ready here for use after a
    // shutdown.
    ArrayInit(&t, 64);
}

HModel MannequinGetModel(uint32_t index) {
    // The range is tested directly, so a bad index yields an empty handle without a log line.
    const Mannequin *m = index <= kMannequinMaxIndex ? MannequinFind(index) : nullptr;
    return m ? m->model : HModel{};
}

// The manager's draw step: the mannequins near the camera.
void MannequinCollect(CArray<HGrModel> *list, float) {
    MannequinDrawNear(*AvGetViewerPosition(), list);
}

// The interface's entries: the message's look, removal and placement.
void MannequinShow(uint32_t index, uint32_t on) {
    // A nonzero value changes nothing here; the look is set through MannequinSetLook.
    if (!on)
        MannequinRelease(index);
}

void MannequinPlace(uint32_t index, const float *position, const float *facing) {
    MannequinSetPlacement(index, position, facing);
}

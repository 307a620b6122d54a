// The props module: the props object, its partition, model building, the
// per-frame view and render, the fade, and addressing by id.
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Map/PropInt.h"

// filled by the module
PrProps *PrCreate(const MapParams *settings) {
    ASSERT(settings);
    PrProps *props = new PrProps{};
    HashInitialize(&props->idTable, offsetof(PrIdEntry, link), 64);
    HashInitialize(&props->classes, offsetof(IProps::PropClass, link), 64);
    ArrayPush(&props->colorAdjust, PrColorAdjust{});
    ArrayPush(&props->callbacks, PrTextureCallback{});
    props->displayMode = 6;
    props->renderCounter = 1;
    return props;
}

// filled by the module
void PrDestroy(PrProps *props) {
    ASSERT(props);
    for (uint32_t i = 0; i < props->props.count; ++i) {
        IProps::Prop *prop = props->props.data[i];
        MemFree(prop->textureName);
        props->pool.Free(prop);
    }
    for (uint32_t i = 0; i < props->ids.count; ++i)
        delete props->ids.data[i];
    delete props;
}

// filled by the module
IProps::Prop *PrCreateProp(PrProps *props, const PrPlacement &record, const char16_t *name) {
    ASSERT(props && name);
    IProps::Prop *prop = new (props->pool.Alloc()) IProps::Prop{};
    prop->ordinal = props->props.count;
    prop->position = record.position;
    prop->forward = record.forward;
    prop->up = record.up;
    prop->scale = record.scale;
    prop->flags = record.flags;
    prop->alpha = 1.0f;
    prop->hold = 1.5f;
    ArrayPush(&props->props, prop);
    return prop;
}

// filled by the module
void PrAddId(PrProps *props, uint32_t id, uint32_t ordinal) {
    ASSERT(props && ordinal < props->props.count);
    PrIdEntry *entry = new PrIdEntry{id, ordinal, {}};
    ArrayPush(&props->ids, entry);
    IProps::Prop *prop = props->props.data[ordinal];
    prop->idEntry = entry;
    if (!(prop->flags & kPrFlagIdNotAddressed))
        prop->flags |= kPrFlagAddressed;
}

// filled by the module
void PrSetViewDistanceFactor(uint32_t) {}
// filled by the module
void PrSetView(PrProps *, const Vec3 &, const Vec3 &, float) {}
// filled by the module
void PrRender(PrProps *, uint32_t, float, uint32_t, CArray<void *> *, CArray<void *> *) {}
// filled by the module
void PrSetFadeEnabled(PrProps *props, uint32_t on) {
    props->fadeDisabled = !on;
}
// filled by the module
uint32_t PrFindById(const PrProps *props, uint32_t id) {
    for (uint32_t i = 0; i < props->ids.count; ++i)
        if (props->ids.data[i]->id == id)
            return props->ids.data[i]->ordinal;
    return kPrNoProp;
}
// filled by the module
uint32_t PrResetTexture(PrProps *, uint32_t, uint32_t) {
    return 0;
}
// filled by the module
void PrPlaySequence(PrProps *, uint32_t, uint32_t, uint32_t) {}
// filled by the module
void PrSetColorAdjust(PrProps *, uint32_t, const uint32_t *) {}
// filled by the module
void PrSetTextureCallback(PrProps *, uint32_t, uint32_t, PrTextureProc) {}
// filled by the module
uint32_t PrCycleDisplayMode(PrProps *props) {
    return props->displayMode;
}

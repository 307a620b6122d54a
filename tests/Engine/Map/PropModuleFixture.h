// Props over the recording graphics back end: a props object over a map
// rectangle, props placed by hand (as the chunk import places them), the
// map visibility's bit grids of the props' sight level set by hand, and the
// generated models by path.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Engine/Map/MapVis.h"
#include "Engine/Map/PropInt.h"
#include "Engine/Mdl/MdlModelFixture.h"

class PropModuleFixture : public MdlModelFixture {
protected:
    static constexpr uint32_t kLevel = 3;  // the props' sight level: one bit per 1536-unit cell
    static constexpr float kCell = 1536.0f;

    void TearDown() override {
        for (PrProps *p : made)
            PrDestroy(p);
        made.clear();
        ClearVis();
        MdlModelFixture::TearDown();
    }

    PrProps *Make(float width = 6144.0f, float height = 6144.0f) {
        MapParams settings{};
        settings.rect = MapRect{0.0f, 0.0f, width, height};
        PrProps *p = PrCreate(&settings);
        made.push_back(p);
        return p;
    }

    static std::u16string Model(const std::string &name) { return Path(name); }

    // A placement with the default orientation.
    static IProps::Prop *Add(PrProps *props, const std::u16string &model, Vec3 position, uint32_t flags = 0,
                             float radius = 0.0f, float scale = 1.0f) {
        PrPlacement r{};
        r.position = position;
        r.forward = Vec3{0.0f, 1.0f, 0.0f};
        r.up = Vec3{0.0f, 0.0f, -1.0f};
        r.scale = scale;
        r.radius = radius;
        r.flags = uint8_t(flags);
        return PrCreateProp(props, r, model.c_str());
    }

    // The bit grids of the props' level, writable: the visibility module
    // owns them, the tests stand in for its sweep.
    static uint32_t *Grid(uint32_t set) { return const_cast<uint32_t *>(MapGetVisLevel(set, kLevel, nullptr)); }
    static void ClearVis() {
        const uint32_t *end = nullptr;
        for (uint32_t set = 0; set < 2; ++set) {
            uint32_t *g = Grid(set);
            MapGetVisLevel(set, kLevel, &end);
            memset(g, 0, size_t(end - g) * sizeof(uint32_t));
        }
    }
    // Cell (column, row) of a map whose window starts at its corner.
    static void SetCell(uint32_t set, uint32_t column, uint32_t row, bool on) {
        uint32_t *word = Grid(set) + size_t(row) * MapVisLevelWords(kLevel) + column / 32;
        if (on)
            *word |= 1u << (column % 32);
        else
            *word &= ~(1u << (column % 32));
    }
    static void SeeEverything() { MapVisMarkAllVisible(); }

    // A frame as the map runs it: the view, then the normal render.
    void Frame(PrProps *props, Vec3 camera, Vec3 target, uint32_t frame, float elapsed = 0.1f) {
        PrSetView(props, camera, target, 1e9f);
        drawn.count = 0;
        PrRender(props, 0, elapsed, frame, &drawn, nullptr);
    }

    static std::vector<uint32_t> Ordinals(const CArray<void *> &list) {
        std::vector<uint32_t> out;
        for (void *p : list)
            out.push_back(static_cast<IProps::Prop *>(p)->ordinal);
        return out;
    }

    std::vector<PrProps *> made;
    CArray<void *> drawn;
};

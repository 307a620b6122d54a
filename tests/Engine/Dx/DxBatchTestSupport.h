// Shared by both back ends' draw-batch tests: a batch written as the core
// writes one (header, material, draw records), and the core's services the
// batches read, faked: every material's passes are the core's default pass,
// as many as the test gives the material, and every model and view matrix
// is the identity.
#pragma once

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrGeoInt.h"
#include "Engine/Gr/GrMatInt.h"

class DxBatchWriter {
  public:
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    ~DxBatchWriter() {
        if (s_materials == &materials)
            s_materials = nullptr;
    }
    // Puts the fakes into the back end's copy of the core's table.
    void FakeCore(DdiCallbacks &cb) {
        s_materials = &materials;
        cb.getMaterialPass = &Pass;
        // The stand-in's program ids are none of the core's: none carries shaders.
        cb.isMaterialFileBased = [](uint32_t) -> uint32_t { return 0; };
        cb.modelGetMatrices = &Matrices;
        cb.viewGetMatrices = &View;
    }
    void Begin(uint32_t ambient = 0) {
        bytes.assign(sizeof(DdiCmdDrawBatch), 0);
        auto *h = reinterpret_cast<DdiCmdDrawBatch *>(bytes.data());
        h->header = {sizeof(DdiCmdDrawBatch), DDI_CMD_DRAW_BATCH};
        h->ambient = ambient;
    }
    template <typename Record>
    void Append(const Record &r) {
        const size_t at = bytes.size();
        bytes.resize(at + sizeof r);
        memcpy(bytes.data() + at, &r, sizeof r);
    }
    void Material(uint32_t id, uint32_t flags = 0, uint32_t passes = 1) {
        materials[id] = {passes, flags};
        DdiCmdDrawMaterial m{};
        m.header = {sizeof m, DDI_CMD_DRAW_MATERIAL};
        m.implementationId = id;
        m.implementationFlags = flags;
        Append(m);
    }
    // A geoset draw of the identity view (id 1).
    void Draw(const GrGeoset *g, uint32_t key = 0, uint32_t drawFlags = 0, uint32_t color = 0,
              uint32_t lightMask = 0) {
        DdiCmdDraw c{};
        c.header = {sizeof c, DDI_CMD_DRAW_GEOSET};
        GrGeosetGetIds(g, &c.geometryId, &c.vertexDataId);
        c.group = key;
        c.drawFlags = drawFlags;
        c.color = color;
        c.viewId = 1;
        c.lightMask = lightMask;
        Append(c);
    }
    const DdiCmdDrawBatch *Batch() {
        auto *h = reinterpret_cast<DdiCmdDrawBatch *>(bytes.data());
        h->byteCount = uint32_t(bytes.size());
        return h;
    }

    std::map<uint32_t, std::pair<uint32_t, uint32_t>> materials;  // id -> {passes, flags}
    std::vector<uint8_t> bytes;

  private:
    static inline std::map<uint32_t, std::pair<uint32_t, uint32_t>> *s_materials = nullptr;
    static uint32_t Pass(uint32_t implementationId, uint32_t pass, uint32_t *capacities, void *records,
                         uint32_t *flags, uint32_t *lastPass) {
        GrMatDefaultPass(static_cast<GrStageRecord *>(records));
        capacities[pass] = 2;
        const auto it = s_materials->find(implementationId);
        const uint32_t passes = it == s_materials->end() ? 1 : it->second.first;
        *flags = it == s_materials->end() ? 0 : it->second.second;
        *lastPass = pass + 1 >= passes;
        return 1;
    }
    static void Matrices(uint32_t, uint32_t, uint32_t *count, const float (**matrices)[16]) {
        *count = 1;
        *matrices = reinterpret_cast<const float(*)[16]>(kIdentity);
    }
    static void View(uint32_t, float *view, float *projection, float *eye) {
        memcpy(view, kIdentity, 64);
        memcpy(projection, kIdentity, 64);
        eye[0] = eye[1] = eye[2] = 0.0f;
    }
};

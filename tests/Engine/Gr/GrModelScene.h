// A scene for the render model tests: the recording device, a perspective
// view looking along +z from the origin (far plane at 1024), and makers of
// geosets, colour materials and models that close what they made.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrTransTestDevice.h"

class GrModelScene : public ::testing::Test {
protected:
    void SetUp() override {
        GrTestUseDevice(640, 480);
        GrLightResetForTest();
        GrModelResetBadTransformCountForTest();
        deviceId = GrDeviceGetCurrentId();
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransFrustum(GR_TRANS_PROJECTION, RectF{-1024, -1024, 1024, 1024}, 1024);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLookAt(GR_TRANS_VIEW, Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0});
        GrTransLoadIdentity(GR_TRANS_MODEL);
    }
    void TearDown() override {
        EndScene();
        for (auto it = handles.rbegin(); it != handles.rend(); ++it)
            HandleClose(*it);
        handles.clear();
        GrLightResetForTest();
        GrTestEndDevice();
    }
    template <typename H>
    H Keep(H h) {
        EXPECT_TRUE(h);
        handles.push_back(HandleOf(h));
        return h;
    }
    // The device's scene ends (queued models are released).
    void EndScene() {
        if (GrTestDevice())
            GrDeviceFlush(nullptr);
    }
    // A cube of half size r around c, one group on transform index t.
    HGrGeoset Cube(Vec3 c, float r, uint32_t t = 0) {
        std::vector<float> v;
        const float s[2] = {-r, r};
        for (float x : s)
            for (float y : s)
                for (float z : s) {
                    v.insert(v.end(), {c.x + x, c.y + y, c.z + z});
                }
        // The faces at z - r and z + r.
        const std::vector<uint16_t> i = {0, 2, 4, 4, 2, 6, 1, 3, 5, 5, 3, 7};
        const uint32_t blend = 1;
        return Keep(GrGeosetCreateEx(8, GR_FVF_POSITION, v.data(), 12, i.data(), 1, &blend, 1, &t, 0));
    }
    HGrMaterial Color(uint32_t argb, uint32_t publicFlags = 0) {
        return Keep(GrBuildColorMaterial(argb, publicFlags, 0));
    }
    HGrModel Model(std::vector<HGrGeoset> geosets, std::vector<HGrMaterial> materials) {
        std::vector<HHandle> g;
        for (HGrGeoset h : geosets)
            g.push_back(HandleOf(h));
        return Keep(GrModelCreate(uint32_t(g.size()), g.data(), materials.data(), nullptr, nullptr));
    }
    // A placed model under the current view: identity transforms.
    HGrModel Placed(std::vector<HGrGeoset> geosets, std::vector<HGrMaterial> materials) {
        HGrModel m = Model(geosets, materials);
        CGrModel *o = GrModelFromHandle(m);
        for (uint32_t t = 0; t < o->set.slotMap.count; ++t)
            GrModelResetTransform(o, t);
        GrModelSetView(m);
        return m;
    }

    uint32_t deviceId = 0;
    std::vector<HHandle> handles;
};

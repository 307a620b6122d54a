// The effects tests' common opening: fresh graphics ids, the effects'
// generator seeded at 1, and every handle a test keeps closed at its end.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Engine/Gr/GrFxInt.h"
#include "Engine/Gr/GrPriv.h"
#include "Engine/Gr/GrTransInt.h"

inline GrTransform FxIdentity() {
    GrTransform t;
    GrMatrixIdentity(&t);
    return t;
}

class GrFxFixture : public ::testing::Test {
protected:
    void SetUp() override {
        GrIdResetForTest();
        GrRandSeedForTest(1);
    }
    void TearDown() override {
        for (HHandle h : handles)
            HandleClose(h);
        GrIdResetForTest();
    }
    template <typename H>
    H Keep(H h) {
        handles.push_back(HandleOf(h));
        return h;
    }
    std::vector<HHandle> handles;
};

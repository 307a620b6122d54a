// Draw batches of both back ends over the software device, the cases their
// batch walks share, run over both faces: a run drawn pass by pass, the
// depth rules of material and draw flags and a driver error mid-batch.
#include <vector>

#include "Engine/Dx/DxBatchTestSupport.h"
#include "Engine/Dx/DxBothFaces.h"

namespace {

// Draws batches with either back end and judges them by the calls that reach the software device
// and the states they leave there. The fixture opens a windowed device, puts a fake core behind
// the callbacks and begins a scene, since the tests draw inside one. A test writes materials and
// draws into the byte buffer of DxBatchWriter, and Recorded runs that buffer through the back
// end's batch walk. The buffer stays until the next Begin, so the same batch can be run again.
template <class Face>
class DxDrawFaces : public Face::Fixture, public DxBatchWriter {
protected:
    void SetUp() override {
        Face::Fixture::SetUp();
        d = this->MakeWindowed();
        x = Face::Of(d);
        ASSERT_TRUE(x && x->d3dDevice);
        // Saved before FakeCore overwrites them; TearDown puts them back.
        saved = Face::Callbacks();
        FakeCore(Face::Callbacks());
        ASSERT_EQ(Face::BeginScene(x), kDdiOk);
    }
    // Undoes SetUp in reverse: the frame ends while the fake callbacks are still in place, and the
    // geosets are released before the base fixture goes.
    void TearDown() override {
        x->driverError = 0;
        EXPECT_EQ(EndFrame(), kDdiOk);
        Face::Callbacks() = saved;
        for (GrGeoset *g : geosets)
            g->Release();
        Face::Fixture::TearDown();
    }
    // A triangle of a geoset of three vertices with normals.
    GrGeoset *Geoset() {
        // The positions are all zero, which is enough because the tests look at calls and states,
        // not at pixels.
        std::vector<float> v(3 * 6, 0.0f);
        // Six floats a vertex, position then normal, so the normal's z is at 5, 11 and 17.
        for (uint32_t i = 0; i < 3; ++i)
            v[6 * i + 5] = -1.0f;
        const uint16_t indices[3] = {0, 1, 2};
        GrGeoset *g = GrGeosetNew(3, GR_FVF_POSITION | GR_FVF_NORMAL, v.data(), 3, indices, 0);
        // Keeps the reference that TearDown releases; tests must not release a geoset themselves.
        geosets.push_back(g);
        return g;
    }
    // The batch drawn with the software device's calls recorded: the result,
    // and how many draws reached the device.
    DdiResult Recorded(size_t *draws) {
        // Drops the calls recorded earlier. What is recorded here stays readable after the stop,
        // and the tests look through it for other calls too.
        PlatD3dRecordClear();
        PlatD3dRecordStart();
        // Calls the batch walk directly, so its own result comes back and not the one the command
        // entry would report.
        const DdiResult r = Face::DrawBatch(x, Batch());
        PlatD3dRecordStop();
        *draws = DxRecordedCalls("DrawIndexedPrimitive").size();
        return r;
    }
    DdiResult EndFrame() {
        DdiCmdEndFrame frame{};
        return Face::Send(x, frame, DDI_CMD_END_FRAME);
    }

    HGrDevice d = nullptr;
    typename Face::Device *x = nullptr;
    DdiCallbacks saved{};
    std::vector<GrGeoset *> geosets;
};
TYPED_TEST_SUITE(DxDrawFaces, DxBothFaces, DxFaceName);

TYPED_TEST(DxDrawFaces, ADriverErrorMidBatchReturns3AndSkipsLaterBatchesUntilTheFrameEnds) {
    using Face = TypeParam;
    auto *x = this->x;
    GrGeoset *g[3] = {this->Geoset(), this->Geoset(), this->Geoset()};
    for (bool fault : {false, true}) {  // an exception inside the driver, else its internal error
        // The first turn leaves the flag set, and this turn must start without it.
        x->driverError = 0;
        this->Begin();
        this->Material(1);
        for (GrGeoset *k : g)
            this->Draw(k);
        PlatD3dInjectClear();
        if (fault)
            PlatD3dInjectThrow("DrawIndexedPrimitive", 2);
        else
            PlatD3dInject("DrawIndexedPrimitive", 2, D3DERR_DRIVERINTERNALERROR);
        size_t draws = 0;
        EXPECT_EQ(this->Recorded(&draws), kDdiDriverError);
        PlatD3dInjectClear();
        EXPECT_EQ(x->driverError, 1u);
        // The first draw succeeds and the second fails, but the failing call is recorded as well,
        // hence 2.
        EXPECT_EQ(draws, 2u) << "the third is never drawn";
        const auto streams = DxRecordedCalls("SetStreamSource");
        ASSERT_FALSE(streams.empty());
        // Argument 1 is the vertex buffer, so 0 means none. The batch has to clean up like this
        // even when it stops early.
        EXPECT_EQ(streams.back().args[1], 0u) << "the stream is unbound after the batch";
        EXPECT_EQ(Face::InBatch(x), 0u);
        // While the flag is set the entry passes the batches over and
        // reports success.
        PlatD3dRecordClear();
        PlatD3dRecordStart();
        // Goes through the entry, where the flag is checked, unlike Recorded. The injected error
        // is already cleared, so only the flag can keep the draws away.
        EXPECT_EQ(Face::Entry(Face::Id(x), uint32_t(this->bytes.size()), &this->Batch()->header), kDdiOk);
        PlatD3dRecordStop();
        EXPECT_TRUE(DxRecordedCalls("DrawIndexedPrimitive").empty());
    }
    // The frame's end clears the error; the next scene draws again.
    EXPECT_EQ(this->EndFrame(), kDdiOk);
    EXPECT_EQ(x->driverError, 0u);
    // Ending the frame also ended the scene, so a new one is begun; TearDown ends it.
    ASSERT_EQ(Face::BeginScene(x), kDdiOk);
    size_t draws = 0;
    // The buffer still holds the batch of the last turn, so its three draws are expected.
    EXPECT_EQ(this->Recorded(&draws), kDdiOk);
    EXPECT_EQ(draws, 3u);
}

TYPED_TEST(DxDrawFaces, ATwoPassRunDrawsItsItemsWithPassZeroThenPassOneAlsoAtTheEndOfTheList) {
    using Face = TypeParam;
    auto *x = this->x;
    GrGeoset *g[3] = {this->Geoset(), this->Geoset(), this->Geoset()};
    GrGeoset *other = this->Geoset();
    const auto base = [&](const GrGeoset *k) { return uint64_t(DxBaseVertex<Face>(x, k)); };
    // The order of the turns matters: a run that ends the list leaves the depth test at EQUAL, and
    // a batch after it would have to set LESSEQUAL first, adding an entry to the list compared
    // below.
    for (bool last : {false, true}) {
        this->Begin();
        this->Material(7, 0, 2);
        for (GrGeoset *k : g)
            this->Draw(k);
        if (!last) {
            this->Material(8);
            this->Draw(other);
        }
        size_t draws = 0;
        EXPECT_EQ(this->Recorded(&draws), kDdiOk);
        // The whole run is drawn with pass 0 before pass 1 starts, not both passes item by item.
        std::vector<uint64_t> expected = {base(g[0]), base(g[1]), base(g[2]), base(g[0]), base(g[1]), base(g[2])};
        if (!last)
            expected.push_back(base(other));
        EXPECT_EQ(Face::DrawnBases(), expected) << (last ? "the run ends the list" : "another material follows");
        // The later pass tests EQUAL against the depth of the first.
        std::vector<uint64_t> zfunc;
        for (const PlatD3dCall &c : DxRecordedCalls("SetRenderState"))
            if (c.args[0] == D3DRS_ZFUNC)
                zfunc.push_back(c.args[1]);
        // LESSEQUAL is already set when pass 0 begins, so the first change is EQUAL for pass 1.
        // Only a following material brings LESSEQUAL back.
        const std::vector<uint64_t> wanted =
            last ? std::vector<uint64_t>{D3DCMP_EQUAL} : std::vector<uint64_t>{D3DCMP_EQUAL, D3DCMP_LESSEQUAL};
        EXPECT_EQ(zfunc, wanted) << "set only when it changes";
        EXPECT_EQ(x->drawState.material, nullptr) << "forgotten after the batch";
        EXPECT_TRUE(Face::ViewForgotten(x));
        EXPECT_EQ(Face::InBatch(x), 0u);
    }
}

TYPED_TEST(DxDrawFaces, DepthFollowsMaterialAndDrawFlags) {
    using Face = TypeParam;
    GrGeoset *g = this->Geoset();
    struct Case {
        // Material flag 0x4000000 stops depth writes unless 0x400000 allows them, and 0x100
        // overrides that permission. Draw flag 0x20000 stops them only for the translucent
        // material; an opaque one goes on writing. Material flag 0x80 turns the depth test off,
        // and draw flag 0x4 makes it EQUAL.
        uint32_t materialFlags, drawFlags;
        DWORD func, write, enable;
    } cases[] = {
        {0, 0, D3DCMP_LESSEQUAL, 1, 1},
        {0x4000000 | 0x400000, 0, D3DCMP_LESSEQUAL, 1, 1},  // translucent, writing depth
        {0x4000000 | 0x400000, 0x20000, D3DCMP_LESSEQUAL, 0, 1},  // but not when sorted
        {0x4000000, 0, D3DCMP_LESSEQUAL, 0, 1},
        {0x4000000 | 0x400000 | 0x100, 0, D3DCMP_LESSEQUAL, 0, 1},
        {0x800000, 0, D3DCMP_LESSEQUAL, 0, 1},
        {0x2000000, 0, D3DCMP_LESSEQUAL, 0, 1},
        {0x100, 0, D3DCMP_LESSEQUAL, 0, 1},
        {0x80, 0, D3DCMP_LESSEQUAL, 1, 0},
        {0, 0x4, D3DCMP_EQUAL, 1, 1},
        {0, 0x20000, D3DCMP_LESSEQUAL, 1, 1},
    };
    for (const Case &c : cases) {
        this->Begin();
        this->Material(30, c.materialFlags);
        this->Draw(g, 0, c.drawFlags);
        size_t draws = 0;
        EXPECT_EQ(this->Recorded(&draws), kDdiOk);
        // Reads the state from the device and not from the recorded calls, because a state that
        // already has the right value is not set again.
        const auto state = [&](D3DRENDERSTATETYPE st) { return DxRenderState<Face>(this->x, st); };
        EXPECT_EQ(state(D3DRS_ZFUNC), c.func) << std::hex << c.materialFlags << " " << c.drawFlags;
        EXPECT_EQ(state(D3DRS_ZWRITEENABLE), c.write) << std::hex << c.materialFlags << " " << c.drawFlags;
        EXPECT_EQ(state(D3DRS_ZENABLE), c.enable) << std::hex << c.materialFlags << " " << c.drawFlags;
    }
}

}  // namespace

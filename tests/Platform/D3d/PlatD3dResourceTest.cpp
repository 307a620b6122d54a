// Resource memory in the published layouts, lock semantics, dirty regions,
// copies and the video memory budget.
#include <cstring>

#include "PlatD3dTestSupport.h"

// Checks what Direct3D 8 textures, cube maps, buffers and surfaces report and do through a live
// device: sizes and pitches, which locks are granted or refused, what the copy calls move and how
// much video memory is counted. The fixture lets the base set-up run first and then makes the
// device in m_device, and a failed assertion there keeps the test body from running. Tests create
// their own resources, lock them to read or write bytes, compare results and pointers, and release
// them by hand. The last test swaps the interface and device for ones made under a small memory
// profile, so its order of release, profile and creation matters.
class D3dResource : public D3dTest {
  protected:
    void SetUp() override {
        D3dTest::SetUp();
        m_device = MakeDevice();
        ASSERT_NE(m_device, nullptr);
    }
};

// A table of formats and sizes is run through GetLevelDesc and LockRect, so the described size and
// the locked pitch are checked against the same row. The calls after the loop cover the level
// count and the level requests that creation refuses.
TEST_F(D3dResource, LevelsHalveToOneWithPublishedPitches) {
    struct Row {
        D3DFORMAT format;
        UINT width, height, level;
        UINT levelWidth, levelHeight, pitch, size;
    };
    // Block formats count 4x4 blocks, rounded up: DXT1 at 8x8 is two blocks of 8 bytes across and
    // two down, giving pitch 16 and size 32, while its 1x1 level still takes one whole block.
    // Other formats multiply width by bytes per texel with no padding, so R8G8B8 four wide has
    // pitch 12. Each edge halves on its own and stops at 1: A8 at 2x8 is 1x2 at level 2.
    const Row rows[] = {
        {D3DFMT_DXT1, 8, 8, 0, 8, 8, 16, 32},          {D3DFMT_DXT5, 1, 1, 0, 1, 1, 16, 16},
        {D3DFMT_DXT1, 8, 8, 3, 1, 1, 8, 8},            {D3DFMT_DXT3, 16, 4, 2, 4, 1, 16, 16},
        {D3DFMT_DXT1, 256, 64, 0, 256, 64, 512, 8192}, {D3DFMT_A8R8G8B8, 64, 16, 0, 64, 16, 256, 4096},
        {D3DFMT_A8R8G8B8, 64, 16, 6, 1, 1, 4, 4},      {D3DFMT_R8G8B8, 4, 2, 0, 4, 2, 12, 24},
        {D3DFMT_R5G6B5, 32, 8, 4, 2, 1, 4, 4},         {D3DFMT_A4L4, 8, 8, 1, 4, 4, 4, 16},
        {D3DFMT_V8U8, 16, 16, 0, 16, 16, 32, 512},     {D3DFMT_A8, 2, 8, 2, 1, 2, 1, 2},
    };
    for (const Row &row : rows) {
        IDirect3DTexture8 *t = nullptr;
        // A level count of 0 asks for the full chain down to 1x1, which the rows that look at
        // deeper levels depend on.
        ASSERT_EQ(m_device->CreateTexture(row.width, row.height, 0, 0, row.format, D3DPOOL_MANAGED, &t), D3D_OK);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(t->GetLevelDesc(row.level, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, row.levelWidth) << row.format << " level " << row.level;
        EXPECT_EQ(desc.Height, row.levelHeight);
        EXPECT_EQ(desc.Size, row.size);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(t->LockRect(row.level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(UINT(locked.Pitch), row.pitch);
        memset(locked.pBits, 0xAB, row.size);  // the whole level is real memory
        EXPECT_EQ(t->UnlockRect(row.level), D3D_OK);
        t->Release();
    }
    IDirect3DTexture8 *t = nullptr;
    // The longer edge sets the length of the chain: 256 halves eight times to reach 1, giving nine
    // levels, while the 32 edge reaches 1 earlier and stays there.
    ASSERT_EQ(m_device->CreateTexture(256, 32, 0, 0, D3DFMT_L8, D3DPOOL_MANAGED, &t), D3D_OK);
    EXPECT_EQ(t->GetLevelCount(), 9u);
    EXPECT_EQ(t->Release(), 0u);
    // A 16x16 chain ends after five levels (16, 8, 4, 2, 1), so a sixth is refused.
    EXPECT_EQ(m_device->CreateTexture(16, 16, 6, 0, D3DFMT_L8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
    // An edge of 24 is not a power of two, which is accepted for a single level but not for a
    // chain of two.
    EXPECT_EQ(m_device->CreateTexture(24, 16, 2, 0, D3DFMT_L8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->CreateTexture(24, 16, 1, 0, D3DFMT_L8, D3DPOOL_MANAGED, &t), D3D_OK);
    t->Release();
}

TEST_F(D3dResource, CubeTexturesHaveSixFacesOfTheirOwn) {
    IDirect3DCubeTexture8 *cube = nullptr;
    ASSERT_EQ(m_device->CreateCubeTexture(8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
    EXPECT_EQ(cube->GetLevelCount(), 4u);
    EXPECT_EQ(cube->GetType(), D3DRTYPE_CUBETEXTURE);
    void *bits[6];
    // All six faces stay locked together until the next loop, so their addresses can be compared
    // while every pointer is still valid. An edge of 8 at 4 bytes a texel gives 8 rows of 32 bytes
    // per face.
    for (UINT f = 0; f < 6; ++f) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(f), 0, &locked, nullptr, 0), D3D_OK);
        bits[f] = locked.pBits;
        memset(locked.pBits, int(f + 1), 8 * 32);
    }
    for (UINT f = 0; f < 6; ++f) {
        EXPECT_EQ(cube->UnlockRect(D3DCUBEMAP_FACES(f), 0), D3D_OK);
        // Comparing with the earlier faces alone covers each pair once.
        for (UINT g = 0; g < f; ++g)
            EXPECT_NE(bits[f], bits[g]);
    }
    IDirect3DSurface8 *face = nullptr;
    // Level 1 of an edge of 8 is 4 wide, and the surface returned here carries a reference that
    // must be released.
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Z, 1, &face), D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(face->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(cube->Release(), 1u);  // the face keeps its cube alive
    EXPECT_EQ(face->Release(), 0u);
    // Unlike the 24x16 texture above, a cube with an edge that is not a power of two is refused
    // even with one level.
    EXPECT_EQ(m_device->CreateCubeTexture(6, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3DERR_INVALIDCALL);
}

// Offsets are measured by keeping the address from a full lock and subtracting it from that of a
// partial lock. This relies on the managed texture keeping its memory in place between the two
// locks.
TEST_F(D3dResource, LocksAreExclusiveAndStayInsideTheLevel) {
    IDirect3DTexture8 *t = nullptr;
    ASSERT_EQ(m_device->CreateTexture(16, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT whole, part;
    ASSERT_EQ(t->LockRect(0, &whole, nullptr, 0), D3D_OK);
    EXPECT_EQ(t->LockRect(0, &part, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_TRUE(LogHas("already locked"));
    ASSERT_EQ(t->UnlockRect(0), D3D_OK);
    EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);
    RECT r{4, 2, 8, 6};
    ASSERT_EQ(t->LockRect(0, &part, &r, 0), D3D_OK);
    // Rows are 16 * 4 = 64 bytes, so top 2 and left 4 give 2 * 64 + 4 * 4 = 144 bytes from the
    // start.
    EXPECT_EQ(static_cast<uint8_t *>(part.pBits) - static_cast<uint8_t *>(whole.pBits), 2 * 64 + 4 * 4);
    t->UnlockRect(0);
    // In order: one column too wide, one row too tall, a negative left edge, an empty width, and
    // left greater than right. Right and bottom are exclusive, so 16 and 8 would be the largest
    // values allowed.
    const RECT outside[] = {{0, 0, 17, 8}, {0, 0, 16, 9}, {-1, 0, 4, 4}, {4, 4, 4, 8}, {8, 2, 4, 6}};
    for (const RECT &bad : outside)
        EXPECT_EQ(t->LockRect(0, &part, &bad, 0), D3DERR_INVALIDCALL) << bad.left << "," << bad.right;
    EXPECT_EQ(t->LockRect(1, &part, nullptr, 0), D3DERR_INVALIDCALL);
    // DISCARD is refused because the texture was created without dynamic usage.
    EXPECT_EQ(t->LockRect(0, &part, nullptr, D3DLOCK_DISCARD), D3DERR_INVALIDCALL);
    t->Release();

    IDirect3DTexture8 *dxt = nullptr;
    ASSERT_EQ(m_device->CreateTexture(16, 16, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &dxt), D3D_OK);
    RECT blocks{4, 8, 12, 16};
    ASSERT_EQ(dxt->LockRect(0, &whole, nullptr, 0), D3D_OK);
    dxt->UnlockRect(0);
    ASSERT_EQ(dxt->LockRect(0, &part, &blocks, 0), D3D_OK);
    // Offsets in DXT1 go by blocks: a row holds four blocks of 8 bytes, so top 8 is block row 2
    // and left 4 is block column 1, giving 72 bytes.
    EXPECT_EQ(static_cast<uint8_t *>(part.pBits) - static_cast<uint8_t *>(whole.pBits), 2 * 32 + 1 * 8);
    dxt->UnlockRect(0);
    // A left edge of 2 falls inside a block, and a lock can only start on a multiple of 4.
    RECT notBlocks{2, 0, 8, 4};
    EXPECT_EQ(dxt->LockRect(0, &part, &notBlocks, 0), D3DERR_INVALIDCALL);
    dxt->Release();

    IDirect3DTexture8 *target = nullptr;
    ASSERT_EQ(m_device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    EXPECT_EQ(target->LockRect(0, &part, nullptr, 0), D3DERR_INVALIDCALL);  // default pool
    target->Release();
}

// The addresses from successive locks are compared to see when the buffer moves to new memory. The
// pointers in first and renamed are kept after Unlock for comparison only, not to be written
// through.
TEST_F(D3dResource, DiscardMayRenameAndNoOverwriteKeepsTheMemory) {
    IDirect3DVertexBuffer8 *vb = nullptr;
    ASSERT_EQ(m_device->CreateVertexBuffer(1024, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb),
              D3D_OK);
    BYTE *first = nullptr, *again = nullptr, *renamed = nullptr;
    // A size of 0 locks from the offset to the end, here all 1024 bytes.
    ASSERT_EQ(vb->Lock(0, 0, &first, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK), D3D_OK);
    memset(first, 0, 1024);
    EXPECT_EQ(vb->Lock(0, 0, &again, 0), D3DERR_INVALIDCALL);  // locked twice
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    ASSERT_EQ(vb->Lock(512, 256, &again, D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK), D3D_OK);
    EXPECT_EQ(again, first + 512);
    vb->Unlock();

    // A draw reads the buffer; the next DISCARD hands out other memory, and
    // a locked buffer cannot be drawn from.
    ASSERT_EQ(m_device->SetStreamSource(0, vb, 12), D3D_OK);
    ASSERT_EQ(m_device->SetVertexShader(D3DFVF_XYZ), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    ASSERT_EQ(vb->Lock(0, 0, &renamed, D3DLOCK_DISCARD), D3D_OK);
    EXPECT_NE(renamed, first);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    // NOOVERWRITE must return the block that the last DISCARD handed out, not the one from before
    // it.
    ASSERT_EQ(vb->Lock(0, 0, &again, D3DLOCK_NOOVERWRITE), D3D_OK);
    EXPECT_EQ(again, renamed);
    vb->Unlock();
    m_device->EndScene();
    // The device holds a reference to a bound stream, so it is unbound before the buffer is
    // released.
    m_device->SetStreamSource(0, nullptr, 0);

    // The first three rows run past the end: 1025 bytes from 0, one byte from 1024, and 1000 + 100
    // = 1100. The fourth joins flags that contradict each other, since discarded contents cannot
    // be read.
    const struct {
        UINT offset, size;
        DWORD flags;
    } refused[] = {{0, 1025, 0}, {1024, 1, 0}, {1000, 100, 0}, {0, 0, D3DLOCK_DISCARD | D3DLOCK_READONLY}, {0, 0, 0x4}};
    for (const auto &row : refused)
        EXPECT_EQ(vb->Lock(row.offset, row.size, &again, row.flags), D3DERR_INVALIDCALL) << row.offset;
    EXPECT_EQ(vb->Lock(1024, 0, &again, 0), D3D_OK);  // an empty lock at the end
    vb->Unlock();
    vb->Release();
}

TEST_F(D3dResource, StaticBuffersRefuseDiscardAndIndexBuffersNeedAnIndexFormat) {
    IDirect3DVertexBuffer8 *vb = nullptr;
    ASSERT_EQ(m_device->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &vb),
              D3D_OK);
    BYTE *data = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3DERR_INVALIDCALL);
    D3DVERTEXBUFFER_DESC desc;
    ASSERT_EQ(vb->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.FVF, DWORD(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    EXPECT_EQ(desc.Size, 96u);
    vb->Release();
    // An XYZ vertex takes 12 bytes, so a buffer of 8 cannot hold even one.
    EXPECT_EQ(m_device->CreateVertexBuffer(8, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb), D3DERR_INVALIDCALL);
    // Dynamic usage cannot be combined with the managed pool.
    EXPECT_EQ(m_device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_MANAGED, &vb), D3DERR_INVALIDCALL);
    IDirect3DIndexBuffer8 *ib = nullptr;
    EXPECT_EQ(m_device->CreateIndexBuffer(64, 0, D3DFMT_L8, D3DPOOL_MANAGED, &ib), D3DERR_INVALIDCALL);
    ASSERT_EQ(m_device->CreateIndexBuffer(64, 0, D3DFMT_INDEX32, D3DPOOL_SYSTEMMEM, &ib), D3D_OK);
    D3DINDEXBUFFER_DESC idesc;
    ASSERT_EQ(ib->GetDesc(&idesc), D3D_OK);
    EXPECT_EQ(idesc.Format, D3DFMT_INDEX32);
    ib->Release();
}

// The source is refilled with a new value between updates, so the bytes found in the destination
// tell which regions were copied.
TEST_F(D3dResource, UpdateTextureCopiesOnlyTheDirtyRegion) {
    IDirect3DTexture8 *src = nullptr, *dst = nullptr;
    ASSERT_EQ(m_device->CreateTexture(8, 8, 2, 0, D3DFMT_L8, D3DPOOL_SYSTEMMEM, &src), D3D_OK);
    ASSERT_EQ(m_device->CreateTexture(8, 8, 2, 0, D3DFMT_L8, D3DPOOL_DEFAULT, &dst), D3D_OK);
    // L8 takes one byte a texel, so level 0 is 8 * 8 = 64 bytes and level 1 is 4 * 4 = 16. A
    // failed assertion leaves only this lambda, not the test.
    auto fill = [&](UINT level, int value, DWORD flags) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(src->LockRect(level, &locked, nullptr, flags), D3D_OK);
        memset(locked.pBits, value, level == 0 ? 64 : 16);
        src->UnlockRect(level);
    };
    // It returns a value, so its checks are EXPECT, as ASSERT needs a function returning void.
    // Both the surface and the image must be released on each call, or they would outlive the
    // test's textures.
    auto dstByte = [&](IDirect3DTexture8 *tex, UINT level, int x, int y) {
        // The destination sits in the default pool: read it through a copy.
        IDirect3DSurface8 *s = nullptr, *image = nullptr;
        EXPECT_EQ(tex->GetSurfaceLevel(level, &s), D3D_OK);
        D3DSURFACE_DESC d;
        s->GetDesc(&d);
        EXPECT_EQ(m_device->CreateImageSurface(d.Width, d.Height, D3DFMT_L8, &image), D3D_OK);
        EXPECT_EQ(m_device->CopyRects(s, nullptr, 0, image, nullptr), D3D_OK);
        D3DLOCKED_RECT locked;
        image->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        int v = static_cast<uint8_t *>(locked.pBits)[y * locked.Pitch + x];
        image->UnlockRect();
        image->Release();
        s->Release();
        return v;
    };
    fill(0, 1, 0);
    fill(1, 2, 0);
    ASSERT_EQ(m_device->UpdateTexture(src, dst), D3D_OK);  // a new texture is wholly dirty
    EXPECT_EQ(dstByte(dst, 0, 7, 7), 1);
    EXPECT_EQ(dstByte(dst, 1, 3, 3), 2);
    // The source now holds 9 throughout, but the previous update cleared its dirty region and this
    // lock adds nothing to it, so the next update has nothing to copy.
    fill(0, 9, D3DLOCK_NO_DIRTY_UPDATE);
    ASSERT_EQ(m_device->UpdateTexture(src, dst), D3D_OK);
    EXPECT_EQ(dstByte(dst, 0, 0, 0), 1) << "NO_DIRTY_UPDATE left it clean";
    // Right and bottom are exclusive, so texel (1, 1) is inside and receives 9, while (4, 4) keeps
    // the old 1.
    RECT corner{0, 0, 2, 2};
    ASSERT_EQ(src->AddDirtyRect(&corner), D3D_OK);
    ASSERT_EQ(m_device->UpdateTexture(src, dst), D3D_OK);
    EXPECT_EQ(dstByte(dst, 0, 1, 1), 9);
    EXPECT_EQ(dstByte(dst, 0, 4, 4), 1);
    EXPECT_EQ(m_device->UpdateTexture(dst, src), D3DERR_INVALIDCALL);  // pools reversed
    IDirect3DTexture8 *other = nullptr;
    // A8 and L8 both take one byte a texel, so equal texel size is not enough for a match.
    ASSERT_EQ(m_device->CreateTexture(8, 8, 1, 0, D3DFMT_A8, D3DPOOL_DEFAULT, &other), D3D_OK);
    EXPECT_EQ(m_device->UpdateTexture(src, other), D3DERR_INVALIDCALL);  // formats differ
    other->Release();
    src->Release();
    dst->Release();
}

TEST_F(D3dResource, CopyRectsChecksEveryRectangleBeforeCopying) {
    IDirect3DSurface8 *a = nullptr, *b = nullptr, *c = nullptr;
    ASSERT_EQ(m_device->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &a), D3D_OK);
    ASSERT_EQ(m_device->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &b), D3D_OK);
    ASSERT_EQ(m_device->CreateImageSurface(8, 8, D3DFMT_R5G6B5, &c), D3D_OK);
    D3DLOCKED_RECT locked;
    a->LockRect(&locked, nullptr, 0);
    // Each texel stores its own index, y * 8 + x, so a value read back names the place it came
    // from.
    for (int i = 0; i < 64; ++i)
        static_cast<uint32_t *>(locked.pBits)[i] = uint32_t(i);
    a->UnlockRect();
    // The second rectangle ends at 9 on an 8x8 surface, which is enough to refuse the whole call
    // although the first one fits.
    RECT rects[2] = {{0, 0, 2, 2}, {6, 6, 9, 9}};
    POINT points[2] = {{4, 4}, {0, 0}};
    EXPECT_EQ(m_device->CopyRects(a, rects, 2, b, points), D3DERR_INVALIDCALL);
    b->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    EXPECT_EQ(static_cast<uint32_t *>(locked.pBits)[4 * 8 + 4], 0u) << "the first rectangle was not copied";
    b->UnlockRect();
    rects[1] = {6, 6, 8, 8};
    ASSERT_EQ(m_device->CopyRects(a, rects, 2, b, points), D3D_OK);
    b->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    // The first rectangle moves by (4, 4), so source texel (1, 1), value 9, lands on (5, 5). The
    // second moves from (6, 6) to the origin, so (7, 7), value 63, lands on (1, 1).
    EXPECT_EQ(static_cast<uint32_t *>(locked.pBits)[5 * 8 + 5], uint32_t(1 * 8 + 1));
    EXPECT_EQ(static_cast<uint32_t *>(locked.pBits)[1 * 8 + 1], uint32_t(7 * 8 + 7));
    b->UnlockRect();
    EXPECT_EQ(m_device->CopyRects(a, nullptr, 0, c, nullptr), D3DERR_INVALIDCALL);  // formats differ
    // A surface cannot be both source and destination of one copy.
    EXPECT_EQ(m_device->CopyRects(a, nullptr, 0, a, nullptr), D3DERR_INVALIDCALL);
    a->LockRect(&locked, nullptr, 0);
    EXPECT_EQ(m_device->CopyRects(a, nullptr, 0, b, nullptr), D3DERR_INVALIDCALL);  // locked
    a->UnlockRect();
    a->Release();
    b->Release();
    c->Release();
}

TEST_F(D3dResource, DefaultPoolCountsAgainstVideoMemory) {
    // The profile is put in place before the new interface and device are created, so both old
    // ones are let go first.
    m_device->Release();
    m_device = nullptr;
    PlatD3dProfile profile;
    ASSERT_TRUE(PlatD3dProfileByName("small-vram", &profile));
    PlatD3dSetProfile(profile);
    m_d3d->Release();
    m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
    m_device = MakeDevice();
    ASSERT_NE(m_device, nullptr);
    uint64_t implicit = PlatD3dVideoMemoryUsed(m_device);
    EXPECT_EQ(implicit, 640u * 480 * 4 * 2);  // back buffer and depth
    IDirect3DTexture8 *big = nullptr, *managed = nullptr;
    // The texture needs 2048 * 1024 * 4 = 8,388,608 bytes, exactly the 8 MiB budget, and the
    // implicit surfaces already hold 2,457,600 of it. The refusal must leave the pointer null and
    // the count unchanged.
    EXPECT_EQ(m_device->CreateTexture(2048, 1024, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &big),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(big, nullptr);
    EXPECT_EQ(PlatD3dVideoMemoryUsed(m_device), implicit);
    // This takes 4 MiB in the managed pool, yet the count below rises only by the 1 MiB of the
    // default pool texture.
    ASSERT_EQ(m_device->CreateTexture(1024, 1024, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
    ASSERT_EQ(m_device->CreateTexture(512, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &big), D3D_OK);
    EXPECT_EQ(PlatD3dVideoMemoryUsed(m_device), implicit + 512 * 512 * 4);
    EXPECT_EQ(m_device->GetAvailableTextureMem(), (8u << 20) - implicit - 512 * 512 * 4);
    // Besides giving its memory back at once, this matters to the Reset further down, which
    // Direct3D 8 refuses while default pool resources are still held.
    big->Release();
    EXPECT_EQ(PlatD3dVideoMemoryUsed(m_device), implicit);
    IDirect3DVertexBuffer8 *vb = nullptr;
    EXPECT_EQ(m_device->CreateVertexBuffer(8u << 20, 0, 0, D3DPOOL_DEFAULT, &vb), D3DERR_OUTOFVIDEOMEMORY);
    ASSERT_EQ(m_device->CreateVertexBuffer(8u << 20, 0, 0, D3DPOOL_SYSTEMMEM, &vb), D3D_OK);
    vb->Release();
    managed->Release();

    // A reset whose back buffer does not fit leaves the device waiting for a
    // reset that does, with the old surfaces still there.
    D3DPRESENT_PARAMETERS p = WindowedParams();
    // At 4 bytes a pixel, 1900x1000 needs 7,600,000 bytes for the back buffer and as much again
    // for depth, far beyond 8,388,608.
    p.BackBufferWidth = 1900;
    p.BackBufferHeight = 1000;
    EXPECT_EQ(m_device->Reset(&p), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // A full 640x480 viewport is accepted only while the old render target is still in place.
    D3DVIEWPORT8 view{0, 0, 640, 480, 0, 1};
    EXPECT_EQ(m_device->SetViewport(&view), D3D_OK);
    EXPECT_EQ(PlatD3dVideoMemoryUsed(m_device), implicit);
    p = WindowedParams();
    EXPECT_EQ(m_device->Reset(&p), D3D_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
}

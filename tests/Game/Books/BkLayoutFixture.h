// The book layouts on the product skins' software device over the landed
// item client: the player's bag with its items, fixture book rows through
// the constant rows' test seam, fixture art under the books' file ids,
// the book window opened as the game view opens it, and the item requests
// as the send seam sees them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Client/Char/ChCliFakeWorld.h"
#include "Client/It/ItCliApi.h"
#include "Client/It/ItCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Client/Trade/TrdCliApi.h"
#include "Const/ConstTestRows.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Books/BkApi.h"
#include "Game/Ctl/GmCtlOwnCharacter.h"
#include "Text/TextApi.h"
#include "TestSupport/TestSupport.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace bk_layout_test {

using Records = std::vector<std::vector<uint32_t>>;
inline Records *g_sent = nullptr;

// The page art, the slot book's art and the pictures of the fixture pages.
inline constexpr UiSkinArt kBookArt[] = {
    {332762, 256, 512, 0xFF101020}, {329763, 128, 512, 0xFF102010}, {335309, 64, 64, 0xFF201010},
    {329746, 256, 512, 0xFF505060}, {329768, 512, 512, 0xFF506050}, {332773, 256, 512, 0xFF604040},
    {332775, 64, 64, 0xFF406040},   {329767, 64, 128, 0xFF404060},  {332772, 64, 128, 0xFF606040},
    {7101, 64, 64, 0xFF807070},     {7102, 64, 64, 0xFF708070},     {7103, 64, 64, 0xFF707080},
};

class BkLayout : public UiSkinFixture {
protected:
    static constexpr uint32_t kOwner = 10, kOwnAgent = 50, kBag = 800, kBagItem = 900;

    void SetUp() override {
        ItCliModuleRegister();
        ChCliModuleRegister();
        TrdCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const UiSkinArt &art : kBookArt)
            PutArt(art);
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        ChCliGetContext()->world = &chWorld;
        ASSERT_NE(GmCtlTestOwnCharacter(kOwnAgent, 3), nullptr);
        ASSERT_EQ(ItCliInvCreate(kOwner, 0), 1u);
        Make(kBagItem, 3, 0, {});
        ASSERT_EQ(ItCliInvBagCreate(kOwner, kItCliBagCarried, 0, kBag, 10, kBagItem), 1u);
        g_sent = &sent;
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words(size / 4);
            std::memcpy(words.data(), record, words.size() * 4);
            g_sent->push_back(words);
        });
        view = MakeParent();
    }
    void TearDown() override {
        CharMsgSetSendProbeForTest(nullptr);
        if (view)
            FrDestroy(view);
        Frame();
        g_sent = nullptr;
        for (HGrTexture t : bookArt)
            HandleClose(HandleOf(t));
        bookArt.clear();
        ConstClearTestRowsForTest();
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        g_chFake = nullptr;
        UiSkinFixture::TearDown();
    }

    static uint32_t Code(uint32_t id, uint32_t a, uint32_t b) { return (id << 20) | (a << 8) | b; }
    // An item with known details: its key (the name id of a page item)
    // and its name (text 70000 + id unless given).
    static void Make(uint32_t id, uint32_t type, uint32_t key, std::vector<uint32_t> codes,
                     const char16_t *name = nullptr) {
        uint32_t existed = 0;
        ItCliItem *item = ItCliItemCreate({id, 1000 + id, type, 0, 0, 0, 0, 0, 1}, nullptr, &existed);
        ASSERT_NE(item, nullptr);
        codes.push_back(kItCliCodeEnd);
        ItCliItemSetDetails(item, key, 1, name ? name : TextEncodeId(70000 + id), codes.data(),
                            uint32_t(codes.size()));
    }
    // A book item of a book with its page mask.
    static void Book(uint32_t id, uint32_t book, uint32_t mask) {
        Make(id, 0, 0, {Code(647, 0, book), Code(648, mask >> 8, mask & 0xFF)});
    }
    static void Carry(uint32_t id, uint32_t key, uint32_t cell) {
        Make(id, 0, key, {});
        ASSERT_EQ(ItCliInvPlace(kOwner, id, kBag, cell), 1u);
    }
    // The item client's texts of a page: title, title while missing, body.
    static void Texts(uint32_t book, uint32_t index, const char16_t *title, const char16_t *missing,
                      const char16_t *body) {
        const char16_t *texts[4] = {title, missing, body, nullptr};
        ItCliBookPageSet(book, index, texts);
    }
    HFrame Window() {
        if (!FrIsValid(window)) {
            window = FrCreate(view, 0x20, 10, BkMainProc, 0, u"Book");
            Place(window, {200, 100}, {520, 520});
        }
        return window;
    }
    void Open(uint32_t item) {
        const uint32_t record[2] = {item, 0};
        FrSendMsg(Window(), kBkMsgOpen, reinterpret_cast<uintptr_t>(record), nullptr);
        Frame();
        Frame();
    }
    HFrame Kind() const { return FrIsValid(window) ? FrGetChild(window, kBkKindChildId) : 0; }
    Records Sent() {
        Records out;
        out.swap(sent);
        return out;
    }
    // The frame's rectangle {left, bottom, right, top} in the root's units.
    static std::vector<float> RectOf(HFrame frame) {
        const float *f = FrLookup(frame)->rect.frame;
        return {f[0], f[1], f[2], f[3]};
    }
    static FrPoint Centre(HFrame frame) {
        const float *f = FrLookup(frame)->rect.frame;
        return {(f[0] + f[2]) / 2, (f[1] + f[3]) / 2};
    }
    static std::u16string Plain(const char16_t *text) { return text ? std::u16string(text) : std::u16string(); }
    // The book art file whose texture data the material's first texture
    // shares, 0 for none.
    uint32_t BookArtOf(const CGrMaterial *material) {
        if (!material || !material->textureSet || !material->textureSet->textures.count)
            return 0;
        const CIGrTextureData *data = material->textureSet->textures.data[0]->data;
        for (const UiSkinArt &art : kBookArt) {
            const HGrTexture t = GrTextureCreateFromFile(FileIdName(art.id).name, 48);
            bookArt.push_back(t);
            if (const CIGrTexture *r = GrTextureResolve(HandleOf(t)); r && r->data == data)
                return art.id;
        }
        return 0;
    }
    // The book art files of the models of a frame's content layer.
    std::vector<uint32_t> ArtFiles(HFrame frame, uint32_t layer) {
        std::vector<uint32_t> out;
        const CArray<FrContentLayer> &layers = FrLookup(frame)->content.layers;
        if (layer >= layers.count)
            return out;
        const FrContentLayer &l = layers.data[layer];
        for (uint32_t i = 0; i < l.count; ++i)
            if (const CGrModel *m = GrModelFromHandle(l.models[i]); m && m->partCount)
                out.push_back(BookArtOf(m->parts[0].material));
        return out;
    }
    // A frame message as the frame system sends it.
    static void SendFrame(HFrame frame, uint32_t id, const void *record) {
        FrSendInternal(&FrLookup(frame)->msg, id, reinterpret_cast<uintptr_t>(record), nullptr);
    }
    // The encoded text a markup control holds.
    static std::u16string MarkupText(HFrame frame) {
        CArray<char16_t> text;
        CtlTextMlGetRawText(frame, &text);
        return std::u16string(text.data ? text.data : u"", text.count ? text.count - 1 : 0);
    }

    CPropContext *context = nullptr;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    HFrame view = 0, window = 0;
    Records sent;
    std::vector<HGrTexture> bookArt;
};

}  // namespace bk_layout_test

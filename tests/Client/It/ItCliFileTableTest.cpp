// The item file table over a fake downloader: each file queued once, the
// notify switch, the callback and the reset.
#include <gtest/gtest.h>

#include "Client/It/ItCliScope.h"

namespace {

constexpr uint32_t kFileDownloadBit = 0x80000000u;

TEST(ItCliFileTable, AFileIdAddedTwiceIsQueuedOnceAndOnlyNewAddsNotify) {
    ItCliScope scope;
    const uint32_t ab[] = {5, 6};
    ItCliFileTableAdd(2, ab, 1);
    ItCliFileTableAdd(1, ab, 2);  // nothing new: nothing queued
    EXPECT_EQ(scope.fake.queued, (std::vector<ItQueued>{{{5, 6}, 20}}));
    EXPECT_EQ(scope.fake.callbacksAdded, 0u) << "the notify switch is off";

    ItCliEnableFileNotify();
    EXPECT_EQ(ItCliFileNotifyEnabled(), 1u);
    const uint32_t bc[] = {6, 7};
    ItCliFileTableAdd(2, bc, 3);  // one new id: both handed over
    ItCliFileTableAdd(1, bc, 4);  // nothing new: no value kept
    const uint32_t d[] = {8};
    ItCliFileTableAdd(1, d, 5);
    EXPECT_EQ(scope.fake.queued.back(), (ItQueued{{8}, 20}));
    EXPECT_EQ(scope.fake.queued.size(), 3u);
    EXPECT_EQ(scope.fake.callbacksAdded, 1u) << "registered once";
    ASSERT_NE(scope.fake.callback, nullptr);
    scope.fake.callback();
    EXPECT_EQ(scope.fake.ui, (std::vector<ItUi>{{UI_MSG_ITEM_FILES_READY, {3}}, {UI_MSG_ITEM_FILES_READY, {5}}}));
    for (ItemClient::FileDef *def = ListFirst(&scope.context->files.files.all); def;
         def = ListNext(&scope.context->files.files.all, def))
        EXPECT_EQ(def->done, 1u) << def->fileId;

    // The callback was forgotten: the next new file registers it again,
    // and a downloader with nothing pending answers at once.
    scope.fake.ui.clear();
    scope.fake.runCallbackAtOnce = true;
    const uint32_t e[] = {9};
    ItCliFileTableAdd(1, e, 6);
    EXPECT_EQ(scope.fake.callbacksAdded, 2u);
    EXPECT_EQ(scope.fake.ui, (std::vector<ItUi>{{UI_MSG_ITEM_FILES_READY, {6}}}));
}

TEST(ItCliFileTable, CreationQueuesMarkedFilesAndResetForgetsEverything) {
    ItCliScope scope;
    ItCliEnableFileNotify();
    uint32_t existed = 0;
    ItCliItemCreate({1, kFileDownloadBit | 70, 0, 0, 0, 0, 0, 0, 0}, nullptr, &existed);
    ItCliItemCreate({2, 71, 0, 0, 0, 0, 0, 0, 0}, nullptr, &existed);                      // no download bit
    ItCliItemCreate({3, kFileDownloadBit | 72, 0, 0, 0, 0, 0, kItCliFlagComposite, 0}, nullptr, &existed);  // at placing
    EXPECT_EQ(scope.fake.queued, (std::vector<ItQueued>{{{70}, 20}}));
    EXPECT_EQ(ItCliItemGetData(1)->file, 70u);

    // A composite is queued with its files when it is placed.
    ItCliInvCreate(4, 0);
    ItCliInvBagCreate(4, kItCliBagCarried, 0, 50, 4, 0);
    ItCliInvPlace(4, 3, 50, 0);
    EXPECT_EQ(scope.fake.queued.back(), (ItQueued{{72, 73}, 16}));

    ItCliReset();
    EXPECT_EQ(scope.fake.callbacksRemoved, 1u);
    EXPECT_EQ(ItCliFileNotifyEnabled(), 0u);
    EXPECT_EQ(ItCliItemExists(1), 0u);
    EXPECT_EQ(ItCliHasPlayerInventory(), 0u);
    ItCliItemCreate({1, kFileDownloadBit | 70, 0, 0, 0, 0, 0, 0, 0}, nullptr, &existed);
    EXPECT_EQ(scope.fake.queued.back(), (ItQueued{{70}, 20})) << "the table was emptied";
    EXPECT_EQ(scope.fake.callbacksAdded, 1u) << "the switch is off again";
}

}  // namespace

#include <cstdlib>
#include <cstring>
#include <string>

#include "App/InApi.h"
#include "App/InPriv.h"
#include "Main/MainApi.h"
#include "Base/os/OsApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// The installer over registry roots in a fresh folder.
class InTerritory : public testing::Test {
protected:
    void SetUp() override {
        InResetForTest();
        MainInitInstaller();
    }
    void TearDown() override {
        InResetForTest();
    }
    static void Put(OsRegKey *root, const char16_t *path, uint32_t territory) {
        OsRegKey *key = OsRegCreateKey(root, u"Software\\Tolvaric\\Vendral", kOsRegKeyAllAccess);
        if (path)
            OsRegWriteString(key, u"Path", path);
        if (territory != ~0u)
            OsRegWriteDword(key, u"Territory", territory);
        OsRegCloseKey(key);
    }
    static int64_t Get(OsRegKey *root) {
        OsRegKey *key = OsRegOpenKey(root, u"Software\\Tolvaric\\Vendral", kOsRegKeyRead);
        uint32_t value;
        const bool found = OsRegReadDword(key, u"Territory", &value);
        OsRegCloseKey(key);
        return found ? value : -1;
    }

    TempDir dir;
    EnvScope config{"XDG_CONFIG_HOME", dir.Path() + "/user"};
    EnvScope machine{"VD_MACHINE_CONFIG", dir.Path() + "/machine"};
};

}  // namespace

TEST_F(InTerritory, ReadsTheUserRootFirstAndMinusOneWhenMissing) {
    EXPECT_EQ(InGetTerritory(), -1);
    Put(kOsRegLocalMachine, nullptr, 5);
    EXPECT_EQ(InGetTerritory(), 5);
    Put(kOsRegCurrentUser, nullptr, 2);
    EXPECT_EQ(InGetTerritory(), 2);
}

TEST_F(InTerritory, WritesOnlyWhereTheInstallationRecordedItsPath) {
    InSetTerritory(4);
    EXPECT_EQ(dir.CountEntries(), 0u) << "not installed: nothing is written anywhere";
    Put(kOsRegLocalMachine, u"\\opt\\Vd\\Vd", ~0u);
    Put(kOsRegCurrentUser, nullptr, 1);
    InSetTerritory(4);
    EXPECT_EQ(Get(kOsRegLocalMachine), 4);
    EXPECT_EQ(Get(kOsRegCurrentUser), 1) << "the user root holds no path";
    Put(kOsRegCurrentUser, u"\\home\\p\\Vd", ~0u);
    InSetTerritory(6);
    EXPECT_EQ(Get(kOsRegLocalMachine), 6);
    EXPECT_EQ(Get(kOsRegCurrentUser), 6);
}

TEST_F(InTerritory, QueriesNeedTheInstallerSetUpOnce) {
    EXPECT_ASSERTS(MainInitInstaller()) << "a second set-up";
    EXPECT_STREQ(InStringGet(0), "Vendral");
    EXPECT_ASSERTS(InStringGet(15));
    InResetForTest();
    EXPECT_ASSERTS(InGetTerritory());
    EXPECT_ASSERTS(InSetTerritory(0));
}

TEST_F(InTerritory, UserFolderIsTheDocumentsFolderJoinedWithTheDisplayName) {
    EnvScope documents("XDG_DOCUMENTS_DIR", dir.Path() + "/docs");
    char16_t folder[kOsMaxPath];
    InGetUserFolder(folder, kOsMaxPath);
    char16_t expected[kOsMaxPath];
    ASSERT_TRUE(OsPathFromNative((dir.Path() + "/docs/Vendral").c_str(), expected, kOsMaxPath, nullptr));
    EXPECT_EQ(std::u16string(folder), std::u16string(expected));
}

TEST_F(InTerritory, TheRetailersPagesAreTheInstallationsAndEmptyByDefault) {
    char page[64] = "stale";
    InGetRetailerPage(0, sizeof page, page);
    EXPECT_STREQ(page, "") << "no page configured";
    OsRegKey *key = OsRegCreateKey(kOsRegLocalMachine, u"Software\\Tolvaric\\Vendral", kOsRegKeyAllAccess);
    OsRegWriteString(key, u"RetailerPage2", u"https://second.example/vendral");
    OsRegCloseKey(key);
    key = OsRegCreateKey(kOsRegCurrentUser, u"Software\\Tolvaric\\Vendral", kOsRegKeyAllAccess);
    OsRegWriteString(key, u"RetailerPage1", u"https://first.example/vendral");
    OsRegCloseKey(key);
    InGetRetailerPage(0, sizeof page, page);
    EXPECT_STREQ(page, "https://first.example/vendral");
    InGetRetailerPage(1, sizeof page, page);
    EXPECT_STREQ(page, "https://second.example/vendral");
    InGetRetailerPage(2, sizeof page, page);
    EXPECT_STREQ(page, "") << "two retailers only";
    char small[8];
    InGetRetailerPage(0, sizeof small, small);
    EXPECT_LT(strlen(small), sizeof small) << "cut to the buffer, terminated";
}

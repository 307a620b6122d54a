/*
 * Checks the registry calls against real files in a temporary folder. The fixture points two
 * environment variables into that folder, so the user root is backed by
 * config/Tolvaric/Vendral/registry.ini and the machine root by a path of its own. Tests create or
 * open a key, use it and close it, then look at the result through the same calls or in the raw
 * file. Some tests move a root halfway by setting its variable again, and the next call must
 * follow the new path.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Base/os/OsApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// Points both roots into a fresh folder for the test's life.
class OsReg : public testing::Test {
protected:
    void SetUp() override {
    }
    void TearDown() override {
    }
    // Returns the raw bytes of the user root's file, or an empty string if it cannot be opened.
    // Binary mode keeps line ends as written, so a test can compare the file exactly.
    std::string UserFile() const {
        std::ifstream in(dir.Path() + "/config/Tolvaric/Vendral/registry.ini", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // chars is passed on as the buffer size including the terminator, so it must not exceed the 64
    // units of out. The text is returned even when the query fails, and the callers rely on it
    // being terminated then too.
    static std::u16string Read(OsRegKey *key, const char16_t *name, uint32_t chars = 64, uint32_t *result = nullptr) {
        char16_t out[64];
        const uint32_t r = OsRegReadString(key, name, chars, out);
        if (result)
            *result = r;
        return out;
    }

    // Must stay the first member: both initialisers below call dir.Path(), and members are built
    // in order of declaration.
    TempDir dir;
    EnvScope config{"XDG_CONFIG_HOME", dir.Path() + "/config"};
    EnvScope machine{"VD_MACHINE_CONFIG", dir.Path() + "/machine"};
};

}  // namespace

TEST_F(OsReg, TypedValuesSurviveInAReadableFileAndReadAsTheirTypeOnly) {
    OsRegKey *key = OsRegCreateKey(kOsRegCurrentUser, u"Software\\Tolvaric\\Vendral", kOsRegKeyAllAccess);
    ASSERT_NE(key, nullptr);
    OsRegWriteString(key, u"Path", u"C:\\Games\\Vd");
    OsRegWriteDword(key, u"Territory", 3);
    // Holds the characters that would break a line-based file. They are stored as percent codes,
    // "=" as %3D, "%" as %25 and CR LF as %0D%0A, while the accented letter stays as plain UTF-8.
    OsRegWriteString(key, u"Odd", u"a=b%c\r\n[x]\u00e9");
    OsRegCloseKey(key);
    EXPECT_EQ(UserFile(), "[Software\\Tolvaric\\Vendral]\nPath=sz:C:\\Games\\Vd\nTerritory=dword:00000003\n"
                          "Odd=sz:a%3Db%25c%0D%0A%5Bx%5D\xc3\xa9\n");

    key = OsRegOpenKey(kOsRegCurrentUser, u"software\\tolvaric\\VENDRAL\\", kOsRegKeyRead);
    ASSERT_NE(key, nullptr) << "names compare without letter case; separators are normalised";
    uint32_t result = 99, value = 99;
    EXPECT_EQ(Read(key, u"path", 64, &result), u"C:\\Games\\Vd");
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(Read(key, u"Odd"), u"a=b%c\r\n[x]\u00e9");
    EXPECT_EQ(Read(key, u"Path", 4), u"C:\\") << "cut to outChars - 1 and terminated";
    EXPECT_EQ(Read(key, u"Territory", 64, &result), u"") << "a number read as a string is empty";
    EXPECT_EQ(result, 0u) << "and the query succeeds";
    EXPECT_EQ(Read(key, u"Missing", 64, &result), u"");
    EXPECT_EQ(result, 2u);
    // Returns 1 for success and 0 for failure, the reverse of the string read, whose result is 0
    // for success and 2 for a missing value. On a type mismatch the output is set to 0, not left
    // at its old value.
    EXPECT_EQ(OsRegReadDword(key, u"Territory", &value), 1u);
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(OsRegReadDword(key, u"Path", &value), 0u);
    EXPECT_EQ(value, 0u);

    OsRegWriteDword(key, u"Territory", 5);  // opened for reading only
    // Deleting reports 5 through a read-only key, while the write before it has no result to
    // check. Reading 3 again shows that the write was dropped.
    EXPECT_EQ(OsRegDeleteValue(key, u"Path"), 5u);
    EXPECT_EQ(OsRegReadDword(key, u"Territory", &value), 1u);
    EXPECT_EQ(value, 3u);
    OsRegCloseKey(key);
}

TEST_F(OsReg, KeysOpenThroughTheirChildrenAndDeleteOnlyWhenLeaves) {
    // No value is written, so B must be kept as an empty key. A is never created by itself and
    // exists only as part of B's path.
    OsRegCloseKey(OsRegCreateKey(kOsRegCurrentUser, u"Software\\A\\B", kOsRegKeyWrite));
    OsRegKey *parent = OsRegOpenKey(kOsRegCurrentUser, u"Software\\A", kOsRegKeyAllAccess);
    ASSERT_NE(parent, nullptr) << "a key exists when a key below it does";
    // "Software\Ab" begins with the same letters as "Software\A", so the lookup has to compare
    // whole path parts.
    EXPECT_EQ(OsRegOpenKey(kOsRegCurrentUser, u"Software\\Ab", kOsRegKeyRead), nullptr);
    EXPECT_EQ(OsRegOpenKey(kOsRegLocalMachine, u"Software\\A", kOsRegKeyRead), nullptr) << "roots are apart";
    OsRegKey *child = OsRegCreateKey(parent, u"B", kOsRegKeyAllAccess);
    ASSERT_NE(child, nullptr);
    OsRegWriteDword(child, u"N", 7);
    EXPECT_EQ(OsRegDeleteKey(kOsRegCurrentUser, u"Software"), 5u) << "keys below it";
    EXPECT_EQ(OsRegDeleteValue(child, u"N"), 0u);
    EXPECT_EQ(OsRegDeleteValue(child, u"N"), 2u);
    OsRegCloseKey(child);
    EXPECT_EQ(OsRegDeleteKey(parent, u"B"), 0u);
    EXPECT_EQ(OsRegDeleteKey(parent, u"B"), 2u);
    OsRegCloseKey(parent);
    // With B gone nothing is left below A, so A itself no longer exists, although it was open a
    // moment ago.
    EXPECT_EQ(OsRegOpenKey(kOsRegCurrentUser, u"Software\\A", kOsRegKeyRead), nullptr);

    // A null key: writes do nothing, reads are empty.
    uint32_t value = 1;
    OsRegWriteDword(nullptr, u"N", 1);
    EXPECT_EQ(Read(nullptr, u"N"), u"");
    EXPECT_EQ(OsRegReadDword(nullptr, u"N", &value), 0u);
    EXPECT_EQ(value, 0u);
    OsRegCloseKey(nullptr);
    EXPECT_ASSERTS(OsRegOpenKey(kOsRegCurrentUser, nullptr, kOsRegKeyRead));
}

TEST_F(OsReg, AnUnwritableMachineRootRefusesKeysAndSoftwareStringsPreferTheMachine) {
    // A regular file stands where a folder would be needed, so nothing can be created below it.
    // Unlike permission bits, this also holds when the tests run as root.
    std::ofstream(dir.Path() + "/blocker") << "x";
    machine.Set(dir.Path() + "/blocker/machine");
    EXPECT_EQ(OsRegCreateKey(kOsRegLocalMachine, u"Software\\Tolvaric", kOsRegKeyAllAccess), nullptr);

    OsRegKey *user = OsRegCreateKey(kOsRegCurrentUser, u"Software\\Music", kOsRegKeyAllAccess);
    OsRegWriteString(user, u"Folder", u"user");
    OsRegCloseKey(user);
    char16_t out[16];
    OsRegReadSoftwareString(u"Music", u"Folder", out, 16);
    EXPECT_EQ(std::u16string(out), u"user");

    machine.Set(dir.Path() + "/machine");
    // From here the local key hides the fixture member of the same name, so the root has to be
    // moved before this line.
    OsRegKey *machine = OsRegCreateKey(kOsRegLocalMachine, u"Software\\Music", kOsRegKeyAllAccess);
    ASSERT_NE(machine, nullptr);
    OsRegWriteString(machine, u"Other", u"m");
    OsRegCloseKey(machine);
    OsRegReadSoftwareString(u"Music", u"Folder", out, 16);
    EXPECT_EQ(std::u16string(out), u"") << "the machine key opens first, even without the value";
    OsRegReadSoftwareString(u"Nothing", u"Folder", out, 16);
    EXPECT_EQ(std::u16string(out), u"");
}

// A registry file that is not a regular file, or is larger than 1 MiB, reads
// as empty without stalling, is logged once, and no save replaces it.
TEST_F(OsReg, FilesThatAreNotRegularOrTooLargeReadAsEmptyAndStayUntouched) {
    const std::string section = "[Software\\X]\nN=dword:00000007\n";
    // Fills up with "#" to exactly size bytes, the last one a newline. The section takes 30 bytes,
    // so size must be at least 31; for 1,048,577 bytes 1,048,546 fillers are added.
    auto padded = [&](size_t size) { return section + std::string(size - section.size() - 1, '#') + "\n"; };
    // make returns 0 on success, as mkfifo and symlink do. It is a plain function pointer, so its
    // lambdas cannot capture and get the content as an argument. A size of 0 marks the rows whose
    // path is not a regular file.
    struct Row {
        const char *what;
        const char *logged;
        int (*make)(const std::string &path, const std::string &content);
        size_t size;
    } rows[] = {
        {"FIFO nobody writes", "is not a regular file",
         [](const std::string &path, const std::string &) { return mkfifo(path.c_str(), 0600); }, 0},
        {"link to a device", "is not a regular file",
         [](const std::string &path, const std::string &) { return symlink("/dev/zero", path.c_str()); }, 0},
        {"file over 1 MiB", "is larger than 1 MiB",
         [](const std::string &path, const std::string &content) {
             std::ofstream(path, std::ios::binary) << content;
             return 0;
         },
         (1u << 20) + 1},
    };
    int n = 0;
    for (const Row &row : rows) {
        const std::string base = dir.Path() + "/row" + std::to_string(n++);
        const std::string folder = base + "/Tolvaric/Vendral";
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/registry.ini";
        ASSERT_EQ(row.make(path, row.size ? padded(row.size) : ""), 0) << row.what;
        config.Set(base);
        LogCapture log;
        EXPECT_EQ(OsRegOpenKey(kOsRegCurrentUser, u"Software\\X", kOsRegKeyRead), nullptr) << row.what;
        EXPECT_EQ(OsRegCreateKey(kOsRegCurrentUser, u"Software\\Y", kOsRegKeyAllAccess), nullptr) << row.what;
        // The result is not checked, because a null key is accepted by the write and the close.
        // Either way the write must not reach the file.
        OsRegKey *root = OsRegOpenKey(kOsRegCurrentUser, u"", kOsRegKeyAllAccess);
        OsRegWriteDword(root, u"N", 1);
        OsRegCloseKey(root);
        struct stat st {};
        // lstat looks at the link itself and does not follow it to the device. A save that
        // replaced the link or the FIFO would leave a regular file here.
        ASSERT_EQ(lstat(path.c_str(), &st), 0) << row.what;
        if (row.size)
            EXPECT_EQ(ReadWholeFile(path), padded(row.size)) << row.what;
        else
            EXPECT_FALSE(S_ISREG(st.st_mode)) << row.what;
        const std::string lines = log.Take();
        const size_t at = lines.find(row.logged);
        EXPECT_NE(at, std::string::npos) << row.what << ": " << lines;
        // The second search starts one character after the first hit, so finding nothing means the
        // name was logged at most once in all the calls above. The check before it proves that
        // there was a message.
        EXPECT_EQ(lines.find("registry.ini", lines.find("registry.ini") + 1), std::string::npos) << "logged once";
    }
    // A file of exactly 1 MiB is still read.
    const std::string base = dir.Path() + "/limit";
    std::filesystem::create_directories(base + "/Tolvaric/Vendral");
    std::ofstream(base + "/Tolvaric/Vendral/registry.ini", std::ios::binary) << padded(1u << 20);
    config.Set(base);
    OsRegKey *key = OsRegOpenKey(kOsRegCurrentUser, u"Software\\X", kOsRegKeyRead);
    ASSERT_NE(key, nullptr);
    uint32_t value = 0;
    EXPECT_EQ(OsRegReadDword(key, u"N", &value), 1u);
    EXPECT_EQ(value, 7u);
    OsRegCloseKey(key);
}

/*
 * Compares what the system calls report with independent sources: /proc files for processor and
 * memory, python3 for identity and disk space, and fixed tables for locale rules. The system
 * record is read both by field and by raw byte offset, so its layout is tested too. Sound details
 * are state of the whole process: once reported, they show up in later records. The locale tests
 * change environment variables and therefore run in a fixture that puts them back.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "Base/os/OsApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// The first processor's entries of /proc/cpuinfo and the number of
// processors listed.
struct CpuInfo {
    std::map<std::string, std::string> fields;
    int processors = 0;
    std::set<std::string> flags;
};

// Splits each line at its first colon and trims the blanks that pad the key. Lines without a
// colon, such as the empty ones between processors, are skipped. If the file cannot be read, the
// count stays 0 and the maps hold no useful entry.
CpuInfo ReadProcCpuInfo() {
    CpuInfo info;
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        key.erase(key.find_last_not_of(" \t") + 1);
        // Skips the colon and the one space after it. A line that ends at the colon gives an empty
        // value, since substr would throw for a start beyond the end.
        std::string value = colon + 1 < line.size() ? line.substr(colon + 2) : "";
        if (key == "processor")
            ++info.processors;
        // The count goes up on the "processor" line, before this check, so that line is still
        // recorded for the first processor. Later processors only add to the count.
        if (info.processors == 1 && !info.fields.count(key))
            info.fields[key] = value;
    }
    // Indexing gives an empty string when there is no "flags" line, which leaves the set empty.
    std::istringstream flags(info.fields["flags"]);
    for (std::string f; flags >> f;)
        info.flags.insert(f);
    return info;
}

// Decided when the tests are built, since the processor checks compare values that exist only on
// x86.
bool IsX86() {
#if defined(__x86_64__) || defined(__i386__)
    return true;
#else
    return false;
#endif
}

TEST(OsSystemInfo, RecordHeaderAndNotFoundValues) {
    OsSystemInfo r;
    // Fills the record with a pattern that is not zero, so a byte that OsSystemInfoGet leaves
    // unwritten cannot pass for a zero.
    memset(&r, 0xAB, sizeof r);
    OsSystemInfoGet(&r);
    const auto *bytes = reinterpret_cast<const uint8_t *>(&r);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 92);  // size, little-endian
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(bytes[5], 0);
    // Windows version, adapter, driver, video memory and DirectX: not found.
    for (size_t offset : {24, 25, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47})
        EXPECT_EQ(bytes[offset], 0) << offset;
    EXPECT_EQ(r.flags, kOsSysFlagNoConnState | kOsSysFlagNoDrives);
}

TEST(OsSystemInfo, ProcessorFieldsMatchProcCpuInfo) {
    if (!IsX86())
        GTEST_SKIP() << "processor identification reads x86 CPUID";
    const CpuInfo info = ReadProcCpuInfo();
    ASSERT_GT(info.processors, 0);
    OsSystemInfo r;
    OsSystemInfoGet(&r);
    // The expected count stops at 255; a machine with 300 processors must report 255, not the 44
    // that a cut to eight bits would give.
    EXPECT_EQ(r.processorCount, info.processors > 255 ? 255 : info.processors);
    // The vendor is 12 characters without a terminator, so the length has to be given here and for
    // the local array below.
    EXPECT_EQ(std::string(r.cpuVendor, 12), info.fields.at("vendor_id"));

    // The signature keeps only the base fields (4 bits each).
    const unsigned family = std::stoul(info.fields.at("cpu family"));
    const unsigned model = std::stoul(info.fields.at("model"));
    const unsigned stepping = std::stoul(info.fields.at("stepping"));
    // The kernel prints the family with its extended part added, so family 25 has 15 in the base
    // field. For the model the low four bits are the base: 97 is 0x61 and gives 1.
    EXPECT_EQ((r.cpuSignature >> 8) & 0xF, family >= 15 ? 15u : family);
    EXPECT_EQ((r.cpuSignature >> 4) & 0xF, model & 0xF);
    EXPECT_EQ(r.cpuSignature & 0xF, stepping);

    char vendor[12];
    uint16_t signature = 0;
    OsCpuIdentify(vendor, &signature);
    EXPECT_EQ(std::string(vendor, 12), info.fields.at("vendor_id"));
    EXPECT_EQ(signature, r.cpuSignature);

    // Each feature bit against the kernel's name for the same CPUID bit.
    const struct {
        uint16_t bit;
        const char *flag;
    } kFlags[] = {{kOsCpuCmov, "cmov"}, {kOsCpuEst, "est"},   {kOsCpuHtt, "ht"},    {kOsCpuMmx, "mmx"},
                  {kOsCpuPsn, "pn"},    {kOsCpuSse, "sse"},   {kOsCpuSse2, "sse2"}, {kOsCpuSse3, "pni"},
                  {kOsCpuTsc, "tsc"},   {kOsCpu3DNow, "3dnow"}};
    // Compares in both directions: a bit set without the kernel's flag fails just like a missing
    // bit. The kernel lists SSE3 as "pni" and the processor serial number as "pn".
    for (const auto &f : kFlags)
        EXPECT_EQ((r.cpuFeatures & f.bit) != 0, info.flags.count(f.flag) != 0) << f.flag;
}

TEST(OsSystemInfo, ClockAgreesWithKernelTimeStampRate) {
    const CpuInfo info = ReadProcCpuInfo();
    OsSystemInfo r;
    OsSystemInfoGet(&r);
    // Without a time-stamp counter there is nothing to measure the clock with, and the speed must
    // read 0.
    if (!(r.cpuFeatures & kOsCpuTsc)) {
        EXPECT_EQ(r.cpuMhz, 0);
        return;
    }
    // The kernel calibrates bogomips against the time-stamp counter: two
    // loops per cycle.
    if (!info.fields.count("bogomips") || !info.flags.count("constant_tsc"))
        GTEST_SKIP() << "no constant-rate counter to compare with";
    // For example, 6000 bogomips stand for 3000 MHz, and a reading within 90 MHz of that passes.
    // The measured speed varies a little from run to run, so an exact match cannot be asked for.
    const double kernelMhz = std::stod(info.fields.at("bogomips")) / 2;
    EXPECT_NEAR(r.cpuMhz, kernelMhz, kernelMhz * 0.03);
}

TEST(OsSystemInfo, MemoryMatchesProcMeminfo) {
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t kb = 0;
    // Reads the first word of each line and drops the rest until MemTotal is found. If it never
    // is, kb stays 0 and the assertion below stops the test.
    while (in >> key) {
        if (key == "MemTotal:") {
            in >> kb;
            break;
        }
        in.ignore(1 << 10, '\n');
    }
    ASSERT_GT(kb, 0u);
    // Adding 524288, half a MiB, before the shift rounds to the nearest MiB: 1536 kB gives 2 and
    // 1535 kB gives 1. The comparison below caps the value at 0xFFFF.
    uint64_t mb = (kb * 1024 + 524288) >> 20;
    OsSystemInfo r;
    OsSystemInfoGet(&r);
    EXPECT_EQ(r.physicalMemoryMb, mb > 0xFFFF ? 0xFFFF : mb);
}

TEST(OsSystemInfo, SoundFieldsAreEmptyUntilReportedThenCutAndPacked) {
    OsSystemInfo r;
    OsSystemInfoGet(&r);
    const auto *bytes = reinterpret_cast<const uint8_t *>(&r);
    // Bytes 48 to 91 hold the sound part: 24 for the name, 16 for the text and 4 for the packed
    // numbers. They are zero only until the first report in the process, so no earlier test may
    // call OsSystemInfoSetSound.
    for (size_t i = 48; i < 92; ++i)
        ASSERT_EQ(bytes[i], 0) << i;

    OsSystemInfoSetSound("A sound device with a long name", "second text that is long", 0x3, 0x12, 0x5);
    OsSystemInfoGet(&r);
    EXPECT_EQ(std::string(r.soundName), "A sound device with a l");  // 23 characters
    EXPECT_EQ(r.soundName[23], 0);
    EXPECT_EQ(std::string(r.soundText), "second text tha");  // 15 characters
    // The third argument lands at bit 4, the fourth at bit 16 and the fifth at bit 0, which gives
    // 0x00120035 here.
    EXPECT_EQ(r.soundNumbers, (0x12u << 16) | (0x3u << 4) | 0x5u);

    OsSystemInfoSetSound("Short", "", 0, 0, 0);
    OsSystemInfoGet(&r);
    EXPECT_EQ(std::string(r.soundName), "Short");
    for (size_t i = 5; i < 24; ++i)
        EXPECT_EQ(r.soundName[i], 0) << "a shorter name leaves no bytes of the older one";
}

TEST(OsLanguage, WindowsLocaleIdRule) {
    const struct {
        // The low ten bits of an LCID are the primary language and the bits above them the
        // sublanguage. 0x0C04 is Chinese (0x04) with sublanguage 3 and counts as traditional,
        // while 0x1804, with sublanguage 6, falls back to English. Catalan, Basque and Galician
        // map to Spanish, and Portuguese to English.
        uint32_t lcid;
        Language language;
    } kCases[] = {
        {0x0409, kLangEnglish},           {0x0004, kLangEnglish},  // Chinese, sublanguage 0
        {0x0404, kLangChineseTraditional}, {0x0C04, kLangChineseTraditional}, {0x1404, kLangChineseTraditional},
        {0x0804, kLangChineseSimplified},  {0x1004, kLangChineseSimplified},  {0x1804, kLangEnglish},
        {0x0403, kLangSpanish},            {0x0C0A, kLangSpanish},            {0x042D, kLangSpanish},
        {0x0456, kLangSpanish},            {0x0407, kLangGerman},             {0x040C, kLangFrench},
        {0x0410, kLangItalian},            {0x0411, kLangJapanese},           {0x0412, kLangKorean},
        {0x0415, kLangPolish},             {0x0419, kLangRussian},            {0x0416, kLangEnglish},
    };
    for (const auto &c : kCases)
        EXPECT_EQ(OsLanguageFromLcid(c.lcid), c.language) << std::hex << c.lcid;
}

TEST(OsLanguage, LocaleNamesGiveLanguageCodePageAndRegion) {
    const struct {
        // The three results are decided separately: plain "zh" gives English text but the
        // simplified Chinese code page, and Czech gives English with the Central European one. An
        // encoding suffix such as KOI8-R does not change the code page class, but the "@latin"
        // modifier moves Serbian to Central European. A null locale is valid input and behaves
        // like "C".
        const char *locale;
        Language language;
        uint32_t codePage;
        int32_t region;
    } kCases[] = {
        {nullptr, kLangEnglish, kOsCodePageWestern, 0},
        {"C", kLangEnglish, kOsCodePageWestern, 0},
        {"C.UTF-8", kLangEnglish, kOsCodePageWestern, 0},
        {"POSIX", kLangEnglish, kOsCodePageWestern, 0},
        {"en_US.UTF-8", kLangEnglish, kOsCodePageWestern, 0},
        {"en_GB.UTF-8", kLangEnglish, kOsCodePageWestern, -1},
        {"fr_CA.UTF-8", kLangFrench, kOsCodePageWestern, 0},
        {"ko_KR.UTF-8", kLangKorean, kOsCodePageKorean, 1},
        {"ko", kLangKorean, kOsCodePageKorean, 1},
        {"zh", kLangEnglish, kOsCodePageChineseSimp, -1},
        {"zh_TW.UTF-8", kLangChineseTraditional, kOsCodePageChineseTrad, -1},
        {"zh_HK", kLangChineseTraditional, kOsCodePageChineseTrad, -1},
        {"zh_MO.UTF-8", kLangChineseTraditional, kOsCodePageChineseTrad, -1},
        {"zh_CN.GB18030", kLangChineseSimplified, kOsCodePageChineseSimp, -1},
        {"zh_SG.UTF-8", kLangChineseSimplified, kOsCodePageChineseSimp, -1},
        {"ca_ES.UTF-8@valencia", kLangSpanish, kOsCodePageWestern, -1},
        {"eu_ES", kLangSpanish, kOsCodePageWestern, -1},
        {"gl_ES", kLangSpanish, kOsCodePageWestern, -1},
        {"es_MX.UTF-8", kLangSpanish, kOsCodePageWestern, -1},
        {"de_AT.UTF-8", kLangGerman, kOsCodePageWestern, -1},
        {"it_IT", kLangItalian, kOsCodePageWestern, -1},
        {"ja_JP.eucJP", kLangJapanese, kOsCodePageJapanese, -1},
        {"pl_PL.UTF-8", kLangPolish, kOsCodePageCentralEur, -1},
        {"cs_CZ.UTF-8", kLangEnglish, kOsCodePageCentralEur, -1},
        {"ru_RU.KOI8-R", kLangRussian, kOsCodePageCyrillic, -1},
        {"uk_UA.UTF-8", kLangEnglish, kOsCodePageCyrillic, -1},
        {"sr_RS@latin", kLangEnglish, kOsCodePageCentralEur, -1},
        {"el_GR.UTF-8", kLangEnglish, kOsCodePageOther, -1},
        {"tr_TR.UTF-8", kLangEnglish, kOsCodePageOther, -1},
    };
    for (const auto &c : kCases) {
        const char *name = c.locale ? c.locale : "(unset)";
        EXPECT_EQ(OsLanguageFromLocale(c.locale), c.language) << name;
        EXPECT_EQ(OsCodePageClassFromLocale(c.locale), c.codePage) << name;
        EXPECT_EQ(OsRegionFromLocale(c.locale), c.region) << name;
    }
}

// Saves and restores the locale variables around a test.
class OsUserLocale : public testing::Test {
protected:
    void SetUp() override {
        for (const char *var : kVars) {
            const char *v = getenv(var);
            // Copies the text, because the pointer from getenv may not survive a later change to
            // the variable. An empty optional means unset, which TearDown must tell apart from set
            // but empty.
            saved_[var] = v ? std::optional<std::string>(v) : std::nullopt;
            unsetenv(var);
        }
    }
    void TearDown() override {
        for (const char *var : kVars) {
            if (saved_[var])
                setenv(var, saved_[var]->c_str(), 1);
            else
                unsetenv(var);
        }
    }
    // Listed from the strongest to the weakest variable, though saving and restoring do not depend
    // on the order.
    static constexpr const char *kVars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(OsUserLocale, FirstSetVariableOfLcAllLcMessagesLangDecides) {
    EXPECT_EQ(OsGetUserLanguage(), kLangEnglish);
    // Each step sets a stronger variable and leaves the weaker ones in place, so a changed answer
    // proves precedence. The language, code page and region calls must all see the new environment
    // at once, with no value kept from before.
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(OsGetUserLanguage(), kLangGerman);
    setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
    EXPECT_EQ(OsGetUserLanguage(), kLangJapanese);
    EXPECT_EQ(OsGetCodePageClass(), kOsCodePageJapanese);
    setenv("LC_ALL", "", 1);  // empty counts as unset
    EXPECT_EQ(OsGetUserLanguage(), kLangJapanese);
    setenv("LC_ALL", "ko_KR.UTF-8", 1);
    EXPECT_EQ(OsGetUserLanguage(), kLangKorean);
    EXPECT_EQ(OsGetUserRegion(), 1);
}

}  // namespace

namespace {

// Output of a python3 snippet (the system interpreter when present).
std::string Python(const std::string &code) {
    const std::string interpreter = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::string command = interpreter + " -c '" + code + "'";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "";
    std::string out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

TEST(OsIdentity, GuidsCarryVersion4AndAreFresh) {
    std::set<std::string> seen;
    std::string list;
    for (int i = 0; i < 64; ++i) {
        uint8_t g[16];
        ASSERT_EQ(OsCreateGuid(g), 1u);
        // Holds 32 digits and a terminator. Each snprintf writes two digits and a zero, and the
        // next one overwrites that zero.
        char hex[33];
        for (int b = 0; b < 16; ++b)
            snprintf(hex + 2 * b, 3, "%02x", g[b]);
        seen.insert(hex);
        list += std::string(list.empty() ? "" : ",") + "\"" + hex + "\"";
    }
    // A set drops duplicates, so a size of 64 means that no two GUIDs were equal.
    EXPECT_EQ(seen.size(), 64u);
    // python3 uuid reads the bytes in the GUID's own (little-endian) layout.
    EXPECT_EQ(Python("import uuid\nprint(all(uuid.UUID(bytes_le=bytes.fromhex(h)).version == 4 and "
                     "uuid.UUID(bytes_le=bytes.fromhex(h)).variant == uuid.RFC_4122 for h in [" + list + "]))"),
              "True");
}

TEST(OsIdentity, UserAndComputerNamesMatchTheSystem) {
    char16_t name[64];
    OsGetUserName(64, name);
    EXPECT_EQ(AsciiOf(name), Python("import os, pwd\nprint(pwd.getpwuid(os.geteuid()).pw_name)"));
    OsGetComputerName(64, name);
    // The expected name ends at the first dot and has at most 15 characters, so a long host name
    // must be cut the same way.
    EXPECT_EQ(AsciiOf(name), Python("import socket\nprint(socket.gethostname().split(\".\")[0][:15])"));
    OsGetUserName(2, name);
    EXPECT_LE(AsciiOf(name).size(), 1u) << "bounded and terminated";
}

TEST(OsDiskFree, MatchesShutilDiskUsage) {
    TempDir dir;
    // Other programs write and delete meanwhile (a parallel test, a build):
    // each of our readings must lie between python's readings just before
    // and just after it, give or take a little.
    const uint64_t slack = 64ull << 20;
    auto python = [](const std::string &folder) {
        return std::stoull(Python("import shutil\nprint(shutil.disk_usage(\"" + folder + "\").free)"));
    };
    // Measures between two python readings. The smaller and larger of them form the bounds, since
    // free space may move either way in the meantime.
    auto expectBetween = [&](const std::string &folder, const char16_t *ours, const char *what) {
        const uint64_t before = python(folder);
        const uint64_t free = OsDiskFreeSpace(ours);
        const uint64_t after = python(folder);
        // The slack is added to our reading and not taken from the bound, because an unsigned
        // subtraction would wrap on a disk with less than 64 MiB free.
        EXPECT_GE(free + slack, std::min(before, after)) << what;
        EXPECT_LE(free, std::max(before, after) + slack) << what;
    };
    std::u16string path(dir.Path().begin(), dir.Path().end());
    expectBetween(dir.Path(), path.c_str(), "the folder");
    std::u16string withSlash = path + u"/";
    expectBetween(dir.Path(), withSlash.c_str(), "with a slash");
    // A program path with "\" separators names the same folder.
    std::u16string programPath = path;
    for (char16_t &c : programPath) {
        if (c == u'/')
            c = u'\\';
    }
    expectBetween(dir.Path(), programPath.c_str(), "with backslashes");
    expectBetween("/", u"", "empty is the root");

    std::ofstream(dir.Path() + "/file") << "x";
    std::u16string file = path + u"/file";
    // Zero is the answer for anything that is not an existing folder, so a caller cannot tell such
    // a path from a full disk.
    EXPECT_EQ(OsDiskFreeSpace(file.c_str()), 0u) << "a file is no folder";
    EXPECT_EQ(OsDiskFreeSpace((path + u"/missing").c_str()), 0u);
    std::u16string tooLong = path + u"/" + std::u16string(300, u'a');
    EXPECT_EQ(OsDiskFreeSpace(tooLong.c_str()), 0u) << "never a cut path";
}

}  // namespace

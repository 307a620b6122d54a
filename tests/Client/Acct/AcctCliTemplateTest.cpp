// The template store on a scratch user folder: names, files, ids, scans,
// loads and the UI messages of every change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Acct/AcctTemplateRules.h"
#include "TestSupport/PlainContext.h"
#include "TestSupport/PlatFake.h"
#include "TestSupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The store's host callbacks are plain functions without an argument for their owner, so the
// fixture hands them its folder and its message list through these two globals.
std::u16string g_tmplUserFolder;
std::vector<std::pair<uint32_t, uintptr_t>> *g_tmplUi = nullptr;

// The length must be strictly below outChars, because the terminator needs one more place. On
// failure ASSERT_LT returns from this function only, and the buffer is then left unwritten.
void ScratchUserFolder(char16_t *out, uint32_t outChars) {
    ASSERT_LT(g_tmplUserFolder.size(), outChars);
    std::copy(g_tmplUserFolder.begin(), g_tmplUserFolder.end(), out);
    out[g_tmplUserFolder.size()] = 0;
}

// The data word is recorded as it is: a template id for the added, changed and removed messages,
// the kind for the loaded message. g_tmplUi must point at a list whenever the store can post.
void RecordTemplateUi(uint32_t code, uintptr_t data) {
    g_tmplUi->push_back({code, data});
}

using Ui = std::vector<std::pair<uint32_t, uintptr_t>>;

// Everything not given is zero. Tests use different primaries so that two templates have different
// codes and a file shows which one it holds.
AcctTemplate Skills(uint32_t primary, uint32_t firstSkill = 0) {
    AcctTemplate t{};
    t.primary = primary;
    t.skills[0] = firstSkill;
    return t;
}

// Gives the text a template file is expected to hold. It uses the same encoder the tests'
// hand-written files use, so these comparisons check where the store writes and which template,
// not the encoding itself.
std::string CodeOf(const AcctTemplate &t) {
    char16_t code[kAcctTemplateCodeChars];
    AcctTemplateSkillToText(&t, code);
    return AsciiOf(code);
}

// A current context with its account client, whose template store works
// in a scratch user folder and records its UI messages.
class AcctTemplateStore : public AcctRulesFixture {
protected:
    // The host is set last because AcctCliTemplateGetStore works on the current context: called
    // before PropSetContext it would reach another context's store. The folder and the list must
    // also be in place before the store can call back.
    void SetUp() override {
        AcctRulesFixture::SetUp();
        AcctCliModuleRegister();
        m_previous = PropGetContext();
        m_context = PlainContextCreate();
        PropSetContext(m_context);
        g_tmplUserFolder = ProgramPath(m_dir.Path());
        g_tmplUi = &m_ui;
        AcctCliTemplateGetStore()->host = {ScratchUserFolder, RecordTemplateUi};
    }
    // The list is detached first, so destroying the context must not post a template message. The
    // previous context becomes current before this one is destroyed, so the current context is
    // never a destroyed one.
    void TearDown() override {
        g_tmplUi = nullptr;
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
        AcctRulesFixture::TearDown();
    }

    // Gives the path on the host's file system, with forward slashes, while the store is addressed
    // with backslashes. An empty argument gives the folder itself, which the tests use to count
    // its files.
    std::string Skill(const std::string &relative) const { return m_dir.Path() + "/Templates/Skills/" + relative; }
    // Writes behind the store's back, so a file placed here has no entry until the next scan.
    // Binary mode keeps the bytes exactly as given, line ends included.
    void Put(const std::string &relative, const std::string &content) const {
        fs::create_directories(fs::path(Skill(relative)).parent_path());
        std::ofstream(Skill(relative), std::ios::binary) << content;
    }
    // Returns the messages since the last call and leaves an empty list, so each check sees only
    // what the steps before it posted.
    Ui Take() { return std::exchange(m_ui, {}); }
    // The id of the skill template listed under name, 0 when none.
    static uint32_t Find(const std::u16string &name, const char16_t *path = u"") {
        // The loop has no step of its own: the call moves id on to the next match and returns 0
        // when there is none. An id of 0 asks for the first one. A path other than the top level
        // ends in a backslash.
        for (uint32_t id = 0; AcctCliTemplateNextInFolder(kAcctTemplateKindSkills, path, &id);) {
            if (AcctCliTemplateGetName(id) == name)
                return id;
        }
        return 0;
    }
    // The clear is needed because a kind already loaded is not scanned again. It posts a removal
    // for each entry it drops, so a test that checks messages afterwards has to call Take first.
    static void Rescan() {
        AcctCliTemplateClear(kAcctTemplateKindSkills);
        AcctCliTemplateLoadAll(kAcctTemplateKindSkills);
    }

    TempDir m_dir;
    Ui m_ui;

private:
    CPropContext *m_previous = nullptr;
    CPropContext *m_context = nullptr;
};

TEST_F(AcctTemplateStore, SaveCleansTheNameAndKeepsItInsideTheKindsFolder) {
    // A result of 3 means saved and 1 means that cleaning left no name. In the first case the
    // blanks, dots and question mark go and MyBuild remains; backslashes split a name into
    // folders.
    struct Case {
        std::u16string name;
        uint32_t result;
        const char *file;  // under Templates/Skills
    } cases[] = {
        {u"  ..My.Build?", 3, "MyBuild.txt"},
        {u"...", 1, nullptr},
        {u" \t", 1, nullptr},
        {u"\\\\", 1, nullptr},
        {u"a:b*c<d>e|f\"g/h", 3, "abcdefgh.txt"},
        {u"\\Root", 3, "Root.txt"},                // not the root of the file system
        {u"..\\..\\Up", 3, "Up.txt"},              // not two folders up
        {u"a\\\\\\\\b\\", 3, "a/b.txt"},          // empty segments collapse
        {u"Pvp\\Team\\Split", 3, "Pvp/Team/Split.txt"},
    };
    uint32_t written = 0;
    for (const Case &c : cases) {
        // 9 is no result the store gives here, so a call that forgets to write its result fails
        // the check. The other tests start from 9 for the same reason.
        uint32_t result = 9;
        const AcctTemplate t = Skills(1);
        EXPECT_EQ(AcctCliTemplateSaveSkills(0, c.name.c_str(), &t, &result), c.result == 3 ? 1u : 0u) << AsciiOf(c.name.c_str());
        EXPECT_EQ(result, c.result) << AsciiOf(c.name.c_str());
        const Ui ui = Take();
        if (c.file) {
            ++written;
            EXPECT_EQ(ReadWholeFile(Skill(c.file)), CodeOf(t)) << c.file;
            ASSERT_EQ(ui.size(), 1u);
            EXPECT_EQ(ui[0].first, UI_MSG_TEMPLATE_ADDED);
        } else {
            EXPECT_TRUE(ui.empty());
        }
    }
    // Nothing outside the kind's folder, nothing but the template files in it.
    EXPECT_EQ(m_dir.CountEntries(), 2 + written + 3u);  // Templates, Skills; a, Pvp, Pvp/Team
    // The entries carry the cleaned names: the top level holds these four.
    std::vector<std::u16string> top;
    for (uint32_t id = 0; AcctCliTemplateNextInFolder(kAcctTemplateKindSkills, u"", &id);)
        top.push_back(AcctCliTemplateGetName(id));
    // The order in which the store lists templates is not part of the check, so the names are
    // sorted. Capitals come before small letters in this order, which puts abcdefgh last.
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::u16string>{u"MyBuild", u"Root", u"Up", u"abcdefgh"}));
    EXPECT_NE(Find(u"b", u"a\\"), 0u);
    const uint32_t id = Find(u"MyBuild");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(AcctCliTemplateGetLocation(id), 0);
    EXPECT_EQ(AcctCliTemplateGetKind(id), kAcctTemplateKindSkills);
    EXPECT_NE(Find(u"Split", u"Pvp\\Team\\"), 0u);
    EXPECT_EQ(Find(u"Split"), 0u);  // not a top-level template
}

TEST_F(AcctTemplateStore, SavingTwiceOverwritesAndAnnouncesAChange) {
    const AcctTemplate first = Skills(1), second = Skills(2, 12);
    ASSERT_EQ(AcctCliTemplateSaveSkills(0, u"Build", &first, nullptr), 1u);
    ASSERT_EQ(AcctCliTemplateSaveSkills(0, u"Build", &second, nullptr), 1u);
    const Ui ui = Take();
    ASSERT_EQ(ui.size(), 2u);
    EXPECT_EQ(ui[0].first, UI_MSG_TEMPLATE_ADDED);
    // The same id comes back in the second message: saving under an existing name keeps the entry,
    // so an id held by a window stays usable.
    EXPECT_EQ(ui[1], std::make_pair(uint32_t(UI_MSG_TEMPLATE_CHANGED), ui[0].second));
    EXPECT_EQ(ReadWholeFile(Skill("Build.txt")), CodeOf(second));
    AcctTemplate loaded{};
    uint32_t result = 9;
    EXPECT_EQ(AcctCliTemplateLoadSkills(uint32_t(ui[0].second), &loaded, &result), 1u);
    EXPECT_EQ(result, 3u);
    EXPECT_EQ(loaded.skills[0], 12u);  // from the cache
}

TEST_F(AcctTemplateStore, ScanListsFilesAndFoldersOnceAndLoadsReportProblems) {
    AcctTemplate good = Skills(1, 12);
    good.skills[1] = 34;
    Put("Good.txt", CodeOf(good) + "\n");
    Put("Bad.txt", "not a code");
    Put("a.b.txt", CodeOf(good));
    Put("Flag.txt", [] {
        // A code naming skill 3, whose template flag is 2.
        CArray<uint8_t> bytes;
        CBitWriter w;
        BitWriterInit(&w, &bytes);
        // Each pair is a bit width and a value, written in this order. The pairs take 46 bits and
        // the six zero bytes 48 more, 94 in all.
        for (auto [width, value] : std::vector<std::pair<uint32_t, uint32_t>>{
                 {4, 14}, {4, 0}, {2, 0}, {4, 1}, {4, 0}, {4, 0}, {4, 0}, {4, 0}, {8, 12}, {8, 3}})
            BitWriterWrite(&w, width, value);
        for (int i = 0; i < 6; ++i)
            BitWriterWrite(&w, 8, 0);
        // 94 bits end inside the twelfth byte, so the writer has to be flushed before the bytes
        // are turned into text.
        BitWriterFlush(&w);
        CArray<char> text;
        AcctTemplateBitsToText(&text, &bytes);
        return std::string(text.data);
    }());
    Put("Pvp/Team/Old/Deep.txt", CodeOf(good));
    Put("Notes.md", "x");
    Put("Huge.txt", CodeOf(good) + std::string(0x10000, '='));  // no template file is this long

    AcctCliTemplateLoadAll(kAcctTemplateKindSkills);
    EXPECT_TRUE(AcctCliTemplateIsLoaded(kAcctTemplateKindSkills));
    EXPECT_FALSE(AcctCliTemplateIsLoaded(kAcctTemplateKindEquipment));
    // A scan posts one message for the whole kind, with the kind as its data, and no added message
    // per file.
    EXPECT_EQ(Take(), (Ui{{UI_MSG_TEMPLATES_LOADED, kAcctTemplateKindSkills}}));
    AcctCliTemplateLoadAll(kAcctTemplateKindSkills);
    EXPECT_TRUE(Take().empty());  // scanned once

    std::vector<std::u16string> top;
    for (uint32_t id = 0; AcctCliTemplateNextInFolder(kAcctTemplateKindSkills, u"", &id);)
        top.push_back(AcctCliTemplateGetName(id));
    std::sort(top.begin(), top.end());
    // The listed name is the cleaned file name, so a.b.txt appears as ab. Notes.md is missing
    // because it is no .txt file, and Deep because it lies in a folder. Bad, Flag and Huge are
    // listed since the scan does not judge content.
    EXPECT_EQ(top, (std::vector<std::u16string>{u"Bad", u"Flag", u"Good", u"Huge", u"ab"}));
    EXPECT_NE(Find(u"Deep", u"Pvp\\Team\\Old\\"), 0u);
    std::vector<std::u16string> folders;
    // A query path ends in a backslash, but a folder name comes back as the whole path without
    // one. To go a level deeper the caller has to add it.
    for (const char16_t *path : {u"", u"Pvp\\", u"Pvp\\Team\\"}) {
        for (uint32_t id = 0; AcctCliTemplateNextFolder(kAcctTemplateKindSkills, path, &id);)
            folders.push_back(AcctCliTemplateGetFolderName(id));
    }
    EXPECT_EQ(folders, (std::vector<std::u16string>{u"Pvp", u"Pvp\\Team", u"Pvp\\Team\\Old"}));

    // For a load, 3 means read, 0 that the text is no acceptable template, and 2 that the file
    // could not be used.
    struct Case {
        const char16_t *name;
        uint32_t ok, result;
    } cases[] = {
        {u"Good", 1, 3},  // the line end after the code ends it
        {u"Bad", 0, 0},
        {u"ab", 0, 2},    // looks for ab.txt
        {u"Huge", 0, 2},  // refused unread
        {u"Flag", 0, 0},  // the reader already refuses a skill no template may hold
    };
    for (const Case &c : cases) {
        AcctTemplate out;
        // 77 is neither Good's primary nor zero, so the check below notices an output that a
        // failing load leaves untouched.
        out.primary = 77;
        uint32_t result = 9;
        const uint32_t id = Find(c.name);
        ASSERT_NE(id, 0u) << AsciiOf(c.name);
        EXPECT_EQ(AcctCliTemplateLoadSkills(id, &out, &result), c.ok) << AsciiOf(c.name);
        EXPECT_EQ(result, c.result) << AsciiOf(c.name);
        EXPECT_EQ(out.primary, c.ok ? 1u : 0u) << AsciiOf(c.name);  // zeroed on failure
    }
    EXPECT_ASSERTS(AcctCliTemplateLoadEquipment(Find(u"Good"), nullptr, nullptr));  // a skill template
}

TEST_F(AcctTemplateStore, SavedFoldersAreLearnedAtTheNextScan) {
    const AcctTemplate t = Skills(3);
    ASSERT_EQ(AcctCliTemplateSaveSkills(0, u"Pvp\\Team\\Split", &t, nullptr), 1u);
    EXPECT_TRUE(fs::is_directory(Skill("Pvp/Team")));
    uint32_t id = 0;
    // The save created the folders on disk and listed the template, but folder entries come from a
    // scan. A window listing folders does not see Pvp until then.
    EXPECT_EQ(AcctCliTemplateNextFolder(kAcctTemplateKindSkills, u"", &id), 0u);
    Rescan();
    EXPECT_EQ(AcctCliTemplateNextFolder(kAcctTemplateKindSkills, u"", &id), 1u);
    EXPECT_EQ(std::u16string(AcctCliTemplateGetFolderName(id)), u"Pvp");
    EXPECT_EQ(AcctCliTemplateNextFolder(kAcctTemplateKindSkills, u"", &id), 0u);
    // The call that finds no further folder also sets id back to 0, so the same variable can start
    // a new walk.
    EXPECT_EQ(id, 0u);
    char16_t folder[kAcctTemplatePathChars];
    AcctCliTemplateGetKindFolder(kAcctTemplateKindEquipment, folder);
    EXPECT_EQ(std::u16string(folder), g_tmplUserFolder + u"\\Templates\\Equipment");
}

TEST_F(AcctTemplateStore, AFolderListsOnlyWhatLiesDirectlyInIt) {
    const AcctTemplate t = Skills(3);
    // Each name puts a folder called Sub or a child of one at a different depth. Matching only the
    // end of a path would mix Sub with Other\Sub.
    for (const char16_t *name : {u"Sub\\Near", u"Other\\Sub\\Far", u"Other\\Sub\\Deep\\Farther"})
        ASSERT_EQ(AcctCliTemplateSaveSkills(0, name, &t, nullptr), 1u);
    Rescan();
    EXPECT_NE(Find(u"Near", u"Sub\\"), 0u);
    EXPECT_EQ(Find(u"Far", u"Sub\\"), 0u) << "a folder of the same name deeper down is another folder";
    EXPECT_NE(Find(u"Far", u"Other\\Sub\\"), 0u);
    std::vector<std::u16string> folders;
    for (uint32_t id = 0; AcctCliTemplateNextFolder(kAcctTemplateKindSkills, u"Sub\\", &id);)
        folders.push_back(AcctCliTemplateGetFolderName(id));
    EXPECT_TRUE(folders.empty()) << "Other\\Sub\\Deep is not inside Sub";
}

TEST_F(AcctTemplateStore, RenameMovesTheFileAndRefusesAnExistingTarget) {
    const AcctTemplate a = Skills(1), b = Skills(2);
    AcctCliTemplateSaveSkills(0, u"A", &a, nullptr);
    AcctCliTemplateSaveSkills(0, u"B", &b, nullptr);
    const uint32_t idA = Find(u"A"), idB = Find(u"B");
    Take();
    uint32_t result = 9;
    // The target is checked before anything changes: a refused rename posts nothing and leaves
    // both files with their own content.
    AcctCliTemplateRename(idA, u"B", &result);
    EXPECT_EQ(result, 2u);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(ReadWholeFile(Skill("A.txt")), CodeOf(a));
    EXPECT_EQ(ReadWholeFile(Skill("B.txt")), CodeOf(b));
    // A new name is cleaned like a saved one, so three dots leave nothing and give result 1.
    AcctCliTemplateRename(idA, u"...", &result);
    EXPECT_EQ(result, 1u);

    // Deleting B frees both the name and the id, which the next rename then picks up.
    AcctCliTemplateDelete(idB, &result);
    EXPECT_EQ(result, 3u);
    EXPECT_FALSE(fs::exists(Skill("B.txt")));
    EXPECT_EQ(Take(), (Ui{{UI_MSG_TEMPLATE_REMOVED, idB}}));
    AcctCliTemplateRename(idA, u"C", &result);
    EXPECT_EQ(result, 3u);
    // The new template takes the id B freed; A's id goes.
    EXPECT_EQ(Take(), (Ui{{UI_MSG_TEMPLATE_ADDED, idB}, {UI_MSG_TEMPLATE_REMOVED, idA}}));
    EXPECT_FALSE(fs::exists(Skill("A.txt")));
    EXPECT_EQ(ReadWholeFile(Skill("C.txt")), CodeOf(a));
}

TEST_F(AcctTemplateStore, RenameThatChangesOnlyTheLetterCaseKeepsTheEntry) {
    const AcctTemplate t = Skills(4);
    AcctCliTemplateSaveSkills(0, u"MyBuild", &t, nullptr);
    const uint32_t id = Find(u"MyBuild");
    Take();
    uint32_t result = 9;
    AcctCliTemplateRename(id, u"mybuild", &result);
    EXPECT_EQ(result, 3u);
    // Here no entry is added or removed: the id stays and one change is posted, unlike a rename to
    // a really different name.
    EXPECT_EQ(Take(), (Ui{{UI_MSG_TEMPLATE_CHANGED, id}}));
    EXPECT_EQ(std::u16string(AcctCliTemplateGetName(id)), u"mybuild");
    // Both checks together need a file system that tells letter case apart; on one that does not,
    // the old spelling would still be found.
    EXPECT_FALSE(fs::exists(Skill("MyBuild.txt")));
    EXPECT_EQ(ReadWholeFile(Skill("mybuild.txt")), CodeOf(t));
    Rescan();
    EXPECT_NE(Find(u"mybuild"), 0u);
}

TEST_F(AcctTemplateStore, NamesThatDifferOnlyInLetterCaseAreOneTemplateOnDiskToo) {
    const AcctTemplate first = Skills(1), second = Skills(2), other = Skills(3);
    ASSERT_EQ(AcctCliTemplateSaveSkills(0, u"Build", &first, nullptr), 1u);
    ASSERT_EQ(AcctCliTemplateSaveSkills(0, u"Alpha", &other, nullptr), 1u);
    const uint32_t id = Find(u"Build"), alpha = Find(u"Alpha");
    Take();
    // Saving under another spelling replaces the template's own file.
    uint32_t result = 9;
    ASSERT_EQ(AcctCliTemplateSaveSkills(0, u"build", &second, &result), 1u);
    EXPECT_EQ(result, 3u);
    EXPECT_EQ(Take(), (Ui{{UI_MSG_TEMPLATE_CHANGED, id}}));
    // The entry and its file keep the first spelling, Build, while the content is the newer one. A
    // second file differing only in case would leave it to the scan which of the two is listed.
    EXPECT_EQ(ReadWholeFile(Skill("Build.txt")), CodeOf(second));
    EXPECT_FALSE(fs::exists(Skill("build.txt")));
    // A rename onto it, in any spelling, is refused as an existing target.
    for (const char16_t *target : {u"BUILD", u"build", u"Build"}) {
        AcctCliTemplateRename(alpha, target, &result);
        EXPECT_EQ(result, 2u) << AsciiOf(target);
        EXPECT_TRUE(Take().empty());
    }
    EXPECT_EQ(ReadWholeFile(Skill("Alpha.txt")), CodeOf(other));
    EXPECT_EQ(ReadWholeFile(Skill("Build.txt")), CodeOf(second));
    // Exactly two files remain, Build.txt and Alpha.txt, so neither the save nor the refused
    // renames left another one behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(Skill("")), fs::directory_iterator{}), 2);
    // What a fresh scan reads is what was saved last.
    Rescan();
    AcctTemplate loaded{};
    // The clear dropped the cached template and its id, so it is looked up again and this load has
    // to read the file.
    ASSERT_EQ(AcctCliTemplateLoadSkills(Find(u"Build"), &loaded, &result), 1u);
    EXPECT_EQ(loaded.primary, 2u);
}

TEST_F(AcctTemplateStore, RenameOfAnUnloadedTemplateLoadsItFirst) {
    Put("Listed.txt", CodeOf(Skills(5)));
    Put("Broken.txt", "!!");
    Put("Gone.txt", CodeOf(Skills(5)));
    AcctCliTemplateLoadAll(kAcctTemplateKindSkills);
    // The file goes after the scan, which leaves an entry with nothing behind it. The rename has
    // to notice this when it loads the template.
    fs::remove(Skill("Gone.txt"));
    Take();
    uint32_t result = 9;
    // The scan only listed this template. A rename writes the new file from the template's
    // content, so without loading it first it would write a blank one.
    AcctCliTemplateRename(Find(u"Listed"), u"Moved", &result);
    EXPECT_EQ(result, 3u);
    EXPECT_EQ(ReadWholeFile(Skill("Moved.txt")), CodeOf(Skills(5)));  // never an empty template
    struct Case {
        const char16_t *name;
        uint32_t result;
    } refused[] = {{u"Broken", 0}, {u"Gone", 2}};
    // The reason the load failed becomes the rename's result: 0 for unreadable text, 2 for the
    // missing file. In both cases no target file appears and the entry keeps its id.
    for (const Case &c : refused) {
        const uint32_t id = Find(c.name);
        Take();
        AcctCliTemplateRename(id, u"Target", &result);
        EXPECT_EQ(result, c.result) << AsciiOf(c.name);
        EXPECT_TRUE(Take().empty());
        EXPECT_FALSE(fs::exists(Skill("Target.txt")));
        EXPECT_EQ(Find(c.name), id);
    }
    EXPECT_EQ(ReadWholeFile(Skill("Broken.txt")), "!!");
}

TEST_F(AcctTemplateStore, DeleteOfAMissingFileKeepsTheEntryAndClearForgetsTheKind) {
    Put("x.y.txt", CodeOf(Skills(1)));
    Put("Kept.txt", CodeOf(Skills(1)));
    AcctCliTemplateLoadAll(kAcctTemplateKindSkills);
    Take();
    uint32_t result = 9;
    // The entry's name lost its dot, and the path is built from the name. The delete therefore
    // looks for xy.txt while the file is x.y.txt, and the entry stays because nothing was deleted.
    const uint32_t xy = Find(u"xy");
    AcctCliTemplateDelete(xy, &result);
    EXPECT_EQ(result, 2u);  // xy.txt does not exist
    EXPECT_TRUE(Take().empty());
    const uint32_t kept = Find(u"Kept");
    AcctCliTemplateClear(kAcctTemplateKindSkills);
    Ui ui = Take();
    // The order of the removals is left open. Sorting the pairs puts the smaller id first, which
    // the expected list matches with min and max.
    std::sort(ui.begin(), ui.end());
    EXPECT_EQ(ui, (Ui{{UI_MSG_TEMPLATE_REMOVED, std::min(xy, kept)}, {UI_MSG_TEMPLATE_REMOVED, std::max(xy, kept)}}));
    EXPECT_FALSE(AcctCliTemplateIsLoaded(kAcctTemplateKindSkills));
    EXPECT_TRUE(fs::exists(Skill("Kept.txt")));  // files stay
    // After a clear the old ids are invalid, and asking for a name by one asserts instead of
    // returning an empty text.
    EXPECT_ASSERTS(AcctCliTemplateGetName(kept));
}

PlatSite g_tmplFailSite;
// The hook returns an error number to make a call fail and 0 to let it through, so exactly one
// kind of call fails per case.
int FailOneSite(PlatSite site) {
    return site == g_tmplFailSite ? ENOSPC : 0;
}

TEST_F(AcctTemplateStore, AFailedWriteKeepsTheOldFileAndReportsAFileProblem) {
    const AcctTemplate old = Skills(1), replacement = Skills(2);
    ASSERT_EQ(AcctCliTemplateSaveSkills(0, u"Keep", &old, nullptr), 1u);
    Take();
    struct Case {
        PlatSite site;
        uint32_t result;
    } cases[] = {
        {PlatSite::kOpenWrite, 2},
        {PlatSite::kWrite, 2},
        {PlatSite::kFlush, 2},
        {PlatSite::kShortWrite, 3},  // written on to the end
    };
    // The order of the cases matters: the three that must keep the old file come first, since the
    // short write succeeds and replaces it.
    for (const Case &c : cases) {
        {
            // The inner block ends the fake before the checks, so reading the file and listing the
            // folder run without the failing hook.
            PlatFake fake;
            fake.WatchPaths(m_dir.Path());
            g_tmplFailSite = c.site;
            fake.SetHook(FailOneSite);
            uint32_t result = 9;
            AcctCliTemplateSaveSkills(0, u"Keep", &replacement, &result);
            EXPECT_EQ(result, c.result) << int(c.site);
        }
        EXPECT_EQ(ReadWholeFile(Skill("Keep.txt")), CodeOf(c.result == 3 ? replacement : old)) << int(c.site);
        // Still a single file: a failed write leaves no partial or temporary file beside the
        // template.
        EXPECT_EQ(std::distance(fs::directory_iterator(Skill("")), fs::directory_iterator()), 1) << int(c.site);
        EXPECT_EQ(Take().size(), c.result == 3 ? 1u : 0u) << int(c.site);
    }
}

TEST_F(AcctTemplateStore, TemplatesThatNoWriterTakesAreRefused) {
    // A template the writer cannot encode gives result 0, which differs from 1 for a bad name and
    // 2 for a file problem.
    AcctTemplate bad = Skills(11);
    uint32_t result = 9;
    EXPECT_EQ(AcctCliTemplateSaveSkills(0, u"Bad", &bad, &result), 0u);
    EXPECT_EQ(result, 0u);
    AcctEquipmentTemplate e{};
    e.itemCount = 8;
    EXPECT_EQ(AcctCliTemplateSaveEquipment(0, u"Bad", &e, &result), 0u);
    EXPECT_EQ(result, 0u);
    // The refusal comes before any disk work: not even the Templates folder has been created.
    EXPECT_EQ(m_dir.CountEntries(), 0u);
    // Saves take location 0 here; location 1 asserts rather than giving a result.
    EXPECT_ASSERTS(AcctCliTemplateSaveSkills(1, u"Elsewhere", &bad, &result));
}

}  // namespace

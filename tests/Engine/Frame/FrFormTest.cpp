// Forms: files written by python's configparser load into forms whose
// controls place and size the bound children; name collisions, missing
// design sizes and missing files are logged and skipped.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "Base/files/File.h"
#include "Base/rtl/Math.h"
#include "Engine/Frame/FrFixture.h"
#include "TestSupport/TestPaths.h"

namespace {


// Fixture for form files and for the placement rules. Files go through a real configparser, so the
// loader meets the spacing and layout that python writes; the rules are tested by calling the form
// functions directly with chosen sizes.
class FrForm : public FrFixture {
protected:
    // Writes the file with configparser from python statements that fill
    // the parser `c` (keys keep their case).
    std::u16string WriteForms(const std::string &fill) {
        const std::string path = (std::filesystem::path(dir.Path()) / "forms.ini").string();
        const std::string script = (std::filesystem::path(dir.Path()) / "write.py").string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the script before python is started on it.
        std::ofstream(script) << "import configparser, sys\n"
                                 "c = configparser.ConfigParser()\n"
                                 "c.optionxform = str\n"
                              << fill << "\nwith open(sys.argv[1], 'w') as f:\n    c.write(f)\n";
        // Error output is merged into the pipe, so a python traceback shows up in the failure
        // message below.
        const std::string command = std::string(VdSystemPython()) + " " + script + " " + path + " 2>&1";
        FILE *pipe = popen(command.c_str(), "r");
        EXPECT_TRUE(pipe);
        char buffer[512];
        std::string output;
        // The output is read to its end before pclose waits, otherwise a script with much output
        // could block on a full pipe.
        while (pipe && fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << output;
        return std::u16string(path.begin(), path.end());
    }
    // A parent bound to the form with one named child, laid out W x H.
    HFrame Bound(const char16_t *form, const char16_t *control, HFrame *child) {
        // The child exists, with its control name, before the form is set on the parent. Tests
        // then find the control through the child, since the form belongs to the parent only.
        const HFrame p = Create(0, kA);
        *child = FrCreate(p, 0, 0, kA, 0, control);
        EXPECT_NE(FrSetForm(p, form), 0u);
        return p;
    }
    // The position comes back in a FrSizeInt, with x in `w` and y in `h`. The parent's offset is
    // zero here; only the screen test passes another one.
    static FrSizeInt Place(HFrame child, int32_t W, int32_t H, int32_t w, int32_t h) {
        return FrFormPlaceControl(FrLookup(child), FrSizeInt{0, 0}, FrSizeInt{W, H}, FrSizeInt{w, h});
    }
    static FrSizeInt Size(HFrame child, int32_t W, int32_t H) {
        return FrFormSizeControl(FrLookup(child), FrSizeInt{W, H});
    }
    TempDir dir;
};

TEST_F(FrForm, AConfigparserFileLoadsFormsAndBindsChildrenByName) {
    LogCapture log;
    FrFormLoadFile(WriteForms("c['Dialog'] = {'DefSize': '400, 300',\n"
                              "  'OkButton': '10, 20, 100, 30, lt, 40, 12',\n"
                              "  'Title': '0, 5, 0, 20, LRT'}\n")
                       .c_str());
    EXPECT_EQ(log.Take(), "");
    HFrame child;
    // Both names differ in case from the file's, so this also shows that forms and controls are
    // found regardless of case.
    const HFrame p = Bound(u"dialog", u"OKBUTTON", &child);
    EXPECT_EQ(FrFormGetDefSize(FrLookup(p)).w, 400);
    EXPECT_EQ(FrFormGetDefSize(FrLookup(p)).h, 300);
    EXPECT_EQ(FrGetMinSize(child).w, 40);
    EXPECT_EQ(FrGetMinSize(child).h, 12);
    // With the letters L and T the control stays at 10, 20 although the parent is twice the design
    // size.
    EXPECT_EQ(Place(child, 800, 600, 100, 30).w, 10);
    EXPECT_EQ(Place(child, 800, 600, 100, 30).h, 20);
    EXPECT_EQ(Size(child, 800, 600).w, 100);
    EXPECT_EQ(FrSetForm(p, u"Dialog"), 2u) << "first control 0 plus two controls";
    EXPECT_EQ(FrFormGetDefSize(FrLookup(child)).w, 0) << "children are not bound to the form themselves";
}

// The Part's control cases: a design 400 x 300 in parents of several sizes.
TEST_F(FrForm, ControlsKeepTheirEdgesOrTheirPlaceAroundTheCentre) {
    const FrSizeInt design{400, 300};
    // The fields are the child id, x, y, width, height, letters, and minimum width and height. The
    // letters are bits: 1 is B, 2 is L, 4 is R, 8 is T and 16 is S.
    const FrFormControlDef controls[] = {
        {1, 10, 0, 100, 10, 4 | 8, 0, 0},      // R alone (and T)
        {2, 0, 0, 100, 10, 2 | 4 | 8, 0, 0},   // L and R
        {3, 150, 100, 100, 50, 0, 0, 0},       // no letter: centred
        {4, 0, 0, 0, 0, 2 | 4 | 8 | 1, 0, 0},  // width 0
        {5, 0, 20, 10, 30, 2 | 1, 0, 0},       // B alone
    };
    const HFrame p = Create(0, kA);
    HFrame c[6] = {};
    for (uint32_t id = 1; id <= 5; ++id)
        c[id] = Create(p, kA, 0, 0, id);
    EXPECT_EQ(FrFormDefine(p, u"Design", &design, 5, controls), 5u);
    // The parent is 100 wider than the design, and a control held by its right edge moves by all
    // of it: 10 + 100 = 110.
    EXPECT_EQ(Place(c[1], 500, 300, 100, 10).w, 110);
    // Held at both edges, the control takes up the extra width itself: 100 + 500 - 400 = 200.
    EXPECT_EQ(Size(c[2], 500, 300).w, 200);
    EXPECT_EQ(Size(c[2], 250, 300).w, 1) << "100 + 250 - 400 is below 1";
    // In the design the control's centre is on the vertical centre line and
    // 25 above the horizontal one (y runs down from the top); so it is in a
    // 600 x 500 parent.
    const FrSizeInt centred = Place(c[3], 600, 500, 100, 50);
    // In the design the centre is at 150 + 50 = 200 across and 100 + 25 = 125 down, 25 above the
    // middle at 150. Here it must be at 300 and 250 - 25 = 225, so the control is placed at 250,
    // 200.
    EXPECT_EQ(centred.w + 50, 300);
    EXPECT_EQ(centred.h + 25, 250 - 25);
    // A zero size is passed on as zero; it is neither stretched by the edge letters nor raised to
    // the minimum of 1.
    EXPECT_EQ(Size(c[4], 900, 900).w, 0) << "width 0 keeps the frame's own size";
    EXPECT_EQ(Size(c[4], 900, 900).h, 0);
    // The bottom edge keeps its distance from the parent's: 300 - 50 = 250 in the design, so it
    // lies at 250 in a parent 500 high, and the top is at 250 - 30 = 220.
    EXPECT_EQ(Place(c[5], 400, 500, 10, 30).h, 500 + 20 + 30 - 300 - 30);
    const FrSizeInt none = Place(p, 1, 1, 1, 1);
    EXPECT_EQ(none.w | none.h, 0) << "no control entry";
}

TEST_F(FrForm, ScreenControlsUseTheScreenAndSubtractTheParentsOffset) {
    const FrSizeInt design{400, 300};
    const FrFormControlDef s{1, 10, 0, 100, 10, 4 | 8 | 16, 0, 0};  // R and T on the screen
    const HFrame p = Create(0, kA);
    const HFrame c = Create(p, kA, 0, 0, 1);
    FrFormDefine(p, u"Screen", &design, 1, &s);
    float sw, sh;
    FrGetScreenSize(&sw, &sh);
    const int32_t W = MathRoundToInt(sw);
    // The parent's size is passed as 1 x 1, so a calculation that used it instead of the screen
    // would miss the expected place by far.
    const FrSizeInt at = FrFormPlaceControl(FrLookup(c), FrSizeInt{30, 40}, FrSizeInt{1, 1}, FrSizeInt{100, 10});
    // On a screen 1000 wide this would be 1000 + 10 + 100 - 400 - 100 = 610 on the screen, and 580
    // relative to a parent at 30. The y below comes out negative, as the control lies above its
    // parent's origin.
    EXPECT_EQ(at.w, W + 10 + 100 - 400 - 100 - 30);
    EXPECT_EQ(at.h, 0 - 40);
}

TEST_F(FrForm, AnUnknownNameBindsNothing) {
    const HFrame p = Create(0, kA);
    // Zero means that no form was found; a successful FrSetForm returns one past the form's last
    // control, which is at least 1 because a form without controls is refused.
    EXPECT_EQ(FrSetForm(p, u"Nowhere"), 0u);
    EXPECT_EQ(FrLookup(p)->form[1], -1);
    EXPECT_EQ(FrFormGetDefSize(FrLookup(p)).w, 0);
    EXPECT_ASSERTS(FrSetForm(p, nullptr));
    const FrSizeInt design{1, 1};
    EXPECT_ASSERTS(FrFormDefine(p, u"Empty", &design, 0, nullptr));
}

TEST_F(FrForm, ControlsWithoutADesignSizeWarnOncePerAxisAndStillLoad) {
    LogCapture log;
    FrFormLoadFile(WriteForms("c['Bare'] = {'Left': '1, 2, 3, 4, LT', 'Right': '0, 0, 5, 5, R',\n"
                              "  'Screen': '0, 0, 5, 5, S'}\n")
                       .c_str());
    // 'Left' needs no design size because L and T hold it on both axes. 'Right' has neither T nor
    // B, so its height axis is reported too, and 'Screen' adds no further line.
    EXPECT_EQ(log.Take(),
              "Control 'Right' in form 'Bare' requires a non-zero 'DefSize' width value\n"
              "Control 'Right' in form 'Bare' requires a non-zero 'DefSize' height value\n");
    HFrame child;
    Bound(u"Bare", u"Right", &child);
    EXPECT_EQ(Size(child, 10, 10).w, 5);
}

// Two different names with one hash, found by search.
std::pair<std::u16string, std::u16string> Collision() {
    std::unordered_map<uint32_t, std::u16string> seen;
    // The search has no upper bound but ends soon: among 32-bit hashes a repeat is more likely
    // than not after about 77,000 names.
    for (uint32_t i = 0;; ++i) {
        std::string n = "N" + std::to_string(i);
        std::u16string w(n.begin(), n.end());
        // emplace leaves an existing entry alone and returns it, so on a repeat it->second is the
        // earlier name. The names differ in their digits, so ignoring case cannot make them equal.
        auto [it, fresh] = seen.emplace(StrHashNoCaseW(w.c_str()), w);
        if (!fresh)
            return {it->second, w};
    }
}

TEST_F(FrForm, NamesThatHashAlikeAreLoggedAndSkipped) {
    const auto [a, b] = Collision();
    const std::string na(a.begin(), a.end()), nb(b.begin(), b.end());
    LogCapture log;
    // `a` is written before `b` both as a section and as a key, and the first one read wins. The
    // log must therefore name `b` in both messages.
    FrFormLoadFile(WriteForms("c['" + na + "'] = {'DefSize': '10, 10', 'x': '1, 1, 1, 1, LT'}\n" + "c['" + nb +
                              "'] = {'DefSize': '20, 20'}\n" + "c['Keys'] = {'DefSize': '5, 5', '" + na +
                              "': '1, 1, 1, 1, LT', '" + nb + "': '2, 2, 2, 2, LT'}\n")
                       .c_str());
    EXPECT_EQ(log.Take(), "Frame: Form '" + nb + "' hashes to same value as an existing form.\n" +
                              "Frame: Control key '" + nb +
                              "' in form 'Keys' hashes to the same value as another key in the same section.\n");
    const HFrame p = Create(0, kA);
    EXPECT_EQ(FrSetForm(p, b.c_str()), 1u) << "the first form of the hash answers";
    // Asking for `b` gives the width 10 of the form called `a`, not the 20 of the skipped section.
    EXPECT_EQ(FrFormGetDefSize(FrLookup(p)).w, 10);
    // Controls of all forms are numbered in one sequence: the first form's is 0 and this one's is
    // 1, so the end is 2. It would be 3 if the colliding key had been kept.
    EXPECT_EQ(FrSetForm(p, u"Keys"), 2u) << "one control, after the first form's";
}

TEST_F(FrForm, AMissingFileIsLoggedWithItsNameOrArchiveId) {
    LogCapture log;
    const std::string missing = (std::filesystem::path(dir.Path()) / "none.ini").string();
    FrFormLoadFile(std::u16string(missing.begin(), missing.end()).c_str());
    char16_t pseudo[3];
    // An archive id is wrapped as a short pseudo name that the loader takes like a path. The log
    // has to turn it back into the id, as six hex digits.
    FileIdToName(0x1234, pseudo);
    FrFormLoadFile(pseudo);
    EXPECT_EQ(log.Take(),
              "Frame: Failed to load form file " + missing + "\nFrame: Failed to load form file 0x001234\n");
    EXPECT_ASSERTS(FrFormLoadFile(nullptr));
}

}  // namespace

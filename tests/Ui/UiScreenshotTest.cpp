// Screenshots: the next free number in a temporary "Screens" folder, and a
// drawn frame saved as a JPEG that Pillow reads at the device's size, or,
// with the option "bmp", as a 24-bit bitmap equal to the read-back pixels.
#include <fstream>
#include <string>
#include <vector>

#include "App/ParamPriv.h"
#include "Ui/Controls/UiSkinFixture.h"
#include "Ui/Controls/UiTextRead.h"
#include "Ui/UiApi.h"

namespace ui_screenshot_test {

// SetUp points the screenshot code at a temporary folder, and the tests then compare the file
// names and contents it leaves there. The path string is a member, so its buffer lives until
// TearDown has taken the pointer back.
class UiScreenshot : public UiSkinTextFixture {
protected:
    void SetUp() override {
        UiSkinTextFixture::SetUp();
        folder = ProgramPath(dir.Path());
        UiScreenshotSetFolderForTest(folder.c_str());
    }
    void TearDown() override {
        UiScreenshotSetFolderForTest(nullptr);
        // An empty parameter line drops the "-bmp" that one test parses, so the next test saves
        // JPEGs again.
        ParamParseForTest(u"");
        UiSkinTextFixture::TearDown();
    }
    void Touch(const std::string &name) { WriteWholeFile(dir.Path() + "/Screens/" + name, "x"); }
    // Gives the bare file name after the last backslash, or "none" when no path could be made.
    // Calling it writes no picture, so two calls in a row with no new file give the same number.
    std::string Next() {
        char16_t path[260];
        if (!UiScreenshotPath(260, path))
            return "none";
        const std::string full = AsciiOf(path);
        return full.substr(full.find_last_of('\\') + 1);
    }

    TempDir dir;
    std::u16string folder;
};

TEST_F(UiScreenshot, NextFreeNumber) {
    EXPECT_EQ(Next(), "vd001.jpg") << "the folder is made";
    Touch("vd007.jpg");
    Touch("vd123.bmp");
    Touch("notes.txt");
    Touch("vdabc.jpg");
    // The highest number counts, not the first gap, and a .bmp counts like a .jpg: 123 + 1 = 124.
    // The names without a number are passed over.
    EXPECT_EQ(Next(), "vd124.jpg");
    Touch("vd999.jpg");
    EXPECT_EQ(Next(), "vd001.jpg") << "past 999 the lowest free one";
    Touch("vd001.jpg");
    EXPECT_EQ(Next(), "vd002.jpg");
    // Fills every gap, so neither a next number nor a lower free one is left.
    for (uint32_t n = 1; n <= 999; ++n) {
        char name[16];
        snprintf(name, sizeof name, "vd%03u.jpg", n);
        Touch(name);
    }
    EXPECT_EQ(Next(), "none");
}

TEST_F(UiScreenshot, SavedPicturesReadBack) {
    Frame();
    char16_t path[260];
    ASSERT_EQ(UiScreenshotPath(260, path), 1u);
    ASSERT_EQ(UiScreenshotSave(260, path), 1u);
    const std::string jpg = dir.Path() + "/Screens/vd001.jpg";
    // The "2>&1" joins Python's error text to the output, so a failed run shows its traceback in
    // the assertion.
    const CommandRun size = RunCommand(std::string(VdSystemPython()) +
                                       " -c \"from PIL import Image; i = Image.open('" + jpg +
                                       "'); print(i.format, i.size[0], i.size[1])\" 2>&1");
    ASSERT_EQ(size.status, 0) << size.output;
    EXPECT_EQ(size.output, "JPEG " + std::to_string(kW) + " " + std::to_string(kH) + "\n");

    // A bitmap of the read-back pixels, numbered on.
    ParamParseForTest(u"-bmp");
    ASSERT_EQ(UiScreenshotPath(260, path), 1u);
    ASSERT_EQ(UiScreenshotSave(260, path), 1u);
    EXPECT_EQ(AsciiOf(path).substr(AsciiOf(path).size() - 9), "vd002.bmp");
    std::vector<uint32_t> argb(size_t(kW) * kH);
    const DdiReadBackSize readSize{kW, kH};
    // No frame is drawn between the save and this read-back, so both hold the same picture.
    GrDeviceReadBack(nullptr, kImgFmtArgb8888, &readSize, argb.data());
    const std::string raw = dir.Path() + "/pixels.rgb";
    {
        // The inner block closes the stream, which flushes the pixels to disk before Python opens
        // the file.
        std::ofstream out(raw, std::ios::binary);
        for (uint32_t p : argb) {
            // Drops alpha and writes red, green, blue: 0xFF2040E0 becomes 20 40 E0, the order of
            // Pillow's RGB bytes.
            const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
            out.write(rgb, 3);
        }
    }
    const std::string bmp = dir.Path() + "/Screens/vd002.bmp";
    const CommandRun same = RunCommand(
        std::string(VdSystemPython()) + " -c \"from PIL import Image; i = Image.open('" + bmp +
        "'); print(i.format, i.mode, i.size[0], i.size[1], i.tobytes() == open('" + raw + "', 'rb').read())\" 2>&1");
    ASSERT_EQ(same.status, 0) << same.output;
    EXPECT_EQ(same.output, "BMP RGB " + std::to_string(kW) + " " + std::to_string(kH) + " True\n");
}

// Global because the service is a plain function pointer and its lambda can't capture; each test
// that uses it clears it first.
std::vector<std::string> g_chat;
const UiRootServices kChat = {
    .chatPost = [](uint32_t channel,
                   const char16_t *text) { g_chat.push_back(std::to_string(channel) + " " + UiTextRead(text)); },
};

TEST_F(UiScreenshot, PrepareTwiceTakesOnePicture) {
    g_chat.clear();
    UiRootSetServices(&kChat);
    UiScreenshotPrepare(0);
    // The interface stays hidden from the first Prepare until Take, so the drawn frame lacks it.
    EXPECT_FALSE(FrIsInterfaceShown());
    UiScreenshotPrepare(1);  // pending: nothing
    Frame();
    UiScreenshotTake();
    EXPECT_TRUE(FrIsInterfaceShown());
    // Number 2 is next, so exactly one picture was written.
    EXPECT_EQ(Next(), "vd002.jpg");
    ASSERT_EQ(g_chat.size(), 1u);
    // Compares only the channel, 10, and the text's start, "1862("; what follows the bracket is
    // left open.
    EXPECT_EQ(g_chat[0].substr(0, 8), "10 1862(") << g_chat[0];
    UiRootSetServices(nullptr);
}

TEST_F(UiScreenshot, APictureThatCannotBeSavedIsReported) {
    g_chat.clear();
    UiRootSetServices(&kChat);
    // "Screens" is a file: no folder, no picture, and the chat says so.
    WriteWholeFile(dir.Path() + "/Screens", "x");
    UiScreenshotPrepare(1);
    Frame();
    UiScreenshotTake();
    // Comparing the whole list also proves that no second message was posted.
    EXPECT_EQ(g_chat, std::vector<std::string>{"10 1863"});
    UiRootSetServices(nullptr);
}

}  // namespace ui_screenshot_test

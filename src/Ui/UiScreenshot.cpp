// Screenshots: the screenshot key raises the rendering settings to their
// best for one frame (hiding the cursor, and the interface when asked);
// once that frame is drawn it is read back, saved under the next free
// number in the user's "Screens" folder, the settings are put back and the
// chat names the file.
#include <cstring>
#include <vector>

#include "App/InApi.h"
#include "App/ParamApi.h"
#include "App/PrefApi.h"
#include "Avatar/AvatarApi.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Map/MapApi.h"
#include "Img/ImgApi.h"
#include "Platform/PlatApi.h"
#include "Platform/PlatFile.h"
#include "Text/TextApi.h"
#include "Ui/UiApi.h"
#include "Ui/UiInt.h"

namespace ui_screenshot {

// Turns one rendered frame into a picture file through two calls made around the drawing of that
// frame. UiScreenshotPrepare stores the current settings in g_capture and raises them;
// UiScreenshotTake, called after the drawing, gets a name from UiScreenshotPath, passes it to
// UiScreenshotSave and then undoes the changes. The pending flag pairs the two: Prepare returns
// early while it is set, and Take returns early unless it is set. Both steps inside Take work on
// one path buffer, because saving may change the extension.
constexpr uint32_t kMaxPath = 260;
constexpr uint32_t kLastNumber = 999;
constexpr uint32_t kBest = 3;
constexpr uint32_t kMapPrefReflections = 1, kMapPrefTerrain = 2;
constexpr uint32_t kSetFullscreen = 0, kSetWindowed = 2;
constexpr uint32_t kTextSaved = 1862, kTextFailed = 1863;
constexpr uint32_t kChannelScreenshot = 10;

// What Prepare records so that Take can undo it. interfaceHidden is set only when this capture hid
// the interface, so Take does not show one that it never hid. textureDetail holds the fullscreen
// value at 0 and the windowed value at 1.
struct Capture {
    bool pending = false;
    bool interfaceHidden = false;
    uint32_t terrain = 0, reflections = 0, shadows = 0, textureDetail[2] = {};
};
Capture g_capture;
// Replaces the user's folder when it is not null. Only the pointer is kept, so the string must
// outlive its use here.
const char16_t *g_screensFolder = nullptr;

void UserFolder(char16_t *out, uint32_t chars) {
    if (g_screensFolder) {
        StrCopyW(out, g_screensFolder, chars);
        return;
    }
    InGetUserFolder(out, chars);
}

// Creates path with every missing parent.
bool MakeFolders(const char16_t *path) {
    char16_t part[kMaxPath];
    const uint32_t length = StrLenW(path);
    if (!length || length >= kMaxPath)
        return false;
    // Each separator, and the terminator at i == length, ends one folder to create: "C:\a\Screens"
    // gives "C:", "C:\a" and then the whole path. Starting at 1 keeps a leading separator from
    // giving an empty name.
    for (uint32_t i = 1; i <= length; ++i) {
        if (path[i] == u'\\' || path[i] == u'/' || path[i] == 0) {
            StrCopyW(part, path, i + 1);
            OsDirCreate(part, nullptr);  // an existing folder is no failure
        }
    }
    // The results of the creations were ignored, so this listing decides the answer.
    OsFindData data;
    char16_t pattern[kMaxPath + 4];
    StrCopyW(pattern, path, kMaxPath);
    const uint32_t n = StrLenW(pattern);
    StrCopyW(pattern + n, u"\\*", 3);
    // The folder exists when it can be listed (its "." entry at least) or
    // when it is empty and listing it finds nothing (error 2, not 3).
    if (OsFind *find = OsFindFirst(pattern, &data)) {
        OsFindClose(find);
        return true;
    }
    return PlatGetLastError() != 3;
}

// The number of a "vdNNN.xxx" name: the three characters before the
// extension, when they are digits.
bool NumberOf(const char16_t *name, uint32_t *number) {
    const uint32_t length = StrLenW(name);
    uint32_t dot = length;
    // Stops one past the last dot. For "vd007.jpg" dot becomes 6 and end 5, so the characters at 2
    // to 4 are read and the number is 7. The "vd" prefix is not checked here; the search pattern
    // of UiScreenshotPath does that.
    while (dot > 0 && name[dot - 1] != u'.')
        --dot;
    if (dot == 0 || dot - 1 < 3)
        return false;
    const uint32_t end = dot - 1;
    uint32_t n = 0;
    for (uint32_t i = end - 3; i < end; ++i) {
        if (name[i] < u'0' || name[i] > u'9')
            return false;
        n = n * 10 + uint32_t(name[i] - u'0');
    }
    *number = n;
    return true;
}

// Replaces any file already at path and writes until every byte is out, since one write may take
// fewer than asked. A result of zero or less ends the loop as a failure.
bool WriteFile(const char16_t *path, const CArray<uint8_t> &bytes) {
    const OsFileHandle file = OsFileCreate(path, kOsGenericWrite, 0, nullptr, kOsCreateAlways, 0, nullptr);
    if (file == kOsInvalidFile)
        return false;
    uint64_t at = 0;
    bool ok = true;
    while (ok && at < bytes.Count()) {
        const int64_t n = PlatFileWriteAt(file, bytes.data + at, uint32_t(bytes.Count() - at), at);
        ok = n > 0;
        at += ok ? uint64_t(n) : 0;
    }
    // The handle is closed before the deletion, because Windows refuses to delete a file held open
    // without delete sharing. Deleting leaves no half-written picture to take up a number.
    OsFileClose(file);
    if (!ok)
        OsFileDelete(path);
    return ok;
}

void ReplaceExtension(char16_t *path, uint32_t maxChars, const char16_t *extension) {
    uint32_t dot = StrLenW(path);
    while (dot > 0 && path[dot - 1] != u'.')
        --dot;
    if (dot == 0)
        return;
    // Writing starts on the old dot, as the new extension brings its own. The room left shrinks by
    // the part that is kept.
    StrCopyW(path + dot - 1, extension, maxChars - (dot - 1));
}

}  // namespace ui_screenshot

void UiScreenshotPrepare(uint32_t withInterface) {
    // A second call before Take would record the raised settings as the user's own, and they would
    // then never be put back.
    if (ui_screenshot::g_capture.pending)
        return;
    if (!withInterface) {
        ui_screenshot::g_capture.interfaceHidden = true;
        FrShowInterface(0);
        UiRootHideAvatars(true);
    }
    FrShowCursor(0);
    ui_screenshot::g_capture.reflections = MapGetPref(ui_screenshot::kMapPrefReflections);
    ui_screenshot::g_capture.terrain = MapGetPref(ui_screenshot::kMapPrefTerrain);
    ui_screenshot::g_capture.shadows = PrefGetValue(kPrefValueShadowQuality);
    ui_screenshot::g_capture.textureDetail[0] = GrDeviceGetModeParam(nullptr, ui_screenshot::kSetFullscreen, kGrParamTextureLod);
    ui_screenshot::g_capture.textureDetail[1] = GrDeviceGetModeParam(nullptr, ui_screenshot::kSetWindowed, kGrParamTextureLod);
    MapSetPref(ui_screenshot::kMapPrefTerrain, ui_screenshot::kBest);
    MapSetPref(ui_screenshot::kMapPrefReflections, ui_screenshot::kBest);
    // Shadows are only ever raised. Take repeats this comparison on the stored value, so it
    // restores the level exactly when it was changed here.
    if (ui_screenshot::g_capture.shadows < ui_screenshot::kBest)
        AvShadowSetLevel(ui_screenshot::kBest);
    if (GrDeviceExists()) {
        GrDeviceSetModeParam(nullptr, ui_screenshot::kSetFullscreen, kGrParamTextureLod, 0);
        GrDeviceSetModeParam(nullptr, ui_screenshot::kSetWindowed, kGrParamTextureLod, 0);
        GrDeviceApplySettings(nullptr);
    }
    ui_screenshot::g_capture.pending = true;
}

void UiScreenshotTake() {
    ASSERTMSG(ui_screenshot::g_capture.pending, "UiScreen: no capture was prepared");
    if (!ui_screenshot::g_capture.pending)
        return;
    char16_t path[ui_screenshot::kMaxPath];
    // A picture that could not be named or written is reported all the same.
    if (UiScreenshotPath(ui_screenshot::kMaxPath, path) && UiScreenshotSave(ui_screenshot::kMaxPath, path))
        UiRootChatPost(ui_screenshot::kChannelScreenshot, TextEncodeIdParams(ui_screenshot::kTextSaved, {{7, static_cast<const char16_t *>(path)}}));
    else
        UiRootChatPost(ui_screenshot::kChannelScreenshot, TextEncodeId(ui_screenshot::kTextFailed));
    // Reached after a failed save too, so the settings come back whatever happened to the picture.
    // It must follow the save, which reads the frame back.
    if (ui_screenshot::g_capture.interfaceHidden) {
        FrShowInterface(1);
        UiRootHideAvatars(false);
    }
    FrShowCursor(1);
    MapSetPref(ui_screenshot::kMapPrefTerrain, ui_screenshot::g_capture.terrain);
    MapSetPref(ui_screenshot::kMapPrefReflections, ui_screenshot::g_capture.reflections);
    if (ui_screenshot::g_capture.shadows < ui_screenshot::kBest)
        AvShadowSetLevel(ui_screenshot::g_capture.shadows);
    if (GrDeviceExists()) {
        GrDeviceSetModeParam(nullptr, ui_screenshot::kSetFullscreen, kGrParamTextureLod, ui_screenshot::g_capture.textureDetail[0]);
        GrDeviceSetModeParam(nullptr, ui_screenshot::kSetWindowed, kGrParamTextureLod, ui_screenshot::g_capture.textureDetail[1]);
        GrDeviceApplySettings(nullptr);
    }
    // Clears pending along with the stored values, which lets the next Prepare start.
    ui_screenshot::g_capture = ui_screenshot::Capture{};
}

// Chooses a name without creating the file, so two calls with no save between them give the same
// number. Returns 0 when there is no folder or no number is free.
uint32_t UiScreenshotPath(uint32_t maxChars, char16_t *path) {
    char16_t folder[ui_screenshot::kMaxPath];
    ui_screenshot::UserFolder(folder, ui_screenshot::kMaxPath);
    if (!folder[0])
        return 0;
    const uint32_t n = StrLenW(folder);
    // "\Screens" is 8 characters long, so a folder of at most 251 leaves room for it and the
    // terminator in 260.
    if (n + 8 >= ui_screenshot::kMaxPath)
        return 0;
    StrCopyW(folder + n, u"\\Screens", ui_screenshot::kMaxPath - n);
    if (!ui_screenshot::MakeFolders(folder))
        return 0;
    bool used[ui_screenshot::kLastNumber + 1] = {};
    uint32_t largest = 0;
    char16_t pattern[ui_screenshot::kMaxPath + 16];
    // Any three-character extension matches, so vd012.bmp also keeps number 12 from being given to
    // a JPEG. The backslashes before the question marks only prevent trigraphs.
    StrPrintfW(pattern, std::size(pattern), u"%s\\vd\?\?\?.\?\?\?", folder);
    OsFindData data;
    if (OsFind *find = OsFindFirst(pattern, &data)) {
        do {
            uint32_t number = 0;
            // In a do-while loop, continue still evaluates the condition, so the search moves on
            // to the next file.
            if (!ui_screenshot::NumberOf(data.name, &number))
                continue;
            largest = number > largest ? number : largest;
            if (number <= ui_screenshot::kLastNumber)
                used[number] = true;
        } while (OsFindNext(find, &data));
        OsFindClose(find);
    }
    // Numbers go on after the largest one, leaving gaps alone: with 1, 2 and 5 present the next is
    // 6. Once 999 is taken, the lowest gap from 1 upwards is used, so 1, 2 and 999 give 3.
    uint32_t number = largest + 1;
    if (number > ui_screenshot::kLastNumber) {
        number = 0;
        for (uint32_t i = 1; i <= ui_screenshot::kLastNumber && !number; ++i)
            number = used[i] ? 0 : i;
        if (!number)
            return 0;
    }
    return StrPrintfW(path, maxChars, u"%s\\vd%03u.jpg", folder, number) > 0 ? 1 : 0;
}

// Writes a JPEG, or a bitmap when the bitmap flag is set or the JPEG fails. path is both input and
// output: on the bitmap route its extension changes, which lets Take name the file really written.
uint32_t UiScreenshotSave(uint32_t maxChars, char16_t *path) {
    if (!GrDeviceExists())
        return 0;
    const uint32_t width = GrDeviceGetParam(nullptr, kGrParamWidth);
    const uint32_t height = GrDeviceGetParam(nullptr, kGrParamHeight);
    if (!width || !height)
        return 0;
    std::vector<uint32_t> argb(size_t(width) * height);
    const DdiReadBackSize size{width, height};
    GrDeviceReadBack(nullptr, kImgFmtArgb8888, &size, argb.data());
    const ImgSize imageSize{width, height};
    CArray<uint8_t> bytes;
    if (!ParamGetFlag(kParamBmp)) {
        // The same pixels are passed on as XRGB, so whatever alpha the read-back left plays no
        // part in the picture.
        const uint8_t *levels[1] = {reinterpret_cast<const uint8_t *>(argb.data())};
        if (ImgJpegWrite(levels, nullptr, kImgFmtXrgb8888, imageSize, 1, &bytes) && ui_screenshot::WriteFile(path, bytes))
            return 1;
        LogPrintf(2, "UiScreen: the JPEG picture was not written; a bitmap is");
    }
    // A bitmap of 24-bit colour with the same number.
    ui_screenshot::ReplaceExtension(path, maxChars, u".bmp");
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    // Drops alpha and stores blue first: 0xFF102030 becomes the bytes 30, 20, 10 in hexadecimal.
    for (size_t i = 0; i < argb.size(); ++i) {
        rgb[3 * i + 0] = uint8_t(argb[i]);
        rgb[3 * i + 1] = uint8_t(argb[i] >> 8);
        rgb[3 * i + 2] = uint8_t(argb[i] >> 16);
    }
    const uint8_t *levels[1] = {rgb.data()};
    // Removes anything the JPEG attempt left, which would otherwise remain in the buffer used for
    // the bitmap.
    ArrayTruncate(&bytes, 0);
    return ImgBmpWrite(levels, nullptr, kImgFmtRgb888, imageSize, 1, &bytes) && ui_screenshot::WriteFile(path, bytes) ? 1 : 0;
}

#if VD_TEST_BUILD
// Passing null goes back to the user's own folder.
void UiScreenshotSetFolderForTest(const char16_t *folder) {
    ui_screenshot::g_screensFolder = folder;
}
#endif

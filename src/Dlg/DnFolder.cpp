// The install folder chooser: a dialog-kit window in place of a shell folder
// tree. The current folder is shown with its subfolders as links (one
// descends, ".." ascends); the proposal is the current folder joined with the
// product's display name; OK checks it with the installer's folder check.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "App/InApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/os/OsPathShown.h"
#include "Base/os/Path.h"
#include "Base/rtl/Str.h"
#include "Dlg/DlgApi.h"
#include "Dlg/DnDlg.h"

namespace {

// Runs a modal window that browses folders and hands back an install path. DnChooseFolder creates
// the dialog, pumps the window loop until done is set, and copies the proposal out only after
// acceptance. Layout rebuilds the controls from dir and proposal and refreshes names, the list
// that folder link ids index. A click on a link changes dir and proposal in OnControl but only
// marks the layout as pending; the next OnIdle rebuilds it. DnSetItemText is a separate entry that
// changes the text of one control in a kit dialog.
constexpr uint32_t kWidth = 520;
constexpr uint32_t kHeight = 360;
constexpr uint32_t kRows = 10;
constexpr uint32_t kUpLink = 99;
constexpr uint32_t kFirstLink = 100;
constexpr uint32_t kItemLocation = 101;
constexpr uint32_t kItemFolders = 102;
constexpr uint32_t kItemPath = 103;
constexpr uint32_t kItemOk = 1;
constexpr uint32_t kItemCancel = 2;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kFolderFace = 0xFFD4D0C8;
constexpr uint32_t kFolderText = 0xFF000000;
constexpr uint32_t kLink = 0xFF464646;
constexpr uint32_t kLinkFocus = 0xFF2050A0;

// When PathCombine fails, the result is dir unchanged, so following such a link leaves the user in
// the same folder.
std::u16string Join(const std::u16string &dir, const char16_t *name) {
    char16_t out[kOsMaxPath];
    return PathCombine(out, dir.c_str(), name, kOsMaxPath) ? std::u16string(out) : dir;
}

// Cuts at the last backslash: "\Games\Foo" gives "\Games", and "\Games" gives the root "\". A path
// without a backslash also gives the root, so repeated calls end there.
std::u16string ParentOf(const std::u16string &dir) {
    const size_t cut = dir.find_last_of(u'\\');
    if (cut == std::u16string::npos || cut == 0)
        return u"\\";
    return dir.substr(0, cut);
}

// A path counts as a folder when a search inside it can be opened. The entry found is not looked
// at, and the search handle is closed at once.
bool IsFolder(const std::u16string &dir) {
    OsFindData data;
    OsFind *find = OsFindFirst((dir + u"\\*").c_str(), &data);
    if (!find)
        return false;
    OsFindClose(find);
    return true;
}

// Subfolders by name, hidden ones (a leading ".") skipped.
std::vector<std::u16string> Subfolders(const std::u16string &dir) {
    std::vector<std::u16string> names;
    OsFindData data;
    // The root already ends in a backslash, so only the star is added to it; other folders need
    // the separator too.
    OsFind *find = OsFindFirst((dir == u"\\" ? u"\\*" : dir + u"\\*").c_str(), &data);
    if (!find)
        return names;
    do {
        // The leading dot test also drops the "." and ".." entries, should the search report them;
        // going up has its own link.
        if ((data.attributes & kAttrDirectory) && data.name[0] != u'.')
            names.emplace_back(data.name);
    } while (OsFindNext(find, &data));
    OsFindClose(find);
    // The order is by UTF-16 code unit, so "Zoo" comes before "apple". Positions in this list
    // become link ids.
    std::sort(names.begin(), names.end());
    return names;
}

// Three bytes per UTF-16 unit are enough: a single unit needs at most three in UTF-8, and a
// surrogate pair needs four for its two units.
std::string Narrow(const std::u16string &text) {
    char out[kOsMaxPath * 3];
    StrToUtf8(out, text.c_str(), sizeof out);
    return out;
}

// A path as the user reads it.
std::string Shown(const std::u16string &path) {
    char16_t shown[kOsMaxPath];
    OsPathToShown(path.c_str(), shown, kOsMaxPath);
    return Narrow(shown);
}

// Drops each '&', so "&Cancel" becomes "Cancel".
std::string WithoutMnemonic(const char *text) {
    std::string out;
    for (const char *p = text; *p; ++p)
        if (*p != '&')
            out += *p;
    return out;
}

// Holds the browsing state. dir, names and the links on screen belong together: a click is
// resolved through names, so names may change only when the links are rebuilt.
class DnFolderDialog : public DnDlg {
public:
    explicit DnFolderDialog(const char16_t *initial) : DnDlg(InStringGet(3), kWidth, kHeight, kDnDlgStyleClose) {
        proposal = initial;
        // Browse from the nearest folder that exists.
        dir = ParentOf(proposal);
        // Ends even when no folder on the way exists, because ParentOf shortens the path until it
        // is the root, which is accepted without a test.
        while (dir != u"\\" && !IsFolder(dir))
            dir = ParentOf(dir);
        Layout();
    }

    void Layout() {
        // The window's own texts, whatever the installer's dialog services
        // do with them below.
        const std::string location = WithoutMnemonic(InStringGet(1)), folders = WithoutMnemonic(InStringGet(2));
        const std::string ok = WithoutMnemonic(InStringGet(6)), cancel = WithoutMnemonic(InStringGet(7));
        // The old controls go first, since a rebuild adds the whole set again under the same ids.
        DnDlgRemoveAll(this);
        DnDlgAdd(this, {DnCtlFill({0, 0, int32_t(kWidth), int32_t(kHeight)}, kFolderFace),
                        DnCtlLabel(kItemLocation, {12, 12, 400, 28}, kFolderText, 0, location.c_str()),
                        DnCtlFill({12, 30, 400, 52}, 0xFFFFFFFF), DnCtlFrame({12, 30, 400, 52}, 0xFF404040),
                        DnCtlLabel(kItemPath, {16, 32, 398, 50}, kFolderText, kDnFontVCenter, Shown(proposal).c_str()),
                        DnCtlLabel(kItemFolders, {12, 62, 400, 78}, kFolderText, 0, folders.c_str()),
                        DnCtlFrame({12, 80, 400, 348}, 0xFF404040),
                        DnCtlLabel(0, {16, 82, 398, 104}, kFolderText, kDnFontBold | kDnFontVCenter, Shown(dir).c_str()),
                        DnCtlButton(kItemOk, {416, 30, 508, 54}, kFolderFace, kFolderText, kDnFontVCenter, ok.c_str()),
                        DnCtlButton(kItemCancel, {416, 62, 508, 86}, kFolderFace, kFolderText, kDnFontVCenter, cancel.c_str())});
        // Read again on each layout so that link kFirstLink + i stands for names[i].
        names = Subfolders(dir);
        int32_t y = 106;
        if (dir != u"\\") {
            DnDlgAdd(this, {DnCtlLink(kUpLink, {20, y, 398, y + 22}, kLink, kLinkFocus, 0, "..")});
            y += 24;
        }
        // Folders beyond the first kRows get no link, though they stay in names.
        for (uint32_t i = 0; i < names.size() && i < kRows; ++i, y += 24)
            DnDlgAdd(this, {DnCtlLink(kFirstLink + i, {20, y, 398, y + 22}, kLink, kLinkFocus, 0,
                                      Narrow(names[i]).c_str())});
        // The two arrays run in parallel: kItemOk at index 2 goes with string 6, the same string
        // its button was built from. The count passed below must match their length.
        static constexpr uint32_t kItems[] = {kItemLocation, kItemFolders, kItemOk, kItemCancel};
        static constexpr uint32_t kTexts[] = {1, 2, 6, 7};
        InSetDialogTexts(this, 4, kItems, kTexts);
        // OK is the first tab stop and so the default: a user who only
        // presses Enter takes the proposal.
        OsWindowRepaint(this);
    }

    void OnControl(uint32_t id) override {
        if (id == kItemOk) {
            char16_t path[kOsMaxPath];
            // The check works on a copy. Its buffer becomes the proposal only when the check
            // succeeds; otherwise done stays 0 and the window remains open.
            StrCopyW(path, proposal.c_str(), kOsMaxPath);
            if (InFolderCheck(this, kOsMaxPath, path)) {
                proposal = path;
                done = 1;
            }
        } else if (id == kItemCancel) {
            done = 2;
        } else if (id == kUpLink || (id >= kFirstLink && id - kFirstLink < names.size())) {
            // names[id - kFirstLink] is still the list shown on screen, because the new dir is not
            // listed until Layout runs.
            dir = id == kUpLink ? ParentOf(dir) : Join(dir, names[id - kFirstLink].c_str());
            proposal = Join(dir, InGetDisplayName());
            pendingLayout = true;
        }
    }

    void OnIdle() override {
        // The controls are rebuilt outside their own click handling.
        if (pendingLayout) {
            // Cleared before the rebuild, so one click causes one rebuild.
            pendingLayout = false;
            Layout();
        }
        DnDlg::OnIdle();
    }

    std::u16string dir;
    std::u16string proposal;
    std::vector<std::u16string> names;
    // 0 while the user is choosing, 1 after an accepted OK, 2 after Cancel.
    uint32_t done = 0;
    bool pendingLayout = false;
};

}  // namespace

// inOut supplies the first proposal and receives the chosen path, cut to size characters. It is
// left untouched when the result is 0.
uint32_t DnChooseFolder(uint32_t size, char16_t *inOut) {
    auto *dialog = new DnFolderDialog(inOut);
    // The loop also ends when the pump returns false. done is then still 0, which counts as not
    // accepted.
    while (!dialog->done && OsWindowPump(1)) {
    }
    const uint32_t accepted = dialog->done == 1;
    if (accepted)
        StrCopyW(inOut, dialog->proposal.c_str(), size);
    delete dialog;
    return accepted;
}

void DnSetItemText(void *window, uint32_t item, const char16_t *text) {
    auto *dialog = static_cast<DnDlg *>(window);
    // An item without a control is ignored here, because DnDlgSetText needs a control with that
    // id.
    if (!dialog || !DnDlgFind(dialog, item))
        return;
    char narrow[kOsMaxPath * 3];
    StrToUtf8(narrow, text, sizeof narrow);
    DnDlgSetText(dialog, item, WithoutMnemonic(narrow).c_str());
}

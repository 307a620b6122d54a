// The registry over two typed ini-style files (see OsReg.h).
#include "Base/os/OsReg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Log.h"
#include "Platform/PlatApi.h"

// Keeps registry keys and values in one text file per root, with no copy held between calls. A
// public call takes Lock(), has Load parse the root's file into a Hive and searches that by linear
// scan; a change edits this local copy and hands it to Save. A key handle holds just a root, a
// write flag and a path, so it stays usable after its section is gone, and a later write creates
// the section again. Load and Save share the list of refused files and must run under Lock(). Text
// is converted to UTF-8 on entry and escaped only in the file.
struct OsRegKey {
    uint32_t root;     // kRootUser or kRootMachine
    bool writable;
    std::string path;  // UTF-8, no leading or trailing "\"
};

namespace {

enum : uint32_t { kRootUser = 0, kRootMachine = 1 };

// The roots are static objects with an empty path, so a subkey's path is used as it stands under
// them. OsRegCloseKey must not delete them.
OsRegKey g_userRoot{kRootUser, true, {}};
OsRegKey g_machineRoot{kRootMachine, true, {}};

// The access bit that allows writing values.
constexpr uint32_t kSetValue = 2;
constexpr char kFileName[] = "registry.ini";
constexpr char kTypeString[] = "sz";
constexpr char kTypeDword[] = "dword";

struct Value {
    std::string name;  // decoded
    // Kept as written in the file, so a value of an unknown type survives a load and save
    // unchanged.
    std::string type;
    std::string data;  // decoded
};
struct Section {
    std::string path;  // decoded
    std::vector<Value> values;
};
using Hive = std::vector<Section>;

// Created on first use, which the language makes safe between threads, and never destroyed, so
// that a late call during exit still finds it.
OsCritSect &Lock() {
    static OsCritSect *lock = [] {
        auto *section = new OsCritSect;
        OsCritInit(section);
        return section;
    }();
    return *lock;
}

// The environment is read again on each call, so a changed variable moves the root to another file
// at once. A variable set to an empty string counts as unset.
std::string Folder(uint32_t root) {
    if (root == kRootMachine) {
        const char *folder = PlatGetEnv("VD_MACHINE_CONFIG");
        return folder && *folder ? folder : "/etc/xdg/Tolvaric/Vendral";
    }
    const char *config = PlatGetEnv("XDG_CONFIG_HOME");
    std::string base;
    if (config && *config) {
        base = config;
    } else {
        const char *home = PlatGetEnv("HOME");
        base = std::string(home && *home ? home : "/") + "/.config";
    }
    return base + "/Tolvaric/Vendral";
}

std::string ToUtf8(const char16_t *text) {
    const size_t chars = std::char_traits<char16_t>::length(text);
    // One UTF-16 unit needs at most three UTF-8 bytes, since a surrogate pair takes four for its
    // two units. Two units therefore get 7 bytes, terminator included.
    std::string out(chars * 3 + 1, '\0');
    out.resize(OsWideToAnsi(out.data(), text, static_cast<int32_t>(out.size())));
    return out;
}

bool SameName(const std::string &a, const std::string &b) {
    // The sizes must match first: strncasecmp limited to the 4 characters of "Path" would also
    // accept "PathX".
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// A key path without leading, trailing or doubled separators.
std::string NormalPath(const std::string &path) {
    std::string out;
    for (char c : path) {
        // "\Software\\X\" becomes "Software\X": a separator is dropped at the start or after
        // another, and the loop below trims the end. Lookups compare whole strings, so paths must
        // have this one form.
        if (c == '\\' && (out.empty() || out.back() == '\\'))
            continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

std::string Escape(const std::string &text) {
    std::string out;
    for (unsigned char c : text) {
        // "%" is escaped as well, so that a literal "%41" is written as "%2541" and does not come
        // back as "A". ":" needs no escape, as Load splits at the first one after "=".
        if (c == '%' || c == '=' || c == '[' || c == ']' || c == '\r' || c == '\n') {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::string Unescape(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must be present, otherwise the "%" stands for itself: "50%" stays as it is,
        // while "a%3Db" gives "a=b".
        if (text[i] == '%' && i + 2 < text.size() && isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(strtoul(text.substr(i + 1, 2).c_str(), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The file is read whole on every call; a larger one is no registry file
// (a mistake, or a link to a device) and must not exhaust memory.
constexpr size_t kMaxFileBytes = 1u << 20;

// Per root, the file refused in this run ("" when none): read as empty and
// never replaced, so nothing of the user's is lost. Under Lock(); never
// destroyed, as a registry call may come late in the exit.
std::string *Refused() {
    // Indexed by root, so the two places match kRootUser 0 and kRootMachine 1.
    static auto *refused = new std::string[2];
    return refused;
}

// A missing file is an empty hive. Any other file that cannot be read as a
// whole regular file is refused for the run: logged once, an empty hive.
Hive Load(uint32_t root) {
    Hive hive;
    const std::string path = Folder(root) + "/" + kFileName;
    std::string &refused = Refused()[root];
    // The whole path is compared, so a root moved to another folder by its variable is read again.
    // No path built here is empty, so the initial "" never matches.
    if (refused == path)
        return hive;
    std::string content;
    const uint32_t read = PlatReadSmallFile(path.c_str(), kMaxFileBytes, &content);
    // Not marked as refused, so that Save can create the file.
    if (read == kPlatReadMissing)
        return hive;
    if (read != kPlatReadOk) {
        // From here on Load skips the file, which keeps the message to one, and Save will not
        // replace it.
        refused = path;
        LogPrintf(2, "Registry: %s %s; read as empty and left unchanged in this run", path.c_str(),
                  read == kPlatReadNotRegular ? "is not a regular file"
                  : read == kPlatReadTooLarge ? "is larger than 1 MiB"
                                              : "cannot be read");
        return hive;
    }
    size_t at = 0;
    while (at < content.size()) {
        // A last line without a line feed runs to the end of the content; at then lies past the
        // size and the loop ends.
        size_t end = content.find('\n', at);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // Unescaped before it is normalized, so the section's path has the same form as the
            // one JoinPath builds for lookups.
            hive.push_back({NormalPath(Unescape(line.substr(1, line.size() - 2))), {}});
            continue;
        }
        const size_t equals = line.find('=');
        // In "Territory=dword:00000003" equals is 9 and colon 15, giving the type from 10 to 14
        // and the data from 16. Searching after "=" lets a name contain ":", and stopping at the
        // first one lets the data contain more.
        const size_t colon = line.find(':', equals == std::string::npos ? 0 : equals);
        if (hive.empty() || equals == std::string::npos || colon == std::string::npos)
            continue;  // not a value line of a section: ignored
        hive.back().values.push_back(
            {Unescape(line.substr(0, equals)), line.substr(equals + 1, colon - equals - 1), Unescape(line.substr(colon + 1))});
    }
    return hive;
}

// Replaces the file whole: a reader sees the old content or the new one.
bool Save(uint32_t root, const Hive &hive) {
    const std::string folder = Folder(root);
    // Load gave an empty hive for a refused file, so writing it back would wipe what the file
    // holds.
    if (Refused()[root] == folder + "/" + kFileName)
        return false;
    if (!PlatMakePrivateFolders(folder.c_str()))
        return false;
    std::string content;
    for (const Section &section : hive) {
        // A section without values still writes its header, which is how an empty key lasts.
        content += "[" + Escape(section.path) + "]\n";
        for (const Value &value : section.values)
            content += Escape(value.name) + "=" + value.type + ":" + Escape(value.data) + "\n";
    }
    const std::string path = folder + "/" + kFileName;
    return PlatReplaceSmallFile(path.c_str(), content.data(), content.size());
}

// The first match wins. The pointer leads into the hive's vector and is valid only until sections
// are added or removed.
Section *FindSection(Hive &hive, const std::string &path) {
    for (Section &section : hive) {
        if (SameName(section.path, path))
            return &section;
    }
    return nullptr;
}

bool HasSubKeys(const Hive &hive, const std::string &path) {
    // The trailing separator keeps "AB" from counting as a key below "A". With an empty path the
    // prefix is empty, and each section with a non-empty path counts.
    const std::string prefix = path.empty() ? "" : path + "\\";
    for (const Section &section : hive) {
        if (section.path.size() > prefix.size() && SameName(section.path.substr(0, prefix.size()), prefix))
            return true;
    }
    return false;
}

Value *FindValue(Section *section, const std::string &name) {
    // Taking null lets callers pass the result of FindSection straight on.
    if (!section)
        return nullptr;
    for (Value &value : section->values) {
        if (SameName(value.name, name))
            return &value;
    }
    return nullptr;
}

std::string JoinPath(const OsRegKey *parent, const char16_t *subKey) {
    ASSERT(subKey);
    const std::string sub = ToUtf8(subKey);
    // An empty subKey names the parent itself, as NormalPath trims the separator that is left at
    // the end.
    return NormalPath(parent->path.empty() ? sub : parent->path + "\\" + sub);
}

OsRegKey *NewKey(uint32_t root, bool writable, std::string path) {
    // Allocated for the caller, who releases it with OsRegCloseKey.
    return new OsRegKey{root, writable, std::move(path)};
}

// Sets one value of the key's section (created when missing) and saves.
void WriteValue(OsRegKey *key, const char16_t *valueName, const char *type, std::string data) {
    ASSERT(valueName);
    if (!key || !key->writable)
        return;
    OsCritLock lock(&Lock());
    Hive hive = Load(key->root);
    Section *section = FindSection(hive, key->path);
    if (!section) {
        hive.push_back({key->path, {}});
        // Taken after the push_back, which may move the sections.
        section = &hive.back();
    }
    const std::string name = ToUtf8(valueName);
    // An existing value takes the new type along with the data but keeps the spelling of its name.
    if (Value *value = FindValue(section, name)) {
        value->type = type;
        value->data = std::move(data);
    } else {
        section->values.push_back({name, type, std::move(data)});
    }
    Save(key->root, hive);
}

}  // namespace

OsRegKey *const kOsRegCurrentUser = &g_userRoot;
OsRegKey *const kOsRegLocalMachine = &g_machineRoot;

OsRegKey *OsRegCreateKey(OsRegKey *root, const char16_t *subKey, uint32_t access) {
    ASSERT(root);
    const std::string path = JoinPath(root, subKey);
    OsCritLock lock(&Lock());
    Hive hive = Load(root->root);
    // An existing key is not saved again, so it opens even where the file cannot be written. Only
    // the full path gets a section: creating "A\B" adds none for "A", which OsRegOpenKey still
    // finds through HasSubKeys.
    if (!FindSection(hive, path)) {
        hive.push_back({path, {}});
        if (!Save(root->root, hive)) {
            PlatSetLastError(kErrorAccessDenied);
            return nullptr;
        }
    }
    // kOsRegKeyWrite (0x20006) contains bit 2 and gives a writable key; kOsRegKeyRead (0x20019)
    // does not.
    return NewKey(root->root, (access & kSetValue) != 0, path);
}

OsRegKey *OsRegOpenKey(OsRegKey *root, const char16_t *subKey, uint32_t access) {
    ASSERT(root);
    const std::string path = JoinPath(root, subKey);
    OsCritLock lock(&Lock());
    Hive hive = Load(root->root);
    // The root itself has an empty path and opens even when its file is missing.
    if (!path.empty() && !FindSection(hive, path) && !HasSubKeys(hive, path))
        return nullptr;
    return NewKey(root->root, (access & kSetValue) != 0, path);
}

uint32_t OsRegDeleteKey(OsRegKey *root, const char16_t *subKey) {
    ASSERT(root);
    const std::string path = JoinPath(root, subKey);
    OsCritLock lock(&Lock());
    Hive hive = Load(root->root);
    Section *section = FindSection(hive, path);
    // Tested before the missing section, so a key that exists only through the keys below it
    // reports access denied, not file not found.
    if (HasSubKeys(hive, path))
        return kErrorAccessDenied;
    if (!section)
        return kErrorFileNotFound;
    // The distance from the first element turns the pointer into an index; the hive has not
    // changed since FindSection.
    hive.erase(hive.begin() + (section - hive.data()));
    return Save(root->root, hive) ? 0 : kErrorAccessDenied;
}

void OsRegCloseKey(OsRegKey *key) {
    if (key && key != kOsRegCurrentUser && key != kOsRegLocalMachine)
        delete key;
}

uint32_t OsRegReadString(OsRegKey *key, const char16_t *valueName, uint32_t outChars, char16_t *out) {
    ASSERT(out && outChars > 0);
    ASSERT(valueName);
    out[0] = 0;
    if (!key)
        return kErrorInvalidHandle;
    OsCritLock lock(&Lock());
    Hive hive = Load(key->root);
    const Value *value = FindValue(FindSection(hive, key->path), ToUtf8(valueName));
    if (!value)
        return kErrorFileNotFound;
    // A value of another type leaves out empty but still returns 0, since the value exists.
    if (value->type == kTypeString)
        OsAnsiToWide(out, value->data.c_str(), static_cast<int32_t>(outChars));
    return 0;
}

uint32_t OsRegReadDword(OsRegKey *key, const char16_t *valueName, uint32_t *value) {
    ASSERT(valueName && value);
    *value = 0;
    if (!key)
        return 0;
    OsCritLock lock(&Lock());
    Hive hive = Load(key->root);
    const Value *found = FindValue(FindSection(hive, key->path), ToUtf8(valueName));
    // Exactly the eight digits that OsRegWriteDword writes are accepted. strtoul alone would also
    // take blanks, a sign or "0x" and stop silently at a wrong character; eight digits always fit
    // 32 bits.
    if (!found || found->type != kTypeDword || found->data.size() != 8 ||
        found->data.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return 0;
    *value = static_cast<uint32_t>(strtoul(found->data.c_str(), nullptr, 16));
    return 1;
}

void OsRegWriteString(OsRegKey *key, const char16_t *valueName, const char16_t *text) {
    ASSERT(text);
    WriteValue(key, valueName, kTypeString, ToUtf8(text));
}

void OsRegWriteDword(OsRegKey *key, const char16_t *valueName, uint32_t value) {
    // Eight digits and the terminator: 255 is written as "000000ff", padded because OsRegReadDword
    // refuses fewer digits.
    char hex[9];
    snprintf(hex, sizeof hex, "%08x", value);
    WriteValue(key, valueName, kTypeDword, hex);
}

uint32_t OsRegDeleteValue(OsRegKey *key, const char16_t *valueName) {
    ASSERT(valueName);
    if (!key)
        return kErrorInvalidHandle;
    if (!key->writable)
        return kErrorAccessDenied;
    OsCritLock lock(&Lock());
    Hive hive = Load(key->root);
    Section *section = FindSection(hive, key->path);
    Value *value = FindValue(section, ToUtf8(valueName));
    // This also covers a missing section, for which FindValue returns null, so section is valid
    // below.
    if (!value)
        return kErrorFileNotFound;
    // The section stays when its last value goes, so the key still exists.
    section->values.erase(section->values.begin() + (value - section->values.data()));
    return Save(key->root, hive) ? 0 : kErrorAccessDenied;
}

void OsRegReadSoftwareString(const char16_t *keyName, const char16_t *valueName, char16_t *out,
                             uint32_t outChars) {
    ASSERT(keyName && valueName && out && outChars > 0);
    out[0] = 0;
    const std::u16string path = std::u16string(u"Software\\") + keyName;
    OsRegKey *key = OsRegOpenKey(kOsRegLocalMachine, path.c_str(), kOsRegKeyRead);
    // The user root is tried only when the machine key does not open. A machine key that opens but
    // lacks the value ends the search with an empty result.
    if (!key)
        key = OsRegOpenKey(kOsRegCurrentUser, path.c_str(), kOsRegKeyRead);
    if (!key)
        return;
    OsRegReadString(key, valueName, outChars, out);
    OsRegCloseKey(key);
}

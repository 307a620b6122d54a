// The input script (VD_INPUT): timed input events that the program feeds
// through the host into the window-message seam, the way the desktop's own
// events come, so that a headless run is driven as a user drives it.
//
// One event a line; blank lines and lines starting with '#' are skipped:
//
//   <when> key down|up <key>   a key by its SDL name ("Tab", "Return", "A")
//   <when> key <key>           down, then up
//   <when> text <text>         typed text: the rest of the line, UTF-8
//   <when> move <x> <y>        the pointer to window pixels from the top left
//   <when> button down|up <n>  a mouse button (1 left, 2 middle, 3 right)
//   <when> click <x> <y>       move, then button 1 down and up
//   <when> click <name> [<child>...]
//                              test builds: the frame a press line would
//                              name, clicked as above at its centre where
//                              the line's frame ends: real pointer input
//                              at a control wherever its layout put it
//   <when> wheel <steps>       the wheel, positive away from the user
//   <when> store               test builds: the pre-game opens the store
//   <when> press <name> [<child>...]
//                              test builds: the shown frame of that name, or
//                              the child of it the child ids lead to, tells
//                              its parent it was clicked, as a clicked
//                              control does, at the next frame's start as a
//                              fed click arrives: for a control whose size
//                              comes from texts the test world does not serve
//
// <when> is a trigger: a frame number from 1, <name>+<frames> for that
// many frames after a shown frame of that name first appears, or
// <name>-<frames> for that many after the last one shown has gone
// (UiTrigger).
// The events of a line are fed at the end of its frame, after that frame's
// capture, lines of one frame in their order.
#include <cstdlib>
#include <cstring>

#include "Ui/UiInt.h"

namespace {

// The next word at *p (spaces skipped); empty at the end of the line.
std::string Word(const char **p) {
    while (**p == ' ' || **p == '\t')
        ++*p;
    const char *start = *p;
    while (**p && **p != ' ' && **p != '\t')
        ++*p;
    return std::string(start, size_t(*p - start));
}

bool Number(const std::string &word, int32_t *out) {
    if (word.empty() || word.size() > 9)
        return false;
    char *end = nullptr;
    const long v = strtol(word.c_str(), &end, 10);
    if (*end)
        return false;
    *out = int32_t(v);
    return true;
}

#if VD_TEST_BUILD
// A frame's name, then the child ids down from it, kept as one
// space-separated text.
bool FramePath(const char **p, std::string *path) {
    *path = Word(p);
    if (path->empty())
        return false;
    int32_t child = 0;
    for (std::string word = Word(p); !word.empty(); word = Word(p)) {
        if (!Number(word, &child))
            return false;
        *path += ' ' + word;
    }
    return true;
}
#endif

bool ParseEvents(const char *p, std::vector<UiInputEvent> *out) {
    using Kind = UiInputEvent::Kind;
    const std::string what = Word(&p);
    UiInputEvent e;
    if (what == "text") {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            return false;
        e.kind = Kind::kText;
        e.text = p;
        out->push_back(e);
        return true;
    }
    if (what == "key") {
        std::string a = Word(&p);
        const std::string b = Word(&p);
        const bool updown = (a == "down" || a == "up") && !b.empty();
        const std::string key = updown ? b : a;
        if (key.empty() || (!updown && !b.empty()) || !Word(&p).empty())
            return false;
        e.text = key;
        if (!updown || a == "down") {
            e.kind = Kind::kKeyDown;
            out->push_back(e);
        }
        if (!updown || a == "up") {
            e.kind = Kind::kKeyUp;
            out->push_back(e);
        }
        return true;
    }
#if VD_TEST_BUILD
    if (what == "click") {
        // A name first (a trigger's name never starts with a digit): the
        // frame's path as a press keeps it.
        const char *at = p;
        const std::string first = Word(&at);
        if (!first.empty() && (first[0] < '0' || first[0] > '9')) {
            if (!FramePath(&p, &e.text))
                return false;
            e.kind = Kind::kClickFrame;
            out->push_back(e);
            return true;
        }
    }
#endif
    if (what == "move" || what == "click") {
        if (!Number(Word(&p), &e.x) || !Number(Word(&p), &e.y) || !Word(&p).empty() || e.x < 0 || e.y < 0)
            return false;
        e.kind = Kind::kMove;
        out->push_back(e);
        if (what == "click") {
            e.x = 1;
            e.kind = Kind::kButtonDown;
            out->push_back(e);
            e.kind = Kind::kButtonUp;
            out->push_back(e);
        }
        return true;
    }
    if (what == "button") {
        const std::string a = Word(&p);
        if ((a != "down" && a != "up") || !Number(Word(&p), &e.x) || e.x < 1 || e.x > 5 || !Word(&p).empty())
            return false;
        e.kind = a == "down" ? Kind::kButtonDown : Kind::kButtonUp;
        out->push_back(e);
        return true;
    }
#if VD_TEST_BUILD
    if (what == "store") {
        if (!Word(&p).empty())
            return false;
        e.kind = Kind::kStore;
        out->push_back(e);
        return true;
    }
    if (what == "press") {
        if (!FramePath(&p, &e.text))
            return false;
        e.kind = Kind::kPress;
        out->push_back(e);
        return true;
    }
#endif
    if (what == "wheel") {
        if (!Number(Word(&p), &e.x) || e.x == 0 || !Word(&p).empty())
            return false;
        e.kind = Kind::kWheel;
        out->push_back(e);
        return true;
    }
    return false;
}

}  // namespace

uint32_t UiTriggerParse(const char **text, UiTrigger *out) {
    const char *p = *text;
    UiTrigger t;
    const auto nameChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    const char *start = p;
    while (nameChar(*p))
        ++p;
    const bool named = *p == '+' || *p == '-';
    if (named) {
        t.gone = *p == '-';
        if (p == start || (*start >= '0' && *start <= '9'))
            return 0;
        t.name.assign(start, size_t(p - start));
        ++p;
    } else {
        p = start;
    }
    uint64_t n = 0;
    const char *digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + uint64_t(*p - '0');
        if (n > 0xFFFFFFFFu)
            return 0;
    }
    // A frame number counts from 1; frames after a name may be 0.
    if (p == digits || (!named && n == 0))
        return 0;
    t.frames = uint32_t(n);
    *out = std::move(t);
    *text = p;
    return 1;
}

uint32_t UiInputParse(const std::string &script, std::vector<UiInputLine> *out, uint32_t *badLine) {
    out->clear();
    *badLine = 0;
    uint32_t number = 0;
    size_t from = 0;
    while (from < script.size()) {
        size_t end = script.find('\n', from);
        if (end == std::string::npos)
            end = script.size();
        std::string line = script.substr(from, end - from);
        from = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const char *p = line.c_str();
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p || *p == '#')
            continue;
        UiInputLine parsed;
        if (!UiTriggerParse(&p, &parsed.at) || (*p != ' ' && *p != '\t') || !ParseEvents(p, &parsed.events)) {
            out->clear();
            *badLine = number;
            return 0;
        }
        out->push_back(std::move(parsed));
    }
    return 1;
}

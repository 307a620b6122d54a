// A UI message named beside the catalogue, and a procedure that casts its
// value word by hand.
#include <cstdint>

inline constexpr uint32_t UI_MSG_STRAY = 0x10000001;
constexpr uint32_t kStrayUiMsgNotice = 0x10000145;
constexpr uint32_t kUiMsgBaseLike = 0x10000000;  // a base, not a message

struct Record {
    uint32_t word;
};

uintptr_t Proc(uint32_t, uintptr_t value, void *) {
    return reinterpret_cast<const Record *>(value)->word;  // a comment may say reinterpret_cast<T *>(value)
}

void Post(uint32_t, uintptr_t);

void Send(const Record &record) {
    Post(UI_MSG_STRAY, reinterpret_cast<uintptr_t>(&record));
}

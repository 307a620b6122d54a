// The text state of a context and its pool of word buffers.
#include <mutex>
#include <new>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Prop.h"
#include "Text/textint.h"

namespace {

void FreeBuffer(CList<TextBuffer> *list, TextBuffer *buffer) {
    ListUnlink(list, buffer);
    buffer->~TextBuffer();
    MemFree(buffer);
}

void FreeRequest(CList<TextRequest> *list, TextRequest *request) {
    ListUnlink(list, request);
    request->~TextRequest();
    MemFree(request);
}

// Slot 6's destroy function: requests still pending are dropped without
// their callbacks.
void DestroyContext(void *value) {
    auto *context = static_cast<TextContext *>(value);
    while (TextRequest *request = ListFirst(&context->requestsInUse)) {
        HashRemove(&context->requestHash, request);
        FreeRequest(&context->requestsInUse, request);
    }
    while (TextRequest *request = ListFirst(&context->requestsFree))
        FreeRequest(&context->requestsFree, request);
    ASSERTMSG(ListIsEmpty(&context->requestHash.all), "textint: requests left in the request hash");
    TextCacheDestroy(&context->cache);
    while (TextBuffer *buffer = ListFirst(&context->inUse))
        FreeBuffer(&context->inUse, buffer);
    while (TextBuffer *buffer = ListFirst(&context->freeBuffers))
        FreeBuffer(&context->freeBuffers, buffer);
    context->~TextContext();
    MemFree(context);
}

}  // namespace

// Made on first use rather than by a create function, so contexts made
// before the text system was first used get theirs too; the destroy function
// is registered once, before the first state exists.
TextContext *TextGetContext() {
    ASSERTMSG(PropGetContext(), "TextApi: no current context");
    static std::once_flag once;
    std::call_once(once, [] { PropRegisterDestroy(kTextPropSlot, DestroyContext); });
    auto *context = static_cast<TextContext *>(PropGet(kTextPropSlot));
    if (!context) {
        void *block = MemAlloc(sizeof(TextContext), kMemZero, "TextApi", __LINE__);
        context = new (block) TextContext;
        PropSet(kTextPropSlot, context);
    }
    return context;
}

TextBuffer *TextBufferTake(TextContext *context) {
    TextBuffer *buffer = ListFirst(&context->freeBuffers);
    if (buffer) {
        ASSERT(context->freeCount != 0);
        --context->freeCount;
    } else {
        buffer = new (MemAlloc(sizeof(TextBuffer), kMemZero, "TextApi", __LINE__)) TextBuffer;
    }
    ListPushBack(&context->inUse, buffer);
    ++context->handedOut;
    buffer->words.count = 0;
    return buffer;
}

void TextBufferReleaseAll() {
    TextContext *context = TextGetContext();
    // The buffers used last come first for reuse: their storage is warm.
    while (TextBuffer *buffer = ListFirst(&context->inUse))
        ListPushFront(&context->freeBuffers, buffer);
    context->freeCount += context->handedOut;
    context->handedOut = 0;
    while (context->freeCount > kTextPoolKeep) {
        FreeBuffer(&context->freeBuffers, ListLast(&context->freeBuffers));
        --context->freeCount;
    }
}

// List splicing: the one list operation too long to inline.
#include "Base/rtl/List.h"

namespace list_detail {

void Splice(CListBase *destination, CListBase *source, void *endElement, void *startElement, uint32_t where,
            void *reference) {
    ASSERT(destination->offset != kListOffsetUnset);
    ASSERT(destination->offset == source->offset);
    ASSERT(destination != source);
    ASSERT(where == kListBefore || where == kListAfter);
    // The same element as start and end would take the source head along.
    ASSERT(!endElement || endElement != startElement);
    const uintptr_t offset = source->offset;

    // The run to move is N..P: the links strictly between start and end.
    CListLink *end = LinkOrHead(source, endElement);
    CListLink *start = LinkOrHead(source, startElement);
    CListLink *first = start->next;
    if (first == end)
        return;
    CListLink *last = ListLinkNeighborChecked(end, offset);
    ASSERT(end->prev != 0 && first->prev != 0);

    // The destination gap lies between the links before and after.
    CListLink *after;
    CListLink *before;
    if (where == kListBefore) {
        after = LinkOrHead(destination, reference);
        before = ListLinkNeighborChecked(after, offset);
    } else {
        before = LinkOrHead(destination, reference);
        after = before->next;
    }

    const uintptr_t startOwner = first->prev;
    last->next = after;
    first->prev = after->prev;
    before->next = first;
    after->prev = end->prev;
    end->prev = startOwner;
    start->next = end;
}

}  // namespace list_detail

"""Party cycling, written from the rule of the cycling keys: from the start
place (count when the start is not in the party) one step in the direction,
wrapping (forward after count - 1 or from count to 0; backward before 0 or
from count to count - 1), that place remembered as the first; unless the
own character is a ghost, members whose agent is not valid are stepped over,
and coming back to the first place chooses nobody (-1). Prints random
parties, one a line: count start forward ghost valid... chosen."""
import random

random.seed(11)


def step(p, count, forward):
    if forward:
        return 0 if p + 1 >= count else p + 1
    return count - 1 if p == 0 or p >= count else p - 1


def cycle(valid, start, forward, ghost):
    count = len(valid)
    if count == 0:
        return -1
    first = step(start, count, forward)
    p = first
    while not ghost and not valid[p]:
        p = step(p, count, forward)
        if p == first:
            return -1
    return p


for _ in range(600):
    count = random.randint(0, 12)
    valid = [random.random() < 0.6 for _ in range(count)]
    start = random.randint(0, count)
    forward = random.randint(0, 1)
    ghost = int(random.random() < 0.2)
    print(count, start, forward, ghost, *[int(v) for v in valid], cycle(valid, start, forward, ghost))

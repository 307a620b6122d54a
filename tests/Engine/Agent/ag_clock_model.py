# The display clock written from the agent tracking and message rules: the
# clock scaler in 32nds with its remainder, the stall messages 12 and 13, and
# the server time message with its jump rules. Reads one event a line
# ("f ms": a frame, "t ms": a server time message) and prints, after each,
# the server clock, the display clock, the offset and the message sent
# (0 when none).
import sys

M = 0xFFFFFFFF


def i32(v):
    v &= M
    return v - (1 << 32) if v & 0x80000000 else v


server = display = offset = since = prev = rem = 0
for line in open(sys.argv[1]):
    kind, value = line.split()
    value = int(value)
    sent = 0
    if kind == 'f':
        since = min(since + value, M)
        if since >= 3250:
            f = 0
        elif since >= 1250:
            f = 32 - (since - 1250) * 32 // 2000
        elif offset > 250:
            f = 33
        elif offset < -50:
            f = 31
        else:
            f = 32
        scaled = value * f + rem
        rem = scaled % 32
        display = (display + scaled // 32) & M
        if prev < 1250 <= since:
            sent = 12
        elif prev >= 1250 > since:
            sent = 13
        prev = since
    else:
        server = (server + value) & M
        since = 0
        offset = i32(server - display)
        if offset < -10000:
            display = (display + 0x7FFFFFFF) & M
            offset = 0
        if offset > 1000:
            display = (display + offset) & M
            offset = 0
    print(server, display, offset, sent)

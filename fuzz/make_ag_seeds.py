#!/usr/bin/env python3
# Seeds of the agent message fuzz target (AgMsgFuzz.cpp): valid steps of
# each order on the spawned agents 1-4, frames, a moving spawn, removals and
# a few malformed fields. Writes fuzz/corpus/AgMsg/<name>.
import os
import struct
import sys

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus', 'AgMsg')
os.makedirs(out, exist_ok=True)
INF = float('inf')


def f(v):
    return struct.pack('<f', v)


def u(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def msg(code, agent=None, body=b''):
    head = bytes([code - 31])
    if agent is not None:
        head += bytes([agent])
    return head + body


def frame(n=1):
    return bytes([0xF0 + n])


def spawn(agent, x, moving=False):
    # Fields after the id: key, type, flags, pos, plane, facing, mode, speed,
    # modifier, radius, group, group radius, move end, rotation end, motion
    # start, detours, velocity, goal, goal plane, followed, destination,
    # destination plane.
    end = 3000 if moving else 0
    goal = (x + 300, 1000.0) if moving else (INF, INF)
    return msg(33, agent, u(0x42) + u(1) + u(1) + f(x) + f(1000) + u(0) + f(1) + f(0) + u(0) + f(200) + f(1) +
               f(10) + u(0) + f(0) + u(end) + u(0) + u(0) + u(0) + f(100 if moving else 0) + f(0) + f(goal[0]) +
               f(goal[1]) + u(0) + u(0) + f(goal[0]) + f(goal[1]) + u(0))


seeds = {
    'time': msg(31, None, u(100)) + frame(2) + msg(31, None, u(5000)) + frame(3) + msg(32, None, u(70000)),
    'move': msg(42, 1, f(1500) + f(1200) + u(0) + u(0)) + msg(31, None, u(500)) + frame(15) * 10 +
            msg(43, 2, f(3000) + f(900) + u(0) + u(0) + u(1)) + msg(31, None, u(2000)) + frame(15) * 20,
    'orders': msg(44, 3, f(0.5) + u(2)) + msg(42, 3, f(3500) + f(1000) + u(0) + u(0)) + msg(47, 4, f(1.0) + f(2.0)) +
              msg(38, 1, f(0) + f(1) + u(7)) + msg(39, 1, u(3)) + msg(40, 2, f(50)) + msg(48, 2, u(9)) +
              msg(46, 4) + msg(41, 3) + msg(37, 1, u(5)) + msg(36, 2, u(0)) + msg(35, 1, u(8)) + msg(45, 2, f(10) + f(10) + u(0)) +
              msg(31, None, u(300)) + frame(15) * 5,
    'spawn_remove': spawn(5, 5000, True) + spawn(6, 6000) + msg(31, None, u(1000)) + frame(10) * 8 + msg(34, 5) +
                    frame(1) + msg(35, 0, u(0)) + frame(1),
    'malformed': msg(33, 1, u(1) + u(9)) + msg(42, 1, f(float('nan')) + f(1) + u(0) + u(0)) +
                 msg(47, 2, f(4.0) + f(0)) + msg(40, 3, f(-1)) + msg(44, 4, f(2) + u(99)) + msg(31, None, u(0x80000000)) +
                 msg(45, 1, f(INF) + f(INF) + u(0)) + msg(38, 2, f(0) + f(0) + u(2)) + frame(4),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as fh:
        fh.write(data)
print('wrote %d seeds to %s' % (len(seeds), out), file=sys.stderr)

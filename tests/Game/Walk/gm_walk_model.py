#!/usr/bin/env python3
"""A model of the walking control written from its description: reads input
scripts (one event a line: "ms op args...", scripts separated by lines
"== name") and prints, per script, the orders and camera requests the
control gives, one a line.

World of the scripts: the character stands where "pos" puts it; its facing
is what the control last set (first (1, 0)); the camera looks along "view";
a screen point (x, y) casts the ray from (x, y, 0) to (x, y, 100) and hits
the ground at (x, y) on plane 0 unless "nohit" is in force; a key action
is physically down between its "kd" and its "ku"; the tap timers fire when
the clock reaches them, before the event at that time."""
import ctypes
import ctypes.util
import math
import struct
import sys

# The C library's single-precision functions: a unit facing sits on the
# fast root's bucket edge (squared length 1), so the model turns in the
# same precision as the control does.
_libm = ctypes.CDLL(ctypes.util.find_library("m"))
for _name in ("cosf", "sinf", "atan2f"):
    getattr(_libm, _name).restype = ctypes.c_float
_libm.cosf.argtypes = [ctypes.c_float]
_libm.sinf.argtypes = [ctypes.c_float]
_libm.atan2f.argtypes = [ctypes.c_float, ctypes.c_float]

INF = float("inf")


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def bits(v):
    return struct.unpack("<I", struct.pack("<f", v))[0]


def from_bits(b):
    return struct.unpack("<f", struct.pack("<I", b & 0xFFFFFFFF))[0]


def bucket_top(j):
    m = 1.0 + ((j % 128) + 1) / 128.0
    return m if j >= 128 else 2.0 * m


RSQRT = [(bits(1.0 / math.sqrt(bucket_top(j))) - (0x3F000000 if j >= 128 else 0x3E800000)) & 0xFFFFFFFF
         for j in range(256)]


def fast_rsqrt(x):
    a = bits(x)
    return from_bits(RSQRT[(a >> 16) & 0xFF] - ((a >> 24) << 23) + 0x5E800000)


def normalise(x, y):
    # single precision, as the control computes: the fast root's buckets
    # split at exact powers of two
    x, y = f32(x), f32(y)
    n = f32(f32(x * x) + f32(y * y))
    if not (n >= 1e-12) or math.isinf(n):
        return None
    r = fast_rsqrt(n)
    return (f32(x * r), f32(y * r))


def ramp(held):
    if held < 0.5:
        return 0.425
    if held < 0.75:
        return 0.565
    if held < 1.0:
        return 0.752
    return 1.0


def resend_due(elapsed, change2):
    if elapsed < 250:
        return False
    if elapsed < 500:
        return change2 >= 0.268
    return change2 >= 0.0003


class Walk:
    def __init__(self, out):
        self.out = out
        self.now = 0
        self.player = 1
        self.double_tap = False
        self.suppressed = False
        self.keys = dict(auto=0, fwd=0, back=0, sl=0, sr=0, tl=0, tr=0)
        self.taps = [0] * 7
        self.last_send = 0
        self.vec = (0.0, 0.0)
        self.last_target = (0.0, 0.0, 0)
        self.buttons = 0
        self.point = (0.0, 0.0)
        self.press = 0
        self.steering = False
        self.turn_req = False
        self.turn_tick = 0
        self.vec_active = False
        self.vec_send = 0
        self.last_o = self.last_u = 0
        self.last_m = 0.0
        self.last_rate = 0.0
        self.hold = 0.0
        self.walk_cam = False
        # the world
        self.pos = (0.0, 0.0)
        self.facing = (1.0, 0.0)
        self.view = (0.0, 1.0, 0.5)
        self.motion = False
        self.look = False
        self.hit = True
        self.down = set()
        self.timers = []  # (due, slot)

    # --- the world's side
    def emit(self, *words):
        self.out.append(" ".join(str(w) for w in words))

    def set_vector(self, f):
        f = (f32(f[0]), f32(f[1]))
        self.facing = f
        self.emit("vec", "%.6f" % f[0], "%.6f" % f[1])

    def cam(self, i, v):
        self.emit("cam", i, 1 if v else 0)

    def timer_add(self, slot):
        self.timers.append((self.now + 200, slot))
        self.emit("timer", slot)

    def timer_remove(self, slot):
        for i, t in enumerate(self.timers):
            if t[1] == slot:
                del self.timers[i]
                break
        self.emit("untimer", slot)

    def ground(self, p):
        return (p[0], p[1], 0) if self.hit else None

    # --- the control
    def set_rate(self, r):
        if r != self.last_rate:
            self.last_rate = r
            self.emit("turn", "%.6f" % r)

    def stop(self):
        self.last_target = (INF, INF, 0)
        self.emit("stop")

    def move_to(self, p):
        if p == self.last_target:
            return
        self.last_target = p
        self.emit("to", "%.4f" % p[0], "%.4f" % p[1], p[2])

    def send_direction(self, d, dist, o, u, send):
        unit = normalise(*d)
        if unit is None:
            return
        tx = f32(self.pos[0] + unit[0] * dist)
        ty = f32(self.pos[1] + unit[1] * dist)
        lt = self.last_target
        if lt[2] == -1 and abs(tx - lt[0]) < 1e-3 and abs(ty - lt[1]) < 1e-3:
            return
        if send:
            self.last_target = (tx, ty, -1)
        self.emit("dir", "%.6f" % unit[0], "%.6f" % unit[1], o, "%.1f" % dist, u, 1 if send else 0)

    def heading(self):
        return normalise(self.view[0], self.view[1])

    def face_camera(self):
        h = self.heading()
        if h is not None:
            self.set_vector(h)

    def resume(self):
        self.suppressed = False

    def key_down(self, a):
        k = self.keys
        if a not in (145, 146, 162, 163, 172, 177, 173, 183):
            return
        if a == 145:
            k["sl"], k["sr"] = 1, 0
        elif a == 146:
            k["sr"], k["sl"] = 1, 0
        elif a == 162:
            k["tl"], k["tr"] = 1, 0
        elif a == 163:
            k["tr"], k["tl"] = 1, 0
        elif a == 172:
            second = False
            if self.double_tap:
                if self.taps[2]:
                    self.turn_around()
                    second = True
                else:
                    self.taps[2] = 1
                    self.timer_add(2)
            if not second:
                k["back"], k["auto"], k["fwd"] = 1, 0, 0
        elif a == 177:
            self.turn_around()
        elif a == 173:
            if self.double_tap:
                if self.taps[1]:
                    self.timer_remove(1)
                    k["auto"], k["back"], k["fwd"] = 1, 0, 0
                else:
                    self.timer_add(1)
                    k["fwd"], k["auto"], k["back"] = 1, 0, 0
                self.taps[1] = 0 if self.taps[1] else 1
            else:
                k["fwd"], k["auto"], k["back"] = 1, 0, 0
        elif a == 183:
            k["auto"], k["back"], k["fwd"] = 1 - k["auto"], 0, 0
        self.resume()

    def key_up(self, a):
        k = self.keys
        opp = {145: ("sl", "sr", 146), 146: ("sr", "sl", 145), 162: ("tl", "tr", 163), 163: ("tr", "tl", 162),
               172: ("back", "fwd", 173), 173: ("fwd", "back", 172)}
        if a in opp:
            own, other, other_action = opp[a]
            k[own] = 0
            k[other] = 1 if other_action in self.down else 0

    def tap_timer(self, slot):
        if self.double_tap:
            self.taps[slot] = 0

    def turn_around(self):
        if self.taps[2]:
            self.taps[2] = 0
            self.timer_remove(2)
        if self.buttons & 7:
            return
        self.turn_req = True
        self.turn_tick = self.now or 1

    def click(self, p):
        self.suspend()
        self.resume()
        self.buttons |= 1
        self.point = p
        self.press = self.now or 1
        self.turn_req, self.turn_tick = False, 0
        self.keys["auto"] = 0
        g = self.ground(p)
        if g is None:
            return
        self.emit("mark", "%.4f" % g[0], "%.4f" % g[1], g[2])
        self.move_to(g)

    def steer_begin(self):
        self.resume()
        self.buttons |= 1
        self.point = (0.0, 0.0)
        self.press = 0
        self.turn_req, self.turn_tick = False, 0
        self.keys["auto"] = 0

    def mouse_move(self, p):
        dx, dy = p[0] - self.point[0], p[1] - self.point[1]
        if dx * dx + dy * dy < 0.001:
            return
        self.point = p
        if self.buttons & 1:
            if not self.press:
                self.press = self.now or 1
            self.resume()
            self.keys["auto"] = 0

    def end_steering(self):
        if self.steering:
            self.steering = False
            self.face_camera()
            self.cam(6, 0)
            self.stop()

    def mouse_buttons(self, flags, pressed):
        # the frame system's bits: 1 left, 2 right, 4 middle
        self.buttons = (self.buttons & 1) | (flags & 6)
        if pressed:
            self.resume()
        elif self.suppressed:
            return
        if not (self.buttons & 6):
            return
        self.end_steering()

    def steer_end(self):
        self.point = (0.0, 0.0)
        self.buttons &= ~1
        self.press = 0
        if not self.suppressed:
            self.end_steering()

    def suspend(self):
        self.suppressed = True
        self.keys["auto"] = 0
        self.tick(0.0)

    def go_to(self, p):
        self.suspend()
        self.move_to(p)

    def towards_target(self):
        lt = self.last_target
        d = normalise(lt[0] - self.pos[0], lt[1] - self.pos[1]) if not math.isinf(lt[0]) else None
        return d if d is not None else (0.0, 0.0)

    def tick(self, dt):
        now = self.now
        suppressed = self.suppressed
        moving = False
        k = self.keys
        if (self.buttons & 7) == 1 and self.press:
            if now - self.press >= 750 or (self.steering and now - self.press >= 100):
                g = self.ground(self.point) if not suppressed else None
                if g is not None:
                    self.send_direction((g[0] - self.pos[0], g[1] - self.pos[1]), 768.0, 1, 0, True)
                if not self.steering:
                    self.cam(6, 1)
                self.steering = True
                self.press = now or 1
        elif self.turn_req:
            self.turn_req = False
            h = self.heading()
            if h is not None:
                f = (-h[0], -h[1])
                self.set_rate(0.0)
                self.send_direction(f, 2.0, 1, 0, True)
                self.set_vector(f)
        elif self.vec_active or self.vec != (0.0, 0.0):
            nonzero = self.vec != (0.0, 0.0)
            if not suppressed and nonzero and (self.vec_send == 0 or now - self.vec_send >= 16):
                a = f32(f32(_libm.atan2f(self.vec[1], self.vec[0]) - f32(1.5707964)) +
                        _libm.atan2f(self.view[1], self.view[0]))
                self.send_direction((_libm.cosf(a), _libm.sinf(a)), 768.0, 1, 0, True)
                self.vec_send = now
            if not self.vec_active:
                self.cam(3, 1)
                self.vec_active = True
            elif not nonzero:
                self.face_camera()
                self.cam(3, 0)
                self.stop()
                self.vec_active = False
                self.vec_send = 0
        else:
            strafe_mode = (self.buttons & 2) and not self.look
            o = (1 if (k["auto"] or k["fwd"] or (self.buttons & 3) == 3) else 0) - k["back"]
            u = k["sr"] - k["sl"]
            m = 0.0
            if strafe_mode:
                u += k["tr"] - k["tl"]
            elif o == 0 and k["sl"] == k["sr"] and self.motion:
                m = 0.0
            else:
                m = float(k["tl"] - k["tr"])
            if m != 0.0 and self.last_m == 0.0:
                self.emit("turntimer")
            if o == 0 and u == 0 and m == 0.0 and self.last_o == 0 and self.last_u == 0 and self.last_m == 0.0:
                return
            moving = bool(o or u or m)
            if not suppressed and (o or u) and not self.walk_cam and not self.look:
                self.face_camera()
            if m == 0.0:
                self.hold = 0.0
            elif o or u:
                m *= ramp(self.hold)
                self.hold += dt
            else:
                self.hold = INF
            if not suppressed and m != 0.0:
                step = f32(f32(f32(m) * f32(dt)) * f32(2.0943952))
                a = f32(_libm.atan2f(self.facing[1], self.facing[0]) + step)
                self.set_vector((_libm.cosf(a), _libm.sinf(a)))
            f = self.facing
            side = (u * f[1], -u * f[0])
            if o == 0:
                d = side
            elif u == 0:
                d = (o * f[0], o * f[1])
            else:
                w = 2.0 if o > 0 else 1.0
                d = normalise(o * f[0] * w + side[0], o * f[1] * w + side[1])
            if not suppressed:
                changed = m != self.last_rate
                t = self.towards_target()
                change2 = (d[0] - t[0]) ** 2 + (d[1] - t[1]) ** 2
                lt = self.last_target
                dist2 = (lt[0] - self.pos[0]) ** 2 + (lt[1] - self.pos[1]) ** 2
                send = False
                if o != self.last_o or u != self.last_u or (self.last_m != 0.0 and m == 0.0):
                    send = True
                    if changed:
                        self.set_rate(m)
                elif o or u:
                    if changed:
                        send = True
                        self.set_rate(m)
                    elif dist2 < 65536.0:
                        send = True
                    else:
                        send = resend_due(now - self.last_send, change2)
                elif changed:
                    self.set_rate(m)
                if send:
                    if o or u:
                        self.send_direction(d, 768.0, o, u, True)
                    else:
                        self.stop()
                    self.last_send = now
                else:
                    if (o or u) and now - self.last_send >= 50 and change2 >= 0.0003:
                        self.send_direction(d, 768.0, o, u, False)
                    if changed:
                        self.last_send = now
            self.last_o, self.last_u, self.last_m = o, u, m
        if self.turn_tick and now - self.turn_tick >= 500:
            self.turn_tick = 0
        wanted = bool(self.turn_tick) or moving
        if wanted != self.walk_cam:
            self.cam(4, wanted)
        self.walk_cam = wanted


def run(lines):
    out = []
    w = Walk(out)
    for line in lines:
        words = line.split()
        t = int(words[0])
        op, args = words[1], words[2:]
        while True:
            due = sorted(x for x in w.timers if x[0] <= t)
            if not due:
                break
            w.timers.remove(due[0])
            w.now = due[0][0]
            w.tap_timer(due[0][1])
        w.now = t
        nums = [float(a) for a in args]
        if op == "kd":
            w.down.add(int(nums[0]))
            w.key_down(int(nums[0]))
        elif op == "ku":
            w.down.discard(int(nums[0]))
            w.key_up(int(nums[0]))
        elif op == "tick":
            w.tick(nums[0])
        elif op == "ticks":  # count, ms between, starting now
            for i in range(int(nums[0])):
                w.now = t + i * int(nums[1])
                w.tick(nums[1] / 1000.0)
        elif op == "doubletap":
            w.double_tap = bool(nums[0])
            if not w.double_tap:
                w.taps = [0] * 7
        elif op == "vector":
            w.vec = (nums[0], nums[1])
            w.resume()
        elif op == "click":
            w.click((nums[0], nums[1]))
        elif op == "steer":
            w.steer_begin()
        elif op == "release":
            w.steer_end()
        elif op == "buttons":
            w.mouse_buttons(int(nums[0]), int(nums[1]))
        elif op == "move":
            w.mouse_move((nums[0], nums[1]))
        elif op == "pos":
            w.pos = (nums[0], nums[1])
        elif op == "view":
            w.view = (nums[0], nums[1], nums[2])
        elif op == "motion":
            w.motion = bool(nums[0])
        elif op == "look":
            w.look = bool(nums[0])
        elif op == "hit":
            w.hit = bool(nums[0])
        elif op == "autorunoff":
            w.keys["auto"] = 0
        elif op == "goto":
            w.go_to((nums[0], nums[1], 0))
        elif op == "suspend":
            w.suspend()
        else:
            raise SystemExit("unknown op " + op)
    return out


def main():
    scripts, name, cur = [], None, []
    for line in open(sys.argv[1]):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("=="):
            if name:
                scripts.append((name, cur))
            name, cur = line[2:].strip(), []
        else:
            cur.append(line)
    if name:
        scripts.append((name, cur))
    for name, lines in scripts:
        print("== " + name)
        for o in run(lines):
            print(o)


main()

#!/usr/bin/env python3
"""A model of the character doll's camera, written from its description:
the critically damped spring (w = 2 / T, the cubic e), the eye between
zoom 0 (110 units away, 7 degrees above the aim) and zoom 1 (the view's eye
height), and a light's direction (the camera direction turned about
(0, 0, -1), then tilted about the horizontal perpendicular, each a Rodrigues
rotation v cos t + (v x a) sin t + a (a . v)(1 - cos t)).

Prints, one case a line:
  S <T> <dt> <x> <t> <v>  <x'> <v'>
  E <ax> <ay> <az> <yaw> <zoom> <offset>  <ex> <ey> <ez>
  L <yaw> <turn> <tilt>  <dx> <dy> <dz>
"""
import math
import random


def spring(T, dt, x, t, v):
    w = 2.0 / T
    k = w * dt
    e = 1.0 / (1.0 + k + k * k / 2.0 + k ** 3 / 6.0)
    c = x - t
    q = (v + w * c) * dt
    return t + (c + q) * e, (v - w * q) * e


def eye(aim, yaw, zoom, offset):
    d = (-math.cos(yaw), -math.sin(yaw), 0.0)
    up = math.radians(7.0)
    e0 = [aim[i] - 110.0 * math.cos(up) * d[i] for i in range(3)]
    e0[2] -= 110.0 * math.sin(up)
    e1 = [aim[i] - 110.0 * d[i] for i in range(3)]
    e1[2] += offset
    return [e0[i] + zoom * (e1[i] - e0[i]) for i in range(3)]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def rotate(v, a, t):
    c, s = math.cos(t), math.sin(t)
    vxa = cross(v, a)
    dot = sum(a[i] * v[i] for i in range(3))
    return [v[i] * c + vxa[i] * s + a[i] * dot * (1 - c) for i in range(3)]


def light(yaw, turn, tilt):
    d = (-math.cos(yaw), -math.sin(yaw), 0.0)
    turned = rotate(d, (0.0, 0.0, -1.0), turn)
    n = math.hypot(turned[0], turned[1])
    return rotate(turned, (-turned[1] / n, turned[0] / n, 0.0), tilt)


def main():
    rng = random.Random(141)
    for _ in range(200):
        T = rng.choice([0.25, 0.5, 1.0])
        dt = rng.uniform(0.0, 0.2)
        x, t, v = rng.uniform(-50, 50), rng.uniform(-50, 50), rng.uniform(-20, 20)
        print('S', T, dt, x, t, v, *spring(T, dt, x, t, v))
    for _ in range(100):
        aim = [rng.uniform(-20, 20), rng.uniform(-20, 20), rng.uniform(-80, 0)]
        yaw = rng.uniform(-7, 7)
        zoom = rng.choice([0.0, 1.0, rng.random()])
        offset = rng.choice([0.0, -27.7])
        print('E', *aim, yaw, zoom, offset, *eye(aim, yaw, zoom, offset))
    for _ in range(100):
        yaw = rng.uniform(-7, 7)
        turn, tilt = rng.choice([(0.2538659870624542, 0.5077319741249084), (0.0, 0.0),
                                 (rng.uniform(-3, 3), rng.uniform(-1.5, 1.5))])
        print('L', yaw, turn, tilt, *light(yaw, turn, tilt))


main()

#!/usr/bin/python3
"""Prints the gamma ramp entries that the gamma tests of both back ends
expect, computed in numpy float32 steps:
v = floor(pow(i * float32(1/255), 1/g) * 65535). Arguments: the 16.16 gamma
parameters (default 0x20000 0x10000 0x8000)."""
import sys

import numpy as np

inv = np.float32(1) / np.float32(255)
params = [int(a, 0) for a in sys.argv[1:]] or [0x20000, 0x10000, 0x8000]
for gamma_param in params:
    g = np.float32(gamma_param) / np.float32(65536)
    e = np.float32(1) / g
    ramp = [int(np.floor(np.power(np.float32(i) * inv, e) * np.float32(65535))) for i in range(256)]
    print(hex(gamma_param), [ramp[i] for i in (0, 1, 64, 128, 200, 254, 255)])

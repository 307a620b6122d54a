#!/usr/bin/env python3
"""Writes MsgVectors.inc: the test key-exchange block and expected values.

The block is a 512-bit safe prime from openssl (checked with `openssl prime`,
as is (p-1)/2), generator 2, and the public value of a test key pair. The
private half is printed for the test peer only: it is a TEST KEY and keys
nothing real. The expected shared secrets and client public values come from
python's pow() and an independent copy of the exponent expansion.
Run once: python3 make_msg_vectors.py > MsgVectors.inc
"""
import os, re, secrets, subprocess, tempfile

def openssl_prime_ok(n):
    out = subprocess.run(['openssl', 'prime', str(n)], capture_output=True, text=True).stdout
    return 'is prime' in out and 'not prime' not in out

def gen_safe_prime():
    with tempfile.TemporaryDirectory() as d:
        pem = os.path.join(d, 'dh.pem')
        subprocess.run(['openssl', 'genpkey', '-genparam', '-algorithm', 'DH', '-pkeyopt', 'dh_paramgen_prime_len:512',
                        '-pkeyopt', 'dh_paramgen_generator:2', '-out', pem], check=True, capture_output=True)
        text = subprocess.run(['openssl', 'pkeyparam', '-in', pem, '-text', '-noout'], check=True,
                              capture_output=True, text=True).stdout
    hexes = re.search(r'P:\s*((?:[0-9a-f]{2}:?\s*)+)', text).group(1)
    return int(re.sub(r'[^0-9a-f]', '', hexes), 16)

def expand(seed_bytes, bits=512):
    words = [int.from_bytes(seed_bytes[i:i + 4].ljust(4, b'\0'), 'little') for i in range(0, len(seed_bytes), 4)]
    while words and words[-1] == 0:
        words.pop()
    if not words:
        words = [0]
    w = len(words)
    out = []
    for k in range((bits + 31) // 32):
        s = words[k % w]
        if k < w:
            s ^= 0x3C6EF372
        a = ((s * 48271) & 0xFFFFFFFF)
        a = (a + s // 44488) & 0xFFFFFFFF
        a %= 2**31
        b = ((a * 48271) & 0xFFFFFFFF)
        b = (b + a // 44488) & 0xFFFFFFFF
        b %= 2**31
        out.append((a & 0xFFFF) | ((b & 0xFFFF) << 16))
        words[k % w] = b
    return sum(v << (32 * i) for i, v in enumerate(out))

def hexs(b):
    return ''.join('%02x' % c for c in b)

p = gen_safe_prime()
assert p.bit_length() == 512 and openssl_prime_ok(p) and openssl_prime_ok((p - 1) // 2)
g = 2
y = secrets.randbits(511) | (1 << 510)
Y = pow(g, y, p)
block = (1).to_bytes(4, 'little') + g.to_bytes(4, 'little') + p.to_bytes(64, 'little') + Y.to_bytes(64, 'little')
print('// Written by make_msg_vectors.py. TEST KEY: the private value below keys')
print('// nothing real; it lets the test peer play the server.')
print('constexpr const char *kMsgTestParamsHex = "%s";' % hexs(block))
print('constexpr const char *kMsgTestPrivateHex = "%s";' % hexs(y.to_bytes(64, 'little')))
print('struct MsgKexRow { const char *seed; const char *clientPublic; const char *shared20; };')
print('constexpr MsgKexRow kMsgKexRows[] = {')
for seed in [bytes(range(1, 21)), bytes(20), secrets.token_bytes(20), secrets.token_bytes(12) + bytes(8)]:
    x = expand(seed)
    X = pow(g, x, p)
    n = (X.bit_length() + 31) // 32 * 4
    s = pow(Y, x, p)
    assert s == pow(X, y, p)
    print('    {"%s", "%s", "%s"},' % (hexs(seed), hexs(X.to_bytes(n, 'little')), hexs(s.to_bytes(64, 'little')[:20])))
print('};')

#!/usr/bin/env python3
"""The portal stand-in's user id and token of the road's account, as the
program derives them (LoginRoad.cpp holds the bytes this prints).

SHA-1 digests in the program's order, each 32-bit word least significant
byte first; names lower-cased as the login sends them:
user id = sha1(utf16le(account))[:16];
token = sha1(sha1(utf16le(password) + utf16le(account)) + user id)[:16].

Usage: login_ids.py [ACCOUNT PASSWORD] (default tester@vendral.test secret7).
"""
import hashlib
import sys


def digest(data):
    h = hashlib.sha1(data).digest()
    return b"".join(h[i:i + 4][::-1] for i in range(0, 20, 4))


def ids(account, password):
    account = account.lower()
    user = digest(account.encode("utf-16le"))[:16]
    token = digest(digest(password.encode("utf-16le") + account.encode("utf-16le")) + user)[:16]
    return user, token


def main():
    account, password = sys.argv[1:3] if len(sys.argv) == 3 else ("tester@vendral.test", "secret7")
    for name, value in zip(("user id", "token"), ids(account, password)):
        print(f"{name}: {{{', '.join(f'0x{b:02x}' for b in value)}}}")


if __name__ == "__main__":
    main()

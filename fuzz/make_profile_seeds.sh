#!/usr/bin/env bash
# Writes the seed corpus of the profile parser: one profile text in UTF-8,
# UTF-8 with its signature, UTF-16LE and UTF-16BE (each with the byte-order
# mark), all made by iconv from the same text. The profile tests load these
# files and require the same result from every one.
set -euo pipefail
out="$(cd "$(dirname "$0")" && pwd)/corpus/Profile"
mkdir -p "$out"
text=$(mktemp)
trap 'rm -f "$text"' EXIT
cat > "$text" <<'TEXT'
; Client settings, saved by hand in four encodings
Version = 3
[Prefs]
Name =  Grüße aus Köln  
Volume=0x40 ; in hex
List=1,,3,
Quoted="a, b ; c", "  padded  "
Emoji=😀 smile
Path=C:\Games;D:\Other
[prefs]
volume=80
	Tabbed	=	x	y	
[Empty]
[Open
Key without value
Multi="line one
line two"
TEXT
iconv -f UTF-8 -t UTF-8 "$text" > "$out/sample-utf8.ini"
(printf '\xef\xbb\xbf'; cat "$text") | iconv -f UTF-8 -t UTF-8 > "$out/sample-utf8-signature.ini"
(printf '\xef\xbb\xbf'; cat "$text") | iconv -f UTF-8 -t UTF-16LE > "$out/sample-utf16le.ini"
(printf '\xef\xbb\xbf'; cat "$text") | iconv -f UTF-8 -t UTF-16BE > "$out/sample-utf16be.ini"

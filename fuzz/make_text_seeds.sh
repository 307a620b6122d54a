#!/usr/bin/env bash
# Writes the seed corpora of the text readers. Profile: one profile text in
# UTF-8, UTF-8 with its signature, UTF-16LE and UTF-16BE (each with the
# byte-order mark), all made by iconv from the same text; the profile tests
# load these files and require the same result from every one, and a few
# short texts of the parsing rules. FileText: the same four files and the
# awkward shapes of the conversion.
set -euo pipefail
corpus="$(cd "$(dirname "$0")" && pwd)/corpus"
out="$corpus/Profile"
mkdir -p "$out" "$corpus/FileText"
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

# Short texts of the rules (UTF-16LE with the mark).
rule() { (printf '\xef\xbb\xbf'; printf '%b' "$2") | iconv -f UTF-8 -t UTF-16LE > "$out/$1"; }
rule quotes.ini 'a="x, y",z\nb=" p ;q " ,, "\r\nline"\nc=x"y,z"w ;comment\n'
rule headers.ini '[A;b]k=1\n[ Open\n==1\n=x=2\n[S];k=3\n[Never'
rule merge.ini '[Prefs]\nk=a,b,c\n[prefs]\nK=,\nk\n\rv=0x1F\nw=12abc\n'
rule unterminated.ini 'a="never closed\nb=2'
(printf 'a=1\nb=2') > "$out/no-mark.ini"

cp "$out"/sample-*.ini "$corpus/FileText/"
text_seed() { printf '%b' "$2" > "$corpus/FileText/$1"; }
text_seed empty.txt ''
text_seed one-byte.txt '\xff'
text_seed be-odd.txt '\xfe\xff\x00a\x00'
text_seed le-odd.txt '\xff\xfea\x00b'
text_seed malformed-utf8.txt 'a\xc3(\xe2\x82\xf4\x90\x80\x80\xed\xa0\x80'
text_seed zero-inside.txt 'ab\x00cd'
text_seed tail.txt 'x\xf0\x9f\x98'

#!/bin/sh
# Writes bench/data/photo.jpg, the JPEG member of the compression
# benchmark's corpus: a seeded fractal plasma with noise, written by
# ImageMagick at quality 88. Its entropy-coded bytes are near-incompressible
# yet still code a few bytes smaller, as photographs in the archive do. The
# committed file is the one measured; reruns with another ImageMagick may
# differ in bytes.
set -eu
cd "$(dirname "$0")"
convert -seed 20261214 -size 640x480 plasma:fractal -attenuate 0.6 +noise Gaussian -quality 88 -strip photo.jpg

"""The walk's sounds in the synthetic world: a 660 Hz mono loop and a 440 Hz
stereo track, generated with numpy and encoded by `lame` into MP3 files; a
sound script (chunk container of type 8) that plays the loop as a looping,
movable 3D sound; the sound category and environment preset files (profile
text files) at their fixed archive ids.

The tones' amplitudes are what the road's walk checker compares the captured
output with (with the track decoded again by `lame --decode`)."""
import os
import shutil
import subprocess
import tempfile

import sndscript

RATE = 44100
LOOP_HZ, TRACK_HZ = 660.0, 440.0
LOOP_SECONDS = 1.0           # 660 whole cycles: the loop joins without a step
TRACK_SECONDS = 4.0
LOOP_AMPLITUDE = 0.5
# The track swells from a quarter to three quarters of full scale and back,
# so that its level over time is worth following.
TRACK_LOW, TRACK_HIGH = 0.25, 0.75
CATEGORY_FILE_ID, ENVIRONMENT_FILE_ID = 175192, 175191
# Once a category file loads, a category it does not name has no voices:
# the walk's sounds play in the default category, so the file names it.
CATEGORY_TEXT = "[default]\nVolume=0\nMinSounds=4\nMaxSounds=8\n"
ENVIRONMENT_TEXT = "[Open]\nRoomEffect=-10000\n"


def loop_samples():
    import numpy as np
    t = np.arange(int(RATE * LOOP_SECONDS)) / RATE
    return LOOP_AMPLITUDE * np.sin(2 * np.pi * LOOP_HZ * t)


def track_envelope(t):
    import numpy as np
    return TRACK_LOW + (TRACK_HIGH - TRACK_LOW) * 0.5 * (1 - np.cos(2 * np.pi * t / TRACK_SECONDS))


def track_samples():
    """Left and right: the right channel half the left."""
    import numpy as np
    t = np.arange(int(RATE * TRACK_SECONDS)) / RATE
    left = track_envelope(t) * np.sin(2 * np.pi * TRACK_HZ * t)
    return np.stack([left, 0.5 * left], axis=1)


def encode(samples, channels):
    """MP3 bytes of float samples in -1..1 (frames x channels) through lame."""
    import numpy as np
    lame = shutil.which("lame")
    if not lame:
        raise SystemExit("worldgen: the walk's sounds need lame (scripts/setup installs it)")
    pcm = np.clip(np.round(samples * 32767), -32768, 32767).astype("<i2").tobytes()
    with tempfile.TemporaryDirectory() as d:
        raw, mp3 = os.path.join(d, "in.raw"), os.path.join(d, "out.mp3")
        with open(raw, "wb") as f:
            f.write(pcm)
        subprocess.run([lame, "--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian",
                        "-m", "m" if channels == 1 else "s", "-b", "192", "--cbr", raw, mp3], check=True, capture_output=True)
        with open(mp3, "rb") as f:
            return f.read()


# mpg123's decoder delay, which gapless decoders add to the encoder's.
DECODER_DELAY = 529


def gapless(mp3, channels):
    """The file behind an "AMP" header that drops the samples the encoder
    added before and after the tone (from the LAME tag of its first frame),
    so that a loop joins without a gap; counts of 16-bit values."""
    import struct
    at = mp3.find(b"LAME", 0, 2048)
    if at < 0:
        raise SystemExit("worldgen: lame wrote no LAME tag")
    b = mp3[at + 21:at + 24]
    delay, padding = b[0] << 4 | b[1] >> 4, (b[1] & 0xF) << 8 | b[2]
    start, end = (delay + DECODER_DELAY) * channels, max(padding - DECODER_DELAY, 0) * channels
    return b"AMP" + struct.pack("<II", start, end) + mp3


def loop_script(loop_name):
    """Plays string 0 as a movable 3D sound (place 2) that loops (play time
    0), then ends."""
    code = sndscript.assemble("push 2 place push 0 playtime push 0 play end".split())
    return sndscript.container(code, strings=[loop_name])


def write(out_dir, write_file, loop_id, track_id, script_id, pseudo_name):
    write_file(out_dir, str(loop_id), gapless(encode(loop_samples()[:, None], 1), 1))
    write_file(out_dir, str(track_id), gapless(encode(track_samples(), 2), 2))
    write_file(out_dir, str(script_id), loop_script(pseudo_name(loop_id)))
    write_file(out_dir, str(CATEGORY_FILE_ID), CATEGORY_TEXT.encode())
    write_file(out_dir, str(ENVIRONMENT_FILE_ID), ENVIRONMENT_TEXT.encode())

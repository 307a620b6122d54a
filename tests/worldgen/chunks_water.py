"""The Water chunk's writer for the test maps (water.py holds the format)."""
import water
import worldgen as wg

wg.register_chunk(wg.WATER, water.water_chunk)

"""The Environment chunk's writer for the test maps (environment.py holds
the format)."""
import environment
import worldgen as wg

wg.register_chunk(wg.ENVIRONMENT, environment.map_environment)

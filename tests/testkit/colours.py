"""Colours as a 16-bit (5-6-5) screen holds them."""

from __future__ import annotations


def to_565(colour: int) -> int:
    """The 5-6-5 value a 24-bit colour 0xRRGGBB reduces to (the low bits of
    each channel are dropped)."""
    r, g, b = (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)

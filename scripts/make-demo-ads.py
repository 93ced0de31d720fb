#!/usr/bin/python3
"""Draws the demo house ads' pictures into demo/service/ads/ (run once; the
PNGs are committed): the banner at 320x50 and at 640x100 for 2.0-scale
screens, and the text ad's icon at 78x78 (39 points at scale 2.0).
Needs Python's PIL (Debian: python3-pil) and the DejaVu fonts."""

from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

ADS = Path(__file__).resolve().parent.parent / "demo" / "service" / "ads"
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def banner(scale):
    width, height = 320 * scale, 50 * scale
    image = Image.new("RGB", (width, height))
    draw = ImageDraw.Draw(image)
    for y in range(height):
        t = y / (height - 1)
        draw.line([(0, y), (width, y)], fill=(int(30 + 40 * t), int(90 + 60 * t), int(160 + 50 * t)))
    draw.ellipse([6 * scale, 7 * scale, 42 * scale, 43 * scale], fill=(250, 200, 60), outline=(255, 255, 255), width=2 * scale)
    draw.text((50 * scale, 8 * scale), "Tamberwhisk", font=ImageFont.truetype(FONT, 18 * scale), fill=(255, 255, 255))
    draw.text((50 * scale, 30 * scale), "New levels every week - play now!", font=ImageFont.truetype(FONT, 10 * scale), fill=(230, 240, 255))
    return image


def icon():
    image = Image.new("RGB", (78, 78), (240, 120, 40))
    draw = ImageDraw.Draw(image)
    draw.rectangle([0, 50, 78, 78], fill=(200, 70, 30))
    draw.text((16, 10), "T", font=ImageFont.truetype(FONT, 52), fill=(255, 255, 255))
    return image


banner(1).save(ADS / "weekly.png", optimize=True)
banner(2).save(ADS / "weekly@2x.png", optimize=True)
icon().save(ADS / "pro-icon.png", optimize=True)

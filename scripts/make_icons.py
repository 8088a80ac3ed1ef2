#!/usr/bin/env python3
"""Writes the button and window icons (data/icons/<number>.svg) from simple shapes.

The icon numbers are the ones the windows name; the pictures are ours. Run it again after
changing a design; the SVG files are kept in the repository so the build needs no Python.
"""
import os
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "icons")

GREEN, RED, BLUE, ORANGE, GREY, PURPLE, TEAL, DARK = (
    "#2e9d46", "#d23b2f", "#2f6fd0", "#e78c10", "#6b7280", "#8a4fc8", "#1b998b", "#333a44")


def svg(body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">'
            + body + "</svg>\n")


def tile(color):
    return f'<rect x="1.5" y="1.5" width="29" height="29" rx="6" fill="{color}" stroke="#00000033"/>'


def letters(text, color="#fff", size=11):
    return (f'<text x="16" y="{16 + size * 0.36:.1f}" font-family="DejaVu Sans, sans-serif" '
            f'font-weight="bold" font-size="{size}" fill="{color}" text-anchor="middle">{text}</text>')


def arrow_right(color="#fff"):
    return f'<path d="M7 14h11v-5l8 7-8 7v-5H7z" fill="{color}"/>'


def cross(color="#fff"):
    return f'<path d="M9 9l14 14M23 9L9 23" stroke="{color}" stroke-width="4" stroke-linecap="round"/>'


def check(color="#fff"):
    return f'<path d="M7 16.5l6 6L25 10" fill="none" stroke="{color}" stroke-width="4" stroke-linecap="round" stroke-linejoin="round"/>'


def floppy():
    return ('<rect x="5" y="5" width="22" height="22" rx="2" fill="#fff"/>'
            f'<rect x="9" y="5" width="13" height="8" fill="{BLUE}"/><rect x="17" y="6.5" width="3" height="5" fill="#fff"/>'
            f'<rect x="9" y="17" width="14" height="8" rx="1" fill="{BLUE}" opacity=".35"/>')


def printer():
    return ('<rect x="9" y="5" width="14" height="8" fill="#fff"/>'
            '<rect x="4" y="12" width="24" height="11" rx="2" fill="#fff"/>'
            f'<rect x="9" y="19" width="14" height="9" fill="#fff" stroke="{DARK}" stroke-width="1.5"/>'
            f'<circle cx="24" cy="15.5" r="1.5" fill="{GREEN}"/>')


def magnifier(color="#fff"):
    return (f'<circle cx="14" cy="14" r="7" fill="none" stroke="{color}" stroke-width="3.5"/>'
            f'<path d="M19 19l7 7" stroke="{color}" stroke-width="4" stroke-linecap="round"/>')


def wifi(color="#fff"):
    return (f'<path d="M5 13a15 15 0 0 1 22 0M9 17.5a9.5 9.5 0 0 1 14 0M12.8 21.5a4 4 0 0 1 6.4 0" '
            f'fill="none" stroke="{color}" stroke-width="3" stroke-linecap="round"/><circle cx="16" cy="25" r="2" fill="{color}"/>')


def bluetooth(color="#fff"):
    return (f'<path d="M10 11l12 10-6 5V6l6 5-12 10" fill="none" stroke="{color}" stroke-width="2.6" '
            'stroke-linejoin="round" stroke-linecap="round"/>')


def usb(color="#fff"):
    return (f'<path d="M16 5v18M16 23l-5-4v-4M16 19l5-3v-3" fill="none" stroke="{color}" stroke-width="2.4" stroke-linecap="round"/>'
            f'<circle cx="16" cy="25.5" r="2.5" fill="{color}"/><path d="M13 8l3-4 3 4z" fill="{color}"/>'
            f'<circle cx="11" cy="14" r="1.8" fill="{color}"/><rect x="19.2" y="10.5" width="3.6" height="3" fill="{color}"/>')


def badge(kind):
    """A small round badge in the lower right corner: a tick or a cross."""
    if kind == "ok":
        return (f'<circle cx="24" cy="24" r="6.5" fill="{GREEN}" stroke="#fff" stroke-width="1.5"/>'
                '<path d="M21 24l2 2 4-4" fill="none" stroke="#fff" stroke-width="2" stroke-linecap="round"/>')
    return (f'<circle cx="24" cy="24" r="6.5" fill="{RED}" stroke="#fff" stroke-width="1.5"/>'
            '<path d="M21.5 21.5l5 5M26.5 21.5l-5 5" stroke="#fff" stroke-width="2" stroke-linecap="round"/>')


def document(label, color):
    return (f'<path d="M7 3h13l6 6v20H7z" fill="#fff" stroke="{color}" stroke-width="2"/>'
            f'<path d="M20 3v6h6" fill="none" stroke="{color}" stroke-width="2"/>'
            + f'<text x="16.5" y="23" font-family="DejaVu Sans, sans-serif" font-weight="bold" font-size="7.5" '
              f'fill="{color}" text-anchor="middle">{label}</text>')


def label_roll(mark):
    body = ('<rect x="4" y="6" width="24" height="20" rx="2" fill="#fff"/>')
    if mark == "gap":
        body += f'<rect x="4" y="14.5" width="24" height="3" fill="{ORANGE}"/>'
    elif mark == "black":
        body += f'<rect x="4" y="13" width="6" height="6" fill="{DARK}"/>'
    else:
        body += f'<path d="M8 11h16M8 16h16M8 21h16" stroke="{GREY}" stroke-width="1.6"/>'
    return body


def gear(color="#fff"):
    # Teeth are the dashes of a thick circle; the hub is a ring.
    return (f'<circle cx="16" cy="16" r="10" fill="none" stroke="{color}" stroke-width="5" stroke-dasharray="4 3.85"/>'
            f'<circle cx="16" cy="16" r="8" fill="{color}"/><circle cx="16" cy="16" r="3.5" fill="{PURPLE}"/>')


def folder():
    return ('<path d="M3 9h9l2 3h15v14H3z" fill="#ffd27a" stroke="#b07a12" stroke-width="1.2"/>'
            '<path d="M3 26l4-10h24l-4 10z" fill="#f6b93b" stroke="#b07a12" stroke-width="1.2"/>')


def arrow_down(color="#fff"):
    return f'<path d="M13 5h6v10h5l-8 9-8-9h5z" fill="{color}"/><rect x="6" y="25" width="20" height="3" fill="{color}"/>'


def arrow_up(color="#fff"):
    return f'<path d="M13 24h6V14h5l-8-9-8 9h5z" fill="{color}"/><rect x="6" y="25" width="20" height="3" fill="{color}"/>'


def chain(broken):
    d = ('<rect x="4" y="12" width="13" height="8" rx="4" fill="none" stroke="#fff" stroke-width="2.6"/>'
         '<rect x="15" y="12" width="13" height="8" rx="4" fill="none" stroke="#fff" stroke-width="2.6"/>')
    if broken:
        d += f'<rect x="14" y="8" width="4" height="16" fill="{RED}"/>'
    return d


def power(color="#fff"):
    return (f'<path d="M10.5 9.5a9 9 0 1 0 11 0" fill="none" stroke="{color}" stroke-width="3" stroke-linecap="round"/>'
            f'<path d="M16 5v11" stroke="{color}" stroke-width="3" stroke-linecap="round"/>')


def trash():
    return ('<rect x="9" y="10" width="14" height="17" rx="2" fill="#fff"/><rect x="6" y="6" width="20" height="3" rx="1" fill="#fff"/>'
            f'<rect x="13" y="3.5" width="6" height="3" fill="#fff"/><path d="M13 13v11M16 13v11M19 13v11" stroke="{RED}" stroke-width="1.5"/>')


def contrast():
    return ('<circle cx="16" cy="16" r="10" fill="#fff"/><path d="M16 6a10 10 0 0 1 0 20z" fill="' + DARK + '"/>')


def door():
    return ('<rect x="7" y="4" width="13" height="24" fill="#fff"/><circle cx="17" cy="16" r="1.4" fill="' + RED + '"/>'
            '<path d="M19 16h9M24 12l4 4-4 4" fill="none" stroke="#fff" stroke-width="2.6" stroke-linecap="round"/>')


def app_icon():
    return (tile(BLUE) + printer()
            + f'<rect x="11" y="21" width="10" height="1.5" fill="{ORANGE}"/><rect x="11" y="24" width="7" height="1.5" fill="{ORANGE}"/>')


ICONS = {
    128: app_icon(),
    130: tile(GREEN) + arrow_right(),                       # open a serial port
    131: tile(BLUE) + bluetooth() + '<circle cx="24" cy="24" r="6.5" fill="#1b998b" stroke="#fff" stroke-width="1.5"/>'
         '<circle cx="23" cy="23" r="2.6" fill="none" stroke="#fff" stroke-width="1.6"/><path d="M25 25l2.5 2.5" stroke="#fff" stroke-width="1.8"/>',  # read Bluetooth information
    132: tile(RED) + door(),                                # exit / cancel
    133: tile(BLUE) + floppy(),                             # save
    134: tile(TEAL) + printer(),                            # print
    135: tile(RED) + cross(),                               # close a serial port
    136: tile(ORANGE) + document("CPCL", ORANGE),           # set CPCL
    137: tile(ORANGE) + document("ESC", ORANGE),            # set ESC/POS
    138: tile(TEAL) + magnifier(),                          # read the emulation
    139: tile(BLUE) + wifi(),                               # Wi-Fi settings
    141: tile(GREEN) + power(),                             # power save
    142: tile(GREEN) + usb() + badge("ok"),                 # open USB
    143: tile(RED) + usb() + badge("no"),                   # close USB
    145: tile(GREEN) + check(),                             # OK / accept
    149: tile(GREY) + label_roll("gap"),                    # media: gap
    150: tile(GREY) + label_roll("black"),                  # media: black mark
    152: tile(GREY) + contrast(),                           # density
    153: tile(BLUE) + magnifier(),                          # search
    154: tile(GREEN) + magnifier() + badge("ok"),           # search done
    155: tile(ORANGE) + folder(),                           # open a file or folder
    156: tile(BLUE) + arrow_down(),                         # download
    165: tile(BLUE) + bluetooth() + badge("ok"),            # save Bluetooth information
    166: tile(GREY) + label_roll("continuous"),             # media: continuous
    167: tile(GREEN) + chain(False),                        # enable auto connection
    168: tile(RED) + chain(True),                           # disable auto connection
    169: tile(ORANGE) + document("EPL", ORANGE),            # set EPL
    170: tile(ORANGE) + document("ZPL", ORANGE),            # set ZPL
    171: tile(PURPLE) + gear(),                             # advanced options
    173: tile(TEAL) + arrow_down(),                         # read from the printer
    174: tile(BLUE) + arrow_up(),                           # write to the printer
    175: tile(TEAL) + letters("A", size=14) + badge("ok"),  # read fonts
    176: tile(RED) + trash(),                               # delete a font
    178: tile(BLUE) + letters("BLE", size=10) + badge("ok"),
    179: tile(GREY) + letters("BLE", size=10) + badge("no"),
    180: tile(GREEN) + letters("123", size=10) + badge("ok"),  # numeric comparison on
    181: tile(GREY) + letters("123", size=10) + badge("no"),   # numeric comparison off
    182: tile(GREEN) + wifi() + badge("ok"),                # open the Wi-Fi (TCP) link
    183: tile(RED) + wifi() + badge("no"),                  # close it
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for number, body in ICONS.items():
        with open(os.path.join(OUT, f"{number}.svg"), "w", encoding="utf-8") as f:
            f.write(svg(body))
    print(f"{len(ICONS)} icons written to {os.path.normpath(OUT)}", file=sys.stderr)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes Tavrel's SVG artwork into tavrel/resources: the icon set, the application icon and the
sources of the emblem and acknowledgments pictures.

Every icon is drawn on a 32-unit grid with one stroke width, in the theme's default colours, so
that it reads at 32 px on the dark chrome and scales cleanly to the 96 px plot toolbars.
Run it after changing a drawing, then render the raster pictures with render_artwork.sh.
"""
from pathlib import Path

# The theme's default colours (DEFAULT_COLORS in tavrel/src/config/theme_colors.h).
WINDOW, CHROME, TITLE = "#1a2330", "#223044", "#15202c"
ACCENT, ACCENT_TEXT, TEXT = "#1aa3c4", "#062328", "#e7eef5"
BUTTON, BORDER = "#31485f", "#4d6a84"
STROKE = 2

RESOURCES = Path(__file__).resolve().parents[2] / "tavrel" / "resources"


def line(d, color=TEXT, width=STROKE):
    return (f'<path d="{d}" fill="none" stroke="{color}" stroke-width="{width}" '
            'stroke-linecap="round" stroke-linejoin="round"/>')


def fill(d, color):
    return f'<path d="{d}" fill="{color}"/>'


def dot(x, y, r=1.6, color=ACCENT):
    return f'<circle cx="{x}" cy="{y}" r="{r}" fill="{color}"/>'


def circle(x, y, r, color=TEXT, width=STROKE):
    return f'<circle cx="{x}" cy="{y}" r="{r}" fill="none" stroke="{color}" stroke-width="{width}"/>'


def svg(body, size=32):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}">\n  ' + "\n  ".join(body) + "\n</svg>\n")


def stems(xs, ys, base=25):
    return [line(f"M{x} {base}V{y}", ACCENT) for x, y in zip(xs, ys)] + [dot(x, y) for x, y in zip(xs, ys)]


GEAR = ("M16 4.5l2 .3.6 2.6 2 .9 2.3-1.4 2.8 2.8-1.4 2.3.9 2 2.6.6v4l-2.6.6-.9 2 1.4 2.3-2.8 2.8"
        "-2.3-1.4-2 .9-.6 2.6h-4l-.6-2.6-2-.9-2.3 1.4-2.8-2.8 1.4-2.3-.9-2-2.6-.6v-4l2.6-.6.9-2"
        "-1.4-2.3 2.8-2.8 2.3 1.4 2-.9.6-2.6z")

ICONS = {
    "open.svg": [line("M4 9V25h21l3-11H9l-3 11"), line("M4 9h7l2 2h10v3"),
                 line("M19 7V2M16.5 4.5 19 2l2.5 2.5", ACCENT)],
    "summarize.svg": [line("M8 3h11l5 5v21H8z"), line("M19 3v5h5"),
                      line("M12 14h8M12 19h8M12 24h5", ACCENT)],
    "clear.svg": [line("M6 8h20M13 8V5h6v3"), line("M8.5 8l1.5 20h12l1.5-20"),
                  line("M13.5 13l5 10M18.5 13l-5 10", ACCENT)],
    "help.svg": [circle(16, 16, 12.5),
                 line("M12 12.5a4 4 0 1 1 5.6 3.7c-1 .5-1.6 1.3-1.6 2.4V20", ACCENT), dot(16, 24.5, 1.7)],
    "exit.svg": [line("M15 4H6v24h9"), line("M12 16h15M22 11l5 5-5 5", ACCENT)],
    "signal-mode-toggle.svg": [line("M3 16c2.5-9 5.5-9 8 0s5.5 9 8 0"),
                               *stems([22, 26, 30], [10, 14, 20], 25)],
    "signal-name-toggle.svg": [line("M4 9h16l8 7-8 7H4z"), line("M8 16c1.5-4 3-4 4.5 0s3 4 4.5 0", ACCENT)],
    "plot-window-mode-toggle.svg": [line("M4 4h24v10H4zM4 18h24v10H4z"),
                                    line("M7 11l4-4 4 3 4-4 6 5M7 25l4-3 4 2 4-4 6 3", ACCENT)],
    "tavrel-time_sample.svg": [line("M3 26h26M26 23l3 3-3 3M5 5v21"),
                               line("M5 14h4M9 8v18M13 11v15M17 17v9M21 13v13", ACCENT),
                               dot(9, 8), dot(13, 11), dot(17, 17), dot(21, 13)],
    "dft-display-toggle.svg": [line("M4 4v23h24"), line("M9 26V8M14 26V14M19 26V18M24 26V22", ACCENT)],
    "dft-frequency-axis-selector.svg": [line("M3 20h26M8 18v4M16 18v4M24 18v4"),
                                        line("M4 27h24M7 24l-3 3 3 3M25 24l3 3-3 3", ACCENT),
                                        line("M4 15c5 0 7-11 9-11s3 11 15 11", ACCENT)],
    "tavrel-autocorrelation-autocovariance-toggle.svg": [
        line("M3 25h26M16 4v23"),
        line("M4 22c3 0 3-3 5-3s2 2 3 0 2-15 4-15 3 15 4 15 1-2 3 0 2 3 5 3", ACCENT)],
    "tavrel-save-plot-camera.svg": [line("M4 10h6l2-4h8l2 4h6v16H4z"), circle(16, 17, 5, ACCENT), dot(25, 13, 1.3, TEXT)],
    "zoom-toggle-icon.svg": [circle(13, 13, 9), line("M20 20l8 8"), line("M9 13h8M13 9v8", ACCENT)],
    "system-configuration.svg": [line(GEAR), circle(16, 16, 4, ACCENT)],
    "app-parameters-window.svg": [line("M5 8h22M5 16h22M5 24h22"),
                                  *(f'<circle cx="{x}" cy="{y}" r="3" fill="{CHROME}" stroke="{ACCENT}" '
                                    f'stroke-width="{STROKE}"/>' for x, y in ((11, 8), (21, 16), (14, 24)))],
    "app-color-configuration-window.svg": [
        line("M16 4C9 4 4 9 4 15.5S9 28 14 28c2 0 2.5-1.5 1.6-3-1-1.6 0-3.5 2.2-3.5H22c3.5 0 6-2.5 6-6C28 8.5 22.5 4 16 4z"),
        dot(10, 14, 2.2, ACCENT), dot(15, 9, 2.2, TEXT), dot(21.5, 10, 2.2, BORDER)],
}


def app_icon():
    """The application icon: a sampled wave above its spectrum on the title-bar colour."""
    return svg([
        f'<rect x="8" y="8" width="240" height="240" rx="44" fill="{TITLE}" stroke="{BORDER}" stroke-width="8"/>',
        line("M40 104c20-60 40-60 60 0s40 60 60 0 40-60 56-20", TEXT, 14),
        *(line(f"M{x} 214V{y}", ACCENT, 14) for x, y in ((56, 150), (88, 170), (120, 184), (152, 194), (184, 200))),
        line("M40 214H216", BORDER, 8),
    ], 256)


def emblem():
    """The emblem that stands for the project team: the application icon on the window colour."""
    inner = app_icon().split("\n", 1)[1].rsplit("</svg>", 1)[0]
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="360" height="360" viewBox="0 0 360 360">\n'
            f'  <rect width="360" height="360" fill="{WINDOW}"/>\n'
            f'  <g transform="translate(52 30)">{inner}</g>\n'
            f'  <text x="180" y="335" fill="{TEXT}" font-family="DejaVu Sans" font-size="30" '
            f'text-anchor="middle">The Tavrel developers</text>\n</svg>\n')


LIBRARIES = [
    ("Qt 6", "LGPL-3.0"), ("QCustomPlot", "GPL-3.0"), ("HDF5", "BSD-3-Clause (HDF5 licence)"),
    ("matio", "BSD-2-Clause"), ("FFTW 3", "GPL-2.0-or-later"), ("zlib", "zlib licence"),
    ("Snappy", "BSD-3-Clause"), ("Zstandard", "BSD-3-Clause"), ("LZ4", "BSD-2-Clause"), ("Brotli", "MIT"),
    ("nlohmann/json", "MIT"), ("fast_float", "MIT / Apache-2.0"),
]


def acknowledgments():
    """A picture that credits the libraries the program stands on."""
    rows = []
    for i, (name, licence) in enumerate(LIBRARIES):
        y = 130 + i * 34
        rows.append(f'<text x="80" y="{y}" fill="{TEXT}" font-family="DejaVu Sans" font-size="22">{name}</text>')
        rows.append(f'<text x="640" y="{y}" fill="{ACCENT}" font-family="DejaVu Sans" font-size="20" '
                    f'text-anchor="end">{licence}</text>')
    height = 130 + len(LIBRARIES) * 34 + 30
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="720" height="{height}" viewBox="0 0 720 {height}">\n'
            f'  <rect width="720" height="{height}" fill="{WINDOW}"/>\n'
            f'  <rect x="20" y="20" width="680" height="{height - 40}" rx="18" fill="{CHROME}" '
            f'stroke="{BORDER}" stroke-width="2"/>\n'
            f'  <text x="360" y="76" fill="{TEXT}" font-family="DejaVu Sans" font-size="30" '
            f'text-anchor="middle">Tavrel stands on these libraries</text>\n  '
            + "\n  ".join(rows) + "\n</svg>\n")


def main():
    icons = RESOURCES / "icons"
    for name, body in ICONS.items():
        (icons / name).write_text(svg(body))
    (icons / "icone-Tavrel.svg").write_text(app_icon())
    (RESOURCES / "about" / "emblem.svg").write_text(emblem())
    (RESOURCES / "about" / "ack.svg").write_text(acknowledgments())


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the program's icons as SVG files from the Material Icons font.

Source: Debian package fonts-material-design-icons-iconfont (Apache-2.0),
file /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf
and its codepoint list scss/_variables.scss. Needs python3-fonttools.

Usage: python3 make_icons.py [font.ttf] [_variables.scss]
Each icon is one 24 x 24 SVG path filled black; the program recolours it.
The list below maps our icon name to the font's glyph name.
"""
import os
import re
import sys

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

ICONS = {
    "arrow_upward": "arrow_upward",
    "delete_forever": "delete_forever",
    "restore_from_trash": "restore_from_trash",
    # hub and modules
    "straighten": "straighten",
    "view_quilt": "view_quilt",
    "calculate_outlined": "calculate",
    # tools
    "scale_outlined": "scale",
    "route_outlined": "route",
    "inventory_2_outlined": "inventory_2",
    "settings": "settings",
    # shared controls
    "image": "image",
    "broken_image": "broken_image",
    "error": "error",
    "error_outline": "error_outline",
    "refresh": "refresh",
    "share": "share",
    "delete": "delete",
    "delete_outline": "delete_outline",
    "delete_sweep": "delete_sweep",
    "cleaning_services": "cleaning_services",
    # navigation and fields
    "arrow_back": "arrow_back",
    "close": "close",
    "clear": "clear",
    "check": "check",
    "check_circle": "check_circle",
    "search": "search",
    "chevron_right": "chevron_right",
    "expand_more": "expand_more",
    "expand_less": "expand_less",
    "more_vert": "more_vert",
    "add": "add",
    "edit": "edit",
    "undo": "undo",
    "swap_horiz": "swap_horiz",
    "open_in_new": "open_in_new",
    "download": "download",
    "upload": "upload",
    "visibility": "visibility",
    "visibility_off": "visibility_off",
    "content_copy": "content_copy",
    "content_paste": "content_paste",
    "info": "info",
    "info_outline": "info_outline",
    "warning": "warning",
    "warning_amber": "warning_amber",
    "block": "block",
    "flag": "flag",
    "history": "history",
    "lightbulb_outline": "lightbulb_outline",
    # account, settings, updates
    "login": "login",
    "logout": "logout",
    "business": "business",
    "backup": "backup",
    "insert_drive_file": "insert_drive_file",
    "description": "description",
    "folder": "folder",
    "folder_open": "folder_open",
    "system_update": "system_update",
    "system_update_alt": "system_update_alt",
    "update": "update",
    "cloud": "cloud",
    "cloud_done": "cloud_done",
    "cloud_off": "cloud_off",
    "cloud_queue": "cloud_queue",
    "cloud_upload": "cloud_upload",
    "sync": "sync",
    "sync_problem": "sync_problem",
    "wifi": "wifi",
    "wifi_off": "wifi_off",
    "menu_book": "menu_book",
    "code": "code",
    "functions": "functions",
    "insights": "insights",
    "auto_awesome": "auto_awesome",
    "merge_type": "merge_type",
    # photos and capture
    "add_a_photo": "add_a_photo",
    "add_a_photo_outlined": "add_a_photo",
    "photo_camera": "photo_camera",
    "photo_library": "photo_library",
    "cameraswitch": "cameraswitch",
    "flip_camera_android": "flip_camera_android",
    "flash_on": "flash_on",
    "flash_off": "flash_off",
    "flash_auto": "flash_auto",
    "burst_mode": "burst_mode",
    "document_scanner": "document_scanner",
    "qr_code_scanner": "qr_code_scanner",
    "badge": "badge",
    # jobs, ports, ships
    "calendar_today": "calendar_today",
    "edit_calendar": "edit_calendar",
    "directions_boat": "directions_boat",
    "anchor": "anchor",
    "add_location": "add_location",
    "add_location_alt": "add_location_alt",
    "place": "place",
    "map": "map",
    # map controls
    "remove": "remove",
    "fit_screen": "fit_screen",
    # stowage job card
    "tune": "tune",
    "sort": "sort",
    "grid_on": "grid_on",
    "check_circle_outline": "check_circle_outline",
    # stowage distribution rows
    "arrow_upward": "arrow_upward",
    "arrow_downward": "arrow_downward",
    # sign-in providers
    "apple": "apple",
    "window": "window",
    "work": "work",
}


def codepoints(scss_path):
    table = {}
    with open(scss_path, encoding="utf-8") as f:
        for name, code in re.findall(r'"([a-z0-9_]+)":\s*([0-9a-f]+)', f.read()):
            table[name] = int(code, 16)
    return table


def main():
    font_path = sys.argv[1] if len(sys.argv) > 1 else \
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"
    scss_path = sys.argv[2] if len(sys.argv) > 2 else \
        "/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"
    out_dir = os.path.dirname(os.path.abspath(__file__))
    font = TTFont(font_path)
    cmap = font.getBestCmap()
    glyphs = font.getGlyphSet()
    em = font["head"].unitsPerEm
    ascent = font["hhea"].ascent
    scale = 24.0 / em
    points = codepoints(scss_path)
    missing = []
    for ours, glyph_name in sorted(ICONS.items()):
        code = points.get(glyph_name)
        if code is None or code not in cmap:
            missing.append(ours)
            continue
        pen = SVGPathPen(glyphs)
        # Font units (y up, baseline at 0) to a 24 x 24 box (y down).
        glyphs[cmap[code]].draw(TransformPen(pen, (scale, 0, 0, -scale, 0, ascent * scale)))
        svg = ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24">'
               '<path fill="#000000" d="%s"/></svg>\n' % pen.getCommands())
        with open(os.path.join(out_dir, ours + ".svg"), "w", encoding="utf-8") as f:
            f.write(svg)
    if missing:
        print("missing:", ", ".join(missing))
    print("wrote", len(ICONS) - len(missing), "icons")


if __name__ == "__main__":
    main()

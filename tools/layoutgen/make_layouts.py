#!/usr/bin/env python3
"""Writes the game's screen layouts (UI_View/*.json) and the scene "Level" (Scenes/Level.json).

Usage: make_layouts.py [asset folder]   (default: assets/ next to this repository's tools/)

The layouts are node trees in the engine's prefab format, built here from a few helpers so
that every screen shares one look (the flat pictures under Art/ made by tools/artgen). The
widgets each screen's code expects are named in its component's references. Output is stable:
running the tool again gives identical files.
"""
import json
import os
import sys

FULL = {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [0, 0], "offsetMax": [0, 0]}

INK = [0.13, 0.16, 0.27, 1.0]
SOFT_INK = [0.35, 0.4, 0.55, 1.0]
WHITE = [1, 1, 1, 1]
GOLD = [1.0, 0.78, 0.2, 1.0]


def rect(x=0, y=0, w=100, h=100, anchor=(0.5, 0.5), pivot=None):
    r = {"anchorMin": list(anchor), "anchorMax": list(anchor), "anchoredPosition": [x, y], "sizeDelta": [w, h]}
    if pivot is not None:
        r["pivot"] = list(pivot)
    return r


def node(name, r=None, components=None, children=None, active=True, **extra):
    n = {"name": name}
    if not active:
        n["active"] = False
    if r is not None:
        n["rect"] = r
    n.update(extra)
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def image(sprite=None, color=None, raycast=False, **extra):
    c = {"type": "Image", "raycastTarget": raycast}
    if sprite:
        c["sprite"] = "Art/" + sprite
    if color:
        c["color"] = color
    c.update(extra)
    return c


def label(text, size=48, color=INK, **extra):
    c = {"type": "Label", "text": text, "fontSize": size, "color": color, "raycastTarget": False}
    c.update(extra)
    return c


def ref(path, component=None):
    r = {"ref": path}
    if component:
        r["component"] = component
    return r


def button(name, r, sprite, caption=None, icon=None, caption_size=52, caption_color=WHITE, active=True,
           children=None, sound="So_click", extra_components=None):
    """A pressable picture with an optional icon and caption; clicks play `sound`."""
    kids = []
    if icon:
        kids.append(node("Icon", rect(0, 0, r["sizeDelta"][1] * 0.6, r["sizeDelta"][1] * 0.6), [image(icon)]))
    if caption is not None:
        kids.append(node("Text", FULL, [label(caption, caption_size, caption_color)]))
    kids.extend(children or [])
    comps = [image(sprite, raycast=True), {"type": "Button"}]
    if sound:
        comps.append({"type": "SoundItem", "soundName": sound})
    comps.extend(extra_components or [])
    return node(name, r, comps, kids, active=active)


def pop_tweens():
    """Opening pop of a window: scale from 0.85 and fade in."""
    return [
        {"type": "TweenScale", "from": [0.85, 0.85, 1], "to": [1, 1, 1], "duration": 0.2, "ease": "OutBack",
         "triggerType": 4},
    ]


def pulse(delay=0.6):
    """A soft loop-flagged pulse replayed by the node's loop player."""
    return [{"type": "TweenScale", "from": [1, 1, 1], "to": [1.08, 1.08, 1], "duration": 0.3, "style": 2,
             "delay": delay, "isNewLoop": True, "ease": "InOutQuad"}]


# ---------------------------------------------------------------- tool shop

def tool_cell(name, x, icon):
    return node(name, rect(x, 40, 260, 330), [
        {"type": "ToolItem",
         "btn": ref("Window/Cells/" + name + "/Btn", "Button"),
         "tx_gold": ref("Window/Cells/" + name + "/InfoRoot/Price/Gold", "Label"),
         "textNum": ref("Window/Cells/" + name + "/InfoRoot/Stock/Count", "Label"),
         "ObjNum": ref("Window/Cells/" + name + "/InfoRoot/Stock"),
         "ObjGoldLabel": ref("Window/Cells/" + name + "/InfoRoot/Price"),
         "go_sign": ref("Window/Cells/" + name + "/Sign"),
         "paopao": ref("Window/Cells/" + name + "/Bubble"),
         "ImgLock": ref("Window/Cells/" + name + "/Lock"),
         "InfoRoot": ref("Window/Cells/" + name + "/InfoRoot")},
    ], [
        button("Btn", rect(0, 30, 240, 240), "button_blue", icon=icon),
        node("Bubble", rect(90, 130, 70, 70), [image("circle", [1, 1, 1, 0.8])]),
        node("InfoRoot", rect(0, -130, 240, 70), children=[
            node("Stock", rect(60, 0, 120, 64), [image("panel", [0.2, 0.25, 0.4, 1])], [
                node("Count", FULL, [label("x0", 40, WHITE)])]),
            node("Price", rect(-50, 0, 150, 64), [image("panel", [1, 1, 1, 1])], [
                node("Coin", rect(-45, 0, 48, 48), [image("icon_gold")]),
                node("Gold", rect(20, 0, 90, 64), [label("0", 40, INK)])]),
        ]),
        node("Sign", rect(80, 100, 80, 80), [image("ring", [0.3, 0.85, 0.4, 1])], active=False),
        node("Lock", rect(0, 30, 240, 240), [image("panel", [0.1, 0.1, 0.1, 0.6], raycast=True)], [
            node("Text", FULL, [label("Lv 10", 44, WHITE)])], active=False),
    ])


def prop_view():
    return node("Prop_View", FULL, [
        {"type": "CanvasGroup"},
        {"type": "Prop_View",
         "BtnStart": ref("Window/BtnStart", "Button"),
         "tx_totalGold": ref("Window/Gold/Value", "Label"),
         "ToolItemRun": ref("Window/Cells/ToolRun", "ToolItem"),
         "ToolItemShield": ref("Window/Cells/ToolShield", "ToolItem"),
         "newUser": ref("Window/NewUser"),
         "tips": ref("Window/Tips"),
         "btnVideo": ref("Window/BtnVideo", "Button"),
         "anim": ref("Window/Anim"),
         "anim_tools_text": ref("Window/Anim/Text", "Label")},
    ], [
        node("Mask", FULL, [image("white", [0, 0, 0, 0.55], raycast=True)]),
        node("Window", rect(0, 0, 920, 1150), [image("panel", [0.96, 0.97, 1, 1])] + pop_tweens(), [
            node("Title", rect(0, 470, 800, 120), [label("TOOLS", 80)]),
            node("Subtitle", rect(0, 385, 800, 70), [label("take a tool for this level", 40, SOFT_INK)]),
            node("Gold", rect(0, 290, 400, 90), children=[
                node("Coin", rect(-110, 0, 80, 80), [image("icon_gold")]),
                node("Value", rect(40, 0, 220, 90), [label("0", 60, INK)])]),
            node("Cells", rect(0, 0, 900, 400), children=[
                tool_cell("ToolShield", -145, "icon_shield"),
                tool_cell("ToolRun", 145, "icon_run"),
            ]),
            node("NewUser", rect(0, -230, 800, 80), [label("tap a tool to take it", 44, [0.9, 0.4, 0.1, 1])]),
            node("Tips", rect(0, -230, 700, 90), [image("panel", [0.85, 0.2, 0.2, 1])], [
                node("Text", FULL, [label("not enough gold", 44, WHITE)])], active=False),
            button("BtnStart", rect(0, -420, 520, 160), "button_green", "START", caption_size=64),
            button("BtnVideo", rect(330, -420, 120, 120), "button_orange", icon="icon_ad", active=False),
            node("Anim", rect(0, 0, 400, 200), children=[node("Text", FULL, [label("x1", 80, GOLD)])], active=False),
        ]),
    ])


LAYOUTS = {
    "UI_View/Prop_View": prop_view,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets")
    for path, make in LAYOUTS.items():
        file = os.path.join(out_dir, path + ".json")
        os.makedirs(os.path.dirname(file), exist_ok=True)
        with open(file, "w") as f:
            json.dump(make(), f, indent=1)
            f.write("\n")
        print(file)


if __name__ == "__main__":
    main()

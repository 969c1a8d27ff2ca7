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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "palette"))
import palette as P  # noqa: E402

FULL = {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [0, 0], "offsetMax": [0, 0]}

# Text and ground colours come from the shared palette, whose pairs are checked for contrast.
# Text over the 3D scene always sits on an opaque plate: the scene's colours change by theme.
INK = P.tint(P.INK)
SOFT_INK = P.tint(P.INK_SOFT)
WHITE = [1, 1, 1, 1]
GOLD = P.tint(P.GOLD_TEXT)
PAPER = P.tint(P.PAPER)
PLATE = P.tint(P.PLATE)
PLATE_SOFT = P.tint(P.ON_PLATE_SOFT)
ACCENT = P.tint(P.ACCENT)
MASK = P.tint(P.MASK)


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


def plate(name, r, children=None, active=True, color=PLATE, extra=None):
    """An opaque rounded ground for what sits on it (text over the scene, price tags)."""
    return node(name, r, [image("panel", color)] + (extra or []), children, active=active)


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
        side = r.get("sizeDelta", [200, 200])[1] * 0.6
        kids.append(node("Icon", rect(0, 0, side, side), [image(icon)]))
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
        node("Bubble", rect(104, 134, 60, 60), [image("circle", [1, 1, 1, 0.8])]),
        # Stock and price tag share the place under the cell: one shows at a time.
        node("InfoRoot", rect(0, -130, 240, 70), children=[
            plate("Stock", rect(0, 0, 120, 64), [node("Count", FULL, [label("x0", 40, WHITE)])]),
            plate("Price", rect(0, 0, 170, 64), [
                node("Coin", rect(-52, 0, 48, 48), [image("icon_gold")]),
                node("Gold", rect(26, 0, 100, 64), [label("0", 40, INK)])], color=WHITE),
        ]),
        node("Sign", rect(80, 100, 80, 80), [image("ring", P.tint(P.SIGN))], active=False),
        node("Lock", rect(0, 30, 240, 240), [image("panel", P.with_alpha(P.PLATE, 0.8), raycast=True)], [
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
        node("Mask", FULL, [image("white", MASK, raycast=True)]),
        node("Window", rect(0, 0, 920, 1150), [image("panel", PAPER)] + pop_tweens(), [
            node("Title", rect(0, 470, 800, 120), [label("TOOLS", 80)]),
            node("Subtitle", rect(0, 385, 800, 70), [label("take a tool for this level", 40, SOFT_INK)]),
            node("Gold", rect(0, 290, 400, 90), children=[
                node("Coin", rect(-110, 0, 80, 80), [image("icon_gold")]),
                node("Value", rect(40, 0, 220, 90), [label("0", 60, INK)])]),
            node("Cells", rect(0, 0, 900, 400), children=[
                tool_cell("ToolShield", -145, "icon_shield"),
                tool_cell("ToolRun", 145, "icon_run"),
            ]),
            node("NewUser", rect(0, -230, 800, 80), [label("tap a tool to take it", 44, P.tint(P.ACCENT_ON_PAPER))]),
            node("Tips", rect(0, -230, 700, 90), [image("panel", P.tint(P.RED))], [
                node("Text", FULL, [label("not enough gold", 44, WHITE)])], active=False),
            button("BtnStart", rect(0, -420, 520, 160), "button_green", "START", caption_size=64),
            button("BtnVideo", rect(370, -420, 120, 120), "button_orange", icon="icon_ad", active=False),
            node("Anim", rect(0, 0, 400, 200), children=[node("Text", FULL, [label("x1", 80, P.tint(P.ACCENT_ON_PAPER))])],
                 active=False),
        ]),
    ])



# ---------------------------------------------------------------- game screen

def play_button(name, x, icon_child, sprite):
    """A play button: its picture (set from the game type), a press catcher named for the
    player controller's pointer-down test on top."""
    return node(name, rect(x, 230, 300, 300, anchor=(0.5, 0)), [
        image(sprite, raycast=True), {"type": "Button"}], [
        node(icon_child, FULL, [image("white", [1, 1, 1, 0], raycast=True)]),
    ])


def guide(name, button_name, x, caption):
    """A guide overlay for one play button: a dim backing, a button over the play button with
    its caption, and an arrow pointing at it."""
    return node(name, FULL, [image("white", P.tint(P.GUIDE_DIM), raycast=True)], [
        node(button_name, rect(x, 230, 300, 300, anchor=(0.5, 0)), [image("circle", [1, 1, 1, 0.25], raycast=True),
                                                                   {"type": "Button"}], [
            # Above the arrow's whole swing, on a plate of its own.
            plate("Caption", rect(0, 430, 420, 90), [node("Text", FULL, [label(caption, 44, WHITE)])])]),
        node("arrow", rect(x, 470, 120, 120, anchor=(0.5, 0)), [image("arrow", [1, 0.85, 0.2, 1])] + [
            {"type": "TweenPosition", "from": [x, 470, 0], "to": [x, 520, 0], "duration": 0.4, "style": 2,
             "ease": "InOutSine"}]),
    ], active=False)


def tool_gauge(name, x, icon):
    return node(name, rect(x, -440, 130, 170, anchor=(0.5, 1)), children=[
        node("Icon", rect(0, 20, 110, 110), [image(icon)]),
        node("Gauge", rect(0, -65, 120, 22), [image("bar_bg", PLATE)], [
            node("Fill", FULL, [image("bar_fill", P.tint(P.FILL_TOOL), imageType=2, fillMethod=0, fillAmount=0)])]),
        node("Quan", rect(0, 20, 140, 140), [image("ring", P.tint(P.GOLD))] + pulse(0.4), active=False),
        node("Eff", rect(0, 20, 200, 200), [image("circle", [1, 1, 1, 0.6]),
                                            {"type": "TweenScale", "from": [0.5, 0.5, 1], "to": [1.2, 1.2, 1],
                                             "duration": 0.35, "triggerType": 4},
                                            {"type": "TweenAlpha", "from": 0.8, "to": 0, "duration": 0.35,
                                             "triggerType": 4}], active=False),
    ], active=False)


def game_view():
    G = "GameVIew"
    return node("Game_View", FULL, [
        {"type": G,
         "tx_score": ref("Combo/Score", "Label"),
         "go_comb": ref("Combo/Comb"),
         "go_comboBg": ref("Combo/Bg"),
         "btnStart": ref("BtnStart", "Button"),
         "hurtEffect": ref("HurtEffect"),
         "newUser": ref("NewUser"),
         "newUserBefore": ref("NewUser/Before"),
         "newUserAfter": ref("NewUser/After"),
         "btnSkipNewUser": ref("NewUser/BtnSkip", "Button"),
         "process": ref("Progress/Fill", "Image"),
         "processT": ref("Progress/Percent", "Label"),
         "btnAtk": ref("BtnAtk", "Button"),
         "btnPause": ref("Top/BtnPause", "Button"),
         "tx_gold": ref("Top/Gold/Value", "Label"),
         "tx_level_title": ref("Top/Level/Title", "Label"),
         "tx_level": ref("Top/Level/Value", "Label"),
         "tool_shield": ref("Tools/ToolShield"),
         "tool_run": ref("Tools/ToolRun"),
         "tool_shield_process": ref("Tools/ToolShield/Gauge/Fill", "Image"),
         "tool_run_process": ref("Tools/ToolRun/Gauge/Fill", "Image"),
         "tool_shield_quan": ref("Tools/ToolShield/Quan"),
         "tool_run_quan": ref("Tools/ToolRun/Quan"),
         "tool_shield_eff": ref("Tools/ToolShield/Eff"),
         "tool_run_eff": ref("Tools/ToolRun/Eff"),
         "bloods": [ref("Top/Bloods/Heart1"), ref("Top/Bloods/Heart2"), ref("Top/Bloods/Heart3")],
         "byHurt": ref("ByHurt"),
         "infGo": ref("Inf"),
         "inf_tx_reward": ref("Inf/Badge/Value", "Label"),
         "inf_tx_score": ref("Inf/Score", "Label"),
         "btn_fight": ref("BtnFight", "Button"),
         "btn_jump": ref("BtnJump", "Button"),
         "btn_newUser_fight": ref("GuideFight/BtnNewUserFight", "Button"),
         "btn_newUser_jump": ref("GuideJump/BtnNewUserJump", "Button"),
         "tx_time": ref("Top/Time/Value", "Label"),
         "time_process": ref("Top/Time/Ring", "Image"),
         "go_addTime": ref("Top/Time/AddTime"),
         "tx_addTime": ref("Top/Time/AddTime/Value", "Label"),
         "scaleP": 0.8, "changeSmallTime": 0.05, "changeNormalTime": 0.08, "changeEase": "OutQuad"},
    ], [
        node("ByHurt", FULL, [image("hurt_flash", [1, 0.2, 0.2, 0.7]),
                              {"type": "TweenAlpha", "from": 0.7, "to": 0, "duration": 0.35, "triggerType": 4}],
             active=False),
        node("HurtEffect", FULL, [image("hurt_flash", [1, 0.1, 0.1, 0.5]),
                                  {"type": "TweenAlpha", "from": 0.5, "to": 0, "duration": 0.25, "triggerType": 4}],
             active=False),
        # Every label over the scene sits on an opaque plate; the plates keep apart.
        node("Top", rect(0, 0, 1080, 300, anchor=(0.5, 1), pivot=(0.5, 1)), children=[
            plate("Level", rect(-380, -90, 240, 140), [
                node("Title", rect(0, 34, 220, 44), [label("LEVEL", 34, PLATE_SOFT)]),
                node("Value", rect(0, -22, 220, 76), [label("1", 60, WHITE)])]),
            plate("Gold", rect(380, -90, 280, 100), [
                node("Coin", rect(-90, 0, 70, 70), [image("icon_gold")]),
                node("Value", rect(30, 0, 170, 90), [label("0", 52, GOLD)])]),
            node("Bloods", rect(0, -70, 300, 80), children=[
                node("Heart1", rect(-90, 0, 72, 72), [image("icon_heart")]),
                node("Heart2", rect(0, 0, 72, 72), [image("icon_heart")]),
                node("Heart3", rect(90, 0, 72, 72), [image("icon_heart")])]),
            plate("Time", rect(0, -175, 220, 86), [
                node("Ring", rect(-62, 0, 56, 56), [image("circle", WHITE, imageType=2, fillMethod=4, fillAmount=1)]),
                node("Value", rect(30, 0, 130, 80), [label("60s", 48, WHITE)]),
                plate("AddTime", rect(0, -80, 160, 60), [node("Value", FULL, [label("+5s", 40, GOLD)])],
                      active=False)]),
            button("BtnPause", rect(-195, -70, 90, 90), "button_grey", icon="icon_pause", active=False),
        ]),
        # The bar and the lane its percentage rides in, on one plate below the countdown.
        plate("Progress", rect(0, -425, 700, 96, anchor=(0.5, 1)), [
            node("Track", rect(0, -22, 560, 26), [image("bar_bg", P.tint(P.TRACK))]),
            node("Fill", rect(0, -22, 560, 26), [image("bar_fill", P.tint(P.FILL_PROGRESS), imageType=2, fillMethod=0,
                                                      fillAmount=0)]),
            # Anchored at the fill's left end: its x is how far along the fill it rides.
            node("Percent", rect(0, 19, 120, 46, anchor=(0.1, 0.5)), [label("", 36, WHITE)]),
        ], active=False),
        node("Tools", FULL, children=[tool_gauge("ToolShield", -430, "icon_shield"),
                                     tool_gauge("ToolRun", 430, "icon_run")]),
        # Left, above the figure's head height and below the gauges.
        node("Combo", rect(-360, 270, 300, 260), children=[
            node("Bg", rect(0, 0, 280, 240), [image("panel", PLATE),
                                              {"type": "TweenScale", "from": [0.85, 0.85, 1], "to": [1, 1, 1],
                                               "duration": 0.2, "ease": "OutBack"}]),
            node("Score", rect(0, 22, 260, 130), [label("0", 110, ACCENT),
                                                  {"type": "TweenScale", "from": [1.25, 1.25, 1], "to": [1, 1, 1],
                                                   "duration": 0.15, "ease": "OutQuad"}]),
            node("Comb", rect(0, -78, 260, 50), [label("COMBO", 40, ACCENT),
                                                 {"type": "TweenScale", "from": [1.15, 1.15, 1], "to": [1, 1, 1],
                                                  "duration": 0.2}]),
        ], active=False),
        plate("Inf", rect(0, 560, 500, 200), [
            node("Score", rect(-40, 0, 380, 140), [label("0", 110, WHITE)]),
            node("Badge", rect(190, 50, 100, 70), [image("button_orange")], [
                node("Value", FULL, [label("x2", 44, WHITE)])], active=False),
        ], active=False),
        play_button("BtnJump", -300, "jumpicon", "icon_jump"),
        play_button("BtnFight", 300, "fighticon", "icon_fight"),
        button("BtnAtk", rect(0, 230, 200, 200, anchor=(0.5, 0)), "button_red", icon="icon_fight", active=False,
               sound=None),
        button("BtnStart", rect(0, 0, 480, 160), "button_green", "TAP TO GO", caption_size=56, active=False),
        guide("GuideFight", "BtnNewUserFight", 300, "Tap to fight"),
        guide("GuideJump", "BtnNewUserJump", -300, "Tap to jump"),
        node("NewUser", FULL, [{"type": "CanvasGroup", "alpha": 0}, image("white", P.tint(P.OVERLAY_DIM), raycast=True)], [
            node("Before", rect(0, 200, 900, 200), [label("the right button fights the enemy ahead", 44, WHITE)]),
            node("After", rect(0, 200, 900, 200), [label("the left button jumps across a gap", 44, WHITE)]),
            node("Hint", rect(0, 0, 300, 300), [image("icon_play", WHITE),
                                                {"type": "TweenScale", "from": [1, 1, 1], "to": [1.15, 1.15, 1],
                                                 "duration": 0.3, "style": 2, "enabled": False}]),
            button("BtnSkip", rect(0, -300, 420, 140), "button_blue", "GOT IT"),
        ], active=False),
    ])


# ---------------------------------------------------------------- settings and pause

def toggle(name, x, icon, caption):
    return button(name, rect(x, 80, 240, 240), "button_blue", icon=icon, children=[
        node("Caption", rect(0, -170, 300, 60), [label(caption, 40, INK)]),
        node("Off", rect(0, 0, 200, 200), [image("icon_close")], active=False),
    ])


def settings_view():
    return node("Settings_View", FULL, [
        {"type": "CanvasGroup"},
        {"type": "Settings_View",
         "btnSound": ref("window/Setting/BtnSound", "Button"),
         "btnVib": ref("window/Setting/BtnVib", "Button"),
         "btnPrivacy": ref("window/Setting/BtnPrivacy", "Button"),
         "btnClose": ref("window/BtnClose", "Button"),
         "signSound": ref("window/Setting/BtnSound/Off"),
         "signVib": ref("window/Setting/BtnVib/Off"),
         "btnHome": ref("window/Pause/BtnHome", "Button"),
         "btnResume": ref("window/Pause/BtnResume", "Button"),
         "setting": ref("window/Setting"),
         "pause": ref("window/Pause")},
    ], [
        node("Mask", FULL, [image("white", MASK, raycast=True)]),
        node("window", rect(0, 0, 860, 900), [image("panel", PAPER)], [
            node("Setting", FULL, children=[
                node("Title", rect(0, 340, 700, 110), [label("SETTINGS", 76)]),
                toggle("BtnSound", -170, "icon_sound_on", "sound"),
                toggle("BtnVib", 170, "icon_vibrate", "vibration"),
                button("BtnPrivacy", rect(0, -300, 460, 110), "button_grey", "privacy policy", caption_size=40),
            ]),
            node("Pause", FULL, children=[
                node("Title", rect(0, 340, 700, 110), [label("PAUSED", 76)]),
                button("BtnResume", rect(0, 60, 460, 150), "button_green", "RESUME", caption_size=56),
                button("BtnHome", rect(0, -150, 460, 150), "button_orange", "HOME", caption_size=56),
            ], active=False),
            button("BtnClose", rect(365, 385, 100, 100), "button_red", icon="icon_close"),
        ]),
    ])


# ---------------------------------------------------------------- settlement and revive

def settlement_view():
    return node("Settlement_View", FULL, [
        {"type": "Settlement_View",
         "tx_score": ref("Window/Score/Value", "Label"),
         "home": ref("Window/BtnHome", "Button"),
         "btn_next": ref("Window/BtnNext", "Button"),
         "tx_win": ref("Window/WinText", "Label"),
         "tx_fail": ref("Window/FailText", "Label"),
         "winGo": ref("Window/Win"),
         "failGo": ref("Window/Fail"),
         "effect": ref("Window/Effect"),
         "btnVideo": ref("Window/BtnVideo", "Button"),
         "tx_videoReward": ref("Window/BtnVideo/Reward", "Label"),
         "tx_goldReward": ref("Window/Reward", "Label"),
         "effgold": ref("Window/EffGold"),
         "infGo": ref("Window/Inf"),
         "tx_inf_score": ref("Window/Inf/Score", "Label"),
         "tx_inf_maxScore": ref("Window/Inf/Best", "Label"),
         "tx_gold": ref("Window/Gold/Value", "Label")},
    ], [
        node("Mask", FULL, [image("white", MASK, raycast=True)]),
        node("Window", rect(0, 0, 920, 1300), [image("panel", PAPER)] + pop_tweens(), [
            # The result band is wider than its caption; the win burst plays behind the caption.
            node("Win", rect(0, 470, 820, 160), [image("panel", P.tint(P.BAND_WIN))], active=False),
            node("Fail", rect(0, 470, 820, 160), [image("panel", P.tint(P.BAND_FAIL))], active=False),
            node("Effect", rect(0, 470, 600, 220), [image("ring", P.with_alpha(P.GOLD, 0.9)),
                                                   {"type": "TweenScale", "from": [0.3, 0.3, 1], "to": [1.1, 1.1, 1],
                                                    "duration": 0.6, "ease": "OutQuad", "triggerType": 4}],
                 active=False),
            node("WinText", rect(0, 470, 780, 120), [label("LEVEL COMPLETE", 64, INK)], active=False),
            node("FailText", rect(0, 470, 780, 120), [label("TRY AGAIN", 64, INK)], active=False),
            node("Score", rect(0, 250, 600, 200), children=[
                node("Title", rect(0, 60, 600, 60), [label("BEST COMBO", 40, SOFT_INK)]),
                node("Value", rect(0, -30, 600, 130), [label("0", 110, P.tint(P.ACCENT_ON_PAPER))])]),
            node("Reward", rect(0, 70, 700, 90), [label("COINS 0", 60, INK)]),
            node("Gold", rect(0, -40, 400, 90), children=[
                node("Coin", rect(-110, 0, 80, 80), [image("icon_gold")]),
                node("Value", rect(40, 0, 220, 90), [label("0", 56, INK)])]),
            node("Inf", rect(0, 160, 800, 120), children=[
                node("Score", rect(-180, 0, 360, 110), [label("0", 64, INK)]),
                node("Best", rect(180, 0, 360, 110), [label("0", 64, SOFT_INK)])], active=False),
            button("BtnVideo", rect(0, -200, 520, 130), "button_orange", icon=None, children=[
                node("Ad", rect(-190, 0, 90, 90), [image("icon_ad")]),
                node("Reward", rect(40, 0, 340, 110), [label("+0", 56, WHITE)])]),
            button("BtnNext", rect(130, -440, 440, 160), "button_green", "NEXT", caption_size=60),
            button("BtnHome", rect(-260, -440, 160, 160), "button_blue", icon="icon_home"),
            node("EffGold", rect(0, -40, 300, 300), [image("icon_gold"),
                                                    {"type": "TweenScale", "from": [0.2, 0.2, 1], "to": [1, 1, 1],
                                                     "duration": 0.4, "ease": "OutBack", "triggerType": 4}],
                 active=False),
        ]),
    ])


def revive_view():
    return node("Revive_View", FULL, [
        {"type": "Revive_View",
         "btnGold": ref("Window/BtnGold", "Button"),
         "btnVideo": ref("Window/BtnVideo", "Button"),
         "btnSkip": ref("Window/BtnSkip", "Button"),
         "tx_totalGold": ref("Window/Gold/Value", "Label"),
         "tx_gold": ref("Window/BtnGold/PriceTag/Price", "Label")},
    ], [
        node("Mask", FULL, [image("white", MASK, raycast=True)]),
        node("Window", rect(0, 0, 880, 1000), [image("panel", PAPER)] + pop_tweens(), [
            node("Title", rect(0, 380, 760, 120), [label("CONTINUE?", 80)]),
            node("Heart", rect(0, 200, 200, 200), [image("icon_heart")] + pulse(0.3)),
            node("Gold", rect(0, 40, 400, 90), children=[
                node("Coin", rect(-110, 0, 80, 80), [image("icon_gold")]),
                node("Value", rect(40, 0, 220, 90), [label("0", 56, INK)])]),
            button("BtnGold", rect(0, -120, 520, 150), "button_green", icon=None, sound="So_click", children=[
                node("Coin", rect(-170, 0, 90, 90), [image("icon_gold")]),
                # The price turns red when the gold is short; its own plate keeps both readable.
                plate("PriceTag", rect(40, 0, 240, 110), [node("Price", FULL, [label("300", 64, WHITE)])])]),
            button("BtnVideo", rect(0, -290, 520, 130), "button_orange", "FREE", caption_size=52, children=[
                node("Ad", rect(-190, 0, 90, 90), [image("icon_ad")])]),
            button("BtnSkip", rect(0, -430, 400, 100), "button_grey", "no thanks", caption_size=44),
        ]),
    ])


# ---------------------------------------------------------------- the scene

def strip_cell(i):
    x = -360 + 180 * i
    return node("Cell" + str(i + 1), rect(x, 0, 150, 150), children=[
        node("Light", rect(0, 0, 150, 150), [image("level_dot_light")]),
        node("Dot", rect(0, 0, 120, 120), [image("level_dot")]),
        node("Num", FULL, [label(str(i + 1), 52, INK)]),
    ])


def menu():
    cells = ["Menu/Strip/Cell" + str(i + 1) for i in range(5)]
    return node("Menu", FULL, [
        {"type": "MainView",
         "player": ref("Player", "PlayerCtrl"),
         "GameCfg": "Config/GameCfg",
         "btnStart": ref("Canvas/Menu/BtnStart", "Button"),
         "btnInf": ref("Canvas/Menu/Inf/BtnInf", "Button"),
         "btnSetting": ref("Canvas/Menu/BtnSetting", "Button"),
         "BtnCasualGameGo": ref("Canvas/Menu/Casual"),
         "BtnCasualGame": ref("Canvas/Menu/Casual/Btn", "Button"),
         "CasualGameGuidanceGo": ref("Canvas/Menu/Casual/Bubble"),
         "GuideHandGo": ref("Canvas/Menu/Casual/Hand"),
         "lvlItems": [{"tx_lvl": ref("Canvas/" + c + "/Num", "Label"),
                       "im_light": ref("Canvas/" + c + "/Light", "Image")} for c in cells],
         "tx_gold": ref("Canvas/Menu/Gold/Value", "Label"),
         "black": ref("Canvas/Menu/Black")},
    ], [
        # Title card above the figure, the level strip below its feet, then the start button.
        plate("Card", rect(0, -240, 940, 300, anchor=(0.5, 1), pivot=(0.5, 1)), [
            node("Title", rect(0, 40, 900, 160), [label("STEPFIGHT", 120, INK)]),
            node("Subtitle", rect(0, -85, 900, 70), [label("fight right, jump left", 48, SOFT_INK)])], color=PAPER),
        plate("Gold", rect(-60, -80, 300, 100, anchor=(1, 1), pivot=(1, 1)), [
            node("Coin", rect(-95, 0, 76, 76), [image("icon_gold")]),
            node("Value", rect(30, 0, 190, 100), [label("0", 56, GOLD)])]),
        button("BtnSetting", rect(80, -80, 120, 120, anchor=(0, 1), pivot=(0, 1)), "button_grey", icon="icon_settings"),
        node("Strip", rect(0, -310, 900, 180), [image("bar_bg", P.with_alpha(P.PAPER, 0.85))],
             [strip_cell(i) for i in range(5)]),
        button("BtnStart", rect(0, -520, 560, 190), "button_green", "PLAY", caption_size=80,
               extra_components=pulse(1.2)),
        node("Inf", rect(0, -720, 400, 130), children=[
            button("BtnInf", FULL, "button_orange", "ENDLESS", caption_size=48)]),
        node("Casual", rect(-60, -600, 200, 200, anchor=(1, 1), pivot=(1, 1)), children=[
            button("Btn", FULL, "button_blue", icon="icon_play"),
            node("Bubble", rect(0, -150, 260, 90), [image("panel", WHITE)], [
                node("Text", FULL, [label("new game!", 36, INK)])]),
            node("Hand", rect(60, -80, 90, 90), [image("arrow", P.tint(P.ARROW))] + pulse(0.5)),
        ], active=False),
        node("Black", FULL, [image("white", [0, 0, 0, 1], raycast=True),
                             {"type": "TweenAlpha", "from": 0, "to": 1, "duration": 0.4, "triggerType": 4}],
             active=False),
    ])


def level_main():
    """The framework's first panel: the game's name in a corner, on a plate."""
    return node("levelMain", FULL, [{"type": "BasePanel"}], [
        plate("Title", rect(-16, 12, 200, 44, anchor=(1, 0), pivot=(1, 0)), [
            node("Text", FULL, [label("STEPFIGHT", 26, PLATE_SOFT)])]),
    ])


def msg_box(name, title):
    """A framework message box: a dim ground and a window with its title."""
    return node(name, FULL, [{"type": "BaseMsgBox"}], [
        node("Mask", FULL, [image(None, MASK, raycast=True)]),
        node("Box", rect(0, 0, 820, 560), [image("panel", PAPER)], [
            node("Title", rect(0, -40, 740, 120, anchor=(0.5, 1), pivot=(0.5, 1)), [label(title, 64, INK)])]),
    ])


def result_panel(name, title, colour):
    """A framework result panel: its title on a band over a dim ground."""
    return node(name, FULL, [{"type": "BasePanel"}], [
        node("Background", FULL, [image(None, MASK, raycast=True)]),
        plate("Band", rect(0, 200, 900, 180), [node("Title", FULL, [label(title, 110, colour)])], color=PAPER),
    ])


def input_field(name, y, placeholder, **extra):
    path = "Box/" + name
    field = {"type": "InputField", "textComponent": ref(path + "/Text", "Label"),
             "placeholder": ref(path + "/Placeholder", "Label"), "characterLimit": 32}
    field.update(extra)
    return node(name, rect(0, y, 700, 110), [image("panel", WHITE, raycast=True), field], [
        node("Text", FULL, [label("", 44, INK)]),
        node("Placeholder", FULL, [label(placeholder, 44, SOFT_INK)]),
    ])


def login_view():
    """The framework's sign-in panel."""
    return node("login", FULL, [
        {"type": "ViewLogin",
         "InputName": ref("Box/InputName", "InputField"),
         "InputPw": ref("Box/InputPw", "InputField"),
         "BtnOK": ref("Box/BtnOK", "Button"),
         "ObjChat": ref("Chat")},
    ], [
        node("Box", rect(0, 0, 860, 700), [image("panel", P.tint(P.BAND_FAIL))], [
            input_field("InputName", 170, "name"),
            input_field("InputPw", 20, "password", contentType=5),
            button("BtnOK", rect(0, -190, 420, 140), "button_green", "OK", caption_size=56, sound=None),
        ]),
        plate("Chat", rect(0, 0, 860, 300), [node("Text", FULL, [label("signed in", 56, WHITE)])], active=False),
    ])


def level_scene():
    return {"nodes": [
        node("Game", None, [
            {"type": "Game", "UIRoot": ref("UIRoot", "UINodeRoot")},
            {"type": "TableManager", "AdCfg": "Config/AdCfg"},
            {"type": "AdManager"},
        ]),
        node("SoundMgr", None, [
            {"type": "SoundMgr", "asource": ref("SoundMgr/Effects", "AudioSource"),
             "asourcebg": ref("SoundMgr/Music", "AudioSource")},
        ], [
            node("Effects", None, [{"type": "AudioSource"}]),
            node("Music", None, [{"type": "AudioSource", "clip": "Sound/Bg_music", "loop": True}]),
        ]),
        node("ResMgr", None, [{"type": "ResMgr"}]),
        node("Environment", None, [
            {"type": "Light", "color": [1, 0.97, 0.92], "intensity": 1.0},
            {"type": "Environment", "fog": True, "fogStart": 14, "fogEnd": 40},
        ], rotation=[50, -30, 0]),
        node("Main Camera", None, [
            {"type": "Camera", "fieldOfView": 55, "backgroundColor": [0.55, 0.75, 0.95, 1]},
            {"type": "CameraCtrl", "target": ref("Player"), "x": 2.6, "y": 4.2, "z": -5.2, "smoothtime": 0.25},
        ], position=[2.6, 4.2, -5.2], rotation=[30, -24, 0], tag="MainCamera"),
        {"prefab": "Player/Player", "name": "Player"},
        {"prefab": "Prefabs/UI/UIRoot", "name": "UIRoot"},
        node("EventSystem", None, [{"type": "EventSystem"}]),
        node("Canvas", FULL, [
            {"type": "Canvas", "sortOrder": 0},
            {"type": "CanvasScaler", "uiScaleMode": 1, "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0},
            {"type": "UIMgr", "root": ref("Canvas/Screens"), "LabelFps": ref("Canvas/Fps/Text", "Label")},
        ], [
            menu(),
            node("Screens", FULL),  # over the menu: settings open from it
            plate("Fps", rect(12, 12, 180, 40, anchor=(0, 0), pivot=(0, 0)), [
                node("Text", rect(0, 0, 160, 40), [label("", 24, PLATE_SOFT)])]),
        ]),
    ]}


LAYOUTS = {
    "UI_View/Prop_View": prop_view,
    "UI_View/Game_View": game_view,
    "UI_View/Settings_View": settings_view,
    "UI_View/Settlement_View": settlement_view,
    "UI_View/Revive_View": revive_view,
    "Scenes/Level": level_scene,
    "Prefabs/UI/levelMain": level_main,
    "Prefabs/UI/ViewQuit": lambda: msg_box("ViewQuit", "Quit the game?"),
    "Prefabs/UI/ViewSetting": lambda: msg_box("ViewSetting", "Settings"),
    "Prefabs/UI/Debug": lambda: msg_box("Debug", "Debug"),
    "Prefabs/UI/GameFail": lambda: result_panel("GameFail", "YOU LOSE", P.tint(P.RED)),
    "Prefabs/UI/GameSucess": lambda: result_panel("GameSucess", "YOU WIN", P.tint(P.GREEN)),
    "Prefabs/UI/login": login_view,
}


def main():
    P.check()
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

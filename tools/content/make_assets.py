#!/usr/bin/env python3
"""Writes the gameplay assets below assets/: track segments, enemy skins, the countdown label,
the player figure, its effects and every material the tables and these prefabs name.

The files are committed; run this again after changing the catalogue (make_tables.py) or the
design below: python3 tools/content/make_assets.py
"""
import csv
import json
import os

HERE = os.path.dirname(__file__)
ASSETS = os.path.join(HERE, "..", "..", "assets")
TABLES = os.path.join(ASSETS, "tables")
STEP = 1.5  # distance between cube centres, along z and (turns) along x
FOLDERS = {"RedeRuri": "Map/RedeRuri", "ZuvoDoza": "Map/ZuvoDoza"}

# Authored colours: the materials as built, before any theme applies.
BASE_MATERIALS = {
    "cube_base": "#F5F5F5",   # track cubes
    "m_0": "#FFD54F",         # track cube under a segment's last enemy
    "c_0": "#8E24AA",         # a segment's last enemy
    "enemy_base": "#E53935",  # enemies (the "_0" parts)
    "enemy_dark": "#212121",  # enemy eyes and belts (never recoloured)
    "enemy_grey": "#9E9E9E",  # the kind of a straight cube at the very start of a run
    "role_base": "#263238",   # the player's figure
    # Effects on and around the figure are see-through (alpha at most 0x66, 40 %), so the
    # figure always shows through them.
    "fx_atk": "#FFF17666",
    "fx_hit": "#FF704366",
    "fx_hurt": "#D5000059",
    "fx_run": "#40C4FF4D",
    "fx_shield": "#7C4DFF40",
}
# Enemy kinds: skin id -> colour of its recoloured parts (the theme replaces them).
SKINS = {1: "enemy_base", 2: "enemy_base", 3: "enemy_base", 7: "enemy_base", -1: "enemy_grey"}
# Different builds per kind, so that the two ZuvoDoza kinds are told apart even before a theme.
SKIN_SCALE = {1: 1.0, 2: 1.1, 3: 0.9, 7: 1.0, -1: 0.95}
SKIN_HAT = {1: None, 2: "cube", 3: "sphere", 7: "cylinder", -1: None}


def dump(rel, data):
    path = os.path.join(ASSETS, rel + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def renderer(mesh, material, skinned=False):
    return {"type": "SkinnedMeshRenderer" if skinned else "MeshRenderer", "mesh": mesh,
            "material": "Materials/" + material}


def part(name, mesh, material, position, scale, skinned=False, rotation=None):
    node = {"name": name, "position": position, "scale": scale,
            "components": [renderer(mesh, material, skinned)]}
    if rotation:
        node["rotation"] = rotation
    return node


def materials():
    import importlib.util
    spec = importlib.util.spec_from_file_location("make_tables", os.path.join(HERE, "make_tables.py"))
    tables = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(tables)
    for name, colour in BASE_MATERIALS.items():
        dump("Materials/" + name, {"color": colour})
    fields = ["cube", "role", "enemy", "lastenemy", "lastcube"]
    for theme in tables.THEMES:
        name, _camera, cube, role, enemy, lastenemy, lastcube = theme
        for field, colour in zip(fields, [cube, role, enemy, lastenemy, lastcube]):
            dump(f"Materials/{field}_{name}", {"color": "#" + colour})


def segment(row):
    lanes = [int(x) for x in row["lanes"].split()]
    comp = {"type": "MapItem"}
    for key in ("npcID", "leftNpcID", "rightNpcID"):
        if row[key]:
            comp[key] = int(row[key])
    cubes = []
    for i, lane in enumerate(lanes):
        cubes.append({"name": f"Cube{i}", "position": [lane * STEP, 0, i * STEP],
                      "children": [part("Block", "cube", "cube_base", [0, -0.5, 0], [1.2, 1, 1.2])]})
    return {"name": "MapItem" + row["id"], "components": [comp], "children": cubes}


def segments():
    with open(os.path.join(TABLES, "segments.csv")) as f:
        rows = list(csv.DictReader(f))
    for gtype, folder in FOLDERS.items():
        mine = [r for r in rows if r["game_type"] == gtype]
        for r in mine:
            dump(f"{folder}/MapItem{r['id']}", segment(r))
        # The fallback for an id without an asset: a plain segment of three cubes.
        fallback = dict(mine[0])
        fallback.update({"id": "1", "lanes": "0 0 0"})
        dump(f"{folder}/MapItem1", segment(fallback))


def figure(prefix_material, skinned, recolour_suffix, scale):
    """A stick figure of primitives, about 1.6 units tall, feet at y 0, facing +z."""
    s = scale
    m = prefix_material
    suffix = recolour_suffix
    return [
        part("Torso" + suffix, "capsule", m, [0, 0.95 * s, 0], [0.32 * s, 0.38 * s, 0.22 * s], skinned),
        part("Head" + suffix, "sphere", m, [0, 1.5 * s, 0], [0.3 * s, 0.3 * s, 0.3 * s], skinned),
        part("ArmL" + suffix, "cylinder", m, [-0.26 * s, 1.0 * s, 0], [0.08 * s, 0.3 * s, 0.08 * s], skinned, [0, 0, 20]),
        part("ArmR" + suffix, "cylinder", m, [0.26 * s, 1.0 * s, 0], [0.08 * s, 0.3 * s, 0.08 * s], skinned, [0, 0, -20]),
        part("LegL" + suffix, "cylinder", m, [-0.1 * s, 0.35 * s, 0], [0.09 * s, 0.35 * s, 0.09 * s], skinned),
        part("LegR" + suffix, "cylinder", m, [0.1 * s, 0.35 * s, 0], [0.09 * s, 0.35 * s, 0.09 * s], skinned),
    ]


def skins():
    for sid, material in SKINS.items():
        s = SKIN_SCALE[sid]
        body = figure(material, True, "_0", s)
        # Eyes on the side facing the player (the enemy's forward axis points away from it).
        body.append(part("Eyes", "cube", "enemy_dark", [0, 1.55 * s, -0.14 * s], [0.2 * s, 0.05 * s, 0.04 * s], True))
        if SKIN_HAT[sid]:
            body.append(part("Hat_0", SKIN_HAT[sid], material, [0, 1.75 * s, 0], [0.22 * s, 0.12 * s, 0.22 * s], True))
        fly = {"name": "Fly", "components": [
            {"type": "TweenPosition", "enabled": False, "from": [0, 0, 0], "to": [0, 2.5, 9], "duration": 0.6,
             "ease": 2},
            {"type": "TweenScale", "enabled": False, "from": [1, 1, 1], "to": [0.3, 0.3, 0.3], "duration": 0.6}],
            "children": body}
        dump(f"Player/Skin/Skin{sid}", {
            "name": f"Skin{sid}",
            "components": [{"type": "NpcItem"}, {"type": "Animator", "controller": "Anim/Enemy"}],
            "children": [fly]})


def label():
    dump("Player/SkinLabel", {
        "name": "SkinLabel",
        "components": [{"type": "SkinLabel", "OffY": 1.96, "Info": {"ref": "Info", "component": "Label"}}],
        "children": [{"name": "Info", "components": [{"type": "Label", "text": "0", "fontSize": 48}]}]})


def effect(name, material, mesh, scale):
    dump(f"Effect/{name}", {"name": name, "children": [part("Flash", mesh, material, [0, 0, 0], scale)]})


def effects():
    for i in range(1, 7):
        effect(f"Atk{i}", "fx_atk", "sphere" if i % 2 else "quad", [0.3 + 0.05 * i] * 3)
    effect("ByHit", "fx_hit", "sphere", [0.5, 0.5, 0.5])
    effect("Run", "fx_run", "capsule", [0.9, 0.9, 0.9])
    dump("Effect/2222111ShieldPurple", {
        "name": "2222111ShieldPurple", "rotation": [0, 0, 0],
        "children": [part("Bubble", "sphere", "fx_shield", [0, 0, 0], [1.4, 1.8, 1.4])]})


def player():
    body = figure("role_base", False, "", 1.0)
    atk = [{"name": f"AtkEffect{i}", "active": False, "position": [0, 1.1, 0.6],
            "components": [{"type": "EffectSource", "prefab": f"Effect/Atk{i}"}]} for i in range(1, 7)]
    hit = {"name": "ByHitEffect", "active": False, "position": [0, 1.2, 0],
           "components": [{"type": "EffectSource", "prefab": "Effect/ByHit"}]}
    # The hurt flash plays each time the node is shown again: it swells a little and shrinks to
    # nothing within half a second, so it never outlasts the hit.
    flash = part("Flash", "sphere", "fx_hurt", [0, 1.0, 0], [0.9, 1.2, 0.9])
    flash["components"].append({"type": "TweenScale", "from": [0.9, 1.2, 0.9], "to": [0, 0, 0], "duration": 0.45,
                                "ease": "InQuad", "triggerType": 4})
    hurt = {"name": "HurtEffect", "active": False, "children": [flash]}
    dump("Player/Player", {
        "name": "Player",
        "components": [{
            "type": "PlayerCtrl",
            "target": {"ref": "Body"},
            "anim": {"ref": "Body", "component": "Animator"},
            "IsCheckColor": True,
            "atkEffects": [{"ref": f"Body/AtkEffect{i}"} for i in range(1, 7)],
            "eff_byhit": {"ref": "Body/ByHitEffect"},
            "eff_byHurt": {"ref": "Body/HurtEffect"}}],
        "children": [{
            "name": "Body",
            "components": [{"type": "Animator", "controller": "Anim/Player"}],
            "children": body + atk + [hit, hurt]}]})


def main():
    materials()
    segments()
    skins()
    label()
    effects()
    player()


if __name__ == "__main__":
    main()

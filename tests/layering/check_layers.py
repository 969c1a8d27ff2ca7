#!/usr/bin/env python3
"""Checks the include structure of the source tree.

- Arrows point down: engine/ <- tables/, framework/ <- game/, screens/, audio/, haptics/, ads/,
  analytics/, sdk/ <- app/. A file may include from its own layer and the layers below it; the
  folders of one layer may include each other.
- Nothing includes from app/, tools/, devserver/, tests/, bench/ or fuzz/ except those folders themselves
  (tests/, bench/ and fuzz/ may include anything).
- devserver/ is a separate program: it includes none of the game's, SDK's or engine's headers.
- Platform headers (SDL, OpenGL, curl, SQLite, Bullet, OpenSSL, PCRE2, Asio, cpp-httplib) appear only
  in engine/, app/ and devserver/ (and in tests, benchmarks and fuzz targets).

Usage: check_layers.py <source root>   (prints one line per fault, exits 1 when there is any)
       check_layers.py --self-test      (checks that each kind of fault is found)
"""
import os
import re
import sys
import tempfile

RANK = {"engine": 0, "tables": 1, "framework": 1,
        "game": 2, "screens": 2, "audio": 2, "haptics": 2, "ads": 2, "analytics": 2, "sdk": 2,
        "app": 3, "tools": 3}
# Folders that may include anything of the project (and platform headers).
FREE = {"tests", "bench", "fuzz"}
# Folders no other folder may include from.
PRIVATE = {"app", "tools", "devserver", "tests", "bench", "fuzz"}
PLATFORM_OK = {"engine", "app", "devserver"} | FREE
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".inc")
PLATFORM = re.compile(r"^(SDL2?/|SDL[_.]|GL/|GLES|EGL/|KHR/|curl/|sqlite3\.h|openssl/|pcre2\.h|asio\.hpp|asio/|"
                      r"httplib\.h|btBulletDynamicsCommon\.h|btBulletCollisionCommon\.h|BulletDynamics/|"
                      r"BulletCollision/|LinearMath/|bullet/)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
TOP = set(RANK) | FREE | PRIVATE


def faults(root):
    out = []
    for top in sorted(os.listdir(root)):
        folder = os.path.join(root, top)
        if top.startswith(".") or top == "build" or not os.path.isdir(folder) or (top not in TOP):
            continue
        for dirpath, dirnames, filenames in os.walk(folder):
            dirnames[:] = [d for d in dirnames if not d.startswith(".")]
            for name in sorted(filenames):
                if not name.endswith(SOURCE_EXT):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m:
                            why = judge(top, m.group(2), os.path.dirname(path), root)
                            if why:
                                out.append(f"{rel}:{number}: {m.group(2)}: {why}")
    return out


def judge(top, header, here, root):
    if PLATFORM.match(header):
        return None if top in PLATFORM_OK else f"platform header outside engine/ and app/ ({top}/)"
    first = header.split("/", 1)[0]
    if "/" not in header or first not in TOP or os.path.exists(os.path.join(here, header)):
        return None  # a system header or a file next to this one
    if top == "devserver":
        return None if first == "devserver" else "devserver/ links no game, SDK or engine code"
    if top in FREE or first == top:
        return None
    if first in PRIVATE:
        return f"{first}/ is not a library others may include"
    if RANK[first] > RANK[top]:
        return f"{top}/ may not include from {first}/, a layer above it"
    return None


def self_test():
    cases = {
        "engine/core/A.h": ('#include "game/DataMgr.h"', True),
        "tables/T.h": ('#include "screens/GameVIew.h"', True),
        "framework/F.h": ('#include "sdk/core/QarnSDK.h"', True),
        "game/G.h": ('#include <SDL2/SDL.h>', True),
        "sdk/S.cpp": ('#include <curl/curl.h>', True),
        "screens/V.cpp": ('#include "app/HeadlessDemo.h"', True),
        "devserver/D.cpp": ('#include "engine/core/Log.h"', True),
        "engine/net/H.cpp": ('#include <curl/curl.h>', False),
        "game/play/P.cpp": ('#include "screens/GameVIew.h"', False),
        "screens/W.cpp": ('#include "game/DataMgr.h"', False),
        "sdk/core/Q.cpp": ('#include "analytics/Trace.h"', False),
        "tables/U.cpp": ('#include "engine/core/Log.h"', False),
        "app/main.cpp": ('#include <SDL2/SDL.h>', False),
        "devserver/E.cpp": ('#include <httplib.h>', False),
        "tests/engine/X.cpp": ('#include <httplib.h>', False),
        "game/H.cpp": ('#include <vector>', False),
    }
    ok = True
    for rel, (line, bad) in cases.items():
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w") as f:
                f.write(line + "\n")
            found = faults(root)
            if bool(found) != bad:
                ok = False
                print(f"self-test: {rel} with {line}: expected {'a fault' if bad else 'none'}, got {found}")
    print("self-test passed" if ok else "self-test FAILED")
    return 0 if ok else 1


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--self-test":
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    found = faults(sys.argv[1])
    for line in found:
        print(line)
    print(f"{len(found)} layering fault(s)" if found else "layers hold")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

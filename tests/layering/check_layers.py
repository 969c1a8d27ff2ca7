#!/usr/bin/env python3
"""Checks the include structure of the source tree.

- Arrows point down. Every folder has a rank (RANK below: the library it is built into, and
  that library's place); a file belongs to the longest folder of the table its path starts
  with. A file includes from its own library and from libraries of a lower rank only: an
  include from a library above is a fault, and so is one between two libraries of one rank
  (peers are independent). An include cycle between libraries is named as such. An include is
  judged by the file it names, however it is spelt ("../game/X.h" from screens/ is game/X.h).
- Nothing includes from app/, tools/, devserver/, tests/, bench/ or fuzz/ except those folders
  themselves (tests/, bench/ and fuzz/ may include anything).
- devserver/ is a separate program: it includes none of the game's, SDK's or engine's headers.
- Platform headers (SDL, OpenGL, curl, SQLite, Bullet, OpenSSL, PCRE2, Asio, cpp-httplib, stb)
  are named (#include or __has_include) only in engine/, app/, devserver/ and tools/ (the two
  programs and the build-time tools use what they need; nothing links them into the game), and
  in tests, benchmarks and fuzz targets. An engine header that other layers include may not
  name one either, directly or through the engine headers it includes: it would hand it on.
- Every library a folder's CMakeLists.txt makes (sf_add_library) is the one RANK names for that
  folder, and the libraries it links (DEPS) rank below it.
- The precompiled headers (cmake/pch/) reach every target: no platform or project header there.
- Every top folder with C++ sources is one of the above (a new folder needs a place here).

Usage: check_layers.py <source root>   (prints one line per fault, exits 1 when there is any)
       check_layers.py --self-test      (checks that each kind of fault is found)
"""
import os
import re
import sys
import tempfile

from check_links import cycles as strongly_connected

# Folder: (library it is built into, rank). Lower ranks are below; the build's link graph follows
# the same order (tests/layering/check_links.py checks it has no cycle).
RANK = {
    "engine": ("sf_engine", 0),
    "tables": ("sf_tables", 1),
    "framework": ("sf_framework", 1),
    # The SDK host, its trace manager and the trace backends call each other: one library.
    "sdk": ("sf_sdk", 2),
    "analytics": ("sf_sdk", 2),
    # The game's analytics points, over the SDK's tracer.
    "analytics/points": ("sf_points", 3),
    # The game reaches the screens, sound, vibration and ads through interfaces it declares.
    "game": ("sf_game", 4),
    "audio": ("sf_audio", 5),
    "haptics": ("sf_haptics", 5),
    "ads": ("sf_ads", 5),
    "screens": ("sf_screens", 6),
    "app": ("app", 7),
    "tools": ("tools", 7),
}
# Folders that may include anything of the project (and platform headers).
FREE = {"tests", "bench", "fuzz"}
# Folders no other folder may include from.
PRIVATE = {"app", "tools", "devserver", "tests", "bench", "fuzz"}
PLATFORM_OK = {"engine", "app", "devserver", "tools"} | FREE
# Build helpers: their headers (the precompiled ones) go into every target.
HELPERS = {"cmake"}
# Top folders that hold no C++ sources of their own.
NOT_CODE = {"assets", "scripts", "build"}
SOURCE_EXT = (".h", ".hh", ".hpp", ".hxx", ".inc", ".inl", ".ipp", ".tpp",
              ".c", ".cc", ".cpp", ".cxx")
PLATFORM = re.compile(r"^(SDL2?/|SDL[_.]|GL/|GLES\d*/|EGL/|KHR/|glad/|curl/|sqlite3|openssl/|pcre2|"
                      r"asio\.hpp|asio/|boost/asio|httplib\.h|stb_|stb/|"
                      r"bt[A-Z]\w*\.h|Bullet\w*/|LinearMath/|bullet/)")
INCLUDE = re.compile(r'^\s*#\s*(?:include|include_next|import)\s*([<"])([^>"]+)[>"]')
HAS_INCLUDE = re.compile(r'__has_include(?:_next)?\s*\(\s*([<"])([^>"]+)[>"]')
TOP = {folder.split("/", 1)[0] for folder in RANK} | FREE | PRIVATE | HELPERS


def top_of(rel):
    return rel.split("/", 1)[0]


def unit_of(rel):
    """The folder of RANK that a project path belongs to (the longest one it starts with)."""
    best = None
    for folder in RANK:
        if (rel == folder or rel.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def resolve(header, quoted, here_rel, root):
    """The project file an include names (path from the root), or None for any other header."""
    candidates = []
    if quoted:
        candidates.append(os.path.normpath(os.path.join(here_rel, header)))
    candidates.append(os.path.normpath(header))
    for rel in candidates:
        if rel.startswith("..") or os.path.isabs(rel):
            continue
        if os.path.isfile(os.path.join(root, rel)):
            return rel.replace(os.sep, "/")
    # A project path whose file is missing is still judged by the folder it names.
    rel = os.path.normpath(header).replace(os.sep, "/")
    if "/" in rel and top_of(rel) in TOP:
        return rel
    return None


def scan(root):
    """Every source file below the checked folders: {rel: [(line number, header, target or None)]},
    plus faults for top folders that are in no layer."""
    files, unknown = {}, []
    for top in sorted(os.listdir(root)):
        folder = os.path.join(root, top)
        if top.startswith(".") or not os.path.isdir(folder) or top.startswith("build") or top in NOT_CODE:
            continue
        sources = []
        for dirpath, dirnames, filenames in os.walk(folder):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith("."))
            sources += [os.path.join(dirpath, n) for n in sorted(filenames) if n.endswith(SOURCE_EXT)]
        if top not in TOP:
            if sources:
                unknown.append(f"{os.path.relpath(sources[0], root)}: {top}/ is in no layer of tests/layering/check_layers.py")
            continue
        for path in sources:
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            here = os.path.dirname(rel)
            found = []
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    for m in [INCLUDE.match(line)] + list(HAS_INCLUDE.finditer(line)):
                        if m:
                            header = m.group(2).strip()
                            found.append((number, header, resolve(header, m.group(1) == '"', here, root)))
            files[rel] = found
    return files, unknown


def judge(rel, header, target):
    top = top_of(rel)
    if PLATFORM.match(header) and target is None:
        if top in HELPERS:
            return f"platform header in a precompiled header ({top}/): it reaches every layer"
        return None if top in PLATFORM_OK else f"platform header outside engine/ and app/ ({top}/)"
    if target is None:
        return None  # a system or third-party header
    first = top_of(target)
    if top in HELPERS and first != top:
        return f"{top}/ headers go into every target: they include no project header"
    if top == "devserver":
        return None if first == "devserver" else "devserver/ links no game, SDK or engine code"
    if top in FREE or first == top:
        return None
    if first in PRIVATE:
        return f"{first}/ is not a library others may include"
    here, there = unit_of(rel), unit_of(target)
    if here is None or there is None:
        return None
    (lib, rank), (their_lib, their_rank) = RANK[here], RANK[there]
    if lib == their_lib:
        return None
    if their_rank > rank:
        return f"{here}/ may not include from {there}/, a layer above it"
    if their_rank == rank:
        return f"{here}/ may not include from {there}/, a peer of the same rank (give one a rank above the other)"
    return None


def cycles(files):
    """Include cycles between libraries: each as the list of folders around it."""
    graph = {}
    for rel, found in files.items():
        here = unit_of(rel)
        for _, _, target in found:
            there = unit_of(target) if target else None
            if here and there and RANK[here][0] != RANK[there][0]:
                graph.setdefault(here, set()).add(there)
    return strongly_connected(graph)


def handed_on(files):
    """For each engine file, a platform header it names directly or through engine files."""
    memo = {}

    def leak(rel, seen):
        if rel in memo:
            return memo[rel]
        if rel in seen:
            return None
        seen.add(rel)
        result = None
        for _, header, target in files.get(rel, []):
            if target is None and PLATFORM.match(header):
                result = header
            elif target is not None and top_of(target) == "engine":
                inner = leak(target, seen)
                if inner:
                    result = inner
            if result:
                break
        memo[rel] = result
        return result

    return lambda rel: leak(rel, set())


ADD_LIBRARY = re.compile(r"sf_add_library\(\s*(\w+)([^)]*)\)", re.S)


def library_faults(root):
    """Libraries made by the folders' CMakeLists.txt that RANK does not place, or that link upward."""
    ranks = {lib: rank for lib, rank in RANK.values()}
    out = []
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root).replace(os.sep, "/")
        dirnames[:] = sorted(d for d in dirnames if not d.startswith(".") and not d.startswith("build")
                             and (rel != "." or d not in FREE | NOT_CODE))
        if "CMakeLists.txt" not in filenames or rel == ".":
            continue
        with open(os.path.join(dirpath, "CMakeLists.txt"), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for m in ADD_LIBRARY.finditer(text):
            name, rest = m.group(1), m.group(2).split()
            where = f"{rel}/CMakeLists.txt"
            if RANK.get(rel, (None,))[0] != name:
                out.append(f"{where}: {name} is not the library tests/layering/check_layers.py ranks for {rel}/")
                continue
            deps = rest[rest.index("DEPS") + 1:] if "DEPS" in rest else []
            for dep in deps:
                if dep in ranks and dep != name and ranks[dep] >= ranks[name]:
                    out.append(f"{where}: {name} may not link {dep}, a library of the same rank or above")
    return out


def faults(root):
    files, out = scan(root)
    out += library_faults(root)
    leak = handed_on(files)
    for rel in sorted(files):
        top = top_of(rel)
        for number, header, target in files[rel]:
            why = judge(rel, header, target)
            if not why and target and top_of(target) == "engine" and top not in PLATFORM_OK:
                inner = leak(target)
                if inner:
                    why = f"{target} hands on the platform header {inner} ({top}/)"
            if why:
                out.append(f"{rel}:{number}: {header}: {why}")
    for loop in cycles(files):
        out.append("include cycle between the libraries of " + ", ".join(f"{f}/" for f in loop))
    return out


def self_test():
    # Each case: the files of a source tree, and whether it holds a fault (True, or a text one
    # of the faults must contain).
    cycle = "include cycle"
    cases = [
        # an injected cycle, between layers and between peers
        ({"game/G.cpp": '#include "screens/S.h"', "screens/S.h": '#include "game/G.h"', "game/G.h": ""}, cycle),
        ({"audio/A.cpp": '#include "haptics/H.h"', "haptics/H.cpp": '#include "audio/A.h"',
          "audio/A.h": "", "haptics/H.h": ""}, cycle),
        ({"tables/T.h": '#include "framework/F.h"', "framework/F.h": '#include "engine/E.h"',
          "engine/E.h": '#include "tables/T.h"'}, cycle),
        # upward or sideways, one way
        ({"game/play/P.cpp": '#include "screens/GameVIew.h"'}, "a layer above"),
        ({"game/Game.cpp": '#include "ads/AdManager.h"'}, "a layer above"),
        ({"game/play/P.cpp": '#include "audio/SoundMgr.h"'}, "a layer above"),
        ({"sdk/core/Q.cpp": '#include "analytics/points/DoPointManager.h"'}, "a layer above"),
        ({"analytics/points/D.cpp": '#include "game/DataMgr.h"'}, "a layer above"),
        ({"audio/S.cpp": '#include "screens/UIMgr.h"'}, "a layer above"),
        ({"tables/T.cpp": '#include "framework/F.h"'}, "same rank"),
        ({"audio/S.cpp": '#include "ads/AdManager.h"'}, "same rank"),
        # libraries as the build makes them
        ({"game/CMakeLists.txt": "sf_add_library(sf_game DEPS sf_engine sf_screens)"}, "may not link sf_screens"),
        ({"audio/CMakeLists.txt": "sf_add_library(sf_audio DEPS sf_haptics)"}, "may not link sf_haptics"),
        ({"game/play/CMakeLists.txt": "sf_add_library(sf_play DEPS sf_engine)"}, "not the library"),
        ({"game/CMakeLists.txt": "sf_add_library(sf_gameplay DEPS sf_engine)"}, "not the library"),
        ({"engine/core/A.h": '#include "game/DataMgr.h"'}, True),
        ({"tables/T.h": '#include "screens/GameVIew.h"'}, True),
        ({"framework/F.h": '#include "sdk/core/QarnSDK.h"'}, True),
        ({"game/G.h": '#include <SDL2/SDL.h>'}, True),
        ({"sdk/S.cpp": '#include <curl/curl.h>'}, True),
        ({"sdk/S.cpp": '#include <sqlite3ext.h>'}, True),
        ({"sdk/S.cpp": '#include <pcre2posix.h>'}, True),
        ({"game/S.cpp": '#include <BulletSoftBody/btSoftBody.h>'}, True),
        ({"game/S.cpp": '#include <btBulletCollisionCommon.h>'}, True),
        ({"screens/S.cpp": '#include <stb_image.h>'}, True),
        ({"framework/S.cpp": '#include <boost/asio.hpp>'}, True),
        ({"audio/S.cpp": '#if __has_include(<SDL.h>)'}, True),
        ({"game/S.hh": '#include <GL/gl.h>'}, True),
        ({"screens/V.cpp": '#include "app/HeadlessDemo.h"'}, True),
        ({"devserver/D.cpp": '#include "engine/core/Log.h"'}, True),
        # however an upward include is spelt
        ({"tables/T.cpp": '#include "../game/DataMgr.h"', "game/DataMgr.h": ""}, True),
        ({"engine/core/A.cpp": '#include "../../sdk/S.h"', "sdk/S.h": ""}, True),
        ({"tables/T.cpp": '#include "engine/../game/G.h"', "game/G.h": ""}, True),
        # an engine header handing a platform header on, directly or through another
        ({"game/G.cpp": '#include "engine/net/Http.h"', "engine/net/Http.h": '#include <curl/curl.h>'}, True),
        ({"sdk/S.cpp": '#include "engine/A.h"', "engine/A.h": '#include "B.h"',
          "engine/B.h": '#include <openssl/evp.h>'}, True),
        ({"cmake/pch/Common.h": '#include <asio.hpp>'}, True),
        ({"cmake/pch/Common.h": '#include "engine/core/Log.h"'}, True),
        ({"util/U.cpp": '#include <vector>'}, True),
        # allowed
        ({"engine/net/H.cpp": '#include <curl/curl.h>'}, False),
        ({"engine/net/H.cpp": '#include "../core/Log.h"', "engine/core/Log.h": ""}, False),
        ({"game/play/P.cpp": '#include "game/play/IGameView.h"'}, False),
        ({"screens/G.cpp": '#include "game/play/IGameView.h"'}, False),
        ({"audio/A.cpp": '#include "game/Outlets.h"'}, False),
        ({"game/Game.cpp": '#include "analytics/points/DoPointManager.h"'}, False),
        ({"analytics/points/D.cpp": '#include "sdk/core/QarnSDK.h"'}, False),
        ({"analytics/T.cpp": '#include "sdk/core/QarnSDK.h"', "sdk/core/Q.cpp": '#include "analytics/T.h"',
          "sdk/core/QarnSDK.h": "", "analytics/T.h": ""}, False),
        ({"screens/W.cpp": '#include "game/DataMgr.h"'}, False),
        ({"screens/W.cpp": '#include "../game/DataMgr.h"', "game/DataMgr.h": ""}, False),
        ({"sdk/core/Q.cpp": '#include "analytics/Trace.h"'}, False),
        ({"tables/U.cpp": '#include "engine/core/Log.h"'}, False),
        ({"game/G.cpp": '#include "engine/net/Http.h"', "engine/net/Http.h": '#include <string>',
          "engine/net/Http.cpp": '#include <curl/curl.h>'}, False),
        ({"app/main.cpp": '#include <SDL2/SDL.h>'}, False),
        ({"app/main.cpp": '#include "engine/net/Http.h"', "engine/net/Http.h": '#include <curl/curl.h>'}, False),
        ({"devserver/E.cpp": '#include <httplib.h>'}, False),
        ({"tools/T.cpp": '#include <stb_image_write.h>'}, False),
        ({"tests/engine/X.cpp": '#include <httplib.h>'}, False),
        ({"cmake/pch/Common.h": '#include <nlohmann/json.hpp>'}, False),
        ({"cmake/pch/Test.h": '#include "Common.h"', "cmake/pch/Common.h": ""}, False),
        ({"assets/x/Y.h": '#include <SDL.h>'}, False),
        ({"game/H.cpp": '#include <vector>'}, False),
        ({"screens/CMakeLists.txt": "sf_add_library(sf_screens DEPS sf_engine sf_game\n  sf_audio glm::glm)"}, False),
        ({"tests/game/CMakeLists.txt": "sf_add_library(sf_helper DEPS sf_screens)"}, False),
    ]
    ok = True
    for files, bad in cases:
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
                with open(os.path.join(root, rel), "w") as f:
                    f.write(text + "\n")
            found = faults(root)
            if isinstance(bad, str):
                right = any(bad in line for line in found)
            else:
                right = bool(found) == bad
            if not right:
                ok = False
                want = f"a fault with {bad!r}" if isinstance(bad, str) else ("a fault" if bad else "none")
                print(f"self-test: {files}: expected {want}, got {found}")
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

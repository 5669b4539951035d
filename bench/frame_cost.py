#!/usr/bin/env python3
"""Host instructions per emulated frame, whole and by component.

Runs the real plen (SDL's dummy drivers, or the headless stand-ins) under callgrind twice per workload, for two
frame counts, and prints (instructions of the long run - instructions of the
short run) / (frame difference): start-up and shutdown cancel. Then a plain
run of each workload, without valgrind, gives wall frames per second the
same way (noisy: for a rough picture only; decide on the instruction
counts).

Workloads:
  demo    the demo cartridge, nothing pressed (the stars drift, no tone)
  still   the free BIOS without a cartridge: its message screen, the frame
          interrupt off, nothing on screen changes
  scroll  scroll.rom: the whole name table rewritten every frame, 32 moving
          sprites, three tones

Components. Each function's own cost goes to the component of the source
file it is defined in:
  Z80        src/cpu/z80/
  memory     src/memory/
  scheduler  src/cpu/ (mainloop, cpuintrf), src/machine/timer.cpp
  video      src/chips/tms9928a*, src/video/, src/drawing/ but its copy files
  copy+blit  src/drawing/copy*, src/host/blit/, src/host/ddraw.cpp, src/host/bitmap.cpp,
             src/host/dirtymap.cpp
  display    src/host/platform/display* (the headless stand-in paints a whole
             desktop; a real window's cost is SDL's)
  sound      src/chips/sn76496*, src/sound/ but the mixer, src/host/sound.cpp,
             src/host/platform/audio*
  mixer      src/sound/mixer*
  input      src/input/, src/host/input.cpp, src/host/platform/input*,
             src/host/platform/console*
  pacing     src/host/frame.cpp, src/host/clock.cpp, src/host/platform/clock*
  other      everything else of ours (UI, machine, run sequence, window)
A function's source file is found from the object files of the build folder
(nm of CMakeFiles/*.dir/**/*.o: the object compiled from src/x.cpp defines
the symbol), or from callgrind's file name where the program has debug
information. Functions of the system's libraries (libc's memset and memcpy,
SDL, the loader) are charged to their callers' components, in proportion
to the cost of the calls from each caller.

Usage:
  bench/frame_cost.py --build build            # the table for all three
  bench/frame_cost.py --build build demo -v    # one workload, top functions
  bench/frame_cost.py --parse file.cg --build build   # one profile's table
  cmake --build build --target frame_cost      # the same as the first
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from collections import defaultdict

COMPONENTS = ["Z80", "memory", "scheduler", "video", "copy+blit", "display", "sound", "mixer", "input",
              "pacing", "other"]

# (prefix of the source path, component), first match wins.
SOURCE_RULES = [
    ("src/cpu/z80/", "Z80"),
    ("src/memory/", "memory"),
    ("src/cpu/", "scheduler"),
    ("src/machine/timer.", "scheduler"),
    ("src/chips/tms9928a", "video"),
    ("src/video/", "video"),
    ("src/drawing/copy", "copy+blit"),
    ("src/drawing/", "video"),
    ("src/host/blit/", "copy+blit"),
    ("src/host/ddraw.", "copy+blit"),
    ("src/host/bitmap.", "copy+blit"),
    ("src/host/dirtymap.", "copy+blit"),
    ("src/host/platform/display", "display"),
    ("src/sound/mixer", "mixer"),
    ("src/chips/sn76496", "sound"),
    ("src/sound/", "sound"),
    ("src/host/sound.", "sound"),
    ("src/host/platform/audio", "sound"),
    ("src/input/", "input"),
    ("src/host/input.", "input"),
    ("src/host/platform/input", "input"),
    ("src/host/platform/console", "input"),
    ("src/host/frame.", "pacing"),
    ("src/host/clock.", "pacing"),
    ("src/host/platform/clock", "pacing"),
]

WORKLOADS = {
    "demo": ["-cart", "demo.rom"],
    "still": [],
    "scroll": ["-cart", "scroll.rom"],
}

# The start-up prompt (the free BIOS's checksum is not the listed one) is
# answered on frame 0 by the headless platform's input script, and by a line
# on standard input on SDL's; the start-up screens that follow (the legal
# notice, the system and image information) want keys, which only the
# headless platform's script can give, so it is the default.
KEYS = ("0 Space down\n1 Space up\n"
        "3 O down\n6 K down\n9 J down\n12 L down\n14 O up\n14 K up\n14 J up\n14 L up\n")
PLATFORM = "headless"
RUN_TIMEOUT = 120  # seconds for a plain run; fifty times that under callgrind


def component_of_source(path):
    path = path.replace("\\", "/")
    for prefix, comp in SOURCE_RULES:
        at = path.find(prefix)
        if at == 0 or (at > 0 and path[at - 1] == "/"):
            return comp
    return "other"


# --- callgrind's output format -------------------------------------------

class Profile:
    """Self cost per function, and the calls between functions with their
    inclusive cost. A function is (object, name); its file is the fl= file
    it was first seen in."""

    def __init__(self):
        self.self_cost = defaultdict(int)
        self.calls = defaultdict(int)  # (caller, callee) -> inclusive cost
        self.file_of = {}
        self.total = 0


def parse_callgrind(lines):
    prof = Profile()
    names = {"ob": {}, "fl": {}, "fn": {}}
    kind_of = {"ob": "ob", "cob": "ob", "fl": "fl", "fi": "fl", "fe": "fl", "cfi": "fl", "cfl": "fl",
               "fn": "fn", "cfn": "fn"}
    compressed = re.compile(r"\((\d+)\)(?: (.*))?$")

    def name(kind, text):
        m = compressed.match(text)
        if not m:
            return text
        if m.group(2) is not None:
            names[kind][m.group(1)] = m.group(2)
            return m.group(2)
        return names[kind].get(m.group(1), "?")

    ob = fl = fn = None
    cob = cfl = cfn = None
    call_pending = False
    for raw in lines:
        line = raw.rstrip("\n")
        if not line or line[0] == "#":
            continue
        c = line[0]
        if c.isdigit() or c in "+-*":
            fields = line.split()
            if len(fields) < 2:
                continue
            try:
                cost = int(fields[1])
            except ValueError:
                continue
            if call_pending:
                prof.calls[((ob, fn), (cob or ob, cfn))] += cost
                call_pending = False
                cob = None
            elif fn is not None:
                prof.self_cost[(ob, fn)] += cost
                prof.total += cost
            continue
        key, sep, value = line.partition("=")
        if not sep:
            continue
        kind = kind_of.get(key)
        if key == "calls":
            call_pending = True
        elif kind is None:
            continue
        elif key == "ob":
            ob = name(kind, value)
        elif key == "fl":
            fl = name(kind, value)
        elif key in ("fi", "fe", "cfi", "cfl"):
            v = name(kind, value)
            if key in ("cfi", "cfl"):
                cfl = v
        elif key == "fn":
            fn = name(kind, value)
            prof.file_of.setdefault((ob, fn), fl)
        elif key == "cob":
            cob = name(kind, value)
        elif key == "cfn":
            cfn = name(kind, value)
            prof.file_of.setdefault((cob or ob, cfn), cfl)
    return prof


# --- symbols to source files ---------------------------------------------

def symbol_sources(build):
    """Mangled symbol -> source path, from the build folder's objects."""
    found = {}
    weak = {}
    root = os.path.join(build, "CMakeFiles")
    objects = []
    for top, _dirs, files in os.walk(root):
        for f in files:
            if f.endswith(".o"):
                objects.append(os.path.join(top, f))
    for obj in sorted(objects):
        rel = os.path.relpath(obj, root).replace(os.sep, "/")
        parts = rel.split("/", 1)  # <target>.dir/<source>.o
        if len(parts) < 2:
            continue
        source = parts[1][:-2]
        if source.startswith(("tests/", "bench/", "fuzz/")):
            continue
        try:
            out = subprocess.run(["nm", "--defined-only", obj], capture_output=True, text=True).stdout
        except OSError:
            return found
        for row in out.splitlines():
            f = row.split()
            if len(f) != 3 or f[1] not in "TtWw":
                continue
            table = weak if f[1] in "Ww" else found
            table.setdefault(f[2], source)
    for sym, source in weak.items():
        found.setdefault(sym, source)
    return found


def is_ours(prof_object, program):
    return prof_object is not None and os.path.basename(prof_object) == os.path.basename(program)


def base_symbol(name):
    # callgrind names a function's split parts "f.part.0", "f.cold", "f.isra.0"
    return re.sub(r"\.(part|cold|isra|constprop|lto_priv)(\.\d+)?", "", name)


def components(prof, program, symbols):
    """Cost per component; system library functions follow their callers."""
    owner = {}
    for func in set(prof.self_cost) | {f for pair in prof.calls for f in pair}:
        ob, fn = func
        if not is_ours(ob, program):
            continue
        # a clone is listed by the object under its own name when it is the
        # only copy (a local "f.isra.0"), else under the function's
        source = symbols.get(fn or "") or symbols.get(base_symbol(fn or ""))
        if source is None:
            fl = prof.file_of.get(func)
            source = fl if fl and fl != "???" else ""
        owner[func] = {component_of_source(source) if source else "other": 1.0}

    callers = defaultdict(list)
    for (caller, callee), cost in prof.calls.items():
        if callee not in owner and cost > 0:
            callers[callee].append((caller, cost))

    shares = {}

    def share_of(func, seen):
        if func in owner:
            return owner[func]
        if func in shares:
            return shares[func]
        if func in seen:
            return {}
        seen.add(func)
        mix = defaultdict(float)
        weight = 0
        for caller, cost in callers.get(func, []):
            s = share_of(caller, seen)
            if not s:
                continue
            weight += cost
            for comp, part in s.items():
                mix[comp] += part * cost
        seen.discard(func)
        result = {comp: v / weight for comp, v in mix.items()} if weight else {"other": 1.0}
        shares[func] = result
        return result

    sys.setrecursionlimit(100000)
    per = defaultdict(float)
    per_func = defaultdict(float)
    for func, cost in prof.self_cost.items():
        for comp, part in share_of(func, set()).items():
            per[comp] += cost * part
        per_func[func] += cost
    return per, per_func


# --- runs ----------------------------------------------------------------

def plen_args(build, workload, frames):
    demo = os.path.join(build, "demo")
    return [os.path.join(build, "plen"), "coleco", "-biospath", demo, "-softwarepath", demo,
            *WORKLOADS[workload], "-frames_to_run", str(frames), "-nothrottle"]


def run_env(folder):
    keys = os.path.join(folder, "keys.txt")
    with open(keys, "w") as f:
        f.write(KEYS)
    env = dict(os.environ)
    env.pop("PLEN_PLATFORM", None)
    env.update({"SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy"})
    if PLATFORM == "headless":
        env.update({"PLEN_PLATFORM": "headless", "PLEN_INPUT_SCRIPT": keys})
    return env


def run_folder(folder, name):
    """A fresh folder of the run's own: a run saves its settings in cfg/ there,
    and a run that found another's would skip the legal notice its keys answer."""
    path = os.path.join(folder, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def callgrind_run(build, workload, frames, folder):
    out = os.path.join(folder, "%s-%d.cg" % (workload, frames))
    here = run_folder(folder, "run-%s-%d" % (workload, frames))
    cmd = ["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + out,
           *plen_args(build, workload, frames)]
    try:
        r = subprocess.run(cmd, cwd=here, env=run_env(here), input="\n", capture_output=True, text=True,
                           timeout=RUN_TIMEOUT * 50)
    except subprocess.TimeoutExpired:
        raise RuntimeError("%s did not end" % " ".join(cmd))
    if r.returncode != 0 or not os.path.exists(out):
        raise RuntimeError("%s failed:\n%s%s" % (" ".join(cmd), r.stdout, r.stderr[-2000:]))
    with open(out) as f:
        return parse_callgrind(f)


def wall_run(build, workload, frames, folder):
    here = run_folder(folder, "wall-%s-%d" % (workload, frames))
    start = time.monotonic()
    try:
        r = subprocess.run(plen_args(build, workload, frames), cwd=here, env=run_env(here), input="\n",
                           capture_output=True, text=True, timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise RuntimeError("plen did not end on %s" % workload)
    if r.returncode != 0:
        raise RuntimeError("plen failed on %s: %s%s" % (workload, r.stdout, r.stderr))
    return time.monotonic() - start


def demangle(names):
    try:
        r = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True)
        out = r.stdout.splitlines()
        if len(out) == len(names):
            return out
    except OSError:
        pass
    return names


def print_table(rows):
    head = "%-8s %12s %12s" % ("", "instr/frame", "w/o display") + "".join(" %9s" % c for c in COMPONENTS) + \
        " %9s" % "wall fps"
    print(head)
    for label, total, per, fps in rows:
        cells = "".join(" %9s" % fmt(per.get(c, 0.0)) for c in COMPONENTS)
        print("%-8s %12s %12s%s %9s" % (label, fmt(total), fmt(total - per.get("display", 0.0)), cells,
                                        "%.0f" % fps if fps else "-"))
    print()
    print("share of the frame, %:")
    print("%-8s %12s %12s" % ("", "", "") + "".join(" %9s" % c for c in COMPONENTS))
    for label, total, per, _fps in rows:
        cells = "".join(" %9.1f" % (100.0 * per.get(c, 0.0) / total if total else 0.0) for c in COMPONENTS)
        print("%-8s %12s %12s%s" % (label, "", "", cells))


def fmt(v):
    return "{:,.0f}".format(v)


def print_top(label, per_func, frames, program, symbols, count):
    top = sorted(per_func.items(), key=lambda kv: -kv[1])[:count]
    names = demangle([fn or "?" for (_ob, fn), _c in top])
    print("%s: the %d costliest functions, instructions per frame" % (label, count))
    for ((ob, fn), cost), shown in zip(top, names):
        where = symbols.get(base_symbol(fn or ""), "") if is_ours(ob, program) else os.path.basename(ob or "?")
        print("  %12s  %-30s %s" % (fmt(cost / frames), where[:30], shown[:100]))
    print()


def difference(long, short):
    out = defaultdict(float)
    for k in set(long) | set(short):
        out[k] = long.get(k, 0.0) - short.get(k, 0.0)
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("workloads", nargs="*", help="of %s; default: all three" % ", ".join(WORKLOADS))
    ap.add_argument("--build", default="build", help="the build folder: plen, demo/ and the objects")
    ap.add_argument("--frames", type=int, nargs=2, default=[20, 80], metavar=("SHORT", "LONG"),
                    help="the two -frames_to_run counts under callgrind (default 20 80)")
    ap.add_argument("--wall-frames", type=int, nargs=2, default=[300, 3300], metavar=("SHORT", "LONG"),
                    help="the two counts of the plain runs (default 300 3300)")
    ap.add_argument("--no-wall", action="store_true", help="skip the plain runs")
    ap.add_argument("--jobs", type=int, default=3, help="callgrind runs at once (default 3)")
    ap.add_argument("--keep", help="keep the profiles in this folder")
    ap.add_argument("-v", "--verbose", type=int, nargs="?", const=15, default=0, metavar="N",
                    help="also the N costliest functions per frame of each workload (default 15)")
    ap.add_argument("--platform", choices=["sdl", "headless"], default="headless",
                    help="headless (default): the test stand-ins, whose display paints a whole desktop each "
                         "frame; sdl: SDL's dummy video and sound drivers (the start-up screens then wait for "
                         "keys that never come, so only a build without them ends)")
    ap.add_argument("--parse", metavar="FILE", help="only print the components of one callgrind file")
    args = ap.parse_args()
    global PLATFORM
    PLATFORM = args.platform

    build = os.path.abspath(args.build)
    program = os.path.join(build, "plen")
    if not os.path.isfile(program):
        print("frame_cost.py: no program at %s: build it first (./run or ./test)" % program, file=sys.stderr)
        return 1
    if not args.parse and shutil.which("valgrind") is None:
        print("frame_cost.py: valgrind is not installed: install it first (Debian: apt-get install valgrind)",
              file=sys.stderr)
        return 1
    symbols = symbol_sources(build)

    if args.parse:
        with open(args.parse) as f:
            prof = parse_callgrind(f)
        per, per_func = components(prof, program, symbols)
        print_table([(os.path.basename(args.parse), prof.total, per, 0)])
        if args.verbose:
            print()
            print_top(args.parse, per_func, 1, program, symbols, args.verbose)
        return 0

    workloads = args.workloads or list(WORKLOADS)
    for w in workloads:
        if w not in WORKLOADS:
            ap.error("no workload %s" % w)
    short, long = args.frames
    if long <= short:
        ap.error("the long run must have more frames")
    folder = args.keep or tempfile.mkdtemp(prefix="frame_cost.")
    os.makedirs(folder, exist_ok=True)

    jobs = [(w, n) for w in workloads for n in (short, long)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = {job: pool.submit(callgrind_run, build, job[0], job[1], folder) for job in jobs}
        profiles = {job: f.result() for job, f in futures.items()}

    rows = []
    frames = long - short
    for w in workloads:
        a, b = profiles[(w, short)], profiles[(w, long)]
        per_a, func_a = components(a, program, symbols)
        per_b, func_b = components(b, program, symbols)
        per = {k: v / frames for k, v in difference(per_b, per_a).items()}
        fps = 0.0
        if not args.no_wall:
            ws, wl = args.wall_frames
            t_short = wall_run(build, w, ws, folder)
            t_long = wall_run(build, w, wl, folder)
            fps = (wl - ws) / (t_long - t_short) if t_long > t_short else 0.0
        rows.append((w, (b.total - a.total) / frames, per, fps))
        if args.verbose:
            print_top(w, difference(func_b, func_a), frames, program, symbols, args.verbose)
    print("host instructions per frame (callgrind, -frames_to_run %d minus %d, over %d frames)" %
          (long, short, frames))
    print_table(rows)
    if not args.keep:
        shutil.rmtree(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())

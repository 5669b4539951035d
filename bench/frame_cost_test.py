#!/usr/bin/env python3
"""frame_cost.py's reading of a callgrind profile: self costs, call costs
with compressed names, and a library function charged to its callers."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import frame_cost  # noqa: E402

PROFILE = """# callgrind format
version: 1
positions: line
events: Ir
summary: 1040

ob=(1) /b/plen
fl=(1) ???
fn=(1) _Z7z80_runi
10 300
cob=(2) /lib/libc.so.6
cfi=(2) ???
cfn=(2) memcpy
calls=3 0
11 120
12 50

fn=(3) _Z14tms_vdp_renderv
5 200
cob=(2)
cfi=(2)
cfn=(2)
calls=1 0
6 360
+1 10

ob=(2)
fl=(2)
fn=(2)
0 480
"""

SYMBOLS = {"_Z7z80_runi": "src/cpu/z80/z80_exec.cpp", "_Z14tms_vdp_renderv": "src/chips/tms9928a_render.cpp"}


class ParseTest(unittest.TestCase):
    def setUp(self):
        self.prof = frame_cost.parse_callgrind(PROFILE.splitlines(True))

    def test_self_costs_leave_out_the_calls(self):
        self.assertEqual(self.prof.self_cost[("/b/plen", "_Z7z80_runi")], 350)
        self.assertEqual(self.prof.self_cost[("/b/plen", "_Z14tms_vdp_renderv")], 210)
        self.assertEqual(self.prof.self_cost[("/lib/libc.so.6", "memcpy")], 480)
        self.assertEqual(self.prof.total, 1040)

    def test_compressed_names_name_the_same_callee(self):
        memcpy = ("/lib/libc.so.6", "memcpy")
        self.assertEqual(self.prof.calls[(("/b/plen", "_Z7z80_runi"), memcpy)], 120)
        self.assertEqual(self.prof.calls[(("/b/plen", "_Z14tms_vdp_renderv"), memcpy)], 360)

    def test_library_cost_follows_its_callers(self):
        per, _ = frame_cost.components(self.prof, "/b/plen", SYMBOLS)
        self.assertAlmostEqual(per["Z80"], 350 + 480 * 120 / 480)
        self.assertAlmostEqual(per["video"], 210 + 480 * 360 / 480)
        self.assertAlmostEqual(sum(per.values()), 1040)

    def test_a_clone_takes_its_own_listing_or_its_functions(self):
        profile = ("events: Ir\nob=(1) /b/plen\nfl=(1) ???\nfn=(1) _Z4blitv.isra.0\n1 70\n"
                   "fn=(2) _Z4drawv.part.0\n1 30\n")
        prof = frame_cost.parse_callgrind(profile.splitlines(True))
        symbols = {"_Z4blitv.isra.0": "src/host/blit/blit_8_to_16.cpp", "_Z4drawv": "src/drawing/drawgfx.cpp"}
        per, _ = frame_cost.components(prof, "/b/plen", symbols)
        self.assertEqual(per["copy+blit"], 70)
        self.assertEqual(per["video"], 30)
        self.assertEqual(per.get("other", 0), 0)

    def test_source_paths_map_to_components(self):
        cases = [("src/cpu/z80/z80_exec.cpp", "Z80"), ("src/cpu/mainloop.cpp", "scheduler"),
                 ("src/drawing/copycore.cpp", "copy+blit"), ("src/drawing/drawgfx.cpp", "video"),
                 ("src/sound/mixer.cpp", "mixer"), ("src/sound/streams.cpp", "sound"),
                 ("src/host/platform/input_sdl.cpp", "input"), ("/work/x/src/host/frame.cpp", "pacing"),
                 ("src/host/platform/display_sdl.cpp", "display"), ("src/ui/ui.cpp", "other"),
                 ("src/myhost/frame.cpp", "other")]
        for path, comp in cases:
            self.assertEqual(frame_cost.component_of_source(path), comp, path)


if __name__ == "__main__":
    unittest.main()

// The display surfaces: frames shown through the platform's display
// (host/platform/display.h) instead of the window's own painting, with the
// option ddraw. Started for the main window when the display opens and again
// at each switch of form; stopped at shutdown.
//
// Start: the display opened for the main window in its form; in full screen
// the display mode chosen by a score over every mode on offer (its size
// against the picture's, its depth against the bitmap's, its refresh rate
// against the machine's frame rate; the option resolution and the switchres
// and switchbpp rules can pin it) and set; then the surfaces: the primary one
// (the display's size and format), for hardware stretching an off-screen
// blit surface of the visible area plus a one-pixel frame, the palette of an
// 8-bit full screen, and the gamma ramp of full_screen_brightness. The colour
// shifts follow the primary surface's format. A failure prints its text and
// leaves the surfaces off, and the window paints every frame.
//
// Frames: with hwstretch the visible area is copied one to one into the blit
// surface and the display stretches it over the window, or in full screen
// over the largest rectangle of the picture's shape, centred; the present
// waits for the display's refresh with waitvsync or syncrefresh while the
// emulation keeps up (96 % or more). Without it the blitters enlarge the
// area by whole multiples (up to 3, with scan lines if asked) into the
// primary surface, centred; a picture that does not fit is left to the
// window. Forced frames paint the borders black. A surface the display lost
// is made again (the window fitted first) and the frame drawn on it. An
// 8-bit bitmap without dirty marks is copied by its changed rows only
// (host/dirtymap.h's row shadow); forced frames, palette changes and new,
// cleared or released surfaces copy it whole.
//
// Texts (standard error, verbose ones only with the option verbose):
// "Error creating DirectDraw: %08x\n", "Error getting display mode:
// %08x\n", "Error enumerating modes: %08x\n", "Best mode = %dx%dx%d @ %d
// Hz\n" (verbose), "Error setting mode: %08x\n", "Error creating primary
// surface: %08x\n", "Primary surface created: %dx%dx%d (R=%08x G=%08x
// B=%08x)\n" (verbose), "Error creating blit surface: %08x\n", "Blit surface
// created: ..." (verbose, as the primary's), "Error setting palette:
// %08x\n", "Warning: could not create gamma control to change brightness:
// %08x\n", "Error setting gamma ramp: %08x\n", "Hardware stretching
// supported\n" (verbose), "Unable to lock blit_surface: %08x\n", "Unable to
// blt blit_surface: %08x\n", "Unable to lock target_surface: %08x\n",
// "Recreating surfaces\n" (verbose).
#pragma once

#include <cstdint>

#include "src/host/platform/display.h"

struct Bitmap;

// The primary surface's description, which the window rules read for the
// display's size: while the surfaces are off it is the desktop's, read again
// at every use (display_mode_in_use).
struct DisplayModeInUse {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 0;
  uint32_t red_mask = 0;
  uint32_t green_mask = 0;
  uint32_t blue_mask = 0;
};

// The best mode seen by the last enumeration. Only the score is cleared
// before each one, so a start that finds no usable mode keeps the last choice.
struct BestMode {
  double score = 0.0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  int32_t refresh = 0;
};

// The surfaces' state; tests read it here.
struct DdrawState {
  bool running = false;  // started; frames come here first
  plat::display::Surface primary_surface = plat::display::no_surface;
  // Full screen with triplebuffer: the primary itself, since every present
  // shows a whole new picture anyway.
  plat::display::Surface back_surface = plat::display::no_surface;
  plat::display::Surface blit_surface = plat::display::no_surface;  // hwstretch only
  plat::display::Locked blit_surface_desc;  // its size and format; base and pitch while locked
  bool palette_set = false;    // an 8-bit full screen takes the window palette's colours
  bool gamma_control = false;  // the ramp of full_screen_brightness is in effect
  bool clipper = false;        // windowed
  BestMode best_mode;
  bool mode_switched = false;  // the display mode was set and must be restored
  uint32_t recoveries = 0;     // lost surfaces made again
  DisplayModeInUse current_display_mode = {};
  double display_aspect_correction = 1.0;  // 1.0 unless the mode's shape asks for a correction
};

extern DdrawState ddraw_state;  // the display surfaces' only mutable state
void ddraw_state_reset();       // as the program starts: nothing made, no mode switched (nothing released)

int ddraw_startup();    // 0 always; success shows as ddraw_running()
void ddraw_shutdown();  // the surfaces released and the desktop's mode back; nothing while off
bool ddraw_running();
// 1 when the surfaces drew the frame (or dropped it), 0 to leave it to the
// window's painting.
int ddraw_draw_frame(Bitmap* bitmap, int force);

void ddraw_release_surfaces();  // every surface, the palette, the gamma ramp and the clipper
int create_primary_surface();   // 0 ok, 1 failure (nothing kept)
int select_display_mode();      // 0; a failure keeps the mode as it is
// 0 for a mode that cannot be used, else up to 1: size counts most, then
// depth, then the refresh rate (0: not known).
double score_display_mode(int32_t width, int32_t height, int32_t depth, int32_t refresh);
// The colour shifts of reduce_shift, pos16_shift and pos32_shift
// (host/pens.h) for a 16-, 24- or 32-bit format; other depths change nothing.
void compute_color_shifts(const DisplayModeInUse& desc);

// current_display_mode, refreshed from the desktop while the surfaces are off.
const DisplayModeInUse& display_mode_in_use();

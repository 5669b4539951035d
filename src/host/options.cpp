/*
 * Defines the program's options: the tables of names, defaults, ranges and help texts, the
 * variables they fill, and the handlers for values that a plain range cannot check. root_options
 * is the entry; it links the four tables of host options and then lists the core's own rows.
 * Several handlers read the number through the row or its variable, so the value must be stored
 * before the handler is called. A handler that accepts a value records its priority in the row and
 * returns 0, while a refusal returns -1. Results go to host_options, run_options and entry_state,
 * which the rest of the program reads.
 */
#include "src/host/options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "src/devices/device.h"
#include "src/host/entry.h"
#include "src/machine/run_options.h"
#include "src/machine/term_text.h"
#include "src/osd.h"

namespace {

// All fields start at zero or null, except for the clones switch, which agrees with the "1" in its
// row below. Being constexpr, it lets host_options have its values before any code runs.
constexpr HostOptions initial_host_options() {
  HostOptions o{};
  o.frontend_show_clones = 1;  // option clones, default on
  return o;
}

}  // namespace

HostOptions host_options = initial_host_options();

// Resets the values of host_options only. The priorities recorded in the option rows, run_options
// and entry_state keep what they had.
void host_options_reset() { host_options = initial_host_options(); }

namespace {

// The upper bound of a count that has no limit of its own but cannot be
// negative; as a float it is 2^31, so every int up to INT_MAX passes.
constexpr float no_upper_limit = 2147483647.0f;

// Largest width or height a resolution may name; anything larger (or below 0)
// is refused before it can size a bitmap or a window.
constexpr long max_screen_side = 16384;

// Reads up to count numbers separated by a single 'x', each the way "%d"
// does (leading blanks, an optional sign, decimal digits); how many were read.
int read_dimensions(const char* text, long* values, int count) {
  // Given a count of 3, "640x480x16" stores three numbers and returns 3, while "640x480" returns 2
  // and leaves the third slot as the caller set it. The caller can therefore put a default there
  // beforehand.
  const char* p = text;
  int read = 0;
  while (read < count) {
    if (read > 0) {
      // The separator is due only before the second and later numbers, and must follow the
      // previous digit at once: "640 x480" stops here with 1 read.
      if (*p != 'x')
        break;
      ++p;
    }
    char* end = nullptr;
    long value = std::strtol(p, &end, 10);  // saturates, so no overflow reaches the bounds check
    // strtol leaves end at the start when it finds no digits. "640x" ends here with 1 read, and no
    // value is stored for the missing number.
    if (end == p)
      break;
    values[read++] = value;
    p = end;
  }
  return read;
}

// 0 is allowed because it is the value that "auto" stands for. A number too large for a long
// arrives as the largest or smallest long and fails here too.
bool side_in_bounds(long side) { return side >= 0 && side <= max_screen_side; }

// Sets width, height and depth together. The word "auto" must be in lower case and stores three
// zeros. A refused text leaves the same zeros but does not touch the row's priority.
int resolution_option_handler(OptionRow* row, const char* text, int priority) {
  if (std::strcmp(text, "auto") == 0) {
    host_options.resolution_width = host_options.resolution_height = host_options.resolution_depth = 0;
    row->priority = priority;
    return 0;
  }
  // After "640x480x16", a later "800x600" gives 800, 600 and the earlier depth of 16.
  long values[3] = {0, 0, host_options.resolution_depth};  // two numbers alone keep the depth
  int read = read_dimensions(text, values, 3);
  long depth = values[2];
  bool depth_ok = depth == 0 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
  // Both sides are required, so "640" alone is refused. The depth must be one of the listed
  // values, with 0 for automatic; 15 is not among them, although the bpp option takes it.
  if (read < 2 || !side_in_bounds(values[0]) || !side_in_bounds(values[1]) || !depth_ok) {
    host_options.resolution_width = host_options.resolution_height = host_options.resolution_depth = 0;
    term_printf(stderr, "error: invalid value for resolution: %s\n", text);
    return -1;
  }
  // The new values are stored only once all three have passed, so no mixture of old and new can
  // remain. The bounds make the narrowing to int lossless.
  host_options.resolution_width = static_cast<int>(values[0]);
  host_options.resolution_height = static_cast<int>(values[1]);
  host_options.resolution_depth = static_cast<int>(depth);
  row->priority = priority;
  return 0;
}

// The counterpart for the debugger window, which has no depth and writes to run_options.
// host_options.debug_resolution holds only the text; the numbers used are the ones set here.
int debug_resolution_option_handler(OptionRow* row, const char* text, int priority) {
  if (std::strcmp(text, "auto") == 0) {
    // the configuration road puts 640 by 480 in place of 0
    run_options.debugger_pixels_across = run_options.debugger_pixels_down = 0;
    row->priority = priority;
    return 0;
  }
  long values[2] = {0, 0};
  // The count is tested first, so a lone "640" is refused instead of being paired with the 0
  // already in the second slot.
  if (read_dimensions(text, values, 2) != 2 || !side_in_bounds(values[0]) ||
      !side_in_bounds(values[1])) {
    // A refusal leaves the same zeros as "auto", but returns -1 and keeps the row's old priority.
    run_options.debugger_pixels_across = run_options.debugger_pixels_down = 0;
    term_printf(stderr, "error: invalid value for debugres: %s\n", text);
    return -1;
  }
  run_options.debugger_pixels_across = static_cast<int32_t>(values[0]);
  run_options.debugger_pixels_down = static_cast<int32_t>(values[1]);
  row->priority = priority;
  return 0;
}

// Works on the number already stored in run_options.bpp; the text serves only for the message. The
// row has no range because the allowed depths are separate values, not an interval.
int bpp_option_handler(OptionRow* row, const char* text, int priority) {
  int bpp = run_options.bpp;
  if (bpp != 0 && bpp != 8 && bpp != 15 && bpp != 16 && bpp != 32) {
    // The refused number is already in place, so it must be taken out again; 0 means automatic.
    run_options.bpp = 0;
    term_printf(stderr, "error: invalid value for bpp: %s\n", text);
    return -1;
  }
  row->priority = priority;
  return 0;
}

// Converts the width kept as a float in host_options into the fixed-point number in run_options. A
// width of 1.5 becomes 98304, which is 1.5 times 65536. The text is not needed, since the value is
// read through the row.
int beam_option_handler(OptionRow* row, const char*, int priority) {
  // 16.16 fixed point, held within 1.0 to 16.0; the negated tests also catch NaN
  double fixed = std::trunc(static_cast<double>(*static_cast<float*>(row->dest)) * 65536.0);
  // After truncation, anything above 65535 is at least 65536, which is 1.0. A width of 0.5 gives
  // 32768 and is raised to 65536; 20.0 gives 1310720 and is lowered to 1048576.
  if (!(fixed > 65535.0))
    fixed = 65536.0;
  else if (fixed > 1048576.0)
    fixed = 1048576.0;
  run_options.beam = static_cast<int32_t>(fixed);
  row->priority = priority;
  return 0;
}

// The percentage stays in host_options, and the scaled level goes to run_options as a whole number
// held in a float. 50 percent, for example, gives 127.
int flicker_option_handler(OptionRow* row, const char*, int priority) {
  // a percentage scaled to 0-255; 2.55 is inexact, so 100 gives 254
  double level = std::trunc(static_cast<double>(*static_cast<float*>(row->dest)) * 2.55);
  // Written as a negated test so that NaN, which fails every comparison, ends up as 0 along with
  // the negative values.
  if (!(level > 0.0))
    level = 0.0;
  else if (level > 255.0)
    level = 255.0;
  run_options.flicker = static_cast<float>(level);
  row->priority = priority;
  return 0;
}

// Serves all the device rows. The device type is found by comparing the row's own names with the
// device table, so a row's long or short name must agree with an entry there, in any case.
int device_option_handler(OptionRow* row, const char* text, int priority) {
  // The table has no stored length; an entry of type DEVICE_TYPE_COUNT ends it.
  for (const DeviceTypeName* t = device_type_names; t->type != DEVICE_TYPE_COUNT; ++t) {
    bool long_match = strcasecmp(row->name, t->name) == 0;
    // The short name is optional in a row and is checked for null before the comparison.
    bool short_match = row->shortname && strcasecmp(row->shortname, t->brief_name) == 0;
    if (long_match || short_match) {
      row->priority = priority;
      // The image text goes to the device registry, whose answer becomes the handler's result.
      return register_device(t->type, text);
    }
  }
  // Reached only when neither name is in the device table. The message goes to the error log, not
  // to the terminal as with the other handlers, and the row's priority stays as it was.
  log_to_error_file("Command Line Option [-%s] not a valid device - ignoring\n", row->name);
  return -1;
}

// Row builders. A range applies only where max differs from min; every row
// starts at priority 0, the defaults' own.

constexpr OptionRow separator(const char* title) {
  // A heading between groups of rows: the name field holds the title, and there is no variable to
  // set.
  return {.name = title, .shortname = nullptr, .type = OPT_SEPARATOR, .dest = nullptr,
          .default_value = nullptr, .min = 0, .max = 0, .handler = nullptr, .help = nullptr,
          .priority = 0};
}

// Here dest points to another table of rows and not to a variable, so the type must be looked at
// before dest is used. There is no name to match either.
constexpr OptionRow link(OptionRow* table) {
  return {.name = nullptr, .shortname = nullptr, .type = OPT_LINK, .dest = table,
          .default_value = nullptr, .min = 0, .max = 0, .handler = nullptr, .help = nullptr,
          .priority = 0};
}

// Closes a table. No length is kept anywhere, so each table has to finish with this row.
constexpr OptionRow end_row() {
  return {.name = nullptr, .shortname = nullptr, .type = OPT_END, .dest = nullptr,
          .default_value = nullptr, .min = 0, .max = 0, .handler = nullptr, .help = nullptr,
          .priority = 0};
}

// A switch that takes no value: the number to store travels in both min and max. As the two are
// equal, no range applies. "listfull", for example, carries 3 in each. Numbers this small are
// exact as floats.
constexpr OptionRow set_int(const char* name, const char* shortname, int value, int* dest,
                            const char* help) {
  auto v = static_cast<float>(value);
  return {.name = name, .shortname = shortname, .type = OPT_SET_INT, .dest = dest,
          .default_value = nullptr, .min = v, .max = v, .handler = nullptr, .help = help,
          .priority = 0};
}

// The default is given as text, as in the other builders that take one, and dest must be an int,
// not a bool.
constexpr OptionRow boolean(const char* name, const char* shortname, int* dest,
                            const char* default_value, const char* help) {
  return {.name = name, .shortname = shortname, .type = OPT_BOOL, .dest = dest,
          .default_value = default_value, .min = 0, .max = 0, .handler = nullptr, .help = help,
          .priority = 0};
}

// Equal min and max turn the range off, which the bpp row uses to leave the whole check to its
// handler.
constexpr OptionRow integer(const char* name, const char* shortname, int* dest,
                            const char* default_value, float min, float max, const char* help,
                            OptionHandler handler = nullptr) {
  return {.name = name, .shortname = shortname, .type = OPT_INT, .dest = dest,
          .default_value = default_value, .min = min, .max = max, .handler = handler, .help = help,
          .priority = 0};
}

// The beam and flicker handlers read dest as a float pointer, so their rows must be built here and
// not with integer.
constexpr OptionRow real(const char* name, const char* shortname, float* dest,
                         const char* default_value, float min, float max, const char* help,
                         OptionHandler handler = nullptr) {
  return {.name = name, .shortname = shortname, .type = OPT_FLOAT, .dest = dest,
          .default_value = default_value, .min = min, .max = max, .handler = handler, .help = help,
          .priority = 0};
}

// Here dest is the address of a char pointer. The resolution rows add a handler that turns the
// text into numbers kept elsewhere.
constexpr OptionRow text(const char* name, const char* shortname, char** dest,
                         const char* default_value, const char* help,
                         OptionHandler handler = nullptr) {
  return {.name = name, .shortname = shortname, .type = OPT_STRING, .dest = dest,
          .default_value = default_value, .min = 0, .max = 0, .handler = handler, .help = help,
          .priority = 0};
}

// Type numbers start at 1 and the slots for the texts at 0, so cartridge, type 1, uses slot 0 and
// quickload, type 12, uses slot 11. The number only picks the slot; the handler finds the device
// type by name.
constexpr OptionRow device(const char* name, const char* shortname, int type, const char* help) {
  return text(name, shortname, &host_options.device_image_texts[type - 1], nullptr, help,
              device_option_handler);
}

// The listing switches share frontend_list_code, so they exclude one another: storing 3 for
// "listfull" replaces the 1 of "list". Verification, identification and sorting have variables of
// their own and can stand beside a listing code. The numbers are a contract with the code that
// acts on them and do not follow the order of the rows.
OptionRow frontend_options[] = {
    separator("Frontend Related"),
    set_int("help", "h", 1, &host_options.frontend_show_help, "show help message"),
    set_int("?", nullptr, 1, &host_options.frontend_show_help, "show help message"),
    set_int("list", "ls", 1, &host_options.frontend_list_code,
            "List supported games matching gamename, or all, gamename may contain * and ? wildcards"),
    set_int("listfull", "ll", 3, &host_options.frontend_list_code, "short name, full name"),
    set_int("listgames", nullptr, 10, &host_options.frontend_list_code, "year, manufacturer and full name"),
    set_int("listdetails", nullptr, 8, &host_options.frontend_list_code, "detailed info"),
    set_int("gamelist", nullptr, 9, &host_options.frontend_list_code, "output gamelist.txt main body"),
    set_int("listsourcefile", nullptr, 19, &host_options.frontend_list_code, "driver sourcefile"),
    set_int("listinfo", "li", 2, &host_options.frontend_list_code, "all available info on driver"),
    set_int("listclones", "lc", 11, &host_options.frontend_list_code, "show clones"),
    set_int("listsamdir", nullptr, 4, &host_options.frontend_list_code, "shared sample directory"),
    set_int("listcrc", nullptr, 14, &host_options.frontend_list_code, "checksums"),
    set_int("listdupcrc", nullptr, 15, &host_options.frontend_list_code, "duplicate crc's"),
    set_int("listwrongmerge", "lwm", 16, &host_options.frontend_list_code, "wrong merge attempts"),
    set_int("listromsize", "lrs", 17, &host_options.frontend_list_code, "rom size"),
    set_int("listcpu", nullptr, 18, &host_options.frontend_list_code, "cpu's used"),
    set_int("lmr", nullptr, 7, &host_options.frontend_list_code, "missing roms"),
    set_int("wrongorientation", nullptr, 12, &host_options.frontend_list_code, "wrong orientation"),
    set_int("wrongfps", nullptr, 13, &host_options.frontend_list_code, "wrong fps"),
    boolean("clones", nullptr, &host_options.frontend_show_clones, "1", "enable/disable clones"),
    set_int("listdevices", nullptr, 21, &host_options.frontend_list_code, nullptr),
    set_int("listtext", nullptr, 20, &host_options.frontend_list_code, nullptr),
    set_int("createdir", nullptr, 22, &host_options.frontend_list_code, nullptr),
    set_int("listroms", nullptr, 5, &host_options.frontend_list_code, nullptr),
    set_int("listsamples", nullptr, 6, &host_options.frontend_list_code, nullptr),
    set_int("verifyroms", nullptr, 1, &host_options.frontend_verify_code, nullptr),
    set_int("verifysets", nullptr, 13, &host_options.frontend_verify_code, nullptr),
    set_int("vset", nullptr, 5, &host_options.frontend_verify_code, nullptr),
    set_int("verifysamples", nullptr, 6, &host_options.frontend_verify_code, nullptr),
    set_int("vsam", nullptr, 6, &host_options.frontend_list_code, nullptr),
    set_int("romident", nullptr, 1, &host_options.frontend_ident_code, nullptr),
    set_int("isknown", nullptr, 2, &host_options.frontend_ident_code, nullptr),
    set_int("sortname", nullptr, 1, &host_options.frontend_sort_code, "sort by descriptive name"),
    set_int("sortdriver", nullptr, 2, &host_options.frontend_sort_code, "sort by driver"),
    end_row(),
};

// Directories and files are plain texts with relative names as defaults. The cheat, history and
// tobuinfo names take one more step: main hands them to their modules before the run, so a change
// here has no effect on those modules until then.
OptionRow path_options[] = {
    separator("Windows path and directory options"),
    text("biospath", "rp", &host_options.biospath, "bios", "path to BIOS files"),
    text("softwarepath", "swp", &host_options.softwarepath, "software", "path to software"),
    text("CRC_directory", "crc", &host_options.CRC_directory, "crc", "path to CRC files"),
    text("samplepath", "sp", &host_options.samplepath, "samples", "path to samplesets"),
    text("cfg_directory", nullptr, &host_options.cfg_directory, "cfg", "directory to save configurations"),
    text("nvram_directory", nullptr, &host_options.nvram_directory, "nvram",
         "directory to save nvram contents"),
    text("memcard_directory", nullptr, &host_options.memcard_directory, "memcard",
         "directory to save memory card contents"),
    text("input_directory", nullptr, &host_options.input_directory, "inp",
         "directory to save input device logs"),
    text("hiscore_directory", nullptr, &host_options.hiscore_directory, "hi", "directory to save hiscores"),
    text("state_directory", nullptr, &host_options.state_directory, "sta", "directory to save states"),
    text("artwork_directory", nullptr, &host_options.artwork_directory, "artwork",
         "directory for Artwork (Overlays etc.)"),
    text("snapshot_directory", nullptr, &host_options.snapshot_directory, "snap",
         "directory for screenshots (.png format)"),
    text("cheat_file", nullptr, &host_options.cheat_file, "cheat.cdb", "cheat filename"),
    text("history_file", nullptr, &host_options.history_file, "sysinfo.dat", nullptr),
    text("tobuinfo_file", nullptr, &host_options.tobuinfo_file, "tobuinfo.dat", nullptr),
    end_row(),
};

// refresh and frames_to_run have no real maximum, yet need a range to keep negative numbers out.
// With 0 as both bounds the range would be switched off, hence no_upper_limit. The text of
// "resolution" stays in host_options.resolution, while its handler fills the separate width,
// height and depth fields.
OptionRow video_options[] = {
    separator("Windows video options"),
    boolean("autoframeskip", "afs", &host_options.autoframeskip, "1", "skip frames to speed up emulation"),
    integer("frameskip", "fs", &host_options.frameskip, "0", 0, 12,
            "set frameskip explicitly (autoframeskip needs to be off)"),
    boolean("waitvsync", nullptr, &host_options.waitvsync, "0", "wait for vertical sync (reduces tearing)"),
    boolean("triplebuffer", "tb", &host_options.triplebuffer, "0", "triple buffering (only if fullscreen)"),
    boolean("window", "w", &host_options.window, "0", "run in a window/run on full screen"),
    boolean("ddraw", "dd", &host_options.ddraw, "1", "use DirectDraw for rendering"),
    boolean("hwstretch", "hws", &host_options.hwstretch, "1", "stretch video using the hardware"),
    text("resolution", "r", &host_options.resolution, "auto", "set resolution", resolution_option_handler),
    integer("refresh", nullptr, &host_options.refresh, "0", 0, no_upper_limit, "set specific monitor refresh rate"),
    boolean("scanlines", "sl", &host_options.scanlines, "0", "emulate scanlines"),
    boolean("switchres", nullptr, &host_options.switchres, "1", "switch resolutions to best fit"),
    boolean("switchbpp", nullptr, &host_options.switchbpp, "1", "switch color depths to best fit"),
    boolean("maximize", "max", &host_options.maximize, "1", "start out maximized"),
    boolean("keepaspect", "ka", &host_options.keepaspect, "1", "enforce aspect ratio"),
    boolean("matchrefresh", nullptr, &host_options.matchrefresh, "0",
            "attempt to match the game's refresh rate"),
    boolean("syncrefresh", nullptr, &host_options.syncrefresh, "0",
            "syncronize only to the monitor refresh"),
    boolean("dirty", nullptr, &host_options.dirty, "1", "enable dirty video optimization"),
    boolean("throttle", nullptr, &host_options.throttle, "1", "throttle speed to the game's framerate"),
    real("full_screen_brightness", "fsb", &host_options.full_screen_brightness, "0.0", 0.0f, 4.0f,
         "sets the brightness in full screen mode"),
    integer("frames_to_run", "ftr", &host_options.frames_to_run, "0", 0, no_upper_limit,
            "sets the number of frames to run within the game"),
    end_row(),
};

// Everything here is off by default, so without options the keyboard is the only input device.
OptionRow input_options[] = {
    separator("Input device options"),
    boolean("hotrod", nullptr, &host_options.hotrod, "0", "preconfigure for hotrod"),
    boolean("hotrodse", nullptr, &host_options.hotrodse, "0", "preconfigure for hotrod se"),
    boolean("mouse", nullptr, &host_options.mouse, "0", "enable mouse input"),
    boolean("joystick", "joy", &host_options.joystick, "0", "enable joystick input"),
    end_row(),
};

}  // namespace

// The one table visible outside this file; the linked tables are reached through it. It cannot be
// const, because handlers write priorities into the rows. Core rows mostly fill run_options
// directly. Beam and flicker go to host_options first, since the core wants them in another form,
// which their handlers produce. For a new device row, the type number must be unique, and
// device_image_texts must have a slot for it.
OptionRow root_options[] = {
    link(frontend_options),
    link(path_options),
    link(video_options),
    link(input_options),

    separator("Tobu CORE video options"),
    integer("bpp", nullptr, &run_options.bpp, "0", 0, 0,
            "specify the colordepth the core should render in bits per pixel (bpp), one of: "
            "auto(0), 8, 16, 32",
            bpp_option_handler),
    boolean("norotate", nullptr, &run_options.norotate, "0", "do not apply rotation"),
    boolean("ror", nullptr, &run_options.ror, "0", "rotate screen clockwise"),
    boolean("rol", nullptr, &run_options.rol, "0", "rotate screen anti-clockwise"),
    boolean("flipx", nullptr, &run_options.flipx, "0", "flip screen left-right"),
    boolean("flipy", nullptr, &run_options.flipy, "0", "flip screen upside-down"),
    text("debug_resolution", "dr", &host_options.debug_resolution, "auto",
         "set resolution for debugger window", debug_resolution_option_handler),
    real("gamma", nullptr, &host_options.gamma, "1.0", 0.5f, 2.0f, "gamma correction"),

    separator("Tobu CORE vector game options"),
    boolean("antialias", "aa", &run_options.antialias, "1", "draw antialiased vectors"),
    boolean("translucency", "tl", &run_options.translucency, "1", "draw translucent vectors"),
    real("beam", nullptr, &host_options.beam_width, "1.0", 1.0f, 16.0f, "set beam width in vector games",
         beam_option_handler),
    real("flicker", nullptr, &host_options.flicker_percent, "0.0", 0.0f, 100.0f,
         "set flickering in vector games", flicker_option_handler),

    separator("Tobu CORE sound options"),
    integer("samplerate", "sr", &run_options.samplerate, "44100", 5000, 50000, "set samplerate"),
    boolean("samples", nullptr, &run_options.samples, "1", "use samples"),
    boolean("resamplefilter", nullptr, &run_options.resamplefilter, "1",
            "resample if samplerate does not match"),
    boolean("sound", nullptr, &host_options.sound, "1", "enable/disable sound and sound CPUs"),
    integer("volume", "vol", &host_options.volume, "0", -32, 0, "volume (range [-32,0])"),

    separator("Tobu CORE misc options"),
    boolean("artwork", "art", &run_options.artwork, "0", "use additional game artwork"),
    boolean("cheat", "c", &run_options.cheat, "0", "enable/disable cheat subsystem"),
    boolean("debug", "d", &run_options.debug, "0", "enable/disable debugger (only if available)"),
    boolean("log", nullptr, &entry_state.log_switch, "0", "generate error.log"),

    separator("PLEN specific options"),
    device("cartridge", "cart", 1, "Attach software to cartridge device"),
    device("floppydisk", "flop", 2, "Attach software to floppy disk device"),
    device("harddisk", "hard", 3, "Attach software to hard disk device"),
    device("cylinder", "cyln", 4, "Attach software to cylinder device"),
    device("cassette", "cass", 5, "Attach software to cassette device"),
    device("punchcard", "pcrd", 6, "Attach software to punch card device"),
    device("punchtape", "ptap", 7, "Attach software to punch tape device"),
    device("printer", "prin", 8, "Attach software to printer device"),
    device("serial", "serl", 9, "Attach software to serial device"),
    device("parallel", "parl", 10, "Attach software to parallel device"),
    device("snapshot", "dump", 11, "Attach software to snapshot device"),
    device("quickload", "quik", 12, "Attach software to quickload device"),

    separator("Configuration options"),
    set_int("createconfig", "cc", 1, &host_options.createconfig, "create the default configuration file"),
    set_int("showconfig", "sc", 1, &host_options.showconfig, "display running parameters in rc style"),
    set_int("showusage", "su", 1, &host_options.showusage, "show this help"),
    boolean("readconfig", "rc", &host_options.readconfig, "1", "enable/disable loading of configfiles"),
    boolean("verbose", "v", &entry_state.verbose_switch, "0", "display additional diagnostic information"),

    end_row(),
};

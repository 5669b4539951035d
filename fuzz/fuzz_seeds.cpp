// fuzz_seeds <dir>: writes each fuzz target's first corpus into <dir>/<target>/
// (target names without "fuzz_"), made by the project's own writers where it
// has one (PNG, saved states, option listings, key/value files) and built
// here in a few lines where it has none (zip archives, cartridges, scripts).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "src/devices/device.h"
#include "src/devices/kvfile.h"
#include "fuzz/coleco_machine.h"
#include "fuzz/fuzz_support.h"
#include "src/host/fileio.h"
#include "src/host/options.h"
#include "src/host/platform/input.h"
#include "src/host/rc.h"
#include "src/input/inputports.h"
#include "src/input/portconfig.h"
#include "src/machine/machine.h"
#include "src/machine/regions.h"
#include "src/machine/state.h"
#include "src/ui/uitext.h"
#include "src/run/wiring.h"
#include "src/video/png.h"
#include "src/systems/coleco.h"
#include "tests/support/wav.h"

namespace {

using fuzz::Bytes;

std::string root;

std::string seed_path(const char* target, const char* name) { return root + "/" + target + "/" + name; }

void seed(const char* target, const char* name, const Bytes& bytes) { fuzz::write_file(seed_path(target, name), bytes); }

void seed(const char* target, const char* name, const std::string& text) {
  fuzz::write_file(seed_path(target, name), text.data(), text.size());
}

// A stream handle over a new file, for the writers.
struct OutFile {
  FakeFileHandle handle{};
  explicit OutFile(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    handle.file = std::fopen(path.c_str(), "w+b");
    if (!handle.file) {
      std::perror(path.c_str());
      std::exit(1);
    }
  }
  ~OutFile() { std::fclose(handle.file); }
};

Bytes pattern(size_t size, int step) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i)
    b[i] = static_cast<uint8_t>(i * step + i / 7);
  return b;
}

Bytes read_whole(const std::string& path) {
  Bytes b;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;)
      b.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  return b;
}

void clear_images() {
  for (int i = 0; i < run_options.cmdline_images_used; ++i)
    std::free(run_options.cmdline_images[i].name);
  std::memset(run_options.cmdline_images, 0, sizeof run_options.cmdline_images);
  run_options.cmdline_images_used = 0;
}

// ---- PNG ----

struct PngSeed {
  const char* name;
  uint32_t width, height;
  uint8_t depth, colour_type;
  const char* screen;  // a "Screen" placement text, or null
};

void png_seeds() {
  const PngSeed seeds[] = {
      {"pal1.png", 11, 3, 1, 3, nullptr},  {"pal4.png", 7, 5, 4, 3, "10 -20 31 15"},
      {"pal8.png", 9, 4, 8, 3, nullptr},   {"rgb8.png", 6, 4, 8, 2, nullptr},
      {"rgba8.png", 5, 3, 8, 6, nullptr},  {"grey16.png", 4, 2, 16, 0, nullptr},
  };
  for (const PngSeed& s : seeds) {
    static constexpr int channels[7] = {1, 0, 3, 1, 2, 0, 4};
    const bool palette = s.colour_type == 3;
    PngImage p{};
    p.width = s.width;
    p.height = s.height;
    p.bit_depth = s.depth;
    p.colour_type = s.colour_type;
    const size_t bytes_per_pixel = palette ? 1 : channels[s.colour_type] * s.depth / 8;
    Bytes pixels = pattern(size_t{s.width} * s.height * bytes_per_pixel, 13);
    if (palette) {
      p.palette_count = 1u << s.depth < 16 ? 1u << s.depth : 16;
      for (uint8_t& v : pixels)
        v = static_cast<uint8_t>(v % p.palette_count);
      p.palette = static_cast<uint8_t*>(std::malloc(p.palette_count * 3));
      for (uint32_t i = 0; i < p.palette_count * 3; ++i)
        p.palette[i] = static_cast<uint8_t>(i * 29);
    }
    p.image = static_cast<uint8_t*>(std::malloc(pixels.size()));
    std::copy(pixels.begin(), pixels.end(), p.image);
    pngfile_pack_low_depth(&p);
    p.row_bytes = static_cast<uint32_t>((size_t{s.width} * channels[s.colour_type] * s.depth + 7) / 8);
    pngfile_prefix_filter_bytes(&p);
    uLong filtered = (uLong{p.row_bytes} + 1) * p.height;
    uLongf length = compressBound(filtered);
    p.compressed = static_cast<uint8_t*>(std::malloc(length));
    compress(p.compressed, &length, p.filtered, filtered);
    p.compressed_length = static_cast<uint32_t>(length);

    OutFile out(seed_path("png", s.name));
    pngfile_store(&out.handle, &p);
    if (s.screen) {
      // The placement text goes before IEND, the last 12 bytes.
      uint8_t iend[12];
      std::fseek(out.handle.file, -12, SEEK_END);
      std::fread(iend, 1, sizeof iend, out.handle.file);
      std::fseek(out.handle.file, -12, SEEK_END);
      pngfile_put_text(&out.handle, "Screen", s.screen);
      std::fwrite(iend, 1, sizeof iend, out.handle.file);
    }
    // The same with the rows stored as they are, for the target's pass that
    // deflates IDAT data itself.
    std::free(p.compressed);
    p.compressed = static_cast<uint8_t*>(std::malloc(filtered));
    std::copy(p.filtered, p.filtered + filtered, p.compressed);
    p.compressed_length = static_cast<uint32_t>(filtered);
    OutFile raw(seed_path("png", (std::string("raw-") + s.name).c_str()));
    pngfile_store(&raw.handle, &p);
    std::free(p.palette);
    std::free(p.image);
    std::free(p.filtered);
    std::free(p.compressed);
  }
}

// ---- saved states ----

// Files of the type-walk layout (see fuzz_support.h), with sound on and off.
void layout_state_seeds() {
  Machine->system = &coleco;
  fuzz::state_layout_register();
  fuzz::StateItems& v = fuzz::state_items;
  for (size_t i = 0; i < sizeof v.cpu_registers; ++i)
    v.cpu_registers[i] = static_cast<uint8_t>(i * 17);
  v.u16[2] = 0xbeef;
  v.i32[1] = -5;
  v.number = 1234567;
  v.real[0] = 59.94;
  for (int sample_rate : {44100, 0}) {
    Machine->sample_rate = sample_rate;
    OutFile out(seed_path("state", sample_rate ? "layout-sound.sta" : "layout-silent.sta"));
    state_save_save_begin(&out.handle);
    for (int tag : {0, 1}) {
      state_registry_tag_set(tag);
      state_save_copy_items();
    }
    state_registry_tag_set(0);
    state_save_end();
  }
  state_registry_clear();
  Machine->system = nullptr;
  Machine->sample_rate = 0;
}

void save_at_third_frame(int frame) {
  if (frame == 3)
    machine_state_request(STATE_REQUEST_SAVE, '1');
}

// The machine's own files: the demo cartridge run for three frames on the
// BIOS stand-in and saved by the main loop, with sound on and off.
void machine_state_seeds() {
  const std::string work = root + "/state-work";
  fuzz::ColecoRun run;
  run.biospath = work + "/bios";
  run.softwarepath = PLEN_DEMO_DIR;
  run.frames = 4;
  run.on_frame = save_at_third_frame;
  fuzz::write_file(run.biospath + "/coleco.rom", fuzz::stand_in_bios());
  std::string folder = work + "/sta";
  std::filesystem::create_directories(folder);
  host_options.state_directory = folder.data();
  for (int sample_rate : {44100, 0}) {
    run.sample_rate = sample_rate;
    register_device(DEVICE_TYPE_CARTRIDGE, "demo.rom");
    const std::string saved = folder + "/coleco-1.sta";
    std::filesystem::remove(saved);
    if (fuzz::coleco_run(run) != 0 || !std::filesystem::exists(saved)) {
      std::fprintf(stderr, "the demo cartridge in %s did not run: no saved state\n", PLEN_DEMO_DIR);
      std::exit(1);
    }
    seed("state", sample_rate ? "coleco-sound.sta" : "coleco-silent.sta", read_whole(saved));
    clear_images();
  }
  host_options.state_directory = nullptr;
  std::filesystem::remove_all(work);
}

// ---- option files and command lines ----

void option_seeds() {
  rc_struct* rc = rc_new();
  rc_register_option(rc, root_options);
  // The settings as -createconfig writes them.
  FILE* f = std::tmpfile();
  rc_stream_emit(rc, f, "plen.ini");
  std::rewind(f);
  std::string ini;
  for (int c; (c = std::fgetc(f)) != EOF;)
    ini.push_back(static_cast<char>(c));
  std::fclose(f);
  rc_delete(rc);

  using namespace std::string_literals;
  const std::string words = "-frameskip\0" "3\0" "-resolution\0" "640x480x16\0" "-cart\0" "game.rom\0"
                            "-noclones\0" "--gamma\0" "1.5\0" "-debug_resolution\0" "800x600\0" "extra"s;
  seed("options", "showconfig.ini", ini);
  seed("options", "showconfig-and-words", ini + '\0' + words);
  seed("options", "few-lines",
       "# a comment\nresolution 1024x768\nbeam 2.5   # width\nflicker 50\nbpp 16\ncartridge a.rom\n"
       "samplerate 22050\nunknown 1\n"s + '\0' + words);
}

// ---- key/value files and the CRC database ----

void kvfile_seeds() {
  const std::string path = seed_path("kvfile", "coleco.crc");
  std::filesystem::create_directories(root + "/kvfile");
  KvFile* f = kvfile_open_write(path.c_str());
  char key[9];
  for (const fuzz::DatabaseLookup& lookup : fuzz::database_lookups) {
    std::snprintf(key, sizeof key, "%08x", lookup.crc);
    kvfile_string_write(f, lookup.section, 0, key, "ColecoVision BIOS| 1982 |Coleco||extra|more");
  }
  uint8_t bytes[fuzz::kv_long_count];
  uint16_t words[fuzz::kv_long_count];
  uint32_t longs[fuzz::kv_long_count];
  for (int i = 0; i < fuzz::kv_long_count; ++i) {
    bytes[i] = static_cast<uint8_t>(i * 7);
    words[i] = static_cast<uint16_t>(i * 4099);
    longs[i] = static_cast<uint32_t>(i) * 0x01020305u;
  }
  for (const fuzz::KvSection& s : fuzz::kv_sections) {
    kvfile_string_write(f, s.name, s.index, "name", " 12 starts with a blank [and] \\ \x7f\x01 ends");
    kvfile_u8_write(f, s.name, s.index, "bytes", bytes, fuzz::kv_short_count);
    kvfile_u16_write(f, s.name, s.index, "words", words, fuzz::kv_long_count);
    kvfile_u32_write(f, s.name, s.index, "longs", longs, fuzz::kv_long_count);
    kvfile_u8_write(f, s.name, s.index, "table", bytes, fuzz::kv_long_count);
  }
  kvfile_close(f);
}

// ---- zip archives and ROM sets ----

void zip_seeds() {
  seed("zip", "two-members.zip",
       fuzz::zip_archive({{"a.rom", pattern(100, 3), false}, {"dir/b.bin", pattern(2000, 1), true}}, "a comment"));
  seed("zip", "empty-member.zip", fuzz::zip_archive({{"empty", {}, false}, {"x", pattern(10, 5), true}}));
  // a stored member whose data no longer has the CRC its directory records
  Bytes damaged = fuzz::zip_archive({{"a.rom", pattern(100, 3), false}});
  damaged.at(30 + 5 + 10) ^= 0x5a;  // the local header, the name "a.rom", then the data
  seed("zip", "damaged-member.zip", damaged);

  const Bytes bios = pattern(0x2000, 11);
  seed("roms", "coleco.zip", fuzz::zip_archive({{"coleco.rom", bios, true}}));
  seed("roms", "by-crc.zip", fuzz::zip_archive({{"other.rom", pattern(16, 1), false}, {"3aa93ef3", bios, false}}));
  seed("roms", "coleco.rom", bios);
}

// ---- ROM identification ----

// Members whose recorded CRC is the BIOS's, its complement (a bad dump), or
// nobody's, at a ROM's size and at other sizes; their data is never read.
void romident_seeds() {
  constexpr uint32_t bios_crc = 0x3aa93ef3;
  seed("romident", "owners.zip",
       fuzz::zip_archive({{"bios.rom", pattern(0x2000, 3), false, bios_crc},
                          {"bad.rom", pattern(0x2000, 5), true, ~bios_crc},
                          {"nobody.rom", pattern(0x1000, 7), false},
                          {"odd.bin", pattern(300, 1), false},
                          {"empty", {}, false},
                          {"dir/", {}, false}}));
  seed("romident", "rom-sized.rom", pattern(0x4000, 9));
  seed("romident", "odd-sized.rom", pattern(0x1800, 2));
}

// ---- folder paths and file names ----

// Lines as fuzz_folder reads them: folder, pattern, folder list, system, file.
void folder_seeds() {
  seed("folder", "rom-lookup", std::string("coleco\n*.rom\n.;rom;software\ncoleco\ngame.rom\n"));
  seed("folder", "up-and-across", std::string("./deep/a/../../with blank\n?.*\n;;coleco;;\nCOLECO\nCOLECO.ROM\n"));
  seed("folder", "root-and-image", std::string("/\n*\nsoftware\ncoleco\ncart\n"));
  seed("folder", "hidden-and-wildcards", std::string(".hidden\na?b*[1]*\nwith blank\n.hidden\nh.rom\n"));
  seed("folder", "archive-folder", std::string("software/coleco.zip\n*.*\nsoftware\ncoleco\ncart.rom.bak\n"));
  seed("folder", "long", std::string(300, 'd') + "/x\n" + std::string(80, '*') + "\n" + std::string(270, 'r') +
                             "\n" + std::string(40, 'g') + "\nf.rom\n");
}

// ---- cartridges and input scripts ----

void cartridge_seeds() {
  Bytes cart = pattern(0x2000, 5);
  cart[0] = 0xAA;
  cart[1] = 0x55;
  seed("cartridge", "header-aa55.rom", cart);
  seed("cartridge", "header-55aa.rom", Bytes{0x55, 0xAA, 0x00, 0x80});
  seed("cartridge", "no-header.rom", pattern(300, 9));
  // whole programs: what they write to the chips is what the target runs
  for (const char* name : {"demo.rom", "scroll.rom"})
    seed("cartridge", name, read_whole(std::string(PLEN_DEMO_DIR) + "/" + name));
}

void input_script_seeds() {
  // Names from the key table itself, one of them with a blank in it.
  std::string text = "# frame key down|up\n";
  int frame = 0;
  for (const plat::input::KeyInfo& key : plat::input::key_table()) {
    if (frame > 60)
      break;
    text += std::to_string(frame) + " " + key.name + (frame % 20 ? " up\n" : " down\n");
    frame += 7;
  }
  text += "0 Left Shift down   # held at start\n\n3 LEFT SHIFT Up\n";
  seed("input_script", "keys.txt", text);
}

// A file with both sections, every kind of line the reader tells apart, and
// one over-long line; and texts of the table itself, glyph texts among them.
void language_seeds() {
  std::string text =
      "; comment\n\n[LangInfo]\nVersion=7\nLanguage=Deutsch\nFont=\n==Author=a=b\nKey = x\n"
      "[Strings]]\n";
  for (int n : {0, 4, 34, 37, 93, 122})
    text += std::string(ui_text_table[n]) + "\n" + ui_text_table[n] + " (de)\n";
  text += " Return to Prior Menu\nOn\n\nOff\n;Aus\nNA\n[n/a]\n" + std::string(300, 'x') + "\nOK\r\nJa\n[Other\nCheat\n";
  seed("language", "two-sections.lng", text);
  const char cut[] = "[Strings]\nPLEN\nPLEN\0de";
  seed("language", "nul-and-no-final-line-end.lng", std::string(cut, sizeof cut - 1));
}

// Data files with every line end, a clone's entry, an overlong word, a lone
// comma, capital tags and entries beyond any known name.
void history_seeds() {
  const std::string entry = "$info=nosuch,coleco,colecoa\n$bio\n\nThe machine, 1982.\n, with\ncommas\n\n"
                            "Second paragraph.\n\n$tobu\nInformation = text\n\n$end\n";
  seed("history", "lf.dat", "# comment\n" + entry + "$INFORMATION = colecoa\n$BIO\nclone\n\n$end\n");
  std::string crlf;
  for (char c : entry)
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  seed("history", "crlf.dat", crlf + "\r\r$info\r=\rcoleco\r");
  seed("history", "long-word.dat", "$info=coleco\n$bio\n" + std::string(600, 'w') + " \x01\x7f\xff\n\n$end\n$info=");
}

// Two blocks for the system, the first one used: ranges before and after
// lines that are no ranges, either case of digits, a short line, an
// over-long line read in pieces, and the block's end at another name.
void hiscore_seeds() {
  seed("hiscore", "hiscore.dat",
       "; high scores\nother:\n0:7000:10:00:00\ncoleco:\nnot a range\n0:7100:a:A5:5a\n0:7200:3\n"
       "0:71f0:" + std::string(60, 'f') + ":1:2\nnext:\ncoleco:\n0:7300:4:12:34\n");
  seed("hiscore", "huge-lengths.dat", "coleco:\n0:0:ffff:0:0\n0:0:10000:0:0\n0:0:ffffffffff:0:0\n1:0:1:0:0\n");
}

// Cheats of every kind of line: a comment line, other systems, a CRC, runs
// of ':', continuations, user values, watches, a missing name, a CPU the
// machine lacks, a long line read in pieces and a last line with no end.
void cheat_seeds() {
  seed("cheat", "cheat.dat",
       "; cheats\ncoleco:00000000:C:0:00006000:05:000:Infinite Lives:keeps five\n"
       "coleco:0:C:0:6001:03:502:Infinite Lives:keeps five\nother:0:C:0:6000:05:000:Other\n"
       "coleco:1234ABCD:D:0:6000:05:000:Wrong image\ncoleco::0::C:1:1F6000:63:061:Level\n"
       "coleco:0:C:0:6002:09:075:Stage\ncoleco:0:C:0:6003:0F:020:Bits\ncoleco:0:C:0:6003:0F:541:Bits\n"
       "coleco:0:C:0:6004:00:998:Watch\ncoleco:0:C:0:0:0:999:Comment\ncoleco:0:C:0:6005:01:009\n"
       "coleco:0:C:7:6006:01:000:No CPU\ncoleco:0:C:0:6007:02:005:" + std::string(2100, 'n') + "\n"
       "coleco:0:C:0:6008:04:010:Last");
}

// ---- input settings files ----

// The seed's layout: a u16 length of the "default" file, it, then the
// system's file.
Bytes settings_pair(const Bytes& defaults, const Bytes& system) {
  Bytes b = {static_cast<uint8_t>(defaults.size() >> 8), static_cast<uint8_t>(defaults.size())};
  b.insert(b.end(), defaults.begin(), defaults.end());
  b.insert(b.end(), system.begin(), system.end());
  return b;
}

void put16be(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}

void put32be(Bytes& b, uint32_t v) {
  put16be(b, v >> 16);
  put16be(b, v & 0xffff);
}


// An old-style word of a code the port list's sequences use.
uint32_t old_word(uint32_t code, bool joystick) {
  if (code == IC_FROM_TABLE)
    return joystick ? 0 : 0xffff;  // the joystick word of a lone "from the table" is empty
  if (code == IC_NONE)
    return 0;
  return 0xff01 + (joystick ? code - IC_JOY1_LEFT : code);
}

void portconfig_seeds() {
  // The writers' own pair, for the port list with a changed key, switch and counter.
  const std::string folder = root + "/portconfig-work";
  std::filesystem::create_directories(folder);
  wiring_install();
  host_options.cfg_directory = const_cast<char*>(folder.c_str());
  MachineSetup setup{};
  setup.frame_rate = 60.0f;
  SystemDriver driver{};
  driver.name = "fuzz";
  Machine->config = &setup;
  Machine->system = &driver;
  code_init();
  Machine->input_ports = port_rows_expand(fuzz::portconfig_ports);
  Machine->input_ports_default = port_rows_expand(fuzz::portconfig_ports);
  port_config_load();
  combo_of_three(&Machine->input_ports[8].combo, IC_KEY_A + 1, IC_OR, IC_JOY1_UP);
  Machine->input_ports[5].default_value = 0x20;
  coin_state.coin_counters[0] = 3;
  port_config_save();
  const Bytes defaults = read_whole(folder + "/default.cfg");
  const Bytes system = read_whole(folder + "/fuzz.cfg");
  seed("portconfig", "written.bin", settings_pair(defaults, system));

  // The same rows in format 5: one key word and one joystick word a sequence.
  Bytes old = {'T', 'O', 'B', 'U', 'C', 'F', 'G', 5};
  int rows = 0;
  while (Machine->input_ports_default[rows].type != IPT_TERMINATOR)
    ++rows;
  put32be(old, static_cast<uint32_t>(rows));
  for (const InputPort* list : {Machine->input_ports_default, Machine->input_ports})
    for (int i = 0; i < rows; ++i) {
      const InputPort& r = list[i];
      put32be(old, r.type);
      put16be(old, r.mask);
      put16be(old, r.default_value);
      const bool pair = r.combo.codes[1] == IC_OR;
      put16be(old, old_word(r.combo.codes[0], false));
      put16be(old, pair ? old_word(r.combo.codes[2], true) : 0);
    }
  old.resize(old.size() + 20 + 32, 0x32);
  // an old "default" file (format byte 4): Pause's P becomes Q
  Bytes old_defaults = {'T', 'O', 'B', 'U', 'D', 'E', 'F', 4};
  put32be(old_defaults, IPT_UI_PAUSE);
  for (uint32_t key : {IC_KEY_A + 15, IC_KEY_A + 16}) {
    put16be(old_defaults, 0xff01 + key);
    put16be(old_defaults, 0);
  }
  seed("portconfig", "format5.bin", settings_pair(old_defaults, old));
  seed("portconfig", "system-only.bin", settings_pair({}, system));

  port_rows_free(Machine->input_ports);
  port_rows_free(Machine->input_ports_default);
  Machine->input_ports = Machine->input_ports_default = nullptr;
  input_codes_free();
  std::filesystem::remove_all(folder);
}

}  // namespace

// WAV files of the kinds the reader takes, and a stereo one it refuses.
void wav_seeds() {
  using testsupport::WavSpec;
  WavSpec mono8;
  mono8.data = pattern(64, 3);
  seed("wav", "mono8.wav", testsupport::make_wav(mono8));
  WavSpec mono16 = mono8;
  mono16.bits = 16;
  mono16.rate = 22050;
  seed("wav", "mono16.wav", testsupport::make_wav(mono16));
  WavSpec chunks = mono8;
  chunks.before_fmt = {{"LIST", Bytes(12, 'i')}};
  chunks.before_data = {{"fact", Bytes(4, 0)}};
  chunks.fmt_extra = 2;
  seed("wav", "chunks.wav", testsupport::make_wav(chunks));
  WavSpec stereo = mono8;
  stereo.channels = 2;
  seed("wav", "stereo.wav", testsupport::make_wav(stereo));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  root = argv[1];
  png_seeds();
  layout_state_seeds();
  machine_state_seeds();
  option_seeds();
  kvfile_seeds();
  zip_seeds();
  romident_seeds();
  folder_seeds();
  cartridge_seeds();
  input_script_seeds();
  language_seeds();
  history_seeds();
  hiscore_seeds();
  cheat_seeds();
  portconfig_seeds();
  wav_seeds();
  return 0;
}

// The option readers on any input: the text up to the first zero byte is an
// ini file, read by the configuration road's own reader, the zero-separated
// words after it a command line. Then the settings are listed as
// -showconfig lists them.
//
// The real option tables are used, with every row brought back to its
// default before each input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "src/host/config.h"
#include "src/host/entry.h"
#include "src/host/options.h"
#include "src/host/rc.h"
#include "src/machine/run_options.h"
#include "src/osd.h"
#include "src/run/wiring.h"
#include "tests/support/option_rows.h"

namespace {

constexpr int max_words = 64;

rc_struct* command_line = nullptr;
FILE* listing = nullptr;

void clear_images() {
  for (int i = 0; i < run_options.cmdline_images_used; ++i)
    std::free(run_options.cmdline_images[i].name);
  std::memset(run_options.cmdline_images, 0, sizeof run_options.cmdline_images);
  run_options.cmdline_images_used = 0;
}

void reset_options() {
  testsupport::walk_rows(root_options, [](OptionRow* row) {
    row->priority = 0;
    if (row->type == OPT_STRING)
      rc_free_text(row);
    else if (row->type == OPT_SET_INT && row->dest)
      *static_cast<int*>(row->dest) = 0;
  });
  rc_default_texts_apply(root_options);
  clear_images();
  command_line->bare_count = 0;
}

void start_once() {
  static bool started = false;
  if (started)
    return;
  started = true;
  wiring_install();  // the system list the road chooses from
  // The configuration road once, to set up its parser for the ini files.
  static char program[] = "plen", system[] = "coleco", no_files[] = "-noreadconfig";
  static char* argv[] = {program, system, no_files, nullptr};
  configure_and_select_game(3, argv);
  command_line = rc_new();
  if (!command_line || rc_register_option(command_line, root_options) != 0)
    std::abort();
  listing = std::fopen("/dev/null", "w");
  if (!listing)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start_once();
  entry_state.log_switch = 1;
  reset_options();

  const char* text = reinterpret_cast<const char*>(data);
  const char* zero = static_cast<const char*>(std::memchr(text, 0, size));
  size_t ini_length = zero ? static_cast<size_t>(zero - text) : size;
  static const std::string ini = fuzz::scratch_path("coleco.ini");
  fuzz::write_file(ini, text, ini_length);
  parse_ini_for_driver(ini.c_str(), nullptr);

  if (zero) {
    // Words end at zero bytes; the last one at the end of the input.
    std::string words(zero + 1, text + size);
    std::vector<char*> argv = {const_cast<char*>("plen")};
    for (size_t at = 0; at <= words.size() && static_cast<int>(argv.size()) < max_words;) {
      size_t end = words.find('\0', at);
      if (end == std::string::npos)
        end = words.size();
      argv.push_back(&words[at]);
      at = end + 1;
    }
    argv.push_back(nullptr);
    rc_parse_commadline(command_line, static_cast<int>(argv.size()) - 1, argv.data(), 2, take_bare_argument);
  }
  rc_stream_emit(command_line, listing, "fuzz");
  return 0;
}

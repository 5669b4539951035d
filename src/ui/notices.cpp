/*
 * Builds each screen's text in a fixed local buffer, then draws it and polls for keys. The legal
 * notice and the warnings block inside wait_for_ok, which presents frames itself. The information
 * screens do one pass per call and return 1 while unanswered, so ui_warnings_screen calls them in
 * loops that present between passes. image_info_screen serves as a start-up screen or a menu page,
 * depending on its state. Machine's system, and for the system information its config, must be set
 * before a text is built.
 */
#include "src/ui/notices.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "src/devices/device.h"
#include "src/cpu/cpuintrf.h"
#include "src/drawing/copy.h"
#include "src/input/inputcodes.h"
#include "src/input/inputports.h"
#include "src/machine/machine.h"
#include "src/osd.h"
#include "src/sound/sndintrf.h"
#include "src/ui/ui.h"
#include "src/ui/uidraw.h"
#include "src/ui/uifont.h"
#include "src/ui/uitext.h"
#include "src/version.h"

namespace {

// A text built by appending; what does not fit is cut.
class TextBuilder {
 public:
  // With a size of 0 or less the buffer is never touched: the terminator is skipped here and in
  // clear, and add returns at once.
  TextBuilder(char* text, int size) : text_(text), size_(size) {
    if (size_ > 0)
      text_[0] = '\0';
  }
  void add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (length_ >= size_ - 1)
      return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text_ + length_, static_cast<size_t>(size_ - length_), format, args);
    va_end(args);
    // vsnprintf returns the length it wanted, not what it wrote. With size 10 and length_ 6, a
    // 7-character text has room for 3, so length_ becomes 9 and later adds return early. An error
    // (negative n) leaves length_ unchanged.
    if (n > 0)
      length_ = n < size_ - length_ ? length_ + n : size_ - 1;
  }
  // Also makes a full buffer writable again, since add goes by length_ alone.
  void clear() {
    length_ = 0;
    if (size_ > 0)
      text_[0] = '\0';
  }

 private:
  char* text_;
  int size_;
  int length_ = 0;
};

const char* text(int number) { return ui_text_lookup(number); }
// Passing a null pointer to "%s" is undefined, so optional strings go through here before they are
// formatted.
const char* or_empty(const char* s) { return s ? s : ""; }

void present() {
  if (ui_run_hooks.present_frame)
    ui_run_hooks.present_frame();
}

void clear_screen(Bitmap* bitmap) {
  bitmap_clear_to_pen(bitmap, ui_font_state.ui_font_colortable[0], nullptr);
  mark_frame_for_redraw();
}

// O, then K (or the UI's left, then right); K before O does not count. 1 when
// cancelled, or when no key can come. The screen stays as drawn, presented
// again each pass.
int wait_for_ok(const char* waits) {
  // Stage 0 waits for O, 1 for K, and 2 ends the loop. The K test comes after the O test, so both
  // can be accepted in one pass; another O at stage 1 changes nothing.
  int stage = 0;
  while (stage < 2) {
    if (osd_key_wait_unanswerable(waits))
      return 1;
    present();
    if (ui_key_hit(IPT_UI_CANCEL))
      return 1;
    if (input_code_down_once(IC_KEY_A + 'o' - 'a') || ui_key_hit(IPT_UI_LEFT))
      stage = 1;
    if (stage == 1 && (input_code_down_once(IC_KEY_A + 'k' - 'a') || ui_key_hit(IPT_UI_RIGHT)))
      stage = 2;
  }
  return 0;
}

// A translated text may hold anything: only its first "%s" is filled in, and
// nothing else in it is read as a format.
void fill_in(char* out, int size, const char* pattern, const char* value) {
  TextBuilder t(out, size);
  const char* at = std::strstr(pattern, "%s");
  if (!at) {
    t.add("%s", pattern);
    return;
  }
  // For "Run %s now" and "X", the precision is 4, giving "Run ", "X" and " now". A second "%s"
  // lies in the tail and is copied as it stands.
  t.add("%.*s%s%s", static_cast<int>(at - pattern), pattern, value, at + 2);
}

// "%d.%06d MHz" from 1 MHz up, else "%d.%03d kHz".
void add_clock(TextBuilder& t, int hz) {
  // The zero padding keeps the fraction's place value: 3579545 gives "3.579545 MHz", 1000500 gives
  // "1.000500 MHz" and 999999 gives "999.999 kHz".
  if (hz >= 1000000)
    t.add("%d.%06d MHz", hz / 1000000, hz % 1000000);
  else
    t.add("%d.%03d kHz", hz / 1000, hz % 1000);
}

// An empty string counts as blank too.
bool blank_only(const char* s) {
  for (; *s; ++s)
    if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r')
      return false;
  return true;
}

}  // namespace

void ui_legal_notice_text(char* out, int size) {
  char second[256];
  // The description goes in first, in its own buffer, so a long one is cut at 255 characters and
  // cannot push out the third text.
  fill_in(second, sizeof second, text(2), or_empty(Machine->system->description));
  TextBuilder t(out, size);
  t.add("%s\n\n%s\n\n%s", text(1), second, text(3));
}

int ui_legal_notice_screen(Bitmap* bitmap) {
  char notice[UI_NOTICE_SIZE];
  ui_legal_notice_text(notice, sizeof notice);
  clear_screen(bitmap);
  ui_wrapped_text_box(bitmap, notice);
  if (wait_for_ok("the legal notice waits for O, then K"))
    return 1;
  clear_screen(bitmap);
  present();
  return 0;
}

void ui_warnings_text(char* out, int size) {
  TextBuilder t(out, size);
  const SystemDriver& driver = *Machine->system;
  const uint32_t flags = driver.flags;
  // The builder has already written the terminator, so this leaves "", which ui_warnings_screen
  // takes as nothing to show.
  if (!(flags & SYSFLAG_WARNINGS))
    return;
  if (flags & SYSFLAG_COMPUTER)
    t.add("%s\n\n%s\n", text(49), text(50));
  else
    t.add("%s\n\n", text(38));
  // The rows' order is the order of the lines on screen.
  static constexpr struct {
    uint32_t flag;
    int text;
  } problems[] = {
      {SYSFLAG_ROUGH_COLOURS, 39}, {SYSFLAG_BAD_COLOURS, 40}, {SYSFLAG_ROUGH_VIDEO, 41},
      {SYSFLAG_ROUGH_SOUND, 42},   {SYSFLAG_SILENT, 43},      {SYSFLAG_NO_COCKTAIL_FLIP, 44},
  };
  for (const auto& p : problems)
    if (flags & p.flag)
      t.add("%s\n", text(p.text));
  constexpr uint32_t broken = SYSFLAG_NOT_WORKING | SYSFLAG_PROTECTION;
  if (flags & broken) {
    if (flags & SYSFLAG_NOT_WORKING) {
      // A driver that does not work drops the heading and the lesser problems gathered so far. One
      // with only the protection flag keeps them and adds its line below.
      t.clear();
      t.add("%s\n", text(45));
    }
    if (flags & SYSFLAG_PROTECTION)
      t.add("%s\n", text(46));
    // The family is the head and the drivers whose parent is the head. A driver without a parent,
    // or with a placeholder parent, is its own head.
    const SystemDriver* head =
        driver.parent && !(driver.parent->flags & SYSFLAG_PLACEHOLDER) ? driver.parent : &driver;
    bool first = true;
    for (int i = 0; system_list[i]; ++i) {
      const SystemDriver* d = system_list[i];
      // Drivers with either broken flag are left out, which always includes the running one here.
      if ((d != head && d->parent != head) || (d->flags & broken))
        continue;
      // The heading waits for the first working relative, so it does not appear over an empty
      // list.
      if (first)
        t.add("\n\n%s\n\n", text(47));
      first = false;
      t.add("%s\n", or_empty(d->name));
    }
  }
  t.add("\n\n%s", text(48));
}

int ui_warnings_screen(Bitmap* bitmap) {
  char warnings[UI_INFO_SIZE];
  ui_warnings_text(warnings, sizeof warnings);
  if (warnings[0]) {
    clear_screen(bitmap);
    ui_wrapped_text_box(bitmap, warnings);
    if (wait_for_ok("the warnings wait for O, then K"))
      return 1;
  }
  clear_screen(bitmap);
  // Keys pressed for the screens before do not answer the next ones.
  while (input_code_poll_new_press() != IC_NONE) {
  }
  // The text is rebuilt and redrawn on each pass until a key is pressed.
  while (ui_system_info_screen(bitmap, 0) == 1) {
    if (osd_key_wait_unanswerable("the system information waits for a key"))
      return 1;
    present();
  }
  while (image_info_screen(bitmap, 0) == 1) {
    if (osd_key_wait_unanswerable("the image information waits for a key"))
      return 1;
    present();
  }
  clear_screen(bitmap);
  for (int i = 0; i < 4; ++i)
    present();
  return 0;
}

void ui_system_info_text(char* out, int size) {
  TextBuilder t(out, size);
  const SystemDriver& driver = *Machine->system;
  const MachineSetup& config = *Machine->config;
  t.add("%s\n%s %s\n\n%s:\n", or_empty(driver.description), or_empty(driver.year), or_empty(driver.maker),
        text(13));
  for (const CpuSetup& cpu : config.cpus) {
    // The first entry with CPU number 0 ends the list; later entries are not looked at.
    if (cpu_number_of(cpu.type_word) == 0)
      break;
    t.add("%s ", or_empty(intf_row_name(cpu.type_word)));
    add_clock(t, cpu.clock_hz);
    if (cpu.type_word & CPU_FLAG_MUTE_HALTS)  // the audio CPU's mark
      t.add(" (%s)", text(17));
    t.add("\n");
  }
  t.add("\n%s", text(16));
  if (config.sound_flags & 1)
    t.add(" (%s)", text(18));
  t.add(":\n");
  for (const SoundSetup& sound : config.sounds) {
    if (sound.sound_type == SOUND_NONE)
      break;
    // A count of 0 prints no "x" prefix, and a clock of 0 below prints no clock.
    if (const int count = audio_chip_instances(&sound))
      t.add("%dx", count);
    t.add("%s", or_empty(audio_chip_label(&sound)));
    if (const int hz = audio_chip_base_clock(&sound)) {
      t.add(" ");
      add_clock(t, hz);
    }
    t.add("\n");
  }
  if (config.video_flags & VIDEO_VECTOR_DISPLAY) {
    t.add("\n%s\n", text(19));
  } else {
    // The bounds are inclusive, hence the + 1: columns 0 to 319 make a width of 320.
    const Rect& r = Machine->visible_rect;
    t.add("\n%s:\n", text(20));
    t.add("%d x %d (%s) %f Hz\n", r.max_x - r.min_x + 1, r.max_y - r.min_y + 1,
          driver.flags & ORIENT_TRANSPOSE ? "V" : "H", static_cast<double>(config.frame_rate));
  }
  t.add("\n\t%s %s\n\t%s", text(0), build_version, text(6));
}

namespace {

// A start-up screen that any key ends: 1 while it waits, 0 once answered.
int any_key_screen(Bitmap* bitmap, const char* info) {
  ui_frame_rect(bitmap, 0, 0, Machine->ui_width, Machine->ui_height);
  ui_wrapped_text_box(bitmap, info);
  // Polled after drawing, so the text is drawn at least once even if a key is already waiting.
  if (input_code_poll_new_press() == IC_NONE)
    return 1;
  mark_frame_for_redraw();
  return 0;
}

}  // namespace

int ui_system_info_screen(Bitmap* bitmap, int) {
  char info[UI_INFO_SIZE];
  ui_system_info_text(info, sizeof info);
  return any_key_screen(bitmap, info);
}

int image_info_screen(Bitmap* bitmap, int state) {
  char info[UI_INFO_SIZE];
  TextBuilder t(info, sizeof info);
  t.add("%s\n\n", or_empty(Machine->system->description));
  for (int type = 0; type <= 12; ++type)
    for (int id = 0; id < images_of_type_count(type); ++id) {
      const ImageRecord* record = image_record(type, id);
      const char* label = or_empty(device_instance_label(type, id));
      // A missing record and one without a name are shown alike, which also keeps the fields below
      // from being read through a null record.
      if (!record || !record->name) {
        t.add("%s: ---\n", label);
        continue;
      }
      t.add("%s: %s\n", label, record->name);
      if (record->info[0])
        t.add("%s\n", record->info[0]);
      if (record->info[1]) {
        t.add("%s", record->info[1]);
        // The third field only follows the second on the same line; without the second it is not
        // shown at all.
        if (record->info[2] && !blank_only(record->info[2]))
          t.add(", %s", record->info[2]);
        t.add("\n");
      }
      if (record->info[3])
        t.add("%s\n", record->info[3]);
    }
  if (state == 0) {
    t.add("\n\tPress any key to Begin");
    return any_key_screen(bitmap, info);
  }
  t.add("\n\t\x1A Return to Main Menu \x1B");
  ui_wrapped_text_box(bitmap, info);
  int next = state;
  // Select and Cancel are tested first, so they win over the menu key when both are hit in one
  // pass.
  if (ui_key_hit(IPT_UI_SELECT) || ui_key_hit(IPT_UI_CANCEL))
    next = 0;
  else if (ui_key_hit(IPT_UI_CONFIG_MENU))
    next = -1;
  if (next != state)
    mark_frame_for_redraw();
  return next;
}

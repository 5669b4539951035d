// The file manager, the file selector, the text entry and the tape control,
// driven frame by frame with keys held on the headless host: what each menu
// draws (caught at the menu service), where its selection goes, and what it
// does to the device layer's images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "src/devices/device.h"
#include "tests/devices/device_support.h"
#include "src/devices/filemgr.h"
#include "src/devices/menu_services.h"
#include "src/host/fileio.h"
#include "src/host/folder.h"
#include "src/machine/regions.h"
#include "src/machine/run_options.h"
#include "src/machine/standin.h"
#include "support/error_log.h"
#include "support/process.h"
#include "src/systems/coleco.h"
#include "tests/support/input_fixture.h"

namespace {

namespace fs = std::filesystem;
using inputtest::InputMachine;
using Texts = std::vector<std::string>;

namespace key {
using namespace inputtest::scan;
// Scan codes, used as indexes into the 256-byte key state that the text entry test fills by hand.
constexpr uint8_t enter = 0x1c, tab = 0x0f, backspace = 0x0e, rshift = 0x36, d8 = 0x09;
constexpr uint8_t c = 0x2e, o = 0x18, l = 0x26, y = 0x15, x = 0x2d, stop = 0x34, comma = 0x33, slash = 0x35;
constexpr uint8_t colon = 0x27, m = 0x32;
}  // namespace key

// The last menu drawn.
struct Drawn {
  // Parallel lists, one element for each row; a row without a subitem holds "" here.
  Texts items, subitems;
  std::vector<int> highlighted;  // rows
  // The -1 values mean that nothing has been drawn yet, as 0 is a valid row and a valid arrow
  // value.
  int selected = -1, arrows = -1, draws = 0;
};
Drawn drawn;

// Stands in for the drawing service. The texts are copied, so the tests can look at them after the
// menu call has returned and its own arrays may have changed.
void record_menu(Bitmap*, const char* const* items, const char* const* subitems, const uint8_t* highlight,
                 int selected, int arrow_flags) {
  // The right-hand side is built before the assignment, so the old draw count is still there to be
  // carried on while everything else starts afresh.
  drawn = Drawn{{}, {}, {}, selected, arrow_flags, drawn.draws + 1};
  // The item list ends at its first null pointer; the other two lists have no end of their own and
  // may be absent altogether.
  for (int i = 0; items[i]; ++i) {
    drawn.items.emplace_back(items[i]);
    drawn.subitems.emplace_back(subitems && subitems[i] ? subitems[i] : "");
    if (highlight && highlight[i])
      drawn.highlighted.push_back(i);
  }
}

using Menu = int (*)(Bitmap*, int);

// A test system with the test's devices, the menus drawing into `drawn`, and
// the folder services over a temporary folder.
class FileMenus : public InputMachine {
 protected:
  // Owns the rows that driver.device_list points into, so it must live and stay unchanged while a
  // menu uses that list.
  std::vector<DeviceEntry> devices;
  SystemDriver driver{};
  testsupport::TempDir tmp;

  void SetUp() override {
    InputMachine::SetUp();
    // Both are changed below and in the tests, so the guard takes them first.
    globals.keep(run_options, device_menu_render);
    driver.name = "testsys";
    Machine->system = &driver;
    Machine->ui_width = 256;
    Machine->ui_height = 192;
    Machine->ui_char_width = 8;
    Machine->ui_char_height = 8;  // a page: 192 / 12 = 16 rows
    device_menu_render = record_menu;
    drawn = Drawn{};
    forget();
    // Makes the temporary folder the current one, so that listings show only what a test put
    // there.
    folder_enter(tmp.path.string().c_str());
  }
  // forget() still writes to Machine, so it has to run before the base class takes its own state
  // down.
  void TearDown() override {
    forget();
    folder_forget_current();
    InputMachine::TearDown();
  }
  // Drops everything attached, registered or recorded, then puts the test system back so that a
  // test can go on. It runs around each test and also between the cases of the long path test,
  // where a leftover image or event would spoil the next case.
  void forget() {
    Machine->system = nullptr;  // the records go without a device call
    devices_release_all();
    devtest::clear_registered_images();
    devtest::events.clear();
    Machine->system = &driver;
    file_manager_reset();
  }
  void use_devices(std::vector<DeviceEntry> rows) {
    devices = std::move(rows);
    // The empty row ends the list. The pointer is taken only after this push_back, since growing
    // the vector can move its rows.
    devices.push_back(DeviceEntry{});
    driver.device_list = devices.data();
  }
  // Registering only queues the names; the second step hands them to the instances of their type
  // in order, so two tapes go to instances 0 and 1. Neither step calls the recording init or exit,
  // which leaves the event list empty for the test.
  void attach(std::initializer_list<std::pair<int, const char*>> images) {
    testing::internal::CaptureStdout();
    for (const auto& [type, name] : images) register_device(type, name);
    images_assign_to_types();
    testing::internal::GetCapturedStdout();
  }
  void touch(const fs::path& path) { testsupport::write_file(path, "x"); }

  // One frame with exactly these keys held, then one with none: a press.
  int press(Menu menu, int selection, std::initializer_list<uint8_t> keys) {
    // A result of 0 or less means that the menu closed, and then it is returned at once with the
    // keys still held. Otherwise the second frame releases them, so that the same key counts as a
    // new press next time, and redraws, so that `drawn` shows the state after the press.
    hold(keys);
    int next = menu(nullptr, selection);
    if (next <= 0)
      return next;
    hold({});
    return menu(nullptr, next);
  }
  // Presses one after the other; stops when the menu closes.
  int presses(Menu menu, int selection, std::initializer_list<std::initializer_list<uint8_t>> keys) {
    for (const auto& k : keys) {
      selection = press(menu, selection, k);
      if (selection <= 0)
        break;
    }
    return selection;
  }
  // Down presses to the row of the selector whose name is given.
  int down_to(Menu menu, int selection, const std::string& name) {
    // A frame without keys first, so that `drawn` holds this menu and not the one drawn before it.
    hold({});
    selection = menu(nullptr, selection);
    // The limit of 64 presses ends the search when the name is not in the list; the check after it
    // then reports the row it stopped at.
    for (int i = 0; i < 64 && drawn.items[drawn.selected] != name; ++i) selection = press(menu, selection, {key::down});
    EXPECT_EQ(drawn.items[drawn.selected], name);
    return selection;
  }
};

// ---- text entry ---------------------------------------------------------------

TEST_F(FileMenus, TextEntryTypesTheTableCharactersAndKeepsToCapacityAndFilter) {
  struct Case {
    const char* name;
    const char* start;
    // The capacity counts characters without the terminator: "abc" with capacity 4 still takes one
    // more and becomes "abcx". The buffer therefore needs capacity + 1 bytes.
    int capacity, filter;
    std::vector<std::vector<uint8_t>> keys;  // one press each
    const char* want;
  };
  using K = std::vector<uint8_t>;
  // In the filter row the shifted 8 and the slash leave no trace, so five presses give the three
  // characters "a.r". In the row for control letters, Control with A types the character with code
  // 1.
  const Case cases[] = {
      {"letters and digits", "", 32, 0, {K{key::c}, K{key::o}, K{key::l}, K{key::d8}}, "col8"},
      {"shift gives the table's column", "", 32, 0,
       {K{key::lshift, key::c}, K{key::rshift, key::stop}, K{key::lshift, key::comma}, K{key::colon},
        K{key::lshift, key::colon}, K{key::lshift, key::d8}},
       "C<>:;*"},
      {"the filter drops * and /", "", 255, 1,
       {K{key::a}, K{key::lshift, key::d8}, K{key::slash}, K{key::stop}, K{key::r}}, "a.r"},
      {"backspace removes the last", "ab", 32, 1, {K{key::backspace}, K{key::c}}, "ac"},
      {"backspace on nothing", "", 32, 1, {K{key::backspace}, K{key::backspace}, K{key::x}}, "x"},
      {"control+y clears", "game.rom", 255, 1, {K{key::lctrl, key::y}, K{key::b}}, "b"},
      {"escape changes nothing", "a", 32, 0, {K{key::esc}}, "a"},
      {"control letters pass without the filter", "", 32, 0, {K{key::lctrl, key::a}}, "\x01"},
      {"capacity reached", "abc", 4, 0, {K{key::x}, K{key::y}, K{key::c}}, "abcx"},
  };
  for (const Case& c : cases) {
    // Room for the largest capacity used, 255, and the terminator.
    char buffer[256];
    std::strcpy(buffer, c.start);
    hold({key::enter});  // the press that opened the entry is no key of it
    text_entry_start(buffer, c.capacity, c.filter);
    // Enter is still held from before the start and must not finish the entry in its first frame.
    EXPECT_EQ(text_entry_edit(), nullptr) << c.name;
    for (const K& k : c.keys) {
      uint8_t state[256] = {};
      // press() takes an initializer_list, which cannot be made from the vectors of the table, so
      // the state is filled here; 0x80 marks a key as down.
      for (uint8_t s : k) state[s] = 0x80;
      plat::input::headless::set_keys(state);
      poll_input_devices();
      poll_input_devices();
      EXPECT_EQ(text_entry_edit(), nullptr) << c.name;
      // A frame with no key between two presses; without it the second of two backspaces would
      // look like the first one still held.
      hold({});
      EXPECT_EQ(text_entry_edit(), nullptr) << c.name;
    }
    EXPECT_EQ(std::string(buffer), c.want) << c.name;
    hold({key::enter});
    // Compares pointers: the finished entry returns the caller's own buffer, while nullptr means
    // that typing goes on.
    EXPECT_EQ(text_entry_edit(), buffer) << c.name << ": Enter hands the buffer back";
    hold({});
  }
}

// ---- file manager -----------------------------------------------------------------

TEST_F(FileMenus, TheManagerListsEveryInstanceWithItsImage) {
  // Two cartridge instances and one cassette make three rows, and the return row is the fourth.
  // Selections passed to a menu count from 1, so 4 is that last row.
  use_devices({devtest::device(DEVICE_TYPE_CARTRIDGE, 2), devtest::device(5, 1)});
  attach({{DEVICE_TYPE_CARTRIDGE, "one.rom"}});
  EXPECT_EQ(file_manager_menu(nullptr, 1), 1);
  EXPECT_EQ(drawn.items, (Texts{"cartridge #1", "cartridge #2", "cassette #1", "Return to Main Menu"}));
  EXPECT_EQ(drawn.subitems, (Texts{"one.rom", "---", "---", ""}));
  // Up from the first row wraps to the last; Select there goes back
  int sel = press(file_manager_menu, 1, {key::up});
  EXPECT_EQ(sel, 4);
  hold({key::enter});
  EXPECT_EQ(file_manager_menu(nullptr, sel), 0);
  hold({});
  // Escape answers 0, one step back, while Tab answers -1, which closes all menus.
  EXPECT_EQ(press(file_manager_menu, 2, {key::esc}), 0);
  EXPECT_EQ(press(file_manager_menu, 2, {key::tab}), -1);
}

TEST_F(FileMenus, ShiftSelectTypesANewNameOverTheImageName) {
  use_devices({devtest::device(DEVICE_TYPE_CARTRIDGE, 1)});
  attach({{DEVICE_TYPE_CARTRIDGE, "old.rom"}});
  int sel = press(file_manager_menu, 1, {key::lshift, key::enter});
  // The mode travels inside the selection: row 0 with the text entry flag, plus 1. The value must
  // be passed back unchanged in the next frame for the typing to go on.
  EXPECT_EQ(sel, (0 | FM_TEXT_ENTRY) + 1);
  // Control+Y first empties the old name. The shifted 8 would type '*', which the file name filter
  // drops, and the backspace takes away the second m, which leaves "n.rom".
  sel = presses(file_manager_menu, sel,
                {{key::lctrl, key::y}, {key::n}, {key::lshift, key::d8}, {key::stop}, {key::r}, {key::o}, {key::m},
                 {key::m}, {key::backspace}});
  EXPECT_EQ(drawn.subitems[0], "n.rom");
  EXPECT_EQ(drawn.highlighted, std::vector<int>{0});
  EXPECT_TRUE(devtest::events.empty()) << "nothing attached while typing";
  sel = press(file_manager_menu, sel, {key::enter});
  EXPECT_EQ(sel, 1);
  EXPECT_STREQ(mounted_image_path(DEVICE_TYPE_CARTRIDGE, 0), "n.rom");
  // Accepting the new name calls exit before init for the same instance, so the old image is let
  // go before the new one is opened.
  EXPECT_EQ(devtest::events, (std::vector<std::string>{"exit 0", "init 0"}));
  // an emptied line detaches the image
  sel = presses(file_manager_menu, sel, {{key::lshift, key::enter}, {key::lctrl, key::y}, {key::enter}});
  EXPECT_EQ(sel, 1);
  EXPECT_EQ(mounted_image_path(DEVICE_TYPE_CARTRIDGE, 0), nullptr);
  EXPECT_EQ(drawn.subitems[0], "---");
}

// ---- file selector ----------------------------------------------------------------

TEST_F(FileMenus, TheSelectorListsDrivesFoldersAndFilesEachByName) {
  use_devices({devtest::device(DEVICE_TYPE_CARTRIDGE, 1)});
  // the first list of a session starts in software/<system> where it exists
  const fs::path start = tmp.path / "software" / "testsys";
  fs::create_directories(start / "zdir");
  fs::create_directories(start / "Bdir");
  // The names show that sorting goes by character code, not by alphabet: 'A' is 0x41, '_' is 0x5F
  // and 'a' is 0x61, so A.rom, _x.bin, a.rom is the right order.
  for (const char* f : {"b.rom", "a.rom", "A.rom", "_x.bin"}) touch(start / f);
  std::string log = error_log_of([] { EXPECT_EQ(file_selector_menu(nullptr, 1), 1); });
  const std::string here = start.string() + "/";
  EXPECT_EQ(drawn.items, (Texts{"Quit Fileselector", "-", here, "-", "File Specification", "-", "/", ".", "..",
                                "Bdir", "zdir", "A.rom", "_x.bin", "a.rom", "b.rom"}));
  EXPECT_EQ(drawn.subitems, (Texts{"", "", "", "", "*.*", "", "[DRIVE]", "[DIR]", "[DIR]", "[DIR]", "[DIR]",
                                   "[FILE]", "[FILE]", "[FILE]", "[FILE]"}));
  // Nine of the 15 rows are sorted: the drive, the two dot folders, two more folders and four
  // files. The six heading rows keep their places above them.
  EXPECT_EQ(log,
            "fs_alloc() first chunk 512\nfs_generate_filelist: 1 devices\nfs_generate_filelist: sorting 9 entries\n");
  // the right arrow marks rows that lead somewhere
  struct Case {
    const char* row;
    int arrows;
  };
  int sel = 1;
  // Rows that open something, the pattern row among them, have arrow value 2; a plain file has 0.
  for (const Case& c : {Case{"File Specification", 2}, Case{"/", 2}, Case{"Bdir", 2}, Case{"A.rom", 0}}) {
    sel = down_to(file_selector_menu, sel, c.row);
    EXPECT_EQ(drawn.arrows, c.arrows) << c.row;
  }
  // Up from the first row wraps; Control+Down goes to the last
  EXPECT_EQ(press(file_selector_menu, 1, {key::up}), 15);
  EXPECT_EQ(press(file_selector_menu, 1, {key::lctrl, key::down}), 15);
  EXPECT_EQ(press(file_selector_menu, 15, {key::lctrl, key::up}), 1);
  // A page down from 1 would give 1 + 16 = 17; with 15 rows that wraps to 17 - 15 = 2.
  EXPECT_EQ(press(file_selector_menu, 1, {key::lshift, key::down}), 2) << "a page of 16 rows, wrapped past 15";
  // entering a folder lists it
  sel = down_to(file_selector_menu, 1, "zdir");
  sel = press(file_selector_menu, sel, {key::enter});
  EXPECT_EQ(drawn.items[2], here + "zdir/");
  // Six heading rows, the drive and the two dot folders are all that an empty folder shows.
  EXPECT_EQ(drawn.items.size(), 9u);
  EXPECT_EQ(press(file_selector_menu, sel, {key::esc}), 0);
  EXPECT_EQ(fs_entry_count(), 0) << "the list goes with the selector";
}

TEST_F(FileMenus, ThePatternFiltersTheListAndAnEmptyOneIsStar) {
  for (const char* f : {"a.rom", "b.bin"}) touch(tmp.path / f);
  int sel = down_to(file_selector_menu, 1, "File Specification");
  sel = press(file_selector_menu, sel, {key::enter});
  // The pattern is in drawn row 4, so its selection is 5, with the text entry flag added while it
  // is edited.
  EXPECT_EQ(sel, 5 + FM_TEXT_ENTRY);
  // The pattern starts as "*.*"; the backspace leaves "*." and the three letters make it "*.rom".
  sel = presses(file_selector_menu, sel, {{key::backspace}, {key::r}, {key::o}, {key::m}});
  EXPECT_EQ(drawn.subitems[4], "*.rom");
  sel = press(file_selector_menu, sel, {key::enter});
  EXPECT_EQ(sel, 5);
  EXPECT_EQ(drawn.subitems[4], "*.rom");
  EXPECT_EQ(std::count(drawn.items.begin(), drawn.items.end(), "b.bin"), 0);
  EXPECT_EQ(std::count(drawn.items.begin(), drawn.items.end(), "a.rom"), 1);
  // Clearing the line and accepting it must not give a pattern that matches nothing: it becomes
  // "*", and b.bin is listed again.
  sel = presses(file_selector_menu, sel, {{key::enter}, {key::lctrl, key::y}, {key::enter}});
  EXPECT_EQ(drawn.subitems[4], "*");
  EXPECT_EQ(std::count(drawn.items.begin(), drawn.items.end(), "b.bin"), 1);
}

TEST_F(FileMenus, AFolderOfMoreEntriesThanTheListTakesShowsTheFirstSorted) {
  const fs::path big = tmp.path / "big";
  fs::create_directories(big);
  for (int i = 0; i < FS_MAX_ENTRIES + 10; ++i) {
    std::string name = "f";
    // Creates the files out of order but with distinct names: 9973 is prime, so i * 7 % 9973 does
    // not repeat while i is below 9973. For example, i = 1424 gives f109968 and i = 1425 gives
    // f100002. The base of 100000 keeps six digits in each name, so that text order equals number
    // order.
    name += std::to_string(100000 + i * 7 % 9973);
    touch(big / name);
  }
  folder_enter(big.string().c_str());
  std::string log = error_log_of([] { fs_generate_filelist(); });
  // Stops the test on a mismatch, because the loops below index the list up to this count.
  ASSERT_EQ(fs_entry_count(), FS_MAX_ENTRIES);
  int first_file = 0;
  while (fs_entry_kind(first_file) != FS_FILE) ++first_file;
  EXPECT_EQ(first_file, 9) << "the heading rows, the drive, . and ..";
  for (int i = first_file + 1; i < FS_MAX_ENTRIES; ++i) {
    ASSERT_EQ(fs_entry_kind(i), FS_FILE);
    // Strictly less, so a file listed twice fails as well as one out of order.
    ASSERT_LT(std::strcmp(fs_entry_name(i - 1), fs_entry_name(i)), 0) << i;
  }
  EXPECT_NE(log.find("fs_alloc() next chunk (total 4096)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("sorting 4088 entries\n"), std::string::npos) << log;
}

TEST_F(FileMenus, PickingAFileAttachesItToTheRememberedRow) {
  use_devices({devtest::device(DEVICE_TYPE_CARTRIDGE, 2)});
  touch(tmp.path / "game.rom");
  // Moves to the second cartridge row first, so that a pick landing in the first instance by
  // mistake would be noticed.
  int sel = press(file_manager_menu, 1, {key::down});
  sel = press(file_manager_menu, sel, {key::enter});
  // The selector starts at its own row 1 and the flag tells the manager to pass frames on to it.
  // The manager's row 2 is not part of this value; the manager remembers it and returns to it
  // after the pick.
  EXPECT_EQ(sel, FM_SELECTOR + 1);
  EXPECT_EQ(drawn.items[0], "Quit Fileselector") << "the selector draws from the next frame";
  sel = down_to(file_manager_menu, sel, "game.rom");
  EXPECT_TRUE(sel & FM_SELECTOR);
  sel = press(file_manager_menu, sel, {key::enter});
  EXPECT_EQ(sel, 2);
  // the full path: a bare name would be looked for in the software folders only
  const std::string picked = tmp.path.string() + "/game.rom";
  EXPECT_STREQ(mounted_image_path(DEVICE_TYPE_CARTRIDGE, 1), picked.c_str());
  EXPECT_EQ(mounted_image_path(DEVICE_TYPE_CARTRIDGE, 0), nullptr);
  EXPECT_EQ(drawn.subitems, (Texts{"---", picked, ""}));
  // Quit and Cancel go back to the row; the Config Menu key closes everything
  sel = press(file_manager_menu, press(file_manager_menu, 1, {key::enter}), {key::enter});
  EXPECT_EQ(sel, 1);
  sel = press(file_manager_menu, press(file_manager_menu, 2, {key::enter}), {key::esc});
  EXPECT_EQ(sel, 2);
  EXPECT_EQ(press(file_manager_menu, press(file_manager_menu, 2, {key::enter}), {key::tab}), -1);
}

TEST_F(FileMenus, APathOfMoreThan255CharactersIsNotPicked) {
  use_devices({devtest::device(DEVICE_TYPE_CARTRIDGE, 1)});
  const fs::path deep = tmp.path / std::string(200, 'd');
  fs::create_directories(deep);
  // The + 1 counts the slash between the folder and the file name.
  const size_t folder_length = deep.string().size() + 1;
  // The name length below is an unsigned subtraction. A folder length of at most 249 leaves at
  // least 255 - 249 - 4 = 2 letters, so it cannot wrap around.
  ASSERT_LT(folder_length, 250u);
  struct Case {
    size_t path_length;
    bool picked;
  };
  for (const Case& c : {Case{255, true}, Case{256, false}}) {
    // Drops the image attached by the 255 case; otherwise the checks for no image and no events in
    // the 256 case would see it.
    forget();
    folder_enter(deep.string().c_str());
    // Fills the path up to the exact length. With a folder length of 240, the 255 case gets 11
    // letters and ".rom", and 240 + 15 = 255.
    const std::string name = std::string(c.path_length - folder_length - 4, 'f') + ".rom";
    touch(deep / name);
    int sel = press(file_manager_menu, 1, {key::enter});
    sel = down_to(file_manager_menu, sel, name);
    sel = press(file_manager_menu, sel, {key::enter});
    const char* mounted = mounted_image_path(DEVICE_TYPE_CARTRIDGE, 0);
    if (c.picked) {
      EXPECT_EQ(sel, 1) << c.path_length;
      // A null pointer must not reach the std::string constructor, so a missing image is compared
      // as "".
      EXPECT_EQ(mounted ? std::string(mounted) : "", (deep / name).string()) << c.path_length;
    } else {
      EXPECT_EQ(sel, FM_SELECTOR + drawn.selected + 1) << c.path_length << ": the selector stays open at the row";
      EXPECT_EQ(drawn.items[drawn.selected], name) << c.path_length;
      EXPECT_EQ(mounted, nullptr) << c.path_length << ": a cut path would name another file";
      EXPECT_TRUE(devtest::events.empty()) << c.path_length;
    }
    // Leaves the folder empty again, so that each case lists just its own file.
    fs::remove(deep / name);
  }
}

// The ColecoVision's own cartridge slot, over a software folder: a cartridge
// picked in the selector is loaded into the CPU's region and asks for a reset.
TEST_F(FileMenus, AColecoCartridgeChangedThroughTheManagerIsLoaded) {
  Machine->system = &coleco;
  // The software paths belong to the file layer, so it is reset before they are set here and again
  // at the end, when they would otherwise still name the temporary folder.
  file_layer_reset();
  set_software_paths((tmp.path / "software").string().c_str());
  const fs::path carts = tmp.path / "software" / "coleco";
  fs::create_directories(carts);
  // Different fill letters and sizes let the memory comparisons tell the two cartridges apart.
  std::string first(0x4000, 'a'), second(0x2000, 'b');
  // Both images begin with the bytes AA 55, which mark a ColecoVision cartridge. The cast is
  // needed because 0xAA does not fit a signed char.
  first[0] = second[0] = static_cast<char>(0xAA);
  first[1] = second[1] = 0x55;
  testsupport::write_file(carts / "first.rom", first);
  testsupport::write_file(carts / "second.rom", second);
  // 64 KB, enough for the first cartridge, which goes from 0x8000 up to 0xBFFF.
  ASSERT_EQ(region_alloc(0x81, 0x10000, 0), 0);
  testing::internal::CaptureStdout();
  register_device(DEVICE_TYPE_CARTRIDGE, "first.rom");
  // Goes through the real start of the devices instead of attach(), because the first cartridge
  // has to be in memory before it can be replaced.
  ASSERT_EQ(init_devices(&coleco), 0);
  std::string console = testing::internal::GetCapturedStdout();
  uint8_t* region = region_base(0x81);
  ASSERT_EQ(std::memcmp(region + 0x8000, first.data(), first.size()), 0) << console;
  // The restart request saves the scores first: the one call it leaves in
  // the stand-in recorder's list.
  standin_reset();
  // Recording begins after the first load, so the calls counted below come from the exchange
  // alone.
  standin_record(true);

  int sel = press(file_manager_menu, 1, {key::enter});
  sel = down_to(file_manager_menu, sel, "second.rom");
  sel = press(file_manager_menu, sel, {key::enter});
  EXPECT_EQ(sel, 1);
  EXPECT_EQ(mounted_image_path(DEVICE_TYPE_CARTRIDGE, 0), (carts / "second.rom").string());
  EXPECT_EQ(std::memcmp(region + 0x8000, second.data(), second.size()), 0);
  EXPECT_EQ(std::count(standin_calls().begin(), standin_calls().end(), "hiscore_finish"), 1)
      << "the machine asked to restart with the new cartridge";
  // FileMenus::TearDown does not itself undo the recorder, the region or the file layer, so the
  // test does it here.
  standin_reset();
  Machine->system = nullptr;
  region_release(0x81);
  file_layer_reset();
}

// ---- tape control ---------------------------------------------------------------

struct Tape {
  // Status 0 is stopped and 1 is playing; the position stays between 0 and the length.
  int status = 0, position = 0, length = 0;
};
// One tape for each instance, at file level because the callbacks are plain functions that get
// nothing but the instance number.
Tape tapes[2];
// A value of -1 only asks for the status; anything else sets it first. Both ways return the status
// now in force.
int tape_status(int id, int s) {
  if (s != -1)
    tapes[id].status = s;
  return tapes[id].status;
}
// The last argument works as in fseek: 0 counts from the start, 1 from the present position and
// anything else from the end.
int tape_seek(int id, int offset, int whence) {
  Tape& t = tapes[id];
  t.position = whence == 0 ? offset : whence == 1 ? t.position + offset : t.length + offset;
  // Winding past either end stops there, so for a tape of length 0 the position is always 0.
  t.position = std::clamp(t.position, 0, t.length);
  return t.position;
}
int tape_tell(int id) { return tapes[id].position; }

TEST_F(FileMenus, TapeControlShowsAndMovesTheTape) {
  DeviceEntry cass = devtest::device(5, 2, "cas\0");
  cass.status = tape_status;
  cass.seek = tape_seek;
  cass.tell = tape_tell;
  use_devices({cass});
  // The device alone is not enough: with no image in either instance the menu closes at once.
  EXPECT_EQ(tape_control_menu(nullptr, 1), 0) << "no tape attached";
  attach({{5, "one.cas"}, {5, "two.cas"}});
  // 25000 of 100000 is the 25% expected below. The second tape has length 0, so its percentage
  // must come out as 0 without a division by zero.
  tapes[0] = {0, 25000, 100000};
  tapes[1] = {1, 0, 0};
  EXPECT_EQ(tape_control_menu(nullptr, 1), 1);
  EXPECT_EQ(drawn.items, (Texts{"cassette #1", "stopped", "Pause/Stop", "Play", "Rewind", "Fast forward",
                                "Return to Main Menu"}));
  EXPECT_EQ(drawn.subitems[0], "one.cas");
  EXPECT_EQ(drawn.subitems[1], " 25%");
  EXPECT_EQ(tapes[0].position, 25000) << "the length query puts the tape back";
  // 3 sets both arrows, as there is another instance to either side.
  EXPECT_EQ(drawn.arrows, 3);
  // Right from the second instance wraps to the first; Left from the first to the second
  int sel = press(tape_control_menu, 1, {key::right});
  EXPECT_EQ(drawn.items[0], "cassette #2");
  EXPECT_EQ(drawn.items[1], "playing");
  EXPECT_EQ(drawn.subitems[1], "  0%") << "a tape of no length";
  sel = press(tape_control_menu, sel, {key::right});
  EXPECT_EQ(drawn.items[0], "cassette #1");
  sel = press(tape_control_menu, sel, {key::left});
  EXPECT_EQ(drawn.items[0], "cassette #2");
  sel = press(tape_control_menu, sel, {key::enter});
  EXPECT_EQ(drawn.items[0], "cassette #1") << "Select on the first row: the next instance";
  // Play, fast forward and rewind; Pause/Stop twice rewinds to the start
  struct Step {
    // The row counts from 0 as drawn, so the menu is given row + 1.
    int row;
    int status, position;
  };
  // The steps build on each other, all on the first tape. Play keeps 25000, fast forward adds
  // 11025 to make 36025, and two rewinds go back to 25000 and 13975, with the tape still playing.
  // The first Pause/Stop only stops it at 13975; the second finds it stopped and rewinds it to 0.
  for (const Step& s : {Step{3, 1, 25000}, Step{5, 1, 36025}, Step{4, 1, 25000}, Step{4, 1, 13975},
                        Step{2, 0, 13975}, Step{2, 0, 0}}) {
    sel = press(tape_control_menu, s.row + 1, {key::enter});
    EXPECT_EQ(sel, s.row + 1);
    EXPECT_EQ(tapes[0].status, s.status) << "row " << s.row;
    EXPECT_EQ(tapes[0].position, s.position) << "row " << s.row;
  }
  // Down from the last row wraps to the first, Up from the first to the last
  EXPECT_EQ(press(tape_control_menu, 7, {key::down}), 1);
  EXPECT_EQ(press(tape_control_menu, 1, {key::up}), 7);
  EXPECT_EQ(press(tape_control_menu, 7, {key::enter}), 0);
  EXPECT_EQ(press(tape_control_menu, 3, {key::tab}), -1);
  // a selection of 256 and more only draws, at the row of its low 8 bits
  struct Drawing {
    // The row is the selection minus 1, cut to 8 bits: 256 gives 255, 0x104 gives 3 and 0x2002
    // gives 1.
    int selection, row;
  };
  for (const Drawing& d : {Drawing{256, 255}, Drawing{0x103 + 1, 3}, Drawing{0x2000 + 2, 1}}) {
    hold({key::enter});  // no key is read: a Select here would leave from the clamped row
    // The selection comes back unchanged, which shows that the held Enter had no effect.
    EXPECT_EQ(tape_control_menu(nullptr, d.selection), d.selection) << d.selection;
    EXPECT_EQ(drawn.selected, d.row) << d.selection;
    EXPECT_EQ(drawn.arrows, 3) << d.selection;
    hold({});
  }
}

}  // namespace

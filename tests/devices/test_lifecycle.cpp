// The device lifecycle on a test system: names handed to (type, id) records,
// the start of every declared instance and its failures, the stop, image
// replacement, the queries and the dispatchers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "src/devices/device.h"
#include "tests/devices/device_support.h"
#include "src/machine/run_options.h"
#include "src/machine/standin.h"
#include "src/systems/coleco.h"

namespace {

using devtest::DeviceTest;
using devtest::events;
using Events = std::vector<std::string>;
using Images = std::vector<std::pair<int, const char*>>;

constexpr int cart = 1;
constexpr int cass = 5;

TEST_F(DeviceTest, NamesGoToTheirTypeInRegistrationOrder) {
  register_quietly({{cart, "a.rom"}, {cass, "one.cas"}, {cart, "b.rom"}, {cass, "two.cas"}, {12, "q.bin"}});
  EXPECT_EQ(images_assign_to_types(), 0);
  struct Case {
    int type, id;
    const char* name;
  };
  const Case cases[] = {{cart, 0, "a.rom"}, {cart, 1, "b.rom"},   {cass, 0, "one.cas"}, {cass, 1, "two.cas"},
                        {12, 0, "q.bin"},   {cart, 2, nullptr},   {2, 0, nullptr},      {13, 0, nullptr},
                        {cart, -1, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.id));
    const char* path = mounted_image_path(c.type, c.id);
    if (c.name) {
      EXPECT_STREQ(path, c.name);
      EXPECT_NE(path, run_options.cmdline_images[0].name);  // an own copy
    } else {
      EXPECT_EQ(path, nullptr);
    }
  }
  EXPECT_EQ(images_of_type_count(cart), 2);
  EXPECT_EQ(images_of_type_count(cass), 2);
  EXPECT_EQ(images_of_type_count(2), 0);
  EXPECT_EQ(images_of_type_count(13), 0);
}

// Only the sixth name is lost: the call answers 1, but the five already placed stay attached.
TEST_F(DeviceTest, ASixthImageOfOneTypeIsRefusedAndTheTableHoldsFive) {
  register_quietly({{cart, "0.rom"}, {cart, "1.rom"}, {cart, "2.rom"}, {cart, "3.rom"}, {cart, "4.rom"},
                    {cart, "5.rom"}});
  std::string console = console_of([] { EXPECT_EQ(images_assign_to_types(), 1); });
  EXPECT_EQ(console, " ERROR: Too many images for Device [cartridge] - [5.rom] refused, it takes 5\n");
  EXPECT_EQ(images_of_type_count(cart), 5);
  EXPECT_STREQ(mounted_image_path(cart, 4), "4.rom");
  EXPECT_EQ(mounted_image_path(cart, 5), nullptr);
}

// An image of an undeclared type stops the start before any init runs, and a failing init of
// instance 0 keeps instance 1 from starting. A surplus image or a device without init is reported
// but does not fail the start. The console numbers instances from 1, the events from 0.
TEST_F(DeviceTest, InitDevicesStartsEveryDeclaredInstanceOrSaysWhyNot) {
  // Run on the spot, the lambda lets the entry be const and still have its init cleared.
  const DeviceEntry no_init = [] {
    DeviceEntry d = devtest::device(cart, 1);
    d.init = nullptr;
    return d;
  }();
  struct Case {
    const char* name;
    std::vector<DeviceEntry> devices;
    Images images;
    int init_answer;
    int result;
    const char* console;
    Events events;
  };
  const Case cases[] = {
      {"no images: init still runs for each instance", {devtest::device(cart, 2)}, {}, 0, 0,
       "Initialising cartridge device #1\nInitialising cartridge device #2\nDevice Initialision Complete!\n",
       {"init 0", "init 1"}},
      {"every device in list order", {devtest::device(cass, 1), devtest::device(cart, 1)}, {{cart, "a.rom"}}, 0, 0,
       "Initialising cassette device #1\nInitialising cartridge device #1\nDevice Initialision Complete!\n",
       {"init 0", "init 0"}},
      {"a type the system lacks stops before any init", {devtest::device(cart, 1)}, {{cass, "t.cas"}}, 0, 1,
       " ERROR: Device [cassette] is not supported by this system\n", {}},
      {"more images than instances: the first ones are used", {devtest::device(cart, 1)},
       {{cart, "a.rom"}, {cart, "b.rom"}}, 0, 0,
       "Warning: cartridge b.rom is not used: the cartridge device takes 1 image\n"
       "Initialising cartridge device #1\nDevice Initialision Complete!\n",
       {"init 0"}},
      {"a failing init ends the start", {devtest::device(cart, 2)}, {{cart, "a.rom"}}, 1, 1,
       "Initialising cartridge device #1\n"
       "Driver Reports Initialisation [for cartridge device] failed\n"
       "Ensure image is valid and exists and (if needed) can be created\n"
       "Also remember that some systems cannot boot without a valid image!\n",
       {"init 0"}},
      {"a device without init", {no_init}, {{cart, "a.rom"}}, 0, 0,
       "Initialising cartridge device #1\n cartridge does not support init!\nDevice Initialision Complete!\n", {}},
      {"no devices, no images", {}, {}, 0, 0, "Device Initialision Complete!\n", {}},
      {"no devices, an image", {}, {{cart, "a.rom"}}, 0, 1,
       " ERROR: Device [cartridge] is not supported by this system\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    use_devices(c.devices);
    register_quietly(c.images);
    devtest::init_answer = c.init_answer;
    // The result is checked inside the lambda, as console_of hands back the printed text. That
    // text is compared to the letter, so a change of wording in the messages has to be made in the
    // table too.
    std::string console = console_of([&] { EXPECT_EQ(init_devices(&driver), c.result); });
    EXPECT_EQ(console, c.console);
    EXPECT_EQ(events, c.events);
  }
}

TEST_F(DeviceTest, InitDevicesWithImagesAttachesThemBeforeInit) {
  use_devices({devtest::device(cart, 2)});
  register_quietly({{cart, "a.rom"}});
  // A lambda without captures turns into a plain function pointer, the type declared here; it can
  // still reach events because that is no local variable.
  int (*probe)(int) = [](int id) {
    events.push_back(std::string("sees ") + (mounted_image_path(cart, id) ? mounted_image_path(cart, id) : "-"));
    return 0;
  };
  devices[0].init = probe;
  console_of([&] { EXPECT_EQ(init_devices(&driver), 0); });
  EXPECT_EQ(events, (Events{"sees a.rom", "sees -"}));
}

// An init that records the image its instance sees: "cart a.rom", "cass -".
template <int Type>
int sees(int id) {
  // init is handed only an id, so the type must come from the template argument, one function for
  // each type.
  const char* path = mounted_image_path(Type, id);
  events.push_back(std::string(Type == cart ? "cart " : "cass ") + (path ? path : "-"));
  return 0;
}

// The names past a device's instances are left out, each with its warning;
// the others keep their order and reach their instances.
TEST_F(DeviceTest, InitDevicesLeavesOutTheImagesItsDevicesHaveNoInstanceFor) {
  struct Case {
    const char* name;
    std::vector<DeviceEntry> devices;
    Images images;
    const char* warnings;
    Events seen;
  };
  // The limit is the smaller of the device's instances and the table's five: a device of 8 gets
  // 0.rom to 4.rom, and its last three instances start without an image. The events follow the
  // device list and not the order of the names, so t.cas, named second, is seen last.
  const Case cases[] = {
      {"a second cartridge", {devtest::device(cart, 1)}, {{cart, "a.rom"}, {cart, "b.rom"}},
       "Warning: cartridge b.rom is not used: the cartridge device takes 1 image\n", {"cart a.rom"}},
      {"third and fourth of two, other types between",
       {devtest::device(cart, 2), devtest::device(cass, 1)},
       {{cart, "a.rom"}, {cass, "t.cas"}, {cart, "b.rom"}, {cart, "c.rom"}, {cart, "d.rom"}},
       "Warning: cartridge c.rom is not used: the cartridge device takes 2 images\n"
       "Warning: cartridge d.rom is not used: the cartridge device takes 2 images\n",
       {"cart a.rom", "cart b.rom", "cass t.cas"}},
      {"six of a device of more instances than the table holds", {devtest::device(cart, 8)},
       {{cart, "0.rom"}, {cart, "1.rom"}, {cart, "2.rom"}, {cart, "3.rom"}, {cart, "4.rom"}, {cart, "5.rom"}},
       "Warning: cartridge 5.rom is not used: the cartridge device takes 5 images\n",
       {"cart 0.rom", "cart 1.rom", "cart 2.rom", "cart 3.rom", "cart 4.rom", "cart -", "cart -", "cart -"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    use_devices(c.devices);
    for (DeviceEntry& d : devices)
      d.init = d.type == cart ? sees<cart> : sees<cass>;
    register_quietly(c.images);
    std::string console = console_of([&] { EXPECT_EQ(init_devices(&driver), 0); });
    // Cuts the text before the first start message, so the comparison also shows that the warnings
    // are printed before a device is started.
    EXPECT_EQ(console.substr(0, console.find("Initialising")), c.warnings);
    EXPECT_EQ(events, c.seen);
  }
}

TEST_F(DeviceTest, TheColecoVisionStartsItsCartridgeSlotWithoutAnImage) {
  // The queries below take no system, so Machine->system has to name the ColecoVision as well as
  // the argument of init_devices.
  Machine->system = &coleco;
  std::string console = console_of([] { EXPECT_EQ(init_devices(&coleco), 0); });
  EXPECT_EQ(console, "Initialising cartridge device #1\nDevice Initialision Complete!\n");
  EXPECT_EQ(devtype_nth_extension(cart, 0), std::string("rom"));
  EXPECT_EQ(devtype_nth_extension(cart, 1), nullptr);
  EXPECT_EQ(system_has_cassette(), 0);
}

// Exit runs once for each attached image: of three cartridge instances only 0 and 1 have one. A
// device without exit is noted in the log, and its records are emptied all the same.
TEST_F(DeviceTest, ReleaseExitsTheAttachedImagesAndForgetsEveryRecord) {
  use_devices({devtest::device(cart, 3), devtest::device(cass, 1)});
  devices[1].exit = nullptr;
  register_quietly({{cart, "a.rom"}, {cart, "b.rom"}, {cass, "t.cas"}});
  console_of([&] { ASSERT_EQ(init_devices(&driver), 0); });
  image_record(cart, 0)->info[0] = strdup("Title");
  events.clear();
  entry_state.log_switch = 1;
  testing::internal::CaptureStderr();
  devices_release_all();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(events, (Events{"exit 0", "exit 1"}));  // the attached images, not the 3 instances
  EXPECT_NE(log.find("cassette does not support exit!\n"), std::string::npos) << log;
  for (int type : {cart, cass}) {
    EXPECT_EQ(images_of_type_count(type), 0);
    for (int id = 0; id < MAX_DEV_INSTANCES; ++id) EXPECT_EQ(mounted_image_path(type, id), nullptr);
  }
}

struct ReplaceCase {
  const char* name;
  int type, id;
  const char* image;  // null: eject
  bool has_init;
  int init_answer;
  int result;
  Events events;
  const char* after;  // the record's name afterwards
  bool reset;         // a machine reset was asked for
};

// A replacement runs exit and then init, leaves the record with the new name but no CRC, length or
// fields, and asks for a reset. A failing init undoes nothing: the new name stays, the reset is
// still asked for and the result is 1. Without an init slot exit runs, the record stays as it was
// and the answer is 0. A bad id or type changes nothing and answers 1.
TEST_F(DeviceTest, ReplacingAnImage) {
  const ReplaceCase cases[] = {
      {"a new cartridge", cart, 0, "new.rom", true, 0, 0, {"exit 0", "init 0"}, "new.rom", true},
      {"ejected", cart, 0, nullptr, true, 0, 0, {"exit 0", "init 0"}, nullptr, true},
      {"init fails", cart, 0, "new.rom", true, 1, 1, {"exit 0", "init 0"}, "new.rom", true},
      {"no init: only exit, the old image stays", cart, 0, "new.rom", false, 0, 0, {"exit 0"}, "old.rom", false},
      {"an id past the instances", cart, 2, "new.rom", true, 0, 1, {}, "old.rom", false},
      {"a type the system lacks", cass, 0, "new.rom", true, 0, 1, {}, "old.rom", false},
      {"a type outside the table", 13, 0, "new.rom", true, 0, 1, {}, "old.rom", false},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    use_devices({devtest::device(cart, 2)});
    devices[0].reset_kind = DEVICE_RESET_MACHINE;
    register_quietly({{cart, "old.rom"}});
    console_of([&] { ASSERT_EQ(init_devices(&driver), 0); });
    ImageRecord* old = image_record(cart, 0);
    // Fills the record as a loaded image would, so that values left over from the old one can be
    // told from cleared ones.
    old->crc = 0x12345678;
    old->length = 0x4000;
    old->info[0] = strdup("Old Title");
    old->info[2] = strdup("Old Maker");
    // Cleared only now, as the start above has to run with a working init; the answer below is set
    // after it for the same reason.
    if (!c.has_init)
      devices[0].init = nullptr;
    devtest::init_answer = c.init_answer;
    events.clear();
    standin_reset();
    standin_record(true);
    EXPECT_EQ(instance_image_replace(c.type, c.id, c.image), c.result);
    // The reset is recognised by hiscore_finish heading the recorded calls. The check for an empty
    // list has to come first, or [0] would reach past its end.
    bool reset = !standin_calls().empty() && standin_calls()[0] == "hiscore_finish";
    standin_reset();
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(reset, c.reset);
    const char* name = mounted_image_path(cart, 0);
    EXPECT_EQ(name ? std::string(name) : "(null)", c.after ? c.after : "(null)");
    // Two events mean that exit and init both ran, a failed init included; one is the device
    // without init and none a refused call.
    bool replaced = c.events.size() == 2;
    EXPECT_EQ(mounted_image_checksum(cart, 0), replaced ? 0u : 0x12345678u);
    EXPECT_EQ(mounted_image_size(cart, 0), replaced ? 0 : 0x4000);
    // the new image never shows the old one's title
    for (int field = 1; field <= 5; ++field) {
      const char* info = image_info_field(cart, 0, field);
      // Field numbers count from 1, so info[0] and info[2] are fields 1 and 3; the other three
      // were not filled and are null in each case.
      const char* old_info = field == 1 ? "Old Title" : field == 3 ? "Old Maker" : nullptr;
      if (replaced || !old_info)
        EXPECT_EQ(info, nullptr) << field;
      else
        EXPECT_STREQ(info, old_info) << field;
    }
  }
}

// The count is the highest used id plus one and not the number of images: with id 1 alone filled
// it is 2, which lets a loop over the count reach it past the empty id 0.
TEST_F(DeviceTest, ReplacingALaterInstanceMakesItReachable) {
  use_devices({devtest::device(cart, 3)});
  EXPECT_EQ(images_of_type_count(cart), 0);
  EXPECT_EQ(instance_image_replace(cart, 1, "second.rom"), 0);
  EXPECT_EQ(images_of_type_count(cart), 2);
  EXPECT_EQ(mounted_image_path(cart, 0), nullptr);
  EXPECT_STREQ(mounted_image_path(cart, 1), "second.rom");
}

// The callee owns the strings and reuses their places in turn. The first label and the 39 after it
// fill 40 places; the next call gets the first place again, so first then reads cassette #5. A
// caller that needs a label for longer has to copy it.
TEST_F(DeviceTest, InstanceLabelsComeFromARingOfForty) {
  EXPECT_STREQ(device_instance_label(13, 0), "UNKNOWN");
  const char* first = device_instance_label(cart, 0);
  EXPECT_STREQ(first, "cartridge #1");
  std::vector<const char*> seen{first};
  for (int i = 1; i < 40; ++i) seen.push_back(device_instance_label(2, i));
  EXPECT_STREQ(first, "cartridge #1");  // valid for the next 39 calls
  EXPECT_STREQ(seen[39], "floppydisk #40");
  const char* forty_first = device_instance_label(cass, 4);
  EXPECT_EQ(forty_first, first);
  EXPECT_STREQ(first, "cassette #5");
}

// Type 13 and id 1 are refused and logged; id 1 lies past the count, as a single image is
// attached.
TEST_F(DeviceTest, CrcIsSetOnlyForAnAttachedImage) {
  use_devices({devtest::device(cart, 1)});
  register_quietly({{cart, "a.rom"}});
  ASSERT_EQ(images_assign_to_types(), 0);
  entry_state.log_switch = 1;
  testing::internal::CaptureStderr();
  device_set_crc(13, 0, 1);
  device_set_crc(cart, 1, 2);
  device_set_crc(cart, 0, 0xdeadbeef);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(mounted_image_checksum(cart, 0), 0xdeadbeefu);
  EXPECT_EQ(mounted_image_checksum(cart, 1), 0u);
  for (const char* line : {"device_set_crc: type out of bounds (13)\n", "device_set_crc: id out of bounds (1)\n",
                           "device_set_crc: new_crc deadbeef\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

// The index has to lie inside the list: -1 and 2 answer null for a list of two, as do types that
// are undeclared or outside the table.
TEST_F(DeviceTest, ExtensionsAndTheCassetteQuery) {
  use_devices({devtest::device(cart, 1, "rom\0bin\0"), devtest::device(3, 1, "")});
  struct Case {
    int type, n;
    const char* want;
  };
  const Case cases[] = {{cart, 0, "rom"}, {cart, 1, "bin"}, {cart, 2, nullptr}, {cart, -1, nullptr},
                        {3, 0, nullptr},  {cass, 0, nullptr}, {13, 0, nullptr}};
  for (const Case& c : cases) {
    const char* got = devtype_nth_extension(c.type, c.n);
    EXPECT_EQ(got ? std::string(got) : "(null)", c.want ? c.want : "(null)") << c.type << " " << c.n;
  }
  EXPECT_EQ(system_has_cassette(), 0);
  // A second list replaces the first. The answer is 1 and not the 2 instances the cassette device
  // has.
  use_devices({devtest::device(cart, 1), devtest::device(cass, 2)});
  EXPECT_EQ(system_has_cassette(), 1);
}

// Slots that report their arguments and answer from them.
int slot_status(int id, int s) {
  events.push_back("status " + std::to_string(id) + " " + std::to_string(s));
  // Built from the argument, so the 42 expected for s = 2 shows that the argument went in and the
  // answer came back through the dispatcher.
  return 40 + s;
}
int slot_seek(int id, int offset, int whence) {
  events.push_back("seek " + std::to_string(id) + " " + std::to_string(offset) + " " + std::to_string(whence));
  return 7;
}
int slot_tell(int id) {
  events.push_back("tell " + std::to_string(id));
  return 1234;
}
int slot_aux1(int id, int a, int b) { return id + a + b + 100; }
void slot_aux2(int id) { events.push_back("aux2 " + std::to_string(id)); }
int slot_aux3(int id) { return id + 300; }
void slot_aux4(int id, int a) { events.push_back("aux4 " + std::to_string(id) + " " + std::to_string(a)); }
int slot_aux5(int id, int a, int b) { return id * a * b; }
void slot_aux6(int id, int a, int b) { events.push_back("aux6 " + std::to_string(id + a + b)); }

// The list holds a cartridge and two cassette devices, of which only the last has the slots. A
// dispatcher that stopped at the first device of the type would answer the default, so 42, 7 and
// the other results show that the search goes on to one with the slot filled.
TEST_F(DeviceTest, DispatchersReachTheFirstDeviceOfTheTypeWithTheSlotElseAnswerTheDefault) {
  DeviceEntry bare = devtest::device(cass, 1);
  DeviceEntry full = devtest::device(cass, 1);
  full.status = slot_status;
  full.seek = slot_seek;
  full.tell = slot_tell;
  full.aux_op1 = slot_aux1;
  full.aux_op2 = slot_aux2;
  full.aux_op3 = slot_aux3;
  full.aux_op4 = slot_aux4;
  full.aux_op5 = slot_aux5;
  full.aux_op6 = slot_aux6;
  use_devices({devtest::device(cart, 1), bare, full});
  EXPECT_EQ(image_io_status(cass, 0, 2), 42);
  EXPECT_EQ(image_io_seek(cass, 1, 100, 2), 7);
  EXPECT_EQ(image_io_tell(cass, 0), 1234);
  EXPECT_EQ(device_aux_call1(cass, 1, 2, 3), 106);
  device_aux_call2(cass, 4);
  EXPECT_EQ(device_aux_call3(cass, 2), 302);
  device_aux_call4(cass, 1, 9);
  EXPECT_EQ(device_aux_call5(cass, 2, 3, 4), 24);
  device_aux_call6(cass, 1, 2, 3);
  EXPECT_EQ(events, (Events{"status 0 2", "seek 1 100 2", "tell 0", "aux2 4", "aux4 1 9", "aux6 6"}));

  events.clear();
  // Three ways to find no slot: the cartridge device has none, type 2 is not declared, and 13 is
  // outside the table. The dispatchers with a result then answer 0, except aux calls 1 and 5,
  // which answer 1; the void ones do nothing.
  for (int type : {cart, 2, 13}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(image_io_status(type, 0, 2), 0);
    EXPECT_EQ(image_io_seek(type, 0, 1, 0), 0);
    EXPECT_EQ(image_io_tell(type, 0), 0);
    EXPECT_EQ(device_aux_call1(type, 0, 1, 2), 1);
    EXPECT_EQ(device_aux_call3(type, 0), 0);
    EXPECT_EQ(device_aux_call5(type, 0, 1, 2), 1);
    device_aux_call2(type, 0);
    device_aux_call4(type, 0, 1);
    device_aux_call6(type, 0, 1, 2);
  }
  EXPECT_TRUE(events.empty());
}

}  // namespace

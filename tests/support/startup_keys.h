// The keys that take a headless run of the real program through its
// start-up screens on a system without known problems: O then K for the
// legal notice (shown while no input settings are saved), a key for the
// system information and one for the image information, all let go again
// before the machine's first frame. A key change reaches the program's keys
// a poll after it (the next presented frame), so each press has a quiet
// frame after it. Frame 0 answers the ROM report's prompt.
//
// The machine's frame n is then the frame presented at count n +
// startup_frames: the screens present seven frames while the notice waits
// and one after it, two and three while the information screens wait, and
// four after them.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>

namespace testsupport {

inline constexpr const char* startup_keys =
    "0 Space down\n1 Space up\n"
    "3 O down\n6 K down\n9 J down\n12 L down\n14 O up\n14 K up\n14 J up\n14 L up\n";
inline constexpr int startup_frames = 17;

// The same once a run before saved the input settings (no legal notice): the
// prompt, then a key each for the system information and the image
// information.
inline constexpr const char* startup_keys_settings_kept =
    "0 Space down\n1 Space up\n3 J down\n6 L down\n8 J up\n8 L up\n";

// A run saves its input settings into cfg/ of its folder at its end, and the
// next run there shows no legal notice. A test that runs the program more than
// once in one folder and answers the notice each time forgets them first.
inline void forget_saved_settings(const std::filesystem::path& folder) {
  std::filesystem::remove_all(folder / "cfg");
}

// A script of "<frame> <key> down|up" lines with every frame moved by
// startup_frames, after the start-up keys; other lines are kept as they are.
inline std::string after_startup(const std::string& script) {
  std::istringstream in(script);
  std::string out = startup_keys, line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    int frame;
    std::string rest;
    if (words >> frame) {
      std::getline(words, rest);
      out += std::to_string(frame + startup_frames) + rest + "\n";
    } else {
      out += line + "\n";
    }
  }
  return out;
}

}  // namespace testsupport

// Builds a headless input script ("<frame> <key> down|up" lines) from taps and
// waits, keeping count of the frame. A tap holds the key two frames and
// leaves two quiet frames after it: a change reaches the program's keys on
// the poll after it, and a menu takes a press once per frame it is seen.
#pragma once

#include <string>

namespace testsupport {

class KeyScript {
 public:
  explicit KeyScript(int first_frame) : frame_(first_frame) {}

  KeyScript& tap(const std::string& key, int times = 1) {
    for (int i = 0; i < times; ++i) {
      line(key, "down");
      frame_ += 2;
      line(key, "up");
      frame_ += 2;
    }
    return *this;
  }
  KeyScript& down(const std::string& key) {
    line(key, "down");
    return *this;
  }
  KeyScript& up(const std::string& key) {
    line(key, "up");
    return *this;
  }
  KeyScript& wait(int frames) {
    frame_ += frames;
    return *this;
  }

  int frame() const { return frame_; }
  const std::string& text() const { return text_; }

 private:
  void line(const std::string& key, const char* change) {
    text_ += std::to_string(frame_) + " " + key + " " + change + "\n";
  }

  int frame_;
  std::string text_;
};

}  // namespace testsupport

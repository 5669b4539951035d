/*
 * Keeps a table of answers by name and a list of call names in one shared record; standin_call
 * first notes the name while recording, then looks up its answer.
 */
#include "src/machine/standin.h"

#include <map>

namespace {

struct Recorder {
  // The transparent std::less<> lets find compare a string_view without building a std::string.
  std::map<std::string, int, std::less<>> answers;
  std::vector<std::string> calls;
  bool recording = false;
};

Recorder& recorder() {
  static Recorder r;  // built on first use: stand-ins run from static set-up too
  return r;
}

}  // namespace

int standin_call(const char* name, int fallback) {
  Recorder& r = recorder();
  if (r.recording)
    r.calls.emplace_back(name);
  auto it = r.answers.find(std::string_view(name));
  return it == r.answers.end() ? fallback : it->second;
}

void standin_answer(const char* name, int answer) { recorder().answers[name] = answer; }

void standin_record(bool on) { recorder().recording = on; }

void standin_reset() {
  Recorder& r = recorder();
  r.answers.clear();
  r.calls.clear();
  r.recording = false;
}

const std::vector<std::string>& standin_calls() { return recorder().calls; }

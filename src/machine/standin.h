// Stand-ins: the services that later subsystems will provide answer through
// here until they exist. Each stand-in reports its own name on every call and
// answers what the recorder holds for that name (its default unless a test set
// another answer), so tests can make any one stage fail and read the order in
// which the stages ran. The program never sets an answer; only tests record.
#pragma once

#include <string>
#include <vector>

// Records a call (while recording) and returns the answer set for name, or
// fallback when none was set.
int standin_call(const char* name, int fallback = 0);
void standin_answer(const char* name, int answer);  // what name answers from now on
void standin_record(bool on);                      // keep the names of the calls
void standin_reset();                              // no answers, no calls, not recording
const std::vector<std::string>& standin_calls();  // names in call order

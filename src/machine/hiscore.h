// High scores, as the main loop meets them. Not built yet: stand-ins that
// keep no scores.
#pragma once

void hiscore_read_definitions(const char* system_name);  // the system's ranges
void hiscore_mark_memory();  // marks the ranges so the scores load once the game wrote them
void hiscore_poll();         // loads the scores once the memory is ready
void hiscore_finish();       // saves the scores

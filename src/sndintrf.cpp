/*
 * Each function only hands its own name to standin_call; audio_chips_start alone returns the
 * result.
 */
#include "src/sndintrf.h"

#include "src/standin.h"

int audio_chips_start() { return standin_call("audio_chips_start"); }

void audio_chips_stop() { standin_call("audio_chips_stop"); }

void audio_chips_frame() { standin_call("audio_chips_frame"); }

void audio_chips_reset() { standin_call("audio_chips_reset"); }

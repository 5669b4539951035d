// The SN76496's reference render: the plain statement of the chip's output,
// every channel stepped sample by sample, that the stream's run render
// (sn76496.cpp) is tested against. The stream uses it too for a buffer too
// long for the run render's counters.
#include <cstdint>

#include "src/chips/sn76496.h"
#include "src/chips/sn76496_chip.h"

void sn_render_reference(SnPsgChip& c, int16_t* buffer, int length) {
  const int64_t skip = int64_t(length) << 16;
  for (int ch = 0; ch < 4; ++ch)
    if (c.volume[ch] == 0)
      sn_silent_skip_add(c, ch, skip);
  for (int i = 0; i < length; ++i) {
    const int32_t a0 = sn_tone_step(c, 0);
    const int32_t a1 = sn_tone_step(c, 1);
    const int32_t a2 = sn_tone_step(c, 2);
    const int32_t a3 = sn_noise_step(c);
    // Four channels at full amplitude reach 2.9e9: past a signed 32-bit sum.
    buffer[i] = sn_sample_of(int64_t(a0) * c.volume[0] + int64_t(a1) * c.volume[1] + int64_t(a2) * c.volume[2] +
                             int64_t(a3) * c.volume[3]);
  }
}

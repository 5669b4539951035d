/*
 * Each callback passes its own name to standin_call and leaves its arguments unused.
 */
#include "chips/tms9928a.h"

#include "src/standin.h"

void tms_vdp_palette_init(uint8_t*, uint16_t*, const uint8_t*) { standin_call("tms_vdp_palette_init"); }

void tms_vdp_render(Bitmap*, int) { standin_call("tms_vdp_render"); }

void tms_vdp_power_down() { standin_call("tms_vdp_power_down"); }

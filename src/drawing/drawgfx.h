// Element drawing and drawing modes: of them only the direct-colour switch and
// its blend tables exist yet (a stand-in).
#pragma once

extern int direct_color_enabled;  // drawing in direct RGB colour (depth 15 or 32)

void blend_tables_build();  // the alpha tables of the blending modes

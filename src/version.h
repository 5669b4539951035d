// The program's version text: written into every screenshot's "Software"
// text and shown by the host's listings.
#pragma once

inline constexpr char build_version[] = "0.37 BETA 15 (Dec 12 2001)";

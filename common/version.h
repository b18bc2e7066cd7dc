// The program's revision text: the about box, debug snapshots and the
// information texts show it.
#pragma once

inline constexpr char vq7_revision[] = "rev.22";

// "font.tmp": the character-generator bitmap drawn from the host TrueType
// font, kept while the font file it was drawn from stays the same.
#pragma once

// Whether the bitmap at path exists and was drawn from the font file now in
// use, as it is now (same name, size and modification time).
bool fonttmp_current(const char *path);
// Draws the bitmap anew and records its font file beside it.
void fonttmp_make(const char *path);

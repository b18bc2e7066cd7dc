// A character-generator bitmap drawn from the host TrueType font.
#pragma once

// Writes the FONT.BMP layout to filename; false, and nothing written, on
// failure.
bool makepc98bmp(const char *filename);

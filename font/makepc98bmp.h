// A character-generator bitmap drawn from the host TrueType font.
#pragma once

// Writes the FONT.BMP layout to filename; nothing is written on failure.
void makepc98bmp(const char *filename);

// Attribute-coloured graphic mode: graphic dots in the colour of the text
// attribute of their cell.
#pragma once

void maketextgrph(int plane, int text_renewal, int grph_renewal);
void maketextgrph40(int plane, int text_renewal, int grph_renewal);

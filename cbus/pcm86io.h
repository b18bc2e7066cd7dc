// 86-PCM ports A460h-A46Eh, including the Wave Star extension.
#pragma once

#include "common/vq7types.h"

void pcm86io_setopt(UINT8 cOpt);
void pcm86io_bind();
void pcm86io_unbind();

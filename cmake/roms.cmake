# One vq7_nasm_rom(symbol path/to/source.bin.asm) line per built-in ROM image.

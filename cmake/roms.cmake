# One vq7_nasm_rom(symbol path/to/source.bin.asm) line per built-in ROM image.
vq7_nasm_rom(biosfd80 bios/biosfd80.bin.asm)
vq7_nasm_rom(nosyscode bios/nosyscode.bin.asm)
vq7_nasm_rom(itfrom bios/itfrom.bin.asm)
vq7_nasm_rom(liostub lio/liostub.bin.asm)

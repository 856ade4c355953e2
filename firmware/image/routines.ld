/* The firmware image: every routine's section kept, in program flash after the host's
   table. The routines are position independent; this address is only where the image
   happens to be linked. */
ENTRY(main)
SECTIONS
{
  . = 0x9D001000;
  .text : {
    KEEP(*(.text.main))
    KEEP(*(SORT(.text.*)))
    *(.text)
  }
  /DISCARD/ : { *(.pdr) *(.comment) *(.note*) *(.gnu.attributes) }
}

// The host's option record, shared with the separately built host: its layout is fixed.
#pragma once

#include <stddef.h>

#include "abi.hpp"

namespace mxr {

// Lays out a 56-byte record that code built separately also reads, so member order, widths and
// padding are a binary contract. Routines reach fields through a pointer to the host's own record,
// and the assertions after the struct stop the build when a listed field moves. Bytes are spelled
// signed char because the sign of plain char varies between compilers: a stored 0xFF reads as -1.
struct option_s {
  signed char Autorun;
  signed char Tab;
  signed char Invert;
  signed char Listcase;
  signed char Height;
  signed char Width;
  // Bytes 6 and 7 are padding that aligns this word to 8. A one-byte member added there would
  // shift nothing, so the assertions would not notice it.
  int32_t PIN;
  int32_t Baudrate;
  int32_t ColourCode;
  signed char DISPLAY_TYPE;
  signed char DISPLAY_ORIENTATION;
  signed char TOUCH_CS;
  signed char TOUCH_IRQ;
  signed char TOUCH_SWAPXY;
  // Five single bytes end at 24, so 25 to 27 are padding before this word.
  int32_t TOUCH_XZERO;
  int32_t TOUCH_YZERO;
  FloatBits TOUCH_XSCALE;
  FloatBits TOUCH_YSCALE;
  signed char LCD_CD;
  signed char LCD_CS;
  signed char LCD_Reset;
  signed char SerialCon;
  signed char SDCARD_CS;
  signed char SD_CD;
  signed char SD_WP;
  signed char DISPLAY_BL;
  signed char DISPLAY_CONSOLE;
  signed char DefaultFont;
  signed char KeyboardConfig;
  signed char TOUCH_Click;
};

// The last byte sits at 55 and 56 is a multiple of four, so there is no tail padding; one more
// byte at the end would give 60.
static_assert(sizeof(option_s) == 56);
static_assert(offsetof(option_s, Autorun) == 0);
static_assert(offsetof(option_s, Tab) == 1);
static_assert(offsetof(option_s, Invert) == 2);
static_assert(offsetof(option_s, Listcase) == 3);
static_assert(offsetof(option_s, Height) == 4);
static_assert(offsetof(option_s, Width) == 5);
static_assert(offsetof(option_s, PIN) == 8);
static_assert(offsetof(option_s, Baudrate) == 12);
static_assert(offsetof(option_s, ColourCode) == 16);
static_assert(offsetof(option_s, DISPLAY_TYPE) == 20);
static_assert(offsetof(option_s, DISPLAY_ORIENTATION) == 21);
static_assert(offsetof(option_s, TOUCH_CS) == 22);
static_assert(offsetof(option_s, TOUCH_IRQ) == 23);
static_assert(offsetof(option_s, TOUCH_SWAPXY) == 24);
static_assert(offsetof(option_s, TOUCH_XZERO) == 28);
static_assert(offsetof(option_s, TOUCH_YZERO) == 32);
static_assert(offsetof(option_s, TOUCH_XSCALE) == 36);
static_assert(offsetof(option_s, TOUCH_YSCALE) == 40);
static_assert(offsetof(option_s, LCD_CD) == 44);
static_assert(offsetof(option_s, LCD_CS) == 45);
static_assert(offsetof(option_s, LCD_Reset) == 46);
static_assert(offsetof(option_s, SerialCon) == 47);
static_assert(offsetof(option_s, SDCARD_CS) == 48);
static_assert(offsetof(option_s, SD_CD) == 49);
static_assert(offsetof(option_s, SD_WP) == 50);
static_assert(offsetof(option_s, DISPLAY_BL) == 51);
static_assert(offsetof(option_s, DISPLAY_CONSOLE) == 52);
static_assert(offsetof(option_s, DefaultFont) == 53);
static_assert(offsetof(option_s, KeyboardConfig) == 54);
static_assert(offsetof(option_s, TOUCH_Click) == 55);

}  // namespace mxr

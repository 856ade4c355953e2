// Routines that misuse the host or the chip in ways the memory fence alone lets through,
// built for the tests only.
#include "platform.hpp"

using namespace mxr;

extern "C" {

// Calls through slot 2, which holds no service.
long long int call_unused_slot(long long int*) {
  backend::call<void>(backend::load32(host::kServiceTable + 4 * 2));
  return 0;
}

// Waits a number of microseconds no routine passes.
long long int delay_odd(long long int*) {
  DelayUs(7);
  return 0;
}

// Writes the option record, which routines only read.
long long int write_option(long long int*) {
  backend::store8(slot_word(Slot::OptionsPtr), 1);
  return 0;
}

// Masks the Timer 4 interrupt, which only the clock routines may do.
long long int mask_timer4(long long int*) {
  IEC0::clr(IEC0::T4IE);
  return 0;
}

}

// Writes the host value it is given.
extern "C" long long int store_arg(long long int* value) {
  *value = 5;
  return 0;
}

/*
 * Models the chip's ADC as a sequence of timed conversions on the bench clock. A CON1 write that
 * sets SAMP or brings ASAM into force starts a sequence, which schedules an event for the end of
 * each conversion. The event samples the selected inputs, turns the voltage into a code, stores it
 * in the result buffer and raises the interrupt when enough results are in. SAMP and BUFS are not
 * stored but worked out from the clock and the result count whenever a register is read.
 */
#include "bench/chip/adc.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "bench/core/fault.hpp"

namespace mxr::bench {

Adc::Adc(SfrBus& bus, Clock& clock, InterruptController& irq, Ports& ports, const Ctmu& ctmu,
         const Conditions& conditions)
    : clock_(clock), irq_(irq), ports_(ports), ctmu_(ctmu), conditions_(conditions) {
  bus.add(sfr_register<CON1>([this] { return con1_read(); }, [this](uint32_t v) { write_con1(v); }));
  bus.add(sfr_register<CON2>([this] { return con2_read(); },
                             [this](uint32_t v) { con2_ = v & CON2::kReadWrite; }));
  bus.add(plain_register<CON3>(con3_));
  bus.add(plain_register<CHS>(chs_));
  bus.add(plain_register<sfr::AD1CSSL>(cssl_));
  for (unsigned n = 0; n < buffer_.size(); ++n) {
    char name[12];
    std::snprintf(name, sizeof name, "ADC1BUF%X", n);
    bus.add(Register{name, sfr::adc1buf(n), false, [this, n] { return buffer_[n]; }, {}});
  }
  reset();
}

// The pending event is cancelled first, or it would store a result into the cleared buffer. The
// stall setting, the internal input sources and the number of sequences started are left as they
// are.
void Adc::reset() {
  conversions_.cancel();
  running_ = false;
  con1_ = CON1::kReset;
  con2_ = CON2::kReset;
  con3_ = CON3::kReset;
  chs_ = CHS::kReset;
  cssl_ = sfr::AD1CSSL::kReset;
  buffer_.fill(0);
  count_ = start_ = done_ = 0;
  period_ = 0;
}

void Adc::set_internal_input(int input, Source source) {
  if (input < kTemperatureInput || input > kOpenInput) throw std::invalid_argument("not an internal ADC input");
  internal_[input - kTemperatureInput] = std::move(source);
}

double Adc::input_volts(int input, uint64_t cycle) const {
  // A source set from outside comes before the modelled temperature, band gap and open inputs.
  // Below them are the port pins, and one without an analog pin reads 0 V.
  if (input >= kTemperatureInput && internal_[input - kTemperatureInput])
    return internal_[input - kTemperatureInput](cycle);
  if (input == kTemperatureInput) return ctmu_.diode_volts().value_or(0.0);
  if (input == kBandGapInput) return conditions_.band_gap_volts;
  if (input > kBandGapInput) return 0.0;  // open
  const Pin* pin = ports_.analog(input);
  return pin ? pin->volts(cycle) : 0.0;
}

double Adc::tad_cycles() const {
  // Nanoseconds times hertz over 1e9 gives cycles: 250 ns at 40 MHz is 10. From the bus clock,
  // ADCS = 3 gives 2 * 4 = 8 cycles.
  if (con3_ & kADRC) return rc_tad_ns_ * clock_.sysclk_hz() / 1e9;
  return 2.0 * (CON3::ADCS.of(con3_) + 1);  // 2 * TPB * (ADCS + 1), PBCLK = SYSCLK
}

double Adc::conversion_cycles() const {
  const uint32_t samc = std::max<uint32_t>(1, CON3::SAMC.of(con3_));
  return (samc + kConversionTad) * tad_cycles();
}

uint32_t Adc::con1_read() const {
  uint32_t v = con1_ & ~kSAMP;
  if (running_) {
    // Each period is sampling first, then kConversionTad TADs of converting. If a period is 100
    // cycles and the last 40 convert, cycle 250 is 50 into its period and SAMP reads 1; cycle 270
    // is 70 into it and reads 0.
    const double into = std::fmod(static_cast<double>(clock_.now() - start_), period_);
    if (into < period_ - kConversionTad * tad_cycles()) v |= kSAMP;
  }
  return v;
}

uint32_t Adc::con2_read() const {
  uint32_t v = con2_;
  // BUFS: the half the next result goes to (only meaningful with BUFM = 1).
  if ((con2_ & kBUFM) && (count_ / per_interrupt()) % 2 == 1) v |= kBUFS;
  return v;
}

void Adc::write_con1(uint32_t v) {
  const uint32_t old = con1_;
  con1_ = v & CON1::kReadWrite & ~kSAMP;
  const bool was_on = old & kON, is_on = con1_ & kON;
  // While the converter is off, ASAM is stored but starts nothing.
  if (!is_on) {
    if (was_on) {  // switching off aborts a conversion in progress
      conversions_.cancel();
      running_ = false;
    }
    return;
  }
  if (!was_on) count_ = 0;  // a fresh start: MUX A, first buffer slot
  // ASAM counts as rising also when it was set earlier and ON comes only now. Writing the same
  // value again while on is no rise and starts nothing.
  const bool asam_rises = (con1_ & kASAM) && (!(old & kASAM) || !was_on);
  const bool samp_set = (v & kSAMP) != 0;
  if (!running_ && (asam_rises || samp_set)) start_sequence();
}

void Adc::start_sequence() {
  const uint32_t ssrc = CON1::SSRC.of(con1_);
  // Settings are checked when a sequence starts, not when they are written, so a routine may hold
  // them in the registers without a fault until it samples.
  if (ssrc != CON1::kSsrcAuto)
    raise_fault(FaultKind::NotModelled, "ADC trigger source not modelled", CON1::address, "SSRC = " + std::to_string(ssrc));
  if (CON2::CSCNA.of(con2_)) raise_fault(FaultKind::NotModelled, "ADC scanning not modelled", CON2::address, "CSCNA = 1");
  if (CON2::OFFCAL.of(con2_))
    raise_fault(FaultKind::NotModelled, "ADC offset calibration not modelled", CON2::address, "OFFCAL = 1");
  running_ = true;
  ++sequences_started_;
  start_ = clock_.now();
  done_ = 0;
  period_ = conversion_cycles();
  // The sequence counts as running but has no event, so no result, DONE or interrupt comes from
  // it.
  if (stalled_) return;
  // Computed from the start each time so that rounding does not add up. With a period of 10.4
  // cycles the ends are at 10, 21, 31 and 42; adding a rounded 10 would reach only 40.
  auto due = [this] { return start_ + static_cast<uint64_t>(std::llround((done_ + 1) * period_)); };
  conversions_.cancel();
  conversions_ = clock_.schedule(due(), [this, due](uint64_t now) -> std::optional<uint64_t> {
    finish_conversion(now);
    if (!running_) return std::nullopt;
    // The next event lies at least one cycle ahead, even for a period that rounds to nothing.
    return std::max(due(), now + 1);
  });
}

void Adc::finish_conversion(uint64_t now) {
  const uint64_t index = count_++;
  ++done_;
  const bool mux_b = (con2_ & kALTS) && index % 2 == 1;
  // The input is held when converting begins, so the voltages are those of that earlier cycle, not
  // of the end.
  const uint64_t sampled_at = now - static_cast<uint64_t>(std::llround(kConversionTad * tad_cycles()));
  const uint32_t n = per_interrupt();
  const bool upper_half = (con2_ & kBUFM) && (index / n) % 2 == 1;
  // With BUFM and 4 results per interrupt, result 5 goes to slot 8 + 1 = 9 and result 8 back to
  // slot 0. The mask keeps the slot within the 16 registers.
  buffer_[((upper_half ? 8 : 0) + index % n) & 0xF] = formatted(convert(mux_b, sampled_at));
  con1_ |= kDONE;
  if ((index + 1) % n == 0) {
    irq_.raise(irq::kAD1);
    if (con1_ & kCLRASAM) con1_ &= ~kASAM;
  }
  // Without ASAM one conversion ends the sequence, and the event then stops rescheduling itself;
  // CLRASAM ends automatic sampling this way at an interrupt.
  if (!(con1_ & kASAM)) running_ = false;
}

uint32_t Adc::convert(bool mux_b, uint64_t at) const {
  const int positive = static_cast<int>(mux_b ? CHS::CH0SB.of(chs_) : CHS::CH0SA.of(chs_));
  const bool negative_is_an1 = (mux_b ? CHS::CH0NB.of(chs_) : CHS::CH0NA.of(chs_)) != 0;
  const uint32_t vcfg = CON2::VCFG.of(con2_);
  // VCFG 1 and 3 take the upper reference from AN0, 2 and 3 the lower one from AN1; otherwise they
  // are AVDD and 0 V.
  const double vref_plus = (vcfg == 1 || vcfg == 3) ? input_volts(0, at) : conditions_.avdd_volts;
  const double vref_minus = (vcfg == 2 || vcfg == 3) ? input_volts(1, at) : 0.0;
  const double vin = input_volts(positive, at) - (negative_is_an1 ? input_volts(1, at) : vref_minus);
  const double span = vref_plus - vref_minus;
  if (span <= 0) return vin > 0 ? 1023 : 0;  // collapsed references: the converter saturates
  // With references of 0 and 3.3 V, 1.65 V gives 512. An input at 3.3 V would give 1024 and is
  // held at 1023; one below the lower reference gives 0.
  return static_cast<uint32_t>(std::clamp(std::floor(1024.0 * vin / span), 0.0, 1023.0));
}

uint32_t Adc::formatted(uint32_t code) const {
  // Signed forms count from mid-scale: code 100 becomes -412, which is 0xFE64 in 16 bits and
  // 0xFFFFFE64 in 32. The fractional forms move the 10 bits to the top of the half word or word.
  const int32_t s = static_cast<int32_t>(code) - 512;
  switch (CON1::FORM.of(con1_)) {
    case 0: return code;                                              // 16-bit integer
    case 1: return static_cast<uint32_t>(s) & 0xFFFF;                 // 16-bit signed integer
    case 2: return code << 6;                                         // 16-bit fractional
    case 3: return static_cast<uint32_t>(s * 64) & 0xFFFF;            // 16-bit signed fractional
    case 4: return code;                                              // 32-bit integer
    case 5: return static_cast<uint32_t>(s);                          // 32-bit signed integer
    case 6: return code << 22;                                        // 32-bit fractional
    default: return static_cast<uint32_t>(s) << 22;                   // 32-bit signed fractional
  }
}

}  // namespace mxr::bench

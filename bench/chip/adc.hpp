// The 10-bit ADC (datasheet section 17): AD1CON1-3, AD1CHS, AD1CSSL, ADC1BUF0-F.
//
// Modelled: the ON bit; automatic sampling with the internal counter ending it (SSRC =
// 111), either restarting by itself (ASAM = 1, CLRASAM clearing ASAM at the first
// interrupt) or started by setting SAMP (ASAM = 0); sample time SAMC TAD (0 counts as 1)
// then 12 TAD of conversion; TAD from the internal RC clock (ADRC = 1; a bench setting) or
// 2 * TPB * (ADCS + 1); the input sampled at the end of its sample time; MUX A / MUX B
// alternation (ALTS) with positive inputs CH0SA / CH0SB and negative inputs VREF- or AN1
// (CH0NA / CH0NB); references chosen by VCFG (AVDD/AVSS or the VREF+ / VREF- pins, AN0 /
// AN1); unsigned 10-bit results, floor(1024 * (Vin+ - Vin-) / (Vref+ - Vref-)) held to
// 0..1023, in the output format FORM; the buffer slots that SMPI, BUFM and BUFS imply;
// DONE; AD1IF in IFS0 after every SMPI + 1 conversions. Switching ON off aborts a
// conversion; switching it on starts again at MUX A and the first buffer slot.
// Inputs 0 to 12 are the ANx pins of the pinout (0 V where the pinout lacks the pin),
// 13 the CTMU temperature diode (0 V while its current source is off), 14 the band-gap
// reference IVREF, 15 open (0 V). Each internal input's voltage can be set instead.
// Not modelled: other trigger sources, scanning (CSCNA) and offset calibration (OFFCAL):
// a sequence started with any of them stops the call with a fault. Nor the 2 us
// start-up time, sample-and-hold charging, conversion in sleep.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "bench/chip/conditions.hpp"
#include "bench/core/clock.hpp"
#include "bench/chip/ctmu.hpp"
#include "bench/chip/interrupts.hpp"
#include "bench/chip/peripheral.hpp"
#include "bench/chip/ports.hpp"
#include "routines/platform/contract/registers.hpp"
#include "bench/chip/sfr_bus.hpp"

namespace mxr::bench {

class Adc : public Peripheral {
 public:
  static constexpr int kTemperatureInput = sfr::AD1CHS::kTemperatureInput;
  static constexpr int kBandGapInput = sfr::AD1CHS::kBandGapInput;
  static constexpr int kOpenInput = sfr::AD1CHS::kOpenInput;
  static constexpr uint32_t kConversionTad = 12;
  static constexpr double kDefaultRcTadNs = 125.0;  // bench setting: the datasheet gives none

  using Source = std::function<double(uint64_t cycle)>;

  Adc(SfrBus& bus, Clock& clock, InterruptController& irq, Ports& ports, const Ctmu& ctmu,
      const Conditions& conditions);
  std::string_view name() const override { return "ADC1"; }
  // Off, nothing converting, the buffer cleared; the bench's settings (RC TAD, a stall,
  // internal inputs) stay.
  void reset() override;

  bool on() const { return (con1_ & kON) != 0; }
  // TAD when the converter runs on its internal RC clock.
  void set_rc_tad_ns(double ns) { rc_tad_ns_ = ns; }
  // A stalled converter never finishes a conversion (a fault to test waits against).
  void set_stalled(bool stalled) { stalled_ = stalled; }
  // Sets the voltage an internal input (13 to 15) presents, replacing its model; an
  // empty source gives the model back.
  void set_internal_input(int input, Source source);
  // The voltage at an input (CH0SA / CH0SB code) at a cycle.
  double input_volts(int input, uint64_t cycle) const;
  // How many times sampling has started since reset (a routine's ON or SAMP): a source
  // that presents one voltage per sample a routine takes counts them.
  uint64_t sequences_started() const { return sequences_started_; }
  // The conversion time of one result, (SAMC + 12) TAD, in cycles, at the current settings.
  double conversion_cycles() const;

 private:
  using CON1 = sfr::AD1CON1;
  using CON2 = sfr::AD1CON2;
  using CON3 = sfr::AD1CON3;
  using CHS = sfr::AD1CHS;
  static constexpr uint32_t kON = CON1::ON.mask;
  static constexpr uint32_t kCLRASAM = CON1::CLRASAM.mask;
  static constexpr uint32_t kASAM = CON1::ASAM.mask;
  static constexpr uint32_t kSAMP = CON1::SAMP.mask;
  static constexpr uint32_t kDONE = CON1::DONE.mask;
  static constexpr uint32_t kBUFS = CON2::BUFS.mask;
  static constexpr uint32_t kBUFM = CON2::BUFM.mask;
  static constexpr uint32_t kALTS = CON2::ALTS.mask;
  static constexpr uint32_t kADRC = CON3::ADRC.mask;

  void write_con1(uint32_t v);
  void start_sequence();
  void finish_conversion(uint64_t now);
  uint32_t convert(bool mux_b, uint64_t sampled_at) const;
  uint32_t formatted(uint32_t code) const;
  double tad_cycles() const;
  uint32_t per_interrupt() const { return CON2::SMPI.of(con2_) + 1; }
  uint32_t con1_read() const;
  uint32_t con2_read() const;

  Clock& clock_;
  InterruptController& irq_;
  Ports& ports_;
  const Ctmu& ctmu_;
  const Conditions& conditions_;
  std::array<Source, 3> internal_{};  // inputs 13, 14, 15 when set
  double rc_tad_ns_ = kDefaultRcTadNs;
  bool stalled_ = false;

  uint32_t con1_ = 0, con2_ = 0, con3_ = 0, chs_ = 0, cssl_ = 0;
  std::array<uint32_t, sfr::kAdcBufferWords> buffer_{};
  // The running sequence: when it started, the conversions it has done, their period,
  // and the pending completion, cancelled when ON or sampling changes.
  uint64_t count_ = 0;  // conversions since ON was set: MUX and buffer position
  uint64_t start_ = 0;
  uint64_t done_ = 0;
  double period_ = 0;
  Clock::Handle conversions_;
  bool running_ = false;
  uint64_t sequences_started_ = 0;
};

}  // namespace mxr::bench

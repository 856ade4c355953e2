/*
 * Connects one port's registers to its pins. A register write stores the implemented bits and
 * drives anew the pins whose bits changed, while pin level changes come back through subscriptions
 * into levels_, from which PORTx is read.
 */
#include "bench/chip/port.hpp"

#include <string>
#include <utility>

namespace mxr::bench {

Port::Port(SfrBus& bus, Ports& pins, char letter, const PortLayout& layout)
    : letter_(letter), name_(std::string("PORT") + letter) {
  for (const PortPin& p : port_pins()) {
    if (p.port != letter) continue;
    Pin* pin = pins.pin(letter, p.bit);
    if (pin == nullptr) continue;
    const uint32_t bit = 1u << p.bit;
    implemented_ |= bit;
    if (p.analog >= 0) analog_ |= bit;
    pins_[p.bit] = pin;
    drivers_[p.bit] = pin->add_driver("port");
    // Takes the present level as the starting point; later changes arrive through the
    // subscription.
    if (pin->level()) levels_ |= bit;
    listening_.push_back(pin->subscribe([this, bit](const Pin&, bool level, uint64_t) {
      // Negating the level gives all ones for true and 0 for false, which masks to this pin's bit.
      levels_ = (levels_ & ~bit) | (-static_cast<uint32_t>(level) & bit);  // no branch on the level: see Pin
    }));
  }
  const auto named = [letter](sfr::PortRegister r) { return sfr::port_register_stem(r) + std::string(1, letter); };
  const uint32_t b = layout.base;
  bus.add(reg(named(sfr::PortRegister::ANSEL), b + layout.ansel, ansel_));
  bus.add(reg(named(sfr::PortRegister::TRIS), b + layout.tris, tris_));
  bus.add(reg(named(sfr::PortRegister::LAT), b + layout.lat, lat_));
  bus.add(reg(named(sfr::PortRegister::ODC), b + layout.odc, odc_));
  bus.add(reg(named(sfr::PortRegister::CNPU), b + layout.cnpu, cnpu_));
  bus.add(reg(named(sfr::PortRegister::CNPD), b + layout.cnpd, cnpd_));
  // Only the read is replaced, so a write is compared with the latch, not with the pins' levels.
  Register port = reg(named(sfr::PortRegister::PORT), b + layout.port, lat_);  // writes go to the latch
  port.read = [this] { return read_port(); };
  bus.add(std::move(port));
  // Comes last because it drives the pins through the drivers gathered above.
  reset();
}

// Sets the storage directly, so it has to drive every pin itself. taken_ is left alone: a pin held
// by a peripheral stays released until set_taken() returns it.
void Port::reset() {
  ansel_ = analog_;
  tris_ = implemented_;
  lat_ = odc_ = cnpu_ = cnpd_ = 0;
  drive_pins(implemented_);
}

Register Port::reg(std::string name, uint32_t address, uint32_t& storage) {
  return Register{std::move(name), address, true, [&storage] { return storage; }, [this, &storage](uint32_t v) {
                    // Compared before the store: writing 0x0001 over 0x0003 drives only bit 1
                    // anew.
                    const uint32_t changed = (storage ^ v) & implemented_;
                    storage = v & implemented_;
                    drive_pins(changed);
                  }};
}

void Port::set_digital(unsigned bit, Mode mode) {
  const uint32_t mask = (1u << bit) & implemented_;
  ansel_ &= ~mask;
  tris_ = mode == Mode::Input ? tris_ | mask : tris_ & ~mask;
  odc_ = mode == Mode::OpenDrainOutput ? odc_ | mask : odc_ & ~mask;
  drive_pins(mask);
}

void Port::set_taken(unsigned bit, bool taken) {
  const uint32_t mask = (1u << bit) & implemented_;
  taken_ = taken ? taken_ | mask : taken_ & ~mask;
  drive_pins(mask);
}

// Callers pass only implemented bits, since pins_ is null for the others.
void Port::drive_pins(uint32_t bits) {
  for (unsigned i = 0; bits != 0; ++i, bits >>= 1) {
    if ((bits & 1) == 0) continue;
    Pin* pin = pins_[i];
    const uint32_t bit = 1u << i;
    const bool output = (tris_ & bit) == 0;
    const bool high = (lat_ & bit) != 0;
    Drive how = Drive::Off;
    if (output && !(taken_ & bit)) how = high ? ((odc_ & bit) ? Drive::Off : Drive::High) : Drive::Low;
    // Reports the TRIS direction, even when the driver lets go because the pin is taken or open
    // drain.
    pin->set_chip_output(output);
    // The pull-up wins when CNPU and CNPD are both set.
    pin->set_chip_pull((cnpu_ & bit) ? Pin::Pull::Up : (cnpd_ & bit) ? Pin::Pull::Down : Pin::Pull::None);
    pin->drive(drivers_[i], how);
  }
}

}  // namespace mxr::bench

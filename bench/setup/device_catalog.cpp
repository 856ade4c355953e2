/*
 * One macro list of kind names is expanded twice, into extern declarations and into the table that
 * device_kinds() returns, so a name added to the list is both declared and found. attach_device
 * looks the name before the colon up in that table and hands the rest to the kind's attach
 * function.
 */
#include "bench/setup/device_catalog.hpp"

#include <string>
#include <vector>

namespace mxr::bench {

// Every kind, one line each, in the order they are listed; each is defined beside its
// device's model (bench/devices/) as kinds::NAME.
#define MXR_DEVICE_KINDS(KIND) \
  KIND(level)                  \
  KIND(pattern)                \
  KIND(analog)                 \
  KIND(dcs_spi)                \
  KIND(dcs_bus)                \
  KIND(word)                   \
  KIND(camera)                 \
  KIND(nec)                    \
  KIND(ps2)                    \
  KIND(leds)                   \
  KIND(dht11)                  \
  KIND(spi)

namespace kinds {
#define MXR_DECLARE_KIND(name) extern const DeviceKind name;
MXR_DEVICE_KINDS(MXR_DECLARE_KIND)
#undef MXR_DECLARE_KIND
}  // namespace kinds

std::span<const DeviceKind> device_kinds() {
#define MXR_LIST_KIND(name) kinds::name,
  // Filled on the first call, not at start-up, when globals defined in other source files may not
  // be initialised yet.
  static const std::vector<DeviceKind> all{MXR_DEVICE_KINDS(MXR_LIST_KIND)};
#undef MXR_LIST_KIND
  return all;
}

Device& attach_device(Machine& machine, std::string_view text) {
  // Only the first colon splits: "a:b:c" is kind a with arguments "b:c". Without a colon the whole
  // text is the name and the arguments are empty.
  const size_t colon = text.find(':');
  const std::string name(text.substr(0, colon));
  for (const DeviceKind& kind : device_kinds())
    if (kind.name == name) {
      DeviceArgs args(colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1));
      return kind.attach(machine, args);
    }
  std::string known;
  for (const DeviceKind& kind : device_kinds()) known += (known.empty() ? "" : ", ") + std::string(kind.name);
  refuse("unknown device kind '" + name + "' (known: " + known + ")");
}

}  // namespace mxr::bench

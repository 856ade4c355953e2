// The mxr Python module: the bench from Python. A Bench is a virtual PIC32MX170 with the
// host firmware's services; devices are attached by kind and settings; a call takes
// Python values and gives back its record; the trace, the panel and pictures of what the
// devices saw can be read after it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.hpp"
#include "bench/devices/camera.hpp"
#include "bench/devices/dcs_display.hpp"
#include "bench/devices/led_chain.hpp"
#include "bench/devices/spi_receiver.hpp"
#include "bench/engines/emulated.hpp"
#include "bench/engines/factory.hpp"
#include "bench/pictures/device_pictures.hpp"
#include "bench/pictures/timing_diagram.hpp"
#include "bench/setup/device_catalog.hpp"
#include "bindings/python/arguments.hpp"
#include "bindings/python/call.hpp"
#include "bindings/python/errors.hpp"
#include "bindings/python/values.hpp"
#include "package/routine_package.hpp"

namespace mxr::python {

namespace {

namespace py = pybind11;
using bench::Bench;

package::RoutinePackage open_package(const std::string& dir) {
  // The default folder is looked up inside the try as well, so a failure to find it reaches Python
  // as PackageError, just like a failure to load the folder. An empty `dir` stands for "none
  // given"; callers pass it for None.
  try {
    return package::RoutinePackage::load(dir.empty() ? package::RoutinePackage::default_dir() : dir);
  } catch (const std::exception& e) {
    throw PackageError(e.what());
  }
}

// Takes the bare class name for error messages, so a list gives "list" and None gives "NoneType".
std::string type_name(const py::handle& v) { return py::str(py::type::of(v).attr("__name__")); }

// A whole number of a setting within [low, high].
uint64_t setting(const char* name, const py::handle& v, uint64_t low, uint64_t high) {
  // Python's bool is a subclass of int, so True would pass the int test and count as 1. It is
  // turned away first. A float such as 28.0 is refused too, since nothing here converts.
  if (py::isinstance<py::bool_>(v) || !py::isinstance<py::int_>(v))
    throw ArgumentError(name, "expected an int, not " + type_name(v));
  // The bounds are compared as Python ints, which have no size limit. A value such as -1 or 2**70
  // is therefore judged exactly and reported with its own digits, where a conversion to uint64_t
  // first would fail without saying the range.
  const auto n = py::reinterpret_borrow<py::int_>(v);
  if (n < py::int_(low) || n > py::int_(high))
    throw ArgumentError(name, py::str(py::handle(n)).cast<std::string>() + " lies outside " + std::to_string(low) + " to " +
                                  std::to_string(high));
  // Cannot overflow: the value has just been found between two uint64_t bounds.
  return n.cast<uint64_t>();
}

// Takes a float or an int and gives a double, with no range check. Infinity and NaN pass through,
// so a caller that needs a finite or bounded number must test for it, as the constructor does for
// SYSCLK.
double number_setting(const char* name, const py::handle& v) {
  if (py::isinstance<py::bool_>(v) || !(py::isinstance<py::float_>(v) || py::isinstance<py::int_>(v)))
    throw ArgumentError(name, "expected a number, not " + type_name(v));
  // An int has passed the type test but may still be too large for a double, 10**400 for example.
  // pybind11 reports that as cast_error, which would otherwise leave here without the setting's
  // name.
  try {
    return v.cast<double>();
  } catch (const py::cast_error&) {
    throw ArgumentError(name, "expected a number");
  }
}

// A timing profile from its text, as --timing takes it: "slow", "typical,ram_wait=1".
bench::TimingProfile timing_profile(const py::handle& v) {
  const std::string text = text_setting("timing", v);
  // The parser signals bad text with invalid_argument. It is rethrown under the name "timing", so
  // the Bench setting and the keyword of call() give the same error.
  try {
    return bench::TimingProfile::parse(text);
  } catch (const std::invalid_argument& e) {
    throw ArgumentError("timing", e.what());
  }
}

// An image as a numpy array of rows of (red, green, blue) bytes.
py::array_t<uint8_t> image_array(const bench::Surface& s) {
  // The shape is height first, so Python indexes a pixel as a[y, x]. numpy allocates the memory
  // and the pixels are copied into it, so an array already handed out does not change when the
  // surface is drawn on later.
  py::array_t<uint8_t> a({static_cast<py::ssize_t>(s.height()), static_cast<py::ssize_t>(s.width()), py::ssize_t{3}});
  auto view = a.mutable_unchecked<3>();
  for (uint32_t y = 0; y < s.height(); ++y)
    for (uint32_t x = 0; x < s.width(); ++x) {
      // Pixels lie row after row, each a 0xRRGGBB word. With width 320, the pixel x=5, y=2 is
      // element 645, and a word 0xFF8040 becomes the bytes 255, 128, 64.
      const uint32_t c = s.pixels()[y * s.width() + x];
      view(y, x, 0) = static_cast<uint8_t>(c >> 16);
      view(y, x, 1) = static_cast<uint8_t>(c >> 8);
      view(y, x, 2) = static_cast<uint8_t>(c);
    }
  return a;
}

// The length is passed explicitly, so zero bytes inside the data do not end it. The bytes object
// holds a copy, which lets callers pass a temporary vector.
py::bytes bytes_of(const std::vector<uint8_t>& v) { return py::bytes(reinterpret_cast<const char*>(v.data()), v.size()); }

// The picture written to a .png or .svg file, or as PNG bytes without a path.
void check_name(const std::string& path) {
  // Turns a refused file name into an ArgumentError for "path". It is separate from the writing so
  // that timing_diagram() can refuse a name before it lays anything out.
  try {
    pictures::check_picture_name(path);
  } catch (const std::invalid_argument& e) {
    throw ArgumentError("path", e.what());
  }
}

// Shared ending of the picture methods: without a path the caller gets PNG bytes, with one the
// file is written and the caller gets None.
py::object picture(const pictures::Picture& p, const std::optional<std::string>& path) {
  if (!path) return bytes_of(pictures::png_bytes(p));
  // The name is checked before the writer runs, so a name that is refused is reported as a bad
  // `path` and not as a failure of the drawing.
  check_name(*path);
  pictures::write_picture(p, *path);
  return py::none();
}

// The state behind mxr.Bench: the package, the bench built on it and the devices attached so far.
// The constructor leaves it ready for use; attach() and call() then act on the same bench, so
// pins, clock and trace carry over from one call to the next. edges(), image() and
// timing_diagram() read what has gathered.
class PyBench {
 public:
  // Settings are checked as they are reached, not all up front: a bad pbdiv is reported before the
  // package is opened, a bad resolution after the engine and bench exist. A throw at any point
  // ends construction, so Python never holds a half-configured Bench.
  PyBench(const py::object& package, const py::object& pins_setting, const py::object& engine_setting,
          const py::object& sysclk_setting, const py::object& pbdiv_setting, const py::object& limit,
          const py::object& seed, const py::object& options_setting, const py::object& resolution,
          const py::object& background, const py::object& timing, const py::object& trace_setting) {
    // Two checks with two messages: 2000 fails the range here, while 29 passes it and fails the
    // test for the two real pin counts.
    const auto pins = setting("pins", pins_setting, 0, 1000);
    if (pins != 28 && pins != 44) throw ArgumentError("pins", "the chip has 28 or 44 pins, not " + std::to_string(pins));
    const std::string engine = text_setting("engine", engine_setting);
    const double sysclk_mhz = number_setting("sysclk_mhz", sysclk_setting);
    const auto pbdiv = static_cast<unsigned>(setting("pbdiv", pbdiv_setting, 1, 8));
    const bool trace = flag_setting("trace", trace_setting);
    if (!py::isinstance<py::dict>(options_setting)) throw ArgumentError("options", "expected a dict");
    const auto options = py::reinterpret_borrow<py::dict>(options_setting);
    // A Package object gives only its folder, which is then opened again, so this bench owns its
    // own RoutinePackage and does not depend on the caller's object staying alive. None leaves the
    // text empty, which open_package() takes as the default folder.
    const std::string dir = package.is_none() ? std::string()
                            : py::isinstance<package::RoutinePackage>(package)
                                ? package.cast<const package::RoutinePackage&>().dir()
                                : text_setting("package", package);
    // Opened before the engine is made, because both engines are given the folder this object
    // reports, with the default already filled in.
    package_ = open_package(dir);
    std::unique_ptr<bench::Engine> e;
    if (engine == "emulated") {
      // Fields are set only for settings that were given; for None the struct's own initial values
      // stand. A limit of 0 is refused, a seed of 0 is allowed.
      bench::EmulatedOptions o;
      o.package_dir = package_->dir();
      if (!limit.is_none()) o.instruction_limit = setting("limit", limit, 1, UINT64_MAX);
      if (!seed.is_none()) o.seed = setting("seed", seed, 0, UINT64_MAX);
      e = std::make_unique<bench::EmulatedEngine>(o);
    } else if (engine == "native") {
      // These settings are refused for the native engine instead of being ignored, so a script
      // cannot believe it has limited a native run.
      if (!limit.is_none() || !seed.is_none()) throw ArgumentError("limit", "limit and seed apply to the emulated engine");
      e = bench::make_engine("native", package_->dir());
    } else {
      throw ArgumentError("engine", "'" + engine + "' is no engine (emulated or native)");
    }
    // The bench takes over the engine here; `e` is empty afterwards, and the engine is reached
    // through bench_->engine().
    bench_ = std::make_unique<Bench>(pins == 44 ? bench::Pinout::Pin44 : bench::Pinout::Pin28, std::move(e));
    const double hz = sysclk_mhz * 1e6;
    // The range test is written as a negated "inside", because a comparison with NaN is false: NaN
    // fails it and is refused, where "below or above" would let it through. A value of 40 gives
    // 40000000 Hz. The cast to uint32_t further down relies on this check.
    if (!(hz >= 1 && hz <= bench::Clock::kMaxSysclkHz) || hz != std::floor(hz))
      throw ArgumentError("sysclk_mhz", "SYSCLK is a whole number of Hz up to 50 MHz");
    // The earlier check only held pbdiv within 1 to 8. SYSCLK has been checked by now, so what
    // set_clocks() still refuses is reported against pbdiv.
    try {
      bench_->set_clocks(static_cast<uint32_t>(hz), pbdiv);
    } catch (const std::invalid_argument& e) {
      throw ArgumentError("pbdiv", e.what());
    }
    // A reference to the host's own record, so the assignments below take effect at once. Members
    // not named in the dict keep the values they have.
    option_s& o = bench_->host().options();
    for (const auto& [key, value] : options) {
      const std::string name = text_of("options", key);
      // The label names the entry, as in "options[LCD_CD]". The temporary string behind c_str()
      // lives until the end of this full statement, and the error copies the name, so the pointer
      // does not outlive its text. The value is checked before the key, so a bad value under an
      // unknown key is reported for its value.
      const auto v = static_cast<int64_t>(setting(("options[" + name + "]").c_str(), value, 0, 255));
      // The members are signed bytes while Python gives 0 to 255, so the upper half is folded to
      // the same bit pattern: 17 stays 17, 200 becomes -56 and 255 becomes -1.
      const auto byte = static_cast<signed char>(v > 127 ? v - 256 : v);
      if (name == "LCD_CD") o.LCD_CD = byte;
      else if (name == "LCD_CS") o.LCD_CS = byte;
      else if (name == "DISPLAY_ORIENTATION") o.DISPLAY_ORIENTATION = byte;
      else throw ArgumentError("options", "'" + name + "' is not LCD_CD, LCD_CS or DISPLAY_ORIENTATION");
    }
    if (!resolution.is_none()) {
      // Only a tuple or a list counts as a pair. A str is a sequence too, and "ab" would otherwise
      // pass the length test below.
      if (!py::isinstance<py::tuple>(resolution) && !py::isinstance<py::list>(resolution))
        throw ArgumentError("resolution", "expected (width, height)");
      const auto wh = py::reinterpret_borrow<py::sequence>(resolution);
      if (py::len(wh) != 2) throw ArgumentError("resolution", "expected (width, height)");
      // Each side is limited to 1 to 4096, so neither can be zero. Both carry the one name
      // "resolution" in an error.
      bench_->host().set_resolution(static_cast<uint32_t>(setting("resolution", wh[0], 1, 4096)),
                                    static_cast<uint32_t>(setting("resolution", wh[1], 1, 4096)));
    }
    // The fill comes after the resolution is set, so it is done on the surface as it stands at the
    // chosen size.
    if (!background.is_none())
      bench_->host().surface().clear(static_cast<uint32_t>(setting("background", background, 0, 0xFFFFFF)));
    if (!timing.is_none()) bench_->set_timing(timing_profile(timing));
    // The trace starts at the end of the set-up and before Python can attach a device or make a
    // call, so it covers both. Without it trace() gives null, which edges() and timing_diagram()
    // test for.
    if (trace) bench_->start_trace();
  }

  const package::Signature& signature(const std::string& name) {
    // Separates two kinds of failure: an exception from the engine's lookup means the package
    // cannot be used and becomes PackageError, while a null result means the name is unknown and
    // becomes ArgumentError for "routine". The reference returned points at the engine's own
    // signature, not at a copy.
    const package::Signature* s = nullptr;
    try {
      s = bench_->engine().find(name);
    } catch (const std::exception& e) {
      throw PackageError(e.what());
    }
    if (s == nullptr) throw ArgumentError("routine", "unknown routine '" + name + "'");
    return *s;
  }

  // attach(kind, *items, **settings)
  bench::Device& attach(const py::args& given, const py::kwargs& settings) {
    // Builds the command line's device text from the Python arguments, so both ways of attaching
    // go through one parser. attach('leds', pin='RB5', count=2) becomes "leds:pin=RB5,count=2".
    if (given.empty()) throw ArgumentError("kind", "attach() needs the device's kind");
    const std::string kind = text_setting("kind", given[0]);
    // The slice drops the kind and keeps the positional items. PySequence_GetSlice returns a new
    // reference, which reinterpret_steal takes over without counting it again. On failure it
    // returns null with a Python error set, so the test must come before `items` is used.
    const py::args items = py::reinterpret_steal<py::args>(PySequence_GetSlice(given.ptr(), 1, PY_SSIZE_T_MAX));
    if (!items) throw py::error_already_set();
    std::string text = kind;
    std::string args;
    // Items come first and keyword settings after them, each group in the order given, joined by
    // commas with none in front of the first.
    for (const auto& item : items) args += (args.empty() ? "" : ",") + text_of(kind, item);
    for (const auto& [key, value] : settings) {
      const std::string name = text_of(kind, key);
      args += (args.empty() ? "" : ",") + name + "=" + text_of(name, value);
    }
    // A colon in the kind means the caller gave the whole text, which is then used unchanged;
    // separate settings beside it are refused. Without a colon one is always added, so
    // attach('spi') passes on "spi:".
    if (text.find(':') == std::string::npos) text += ":" + args;
    else if (!args.empty()) throw ArgumentError("kind", "give the settings in the text or as arguments, not both");
    try {
      // The order matters: the device is recorded only after attach_device() has succeeded, so a
      // refused one leaves devices_ and panel_ as they were.
      bench::Device& d = bench::attach_device(*bench_, text);
      devices_.push_back(&d);
      // The last attached device that has a panel becomes the one image() shows. A device without
      // a panel leaves the earlier choice in place.
      if (d.panel() != nullptr) panel_ = d.panel();
      return d;
    } catch (const std::invalid_argument& e) {
      // The error is named after the kind alone: for "leds:pin=XX" that is "leds". Without a colon
      // find() gives npos and substr() keeps the whole string.
      throw ArgumentError(kind.substr(0, kind.find(':')), e.what());
    }
  }

  // call(routine, *values, log=False, timing=None)
  Record call(const py::args& given, const py::kwargs& keywords) {
    // Only the keywords are bound here, with an empty tuple for the positional arguments, because
    // those are the routine's name and values. They are counted against its signature further
    // down.
    const auto settings =
        bind_arguments("call", {{"log", py::bool_(false), true}, {"timing", py::none(), true}}, py::args(), keywords);
    bench::CallOptions options;
    options.log = flag_setting("log", settings[0]);
    // The profile goes into this call's options and the bench's own setting is not touched, so the
    // next call without `timing` uses the bench's profile again.
    if (!settings[1].is_none()) options.timing = timing_profile(settings[1]);
    if (given.empty()) throw ArgumentError("routine", "call() needs the routine's name");
    const std::string routine = text_setting("routine", given[0]);
    const package::Signature& s = signature(routine);
    // Cannot wrap below zero, since an empty `given` has already been refused. The name takes one
    // place: call("powerof2", 10) has two arguments and one value.
    const size_t count = given.size() - 1;
    if (count != s.params.size())
      throw ArgumentError("values", routine + " takes " + std::to_string(s.params.size()) + " values, " +
                                        std::to_string(count) + " given");
    std::vector<Arg> args;
    // Value i sits at given[i + 1], after the name, and the count check keeps that index in range.
    // Every value is converted before the routine starts, so a bad last value raises ArgumentError
    // without anything having run.
    for (size_t i = 0; i < s.params.size(); ++i) args.push_back(to_arg(given[i + 1], s.params[i]));
    return call_routine(*bench_, s, args, options);
  }

  // Gives two shapes of result: a list of (cycle, level) pairs for a named pin, or a dict from pin
  // name to such a list when no pin is named.
  py::object edges(const py::object& pin_setting) {
    const std::optional<std::string> pin = optional_text("pin", pin_setting);
    const bench::Trace* t = bench_->trace();
    if (t == nullptr) throw ArgumentError("trace", "this bench records no trace (Bench(trace=False))");
    const auto list = [](const std::vector<bench::Trace::Edge>& edges) {
      py::list l;
      for (const auto& e : edges) l.append(py::make_tuple(e.cycle, e.level));
      return l;
    };
    if (pin) {
      try {
        // Called only for its exception, which tells an unknown pin from a quiet one: a pin that
        // exists but never changed gives an empty list.
        bench_->pin(*pin);
      } catch (const std::invalid_argument& e) {
        throw ArgumentError("pin", e.what());
      }
      return list(t->of(*pin));
    }
    py::dict all;
    for (const bench::Pin* p : t->pins()) {
      auto e = t->of(p->name());
      // Pins without a change are left out of the dict, so a missing key means no edge was
      // recorded.
      if (!e.empty()) all[py::str(p->name())] = list(e);
    }
    return all;
  }

  // Returns a reference to the live surface. panel(), panel_png() and the choice between an
  // attached display and the host's surface all rest on this one line; the callers copy or draw
  // from it at once.
  const bench::Surface& image() const { return panel_ ? *panel_ : bench_->host().surface(); }

  py::object timing_diagram(const py::object& path_setting, const py::object& window, const py::object& width_setting) {
    const bench::Trace* t = bench_->trace();
    if (t == nullptr) throw ArgumentError("trace", "this bench records no trace (Bench(trace=False))");
    const std::optional<std::string> path = optional_text("path", path_setting);
    // A bad name is refused before the layout and drawing are done. picture() checks it again, as
    // it does for its other callers.
    if (path) check_name(*path);
    const auto width = static_cast<int>(setting("width", width_setting, 400, 20000));
    // Each end that is None keeps the TimeWindow's own initial value, so (100, None) sets only the
    // start.
    pictures::TimeWindow w;
    if (!window.is_none()) {
      if (!py::isinstance<py::tuple>(window) && !py::isinstance<py::list>(window))
        throw ArgumentError("window", "expected (start_us, end_us), either may be None");
      const auto se = py::reinterpret_borrow<py::sequence>(window);
      if (py::len(se) != 2) throw ArgumentError("window", "expected (start_us, end_us), either may be None");
      if (!se[0].is_none()) w.start_us = number_setting("window", se[0]);
      if (!se[1].is_none()) w.end_us = number_setting("window", se[1]);
    }
    try {
      // The layout takes the trace, the devices in the order attached and the present time, with
      // SYSCLK alongside because the window is in microseconds while the trace counts cycles.
      const auto d = pictures::lay_out_timing(*t, devices_, bench_->clock().now(), bench_->clock().sysclk_hz(), w);
      return picture(pictures::draw_timing_diagram(d, width), path);
    } catch (const ArgumentError&) {
      // ArgumentError derives from std::invalid_argument, so this clause must stand before the
      // next one. Without it an error that picture() raised for "path" would be caught below and
      // renamed "window".
      throw;
    } catch (const std::invalid_argument& e) {
      throw ArgumentError("window", e.what());
    }
  }

  Bench& bench() { return *bench_; }
  const std::vector<const bench::Device*>& devices() const { return devices_; }
  const package::RoutinePackage& package() const { return *package_; }

 private:
  // Optional because the folder is worked out in the constructor's body, after the members are
  // initialised. It is filled there before bench_ is made, and package() may rely on it from then
  // on.
  std::optional<package::RoutinePackage> package_;
  std::unique_ptr<Bench> bench_;
  // Plain pointers to the devices attach_device() returned, in the order attached; this class does
  // not delete them.
  std::vector<const bench::Device*> devices_;
  // Null until a device with a panel is attached; image() then falls back to the host's surface.
  const bench::Surface* panel_ = nullptr;
};

// bytes or a bytearray as a string of its bytes.
std::string byte_setting(const char* name, const py::handle& v) {
  // The conversion copies by length, so zero bytes are kept. A str is refused, as it has no bytes
  // until an encoding is chosen.
  if (py::isinstance<py::bytes>(v)) return std::string(py::reinterpret_borrow<py::bytes>(v));
  if (py::isinstance<py::bytearray>(v)) return std::string(py::reinterpret_borrow<py::bytearray>(v));
  throw ArgumentError(name, "expected bytes, not " + type_name(v));
}

// For a method of one or two settings: its arguments bound by name, with the module's errors.
using Args = const py::args&;
using Kwargs = const py::kwargs&;

// The constructor of a type only the module makes: a Record comes from a call, a Device
// from attach().
template <class T>
auto made_by(std::string type, std::string maker) {
  // A factory that always throws. Its return type still has to be a holder of T for py::init to
  // accept it. The two texts are captured by value because the lambda outlives this function, and
  // the empty parameter name leaves the message without a "name: " prefix.
  return [type, maker](Args, Kwargs) -> std::unique_ptr<T> {
    throw ArgumentError("", "an mxr." + type + " comes from " + maker);
  };
}

// Copies the decoded items into new tuples in the order layer, begin, end, text, which Python code
// unpacks by position.
py::list decoded_items(const bench::Device& d) {
  py::list items;
  for (const auto& i : d.decoded()) items.append(py::make_tuple(i.layer, i.begin, i.end, i.text));
  return items;
}

}  // namespace

PYBIND11_MODULE(mxr, m) {
  // Each function's docstring opens with its signature in Python's own text-signature form
  // (help() and inspect.signature() read it); pybind11's would show the (*args, **kwargs)
  // every function takes to check its arguments itself.
  py::options docs;
  // The setting holds for as long as `docs` lives, which is to the end of the module body, so it
  // covers each definition below.
  docs.disable_function_signatures();

  m.doc() =
      "The mx-routines bench from Python: a virtual PIC32MX170 that runs the package's machine\n"
      "code, with the host firmware's services and devices on the pins.\n\n"
      "    import mxr\n"
      "    bench = mxr.Bench()\n"
      "    record = bench.call(\"powerof2\", 10)\n"
      "    record.result   # 1024\n\n"
      "Bench is the chip; call() gives a Record; attach() wires a Device. Bad input raises\n"
      "ArgumentError, a call that stops raises Fault; both are mxr.Error.";
  register_errors(m);

  py::class_<Counted>(m, "Counted", "A counted string of any bytes; a str argument is a counted string of its UTF-8 text.")
      .def(py::init([](Args a, Kwargs k) {
        // A default of nullopt marks `data` as having no default. The length is not checked here,
        // so a longer Counted can be made.
        return Counted{byte_setting("data", bind_arguments("Counted", {{"data", std::nullopt}}, a, k)[0])};
      }), "__init__(self, /, data)\n--\n\ndata: bytes or bytearray, at most 255 of them when passed.")
      .def_property_readonly("data", [](const Counted& c) { return py::bytes(c.data); }, "the text's bytes")
      .def("__eq__", [](const Counted& a, const py::object& b) {
        // The type is tested first because the cast would throw for another type. Comparing with a
        // str or with bytes therefore gives False, even when the bytes agree.
        return py::isinstance<Counted>(b) && a.data == b.cast<const Counted&>().data;
      })
      .def("__repr__", [](const Counted& c) { return "mxr.Counted(" + std::string(py::repr(py::bytes(c.data))) + ")"; });

  py::class_<package::RoutinePackage>(m, "Package", "A routine package folder: its manifest and each routine's checked bytes.")
      .def(py::init([](Args a, Kwargs k) {
        // None becomes the empty text that open_package() reads as the default folder, so
        // Package() and Package(None) do the same.
        return open_package(optional_text("dir", bind_arguments("Package", {{"dir", py::none()}}, a, k)[0]).value_or(""));
      }), "__init__(self, /, dir=None)\n--\n\n"
          "Opens the package in `dir` (default: the one the build wrote, or $MXR_PACKAGE);\n"
          "raises PackageError for a folder that is not a valid package.")
      .def_property_readonly("dir", &package::RoutinePackage::dir, "the package's folder")
      .def_property_readonly(
          "routines",
          [](const package::RoutinePackage& p) {
            // Built anew on each read, so changing the dict in Python does not touch the package.
            py::dict d;
            for (const auto& r : p.routines()) {
              py::list params;
              for (const auto& param : r.params)
                params.append(py::make_tuple(param.name, std::string(package::kind_name(param.kind))));
              d[py::str(r.name)] = params;
            }
            return d;
          },
          "each routine's parameters as (name, kind) pairs, kind one of int, uint, uword, float, bytes")
      .def("code", [](const package::RoutinePackage& p, Args a, Kwargs k) {
        const std::string name = text_setting("name", bind_arguments("code", {{"name", std::nullopt}}, a, k)[0]);
        const package::Routine* r = p.find(name);
        // An unknown name is the caller's mistake and raises ArgumentError, while PackageError is
        // kept for the package itself.
        if (r == nullptr) throw ArgumentError("name", "unknown routine '" + name + "'");
        return bytes_of(p.code(*r));
      }, "code($self, /, name)\n--\n\nThe routine's machine code as the package holds it, as bytes.");

  // The attributes are read-only. They can be read from a Fault's record as well, where `result`
  // is None, so code that handles both must allow for that.
  py::class_<Record>(m, "Record",
                     "What a call did: its result, the values it changed, what it printed and asked of\n"
                     "the host, and its cost. bench.call() returns one; Fault.record holds one up to the stop.")
      .def(py::init(made_by<Record>("Record", "bench.call()")), "Made by bench.call(), not by hand.")
      .def_readonly("routine", &Record::routine, "the routine called")
      .def_readonly("result", &Record::result, "the 64-bit result as an int (signed or not as the routine's is); None when it stopped")
      .def_readonly("changed", &Record::changed, "each value the call changed, by parameter name, in the form it was given")
      .def_readonly("console", &Record::console, "the text the routine printed")
      .def_readonly("host_calls", &Record::host_calls, "each host service call: (cycle, name, argument words, result)")
      .def_readonly("pin_requests", &Record::pin_requests, "each ConfigurePin request: (pin, mode, option)")
      .def_readonly("log", &Record::log,
                    "with call(..., log=True), host calls and SFR accesses in time order:\n"
                    "(cycle, 'call', name, argument words, result) or\n"
                    "(cycle, 'read' or 'write', register, address, value)")
      .def_readonly("log_dropped", &Record::log_dropped, "log entries left out past the log's limit")
      .def_readonly("instructions", &Record::instructions, "instructions retired (0 on the native engine)")
      .def_readonly("cycles", &Record::cycles, "SYSCLK cycles from the call to its return")
      .def_readonly("microseconds", &Record::microseconds, "the cycles as time at the bench's SYSCLK")
      .def_readonly("timing", &Record::timing, "the timing profile the cycles were charged by: 'fast', 'typical,ram_wait=1', ...")
      .def_readonly("spi_sck_hz", &Record::spi_sck_hz, "for a routine that streams on SPI1 (the display routines), the SCK it ran at; else None")
      .def_readonly("settle_cycles", &Record::settle_cycles, "how long the bench ran on after the call for the devices to finish")
      .def_readonly("ticks_served", &Record::ticks_served, "host tick interrupts the call let through")
      .def_readonly("tick_cycles", &Record::tick_cycles, "the cycles the tick's handler took from the call")
      .def_readonly("stack_bytes", &Record::stack_bytes, "the stack the routine reached below sp (emulated engine)")
      .def_readonly("device_lines", &Record::device_lines, "what each device did or saw, as mxr call prints it")
      .def_readonly("load_address", &Record::load_address, "where the emulated engine placed the code; None on the native engine")
      .def("__repr__", [](const Record& r) {
        // The result goes through Python's repr because it is a Python object that may be None,
        // and it then prints as "result=None".
        return "<mxr.Record " + r.routine + " result=" + std::string(py::repr(r.result)) + ", " +
               std::to_string(r.instructions) + " instructions, " + std::to_string(r.cycles) + " cycles>";
      });

  // Registered before LedChain, SpiReceiver and Camera, which name it as their base; pybind11
  // needs a base to be registered first, or the import of the module fails.
  py::class_<bench::Device>(m, "Device", "A device wired to the chip's pins, as bench.attach() returns it.")
      .def(py::init(made_by<bench::Device>("Device", "bench.attach()")), "Made by bench.attach(), not by hand.")
      .def_property_readonly("kind", [](const bench::Device& d) { return std::string(d.kind()); }, "its kind, as attach() takes it")
      .def_property_readonly("wires", [](const bench::Device& d) {
        py::list l;
        for (const auto& w : d.wires()) l.append(py::make_tuple(w.role, w.pin->name()));
        return l;
      }, "(role, pin) for each pin it is wired to")
      .def("report", [](const bench::Device& d) { return d.report(); }, "report($self, /)\n--\n\nWhat it did or saw, a str a line.")
      .def("decoded", &decoded_items,
           "decoded($self, /)\n--\n\nWhat it decoded from its pins, a list of (layer, begin cycle, end cycle, text):\n"
           "('bytes', 1200, 1840, '0xA5'), ...")
      .def("panel", [](const bench::Device& d) -> py::object {
        // Asked on each call, so the array shows the panel as it is now. A device without one
        // gives None, not an empty array.
        if (d.panel() == nullptr) return py::none();
        return image_array(*d.panel());
      }, "panel($self, /)\n--\n\nA display's panel as a numpy array of (height, width, 3) bytes; None for another device.");

  py::class_<bench::LedChain, bench::Device>(m, "LedChain", "A chain of addressable LEDs (kind leds).")
      .def(py::init(made_by<bench::LedChain>("LedChain", "bench.attach()")), "Made by bench.attach(), not by hand.")
      .def_property_readonly("latched", &bench::LedChain::latched, "the 24-bit values of each latch, as received (green first)")
      .def_property_readonly("colours", [](const bench::LedChain& c) {
        py::list latches;
        for (const auto& l : c.latched()) {
          py::list colours;
          // The chain receives green first, and rgb() puts the colour in the usual order: a
          // latched 0x800001 is green 0x80, red 0x00, blue 0x01 and reads as 0x008001.
          for (uint32_t v : l) colours.append(bench::LedChain::rgb(v));
          latches.append(colours);
        }
        return latches;
      }, "the colours each latch shows, 0xRRGGBB")
      .def_property_readonly("violations", [](const bench::LedChain& c) {
        py::list l;
        for (const auto& v : c.violations()) l.append(v.what());
        return l;
      }, "each pulse that broke the chain's timing, in words")
      .def("picture", [](const bench::LedChain& c, Args a, Kwargs k) {
        const auto path = optional_text("path", bind_arguments("picture", {{"path", py::none()}}, a, k)[0]);
        return picture(pictures::draw_led_strip(c), path);
      }, "picture($self, /, path=None)\n--\n\n"
         "The latched colours as a strip of LEDs: PNG bytes, or written to a .png or .svg file.");

  py::class_<bench::SpiReceiver, bench::Device>(m, "SpiReceiver", "A receive-only SPI device (kind spi).")
      .def(py::init(made_by<bench::SpiReceiver>("SpiReceiver", "bench.attach()")), "Made by bench.attach(), not by hand.")
      .def_property_readonly("bits", &bench::SpiReceiver::bits, "the bits received, in order")
      .def_property_readonly("bytes", [](const bench::SpiReceiver& r) { return bytes_of(r.bytes()); }, "the whole bytes received");

  py::class_<bench::Camera, bench::Device>(m, "Camera", "A parallel camera (kind camera).")
      .def(py::init(made_by<bench::Camera>("Camera", "bench.attach()")), "Made by bench.attach(), not by hand.")
      .def("frame_image", [](const bench::Camera& c, Args a, Kwargs k) -> py::object {
        // The whole uint64_t range is accepted, so a negative frame raises ArgumentError, while a
        // number with no image to show gives None below.
        const auto frame = setting("frame", bind_arguments("frame_image", {{"frame", std::nullopt}}, a, k)[0], 0, UINT64_MAX);
        const auto image = c.frame_image(frame);
        if (!image) return py::none();
        return image_array(*image);
      }, "frame_image($self, /, frame)\n--\n\nThe image frame number `frame` shows, as a numpy array of (height, width, 3)\nbytes; None before that frame.")
      .def_property_readonly("last_frame_shown", &bench::Camera::last_frame_shown, "the number of the frame it showed last")
      .def("capture_picture", [](const bench::Camera& c, Args a, Kwargs k) -> py::object {
        const auto v = bind_arguments("capture_picture", {{"area", std::nullopt}, {"path", py::none()}}, a, k);
        const std::string s = byte_setting("area", v[0]);
        const auto path = optional_text("path", v[1]);
        // The area arrives as a string of char, and the copy turns it into the unsigned bytes that
        // camera_order() is given before the drawing.
        const std::vector<uint8_t> bytes(s.begin(), s.end());
        return picture(pictures::draw_camera_capture(c, pictures::camera_order(bytes)), path);
      }, "capture_picture($self, /, area, path=None)\n--\n\n"
         "ReadCamera's byte area drawn as the image it holds beside the camera's frame: PNG\n"
         "bytes, or written to a .png or .svg file.");

  py::class_<PyBench>(m, "Bench",
                      "A virtual PIC32MX170 (28- or 44-pin) with the host firmware's services, running the\n"
                      "package's machine code (engine='emulated') or the routines compiled for this computer\n"
                      "(engine='native'). Every level change of the pins is traced from the start.\n\n"
                      "    bench = mxr.Bench(timing='typical')\n"
                      "    leds = bench.attach('leds', pin='RB5', count=3)\n"
                      "    record = bench.call('Pulses', 3, 1, 5, [0x00FF00, 0x800001, 0x0000FF], bytes(72))\n"
                      "    leds.colours     # [[0xFF0000, 0x008001, 0x0000FF]]")
      .def(py::init([](Args a, Kwargs k) {
        // The order of this list is the contract with the line below: v[0] to v[11] go to the
        // constructor by position, so a new setting must be added at the same place in both and in
        // the signature text. The defaults are made on each call, so the empty options dict is not
        // shared between benches.
        const auto v = bind_arguments("Bench",
                                      {{"package", py::none()}, {"pins", py::int_(28)}, {"engine", py::str("emulated")},
                                       {"sysclk_mhz", py::int_(40)}, {"pbdiv", py::int_(1)}, {"limit", py::none()},
                                       {"seed", py::none()}, {"options", py::dict()}, {"resolution", py::none()},
                                       {"background", py::none()}, {"timing", py::none()}, {"trace", py::bool_(true)}},
                                      a, k);
        return std::make_unique<PyBench>(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]);
      }),
           "__init__(self, /, package=None, pins=28, engine='emulated', sysclk_mhz=40, pbdiv=1, limit=None, "
           "seed=None, options={}, resolution=None, background=None, timing=None, trace=True)\n--\n\n"
           "package     a Package or its folder (default: the build's, or $MXR_PACKAGE)\n"
           "pins        28 or 44\n"
           "engine      'emulated' (the package's machine code) or 'native'\n"
           "sysclk_mhz  SYSCLK in MHz, up to 50; pbdiv the peripheral bus divider, 1, 2, 4 or 8\n"
           "limit       instructions a call may retire before it counts as hung (emulated)\n"
           "seed        of the load address (emulated)\n"
           "options     option record members LCD_CD, LCD_CS, DISPLAY_ORIENTATION: {'LCD_CD': 17}\n"
           "resolution  (width, height) of the host's display; background its colour 0xRRGGBB\n"
           "timing      the cycle model's profile: 'fast' (the default), 'typical' or 'slow',\n"
           "            or one with changes, 'typical,ram_wait=1'\n"
           "trace       False to record no trace\n\n"
           "Bad settings raise ArgumentError naming the setting.")
      .def("attach", &PyBench::attach, py::return_value_policy::reference_internal,
           "attach($self, kind, /, *items, **settings)\n--\n\n"
           "Wires a device to the pins and returns it (a Device): bench.attach('leds', pin='RB5',\n"
           "count=2), or the command line's text, bench.attach('leds:pin=RB5,count=2'). Kinds and\n"
           "settings as `mxr call --device` takes them (docs/cli.md); a bad one raises ArgumentError.")
      .def("call", &PyBench::call,
           "call($self, routine, /, *values, log=False, timing=None)\n--\n\n"
           "Calls the routine and returns its Record. One Python value per parameter:\n"
           "  int            a host integer, -2**63 to 2**64 - 1 (numpy's integers too)\n"
           "  list of ints   an integer array (element 0 is passed), or a tuple or numpy array\n"
           "  float          a single-precision float\n"
           "  str, Counted   a counted string of at most 255 bytes (a str's UTF-8 text)\n"
           "  bytes          a byte area\n"
           "log=True records host calls and SFR accesses in Record.log; timing charges this call\n"
           "by another timing profile than the bench's ('slow', 'typical,ram_wait=1').\n\n"
           "A value of the wrong type or one that does not fit raises ArgumentError naming the\n"
           "parameter; a call that stops raises Fault with the record so far.")
      .def("edges", [](PyBench& b, Args a, Kwargs k) { return b.edges(bind_arguments("edges", {{"pin", py::none()}}, a, k)[0]); },
           "edges($self, /, pin=None)\n--\n\n"
           "The trace: a pin's level changes as (cycle, level) pairs, edges('RB5'), or a dict of\n"
           "every pin that changed.")
      .def("panel", [](const PyBench& b) { return image_array(b.image()); },
           "panel($self, /)\n--\n\n"
           "The display after the calls (an attached display controller's panel, else the host's\n"
           "drawing surface) as a numpy array of (height, width, 3) bytes.")
      .def("panel_png", [](const PyBench& b) { return bytes_of(pictures::png_bytes(pictures::draw_surface(b.image()))); },
           "panel_png($self, /)\n--\n\nThe display as panel() has it, as PNG bytes.")
      .def("timing_diagram", [](PyBench& b, Args a, Kwargs k) {
        // Binds names and defaults only; types and ranges are checked in
        // PyBench::timing_diagram(), after it has made sure there is a trace.
        const auto v = bind_arguments("timing_diagram", {{"path", py::none()}, {"window", py::none()}, {"width", py::int_(1400)}}, a, k);
        return b.timing_diagram(v[0], v[1], v[2]);
      },
           "timing_diagram($self, /, path=None, window=None, width=1400)\n--\n\n"
           "The trace so far with what the devices decoded: PNG bytes, or written to a .png or\n"
           "an .svg file. window=(start_us, end_us) from the trace's start, either end None;\n"
           "width in pixels, 400 to 20000.")
      .def_property_readonly("devices", [](const py::object& self) {
        // Takes `self` as a Python object because the cast needs it as the parent:
        // reference_internal keeps the Bench alive while a returned Device is in use and leaves
        // Python without ownership of the device. The list is new on each read, so changing it
        // detaches nothing.
        py::list l;
        for (const bench::Device* d : self.cast<const PyBench&>().devices())
          l.append(py::cast(d, py::return_value_policy::reference_internal, self));
        return l;
      }, "the devices attached, in order")
      .def_property_readonly("timing", [](PyBench& b) { return b.bench().timing().describe(); },
                             "the timing profile's parameters, name=value each")
      .def_property_readonly("sysclk_hz", [](PyBench& b) { return b.bench().clock().sysclk_hz(); }, "SYSCLK in Hz")
      .def_property_readonly("cycle", [](PyBench& b) { return b.bench().clock().now(); }, "the chip's time in SYSCLK cycles")
      .def_property_readonly("console", [](PyBench& b) { return b.bench().host().console(); }, "everything printed so far")
      .def_property_readonly("package", &PyBench::package, py::return_value_policy::reference_internal, "the Package it runs");
}

}  // namespace mxr::python

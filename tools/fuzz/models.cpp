/*
 * Finds a routine's description or, from its parameter kinds alone, builds a model whose generator
 * draws one argument per kind.
 */
#include "tools/fuzz/models.hpp"

#include "routines/description/draws.hpp"

namespace mxr::fuzz {

const Model* find_model(const std::string& routine) { return describe::find(routine); }

Model generic_model(const std::string& routine, const std::vector<std::string>& kinds) {
  Model m;
  m.routine = routine;
  m.instruction_limit = 2'000'000;
  // The kinds are captured by value because the generator lives on in the returned model, after
  // the parameter's reference may be gone.
  m.generate = [kinds](Gen& g, Case& c) {
    for (const std::string& kind : kinds) {
      if (kind == "float") c.args.push_back(float_value(g.any_float(), true));
      else if (kind == "bytes") {
        const auto length = static_cast<uint8_t>(g.small(255));
        c.args.push_back(counted(length, describe::random_bytes(g, 255), true));
      } else {
        std::vector<int64_t> v(static_cast<size_t>(1 + g.small(16)));
        for (auto& x : v) x = g.any_int();
        c.args.push_back(int_array(v, true));
      }
    }
    c.cross("no data model known to the driver", {});
  };
  return m;
}

}  // namespace mxr::fuzz

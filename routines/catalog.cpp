/*
 * Builds the routine table from the routines' own prototypes. Each MXR_ROUTINE entry of the
 * included list becomes a Describe call, which takes parameter kinds and the result's signedness
 * from the function's type and the parameter names from the entry. Lookups then read that constant
 * table.
 */
#include "routines/catalog.hpp"

#include "routines/families.hpp"

namespace mxr::catalog {

namespace {

template <class P>
constexpr Kind kind_of() {
  if constexpr (__is_same(P, long long int*)) return Kind::Int;
  else if constexpr (__is_same(P, long long unsigned int*)) return Kind::Uint;
  else if constexpr (__is_same(P, unsigned int*)) return Kind::Uword;
  else if constexpr (__is_same(P, float*)) return Kind::Float;
  else {
    static_assert(__is_same(P, unsigned char*) || __is_same(P, char*),
                  "a routine parameter is the address of a host value of a known kind");
    return Kind::Bytes;
  }
}

template <class Sig>
struct Describe;

template <class R, class... P>
struct Describe<R (*)(P...)> {
  static_assert(__is_same(R, long long int) || __is_same(R, long long unsigned int),
                "a routine returns one 64-bit integer");
  template <class... Names>
  static Routine make(const char* family, const char* name, Names... names) {
    static_assert(sizeof...(Names) == sizeof...(P), "one name per parameter");
    // Both packs expand in step, so the nth name gets the nth parameter's kind.
    return Routine{{name, {Param{names, kind_of<P>()}...}, __is_same(R, long long int)}, family};
  }
};

// The trailing comma separates the entries of kRoutines; __VA_OPT__ drops the inner one for a
// routine without parameters.
#define MXR_ROUTINE(family, name, ...) \
  Describe<decltype(&name)>::make(#family, #name __VA_OPT__(, ) __VA_ARGS__),

const std::vector<Routine> kRoutines{
#include "routines/catalog_entries.inc"
};

}  // namespace

const std::vector<Routine>& routines() { return kRoutines; }

const Routine* find(std::string_view name) {
  for (const auto& r : kRoutines)
    if (r.name == name) return &r;
  return nullptr;
}

}  // namespace mxr::catalog

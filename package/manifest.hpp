// The manifest of a routine package: what each routine is called, which host values it
// takes, how it forms its result and where its bytes are. The schema (field names, the
// kinds, the chip and the calling convention a package is built for) is written here
// and in manifest.cpp only; the package writer and every reader go through them.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mxr::package {

inline constexpr int kFormat = 1;
inline constexpr std::string_view kChip = "PIC32MX170F256";
inline constexpr std::string_view kAbi = "o32-soft-float";
inline constexpr std::string_view kManifestFile = "manifest.json";

// The most parameters a routine may take: a call passes one argument word per parameter
// (O32: four in registers, the rest in the caller's stack frame), and the engines keep
// room for this many.
inline constexpr size_t kMaxParams = 32;

// What a parameter's address points at: a 64-bit signed or unsigned integer, an integer
// read as its low 32-bit word, an IEEE-754 single, or bytes (a counted string, a string
// array or a byte area).
enum class Kind { Int, Uint, Uword, Float, Bytes };

std::string_view kind_name(Kind kind);
std::optional<Kind> kind_named(std::string_view name);

struct Param {
  std::string name;
  Kind kind;
};

// How a routine is called: the same for a packaged routine and a compiled-in one.
struct Signature {
  std::string name;
  std::vector<Param> params;  // in calling order
  bool result_signed = true;  // a 32-bit result sign-extended (or zero-extended)
};

// A routine as the manifest lists it.
struct Routine : Signature {
  std::string file;    // relative to the package folder
  uint32_t size = 0;   // of the file, in bytes
  std::string sha256;  // of the file, lowercase hex
  uint32_t entry = 0;  // byte offset of the entry point in the file
};

// A package that cannot be used, with a message that names the package folder and,
// where they apply, the routine and the manifest field.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Where in a package a fault lies, for the messages of Error.
struct Place {
  std::string dir;
  std::string routine;  // empty: the manifest as a whole

  [[noreturn]] void refuse(const std::string& field, const std::string& why) const;
};

// The manifest's text for these routines.
std::string manifest_text(const std::vector<Routine>& routines);

// The routines of a manifest's text, every field checked against the schema (the files
// themselves are not looked at); throws Error naming dir, the routine and the field.
std::vector<Routine> parse_manifest(std::string_view text, const std::string& dir);

}  // namespace mxr::package

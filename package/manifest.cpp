#include "package/manifest.hpp"

#include <filesystem>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

namespace mxr::package {

namespace {

using Json = nlohmann::ordered_json;

// Both kind_name and kind_named search this table, so a new Kind needs an entry here, and its name
// in kKindList for the error message.
constexpr std::pair<Kind, std::string_view> kKinds[] = {{Kind::Int, "int"},
                                                        {Kind::Uint, "uint"},
                                                        {Kind::Uword, "uword"},
                                                        {Kind::Float, "float"},
                                                        {Kind::Bytes, "bytes"}};

constexpr const char* kKindList = "int, uint, uword, float or bytes";

// A value as the manifest holds it, cut short when long.
std::string shown(const Json& value) {
  std::string text = value.dump();
  // 37 characters plus three dots make 40, the longest text returned uncut.
  return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

bool is_identifier(std::string_view s) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (s.empty() || !letter(s[0])) return false;
  for (char c : s)
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

// Uppercase is refused because RoutinePackage::code compares the digest as text with the lowercase
// output of sha256_hex.
bool is_digest(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// The fields of one JSON object of the manifest, read with their types checked.
struct Fields {
  const Json& object;
  const Place& place;
  std::string prefix;  // the object's own path, "params[2]." for a parameter

  const Json& at(const char* key) const {
    const auto it = object.find(key);
    // refuse never returns, so the dereference below only happens for a key that was found.
    if (it == object.end()) place.refuse(prefix + key, "missing");
    return *it;
  }
  std::string text(const char* key) const {
    const Json& v = at(key);
    if (!v.is_string()) place.refuse(prefix + key, "expected a string, found " + shown(v));
    return v.get<std::string>();
  }
  uint32_t number(const char* key) const {
    const Json& v = at(key);
    // The parser stores a whole number without a sign as unsigned, so -1 and 4.0 fail the first
    // test. Reading 64 bits before comparing keeps 4294967296 from wrapping to 0 and passing.
    if (!v.is_number_unsigned() || v.get<uint64_t>() > std::numeric_limits<uint32_t>::max())
      place.refuse(prefix + key, "expected a whole number from 0 to 4294967295, found " + shown(v));
    return v.get<uint32_t>();
  }
  const Json& array(const char* key) const {
    const Json& v = at(key);
    if (!v.is_array()) place.refuse(prefix + key, "expected an array, found " + shown(v));
    return v;
  }
  std::string name(const char* key) const {
    std::string s = text(key);
    if (!is_identifier(s))
      place.refuse(prefix + key,
                   "\"" + s + "\" is no name (letters, digits and _, not a digit first)");
    return s;
  }
};

Fields object_fields(const Json& value, const Place& place, const std::string& path) {
  if (!value.is_object()) place.refuse(path, "expected an object, found " + shown(value));
  // The dot is added here so that the getters can append a bare key: path params[2] and key kind
  // give params[2].kind.
  return Fields{value, place, path.empty() ? "" : path + "."};
}

// A file named relative to the package folder that stays inside it, as far as the name
// shows; links are followed when the file is read.
std::string relative_file(const Fields& r) {
  const std::string file = r.text("file");
  const std::filesystem::path path(file);
  if (file.empty()) r.place.refuse("file", "empty");
  // Joining an absolute path to the folder with / would drop the folder, so such a name is
  // refused.
  if (path.has_root_path())
    r.place.refuse("file", "\"" + file + "\" is not relative to the package folder");
  // Compares whole components: a..b.bin passes, while bin/../x.bin is refused although it would
  // end up inside the folder.
  for (const auto& part : path)
    if (part == "..") r.place.refuse("file", "\"" + file + "\" leaves the package folder");
  return file;
}

std::vector<Param> params_of(const Fields& r) {
  std::vector<Param> params;
  const Json& list = r.array("params");
  if (list.size() > kMaxParams)
    r.place.refuse("params", std::to_string(list.size()) + " parameters, more than the " +
                                 std::to_string(kMaxParams) + " a call can pass");
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string path = "params[" + std::to_string(i) + "]";
    const Fields p = object_fields(list[i], r.place, path);
    const std::string name = p.name("name");
    // A linear search is enough, as the list holds at most kMaxParams entries by now.
    for (const Param& earlier : params)
      if (earlier.name == name) r.place.refuse(path + ".name", "a second parameter named " + name);
    const std::string kind = p.text("kind");
    const auto k = kind_named(kind);
    if (!k) r.place.refuse(path + ".kind", "unknown kind \"" + kind + "\" (" + kKindList + ")");
    params.push_back({name, *k});
  }
  return params;
}

Routine routine_of(const Json& value, const Place& place) {
  const Fields r = object_fields(value, place, "");
  Routine routine;
  routine.name = r.name("name");
  routine.file = relative_file(r);
  routine.size = r.number("size");
  // An instruction takes 4 bytes, so 0 and 6 are refused and 8 passes.
  if (routine.size == 0 || routine.size % 4 != 0)
    place.refuse("size",
                 std::to_string(routine.size) + " bytes are no whole number of instructions");
  routine.sha256 = r.text("sha256");
  if (!is_digest(routine.sha256)) place.refuse("sha256", "expected 64 lowercase hex digits");
  routine.entry = r.number("entry");
  // With size 12 the entries 0, 4 and 8 pass, 12 is refused here and 6 by the next check.
  if (routine.entry >= routine.size)
    place.refuse("entry", std::to_string(routine.entry) + " lies outside the " +
                              std::to_string(routine.size) + " bytes of code");
  if (routine.entry % 4 != 0)
    place.refuse("entry", std::to_string(routine.entry) + " is not on an instruction boundary");
  routine.params = params_of(r);
  const std::string result = r.text("result");
  if (result != "signed" && result != "unsigned")
    place.refuse("result", "unknown result \"" + result + "\" (signed or unsigned)");
  routine.result_signed = result == "signed";
  return routine;
}

// The routine at index i as messages name it: by its name when it has one.
std::string routine_label(const Json& value, size_t i) {
  // Runs before the element is checked, so it must cope with any JSON type. On a const value
  // operator[] needs the key to exist, hence contains first.
  if (value.is_object() && value.contains("name") && value["name"].is_string())
    return value["name"].get<std::string>();
  return "routines[" + std::to_string(i) + "]";
}

void expect_text(const Fields& top, const char* key, std::string_view expected, const char* what) {
  const std::string value = top.text(key);
  if (value != expected)
    top.place.refuse(
        key, std::string("unknown ") + what + " \"" + value + "\" (" + std::string(expected) + ")");
}

}  // namespace

std::string_view kind_name(Kind kind) {
  for (const auto& [k, name] : kKinds)
    if (k == kind) return name;
  // Reached only by a value outside the enumerators.
  return "?";
}

std::optional<Kind> kind_named(std::string_view name) {
  for (const auto& [k, n] : kKinds)
    if (n == name) return k;
  return std::nullopt;
}

void Place::refuse(const std::string& field, const std::string& why) const {
  // Empty parts are left out. With all set, a message reads: package out, routine npins, field
  // size: 6 bytes are no whole number of instructions.
  std::string message = "package " + dir;
  if (!routine.empty()) message += ", routine " + routine;
  if (!field.empty()) message += ", field " + field;
  throw Error(message + ": " + why);
}

std::string manifest_text(const std::vector<Routine>& routines) {
  // ordered_json keeps the fields in the order they are inserted here.
  Json manifest{{"format", kFormat},
                {"chip", std::string(kChip)},
                {"abi", std::string(kAbi)},
                {"routines", Json::array()}};
  for (const Routine& r : routines) {
    // Starting from an explicit array makes a routine without parameters write [] and not null,
    // which params_of would refuse.
    Json params = Json::array();
    for (const Param& p : r.params)
      params.push_back({{"name", p.name}, {"kind", kind_name(p.kind)}});
    manifest["routines"].push_back({{"name", r.name},
                                    {"file", r.file},
                                    {"size", r.size},
                                    {"sha256", r.sha256},
                                    {"entry", r.entry},
                                    {"params", params},
                                    {"result", r.result_signed ? "signed" : "unsigned"}});
  }
  return manifest.dump(2) + "\n";
}

std::vector<Routine> parse_manifest(std::string_view text, const std::string& dir) {
  const Place package{dir, ""};
  Json manifest;
  try {
    manifest = Json::parse(text);
  } catch (const Json::exception& e) {  // a syntax error, or a number no double holds
    package.refuse("", std::string(kManifestFile) + " is no JSON: " + e.what());
  }
  const Fields top = object_fields(manifest, package, "");
  const Json& format = top.at("format");
  // Compared as JSON values, so the string "1" is refused here without a separate type check.
  if (format != kFormat) package.refuse("format", "unknown format " + shown(format) + " (1)");
  expect_text(top, "chip", kChip, "chip");
  expect_text(top, "abi", kAbi, "abi");

  std::vector<Routine> routines;
  std::map<std::string, size_t> index_of;
  const Json& list = top.array("routines");
  for (size_t i = 0; i < list.size(); ++i) {
    const Place place{dir, routine_label(list[i], i)};
    Routine r = routine_of(list[i], place);
    // emplace leaves an existing entry alone, so on a duplicate it->second is the index of the
    // first routine with that name.
    if (const auto [it, added] = index_of.emplace(r.name, i); !added)
      place.refuse("name", "a second routine named " + r.name + " (routines[" + std::to_string(i) +
                               "]; the first is routines[" + std::to_string(it->second) + "])");
    routines.push_back(std::move(r));
  }
  return routines;
}

}  // namespace mxr::package

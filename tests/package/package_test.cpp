// The shipped package agrees with the routines' prototypes and with its own digests; a
// package is read from its manifest alone, and a damaged one is refused with a message
// that says where the damage is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "bench/bench.hpp"
#include "routines/catalog.hpp"
#include "bench/engines/emulated.hpp"
#include "bench/engines/native.hpp"
#include "package/routine_package.hpp"
#include "tests/support/package_copy.hpp"

namespace mxr::package {
namespace {

// Equal counts together with a lookup of each catalog name tie the two lists to each other, so a
// routine added on one side alone fails here. Shapes are then compared field by field, and the
// parameters by position, since a call passes its arguments in that order.
TEST(Package, ManifestListsEveryRoutineWithItsShape) {
  const auto package = RoutinePackage::load(RoutinePackage::default_dir());
  ASSERT_EQ(package.routines().size(), catalog::routines().size());
  for (const catalog::Routine& r : catalog::routines()) {
    // Null means the manifest has no such routine; the assertion ends the test before the pointer
    // is used.
    const Routine* p = package.find(r.name);
    ASSERT_NE(p, nullptr) << r.name;
    EXPECT_EQ(p->file, "bin/" + r.name + ".bin");
    EXPECT_EQ(p->entry, 0u);
    EXPECT_EQ(p->result_signed, r.result_signed) << r.name;
    // The loop below indexes the package's parameters by the catalog's count, so unequal lengths
    // must stop the test first.
    ASSERT_EQ(p->params.size(), r.params.size()) << r.name;
    for (size_t i = 0; i < r.params.size(); ++i) {
      EXPECT_EQ(p->params[i].name, r.params[i].name);
      EXPECT_EQ(p->params[i].kind, r.params[i].kind);
    }
    const auto code = package.code(*p);  // checks size and digest
    EXPECT_GT(code.size(), 0u);
    // The code is MIPS, whose 32-bit instructions take four bytes each, so a remainder would mean
    // a cut instruction.
    EXPECT_EQ(code.size() % 4, 0u);
  }
}

TEST(Package, FrameRoutinesHaveTheirKinds) {
  const auto package = RoutinePackage::load(RoutinePackage::default_dir());
  const Routine* intconv = package.find("intconv");
  ASSERT_NE(intconv, nullptr);
  EXPECT_FALSE(intconv->result_signed);
  // The kinds are compared through their names, which pins the spelling as well as the kind.
  EXPECT_EQ(kind_name(intconv->params[0].kind), "bytes");
  EXPECT_EQ(kind_name(intconv->params[1].kind), "uword");
  EXPECT_EQ(kind_name(package.find("tvals")->params[0].kind), "float");
  EXPECT_EQ(kind_name(package.find("tvals")->params[1].kind), "int");
}

TEST(Package, ACorruptedRoutineIsRefused) {
  auto package = RoutinePackage::load(RoutinePackage::default_dir());
  // This is a copy, so the loaded package keeps its own digest and only the routine passed to
  // code() carries the altered one.
  Routine tampered = *package.find("npins");
  // Whatever the first digit is, it changes: a leading 0 becomes 1 and anything else becomes 0, so
  // "a3..." turns into "03...". The file's bytes stay as they were; only the digest they are held
  // against differs.
  tampered.sha256[0] = tampered.sha256[0] == '0' ? '1' : '0';
  EXPECT_THROW(package.code(tampered), std::runtime_error);
  EXPECT_THROW(RoutinePackage::load("/nonexistent"), std::runtime_error);
}

TEST(Package, ARoutineTheBuildDoesNotKnowIsCalledAsItsManifestSays) {
  test::PackageCopy copy;
  // The new entry takes its code from powerof2 but has a name of its own, so nothing but the
  // manifest in the copied folder can supply its parameters and result type.
  copy.add_routine("twopower", "powerof2", {{{"name", "exponent"}, {"kind", "uword"}}}, "unsigned");

  const auto package = RoutinePackage::load(copy.dir());
  const Routine* added = package.find("twopower");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->params.at(0).name, "exponent");

  bench::EmulatedOptions options;
  // The emulated engine has to be pointed at the copy, because that is the folder whose manifest
  // lists twopower.
  options.package_dir = copy.dir();
  bench::Bench b(bench::Pinout::Pin28, std::make_unique<bench::EmulatedEngine>(options));
  // 2 to the power of 10 is 1024, which shows that powerof2's code runs under the added name.
  EXPECT_EQ(b.call("twopower", {b.new_int(10)}).value, 1024u);
  EXPECT_THROW(b.call("twopower"), std::invalid_argument);  // one parameter, as listed

  // This engine is given no package folder, and the same call with the same argument is refused:
  // an entry added to a manifest does not reach it.
  bench::Bench native(bench::Pinout::Pin28, std::make_unique<bench::NativeEngine>());
  EXPECT_THROW(native.call("twopower", {native.new_int(10)}), std::invalid_argument);
}

using Copy = test::PackageCopy;
using Json = nlohmann::json;

// One damage to a manifest and where the refusal must place it.
struct Damage {
  const char* what;
  // Receives the copy as well as the routine, because some damages sit at the manifest's top level
  // or in the folder itself. The routine is a reference into the copy's manifest, so edits land in
  // what save() writes.
  std::function<void(Copy&, Json& routine)> apply;
  // False for chip, abi and format, where the message goes straight from the folder to the field.
  bool in_routine;    // the message names the damaged routine
  // May be a path into the routine, such as params[0].kind.
  const char* field;  // the field it names
  // Looked for anywhere in the message, while the place has to stand at its very start.
  const char* why;    // part of the reason
};

// Each row is applied to powerof2 in a fresh copy, so rows are independent and their order is
// free. Boundary values are chosen on purpose: an entry equal to the size is the first offset past
// the code, and an entry of 2 lies inside the code but is no multiple of 4.
const Damage kDamages[] = {
    {"path traversal", [](Copy&, Json& r) { r["file"] = "../powerof2.bin"; }, true, "file",
     "leaves the package folder"},
    {"absolute path", [](Copy&, Json& r) { r["file"] = "/etc/hostname"; }, true, "file",
     "not relative"},
    {"link out of the folder",
     [](Copy& c, Json& r) {  // to the same bytes, in the shipped package
       // The target holds the routine's shipped bytes, so size and digest give no ground for
       // refusal and only the target's location does.
       std::filesystem::create_symlink(RoutinePackage::default_dir() + "/bin/powerof2.bin",
                                       c.path("bin/link.bin"));
       // The path is relative and has no parent step, so its text alone looks acceptable; the link
       // has to be resolved to notice where it leads.
       r["file"] = "bin/link.bin";
     },
     true, "file", "leads out of the package folder"},
    {"missing file", [](Copy&, Json& r) { r["file"] = "bin/nosuch.bin"; }, true, "file", "no file"},
    {"unknown kind", [](Copy&, Json& r) { r["params"][0]["kind"] = "long"; }, true,
     "params[0].kind", "unknown kind \"long\""},
    {"unknown result", [](Copy&, Json& r) { r["result"] = "maybe"; }, true, "result",
     "unknown result"},
    {"unknown chip", [](Copy& c, Json&) { c.manifest()["chip"] = "PIC32MX270F256"; }, false, "chip",
     "unknown chip"},
    {"unknown abi", [](Copy& c, Json&) { c.manifest()["abi"] = "n32"; }, false, "abi",
     "unknown abi"},
    {"unknown format", [](Copy& c, Json&) { c.manifest()["format"] = 2; }, false, "format",
     "unknown format"},
    {"duplicate name", [](Copy& c, Json& r) { r["name"] = c.manifest()["routines"][0]["name"]; },
     true, "name", "a second routine named"},
    {"duplicate parameter", [](Copy&, Json& r) { r["params"].push_back(r["params"][0]); }, true,
     "params[1].name", "a second parameter named"},
    {"no name", [](Copy&, Json& r) { r["name"] = "two power"; }, true, "name", "is no name"},
    {"entry past the code", [](Copy&, Json& r) { r["entry"] = r["size"]; }, true, "entry",
     "outside the"},
    {"entry inside an instruction", [](Copy&, Json& r) { r["entry"] = 2; }, true, "entry",
     "instruction boundary"},
    {"size the file does not have", [](Copy&, Json& r) { r["size"] = r["size"].get<int>() + 4; },
     true, "size", "the manifest says"},
    {"size as text", [](Copy&, Json& r) { r["size"] = "108"; }, true, "size",
     "expected a whole number"},
    {"digest of other bytes",
     [](Copy& c, Json& r) { r["sha256"] = c.manifest()["routines"][0]["sha256"]; }, true, "sha256",
     "differs"},
    {"missing field", [](Copy&, Json& r) { r.erase("params"); }, true, "params", "missing"},
    {"more parameters than a call passes",
     [](Copy&, Json& r) {
       // Counting up to and including kMaxParams leaves kMaxParams + 1 parameters, one beyond the
       // limit. The index in the name keeps the added ones distinct, so they do not set off the
       // duplicate check among themselves.
       for (size_t i = r["params"].size(); i <= kMaxParams; ++i)
         r["params"].push_back({{"name", "p" + std::to_string(i)}, {"kind", "int"}});
     },
     true, "params", "more than the"},
};

TEST(Package, ADamagedManifestIsRefusedNamingFolderRoutineAndField) {
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.what);
    test::PackageCopy copy;
    // The undamaged copy has to load, otherwise a later refusal would prove nothing about the
    // damage.
    ASSERT_NO_THROW(RoutinePackage::load(copy.dir()));
    const size_t index = copy.index_of("powerof2");
    d.apply(copy, copy.manifest()["routines"][index]);
    // Until this call the damage exists only in memory, except for changes made to the folder
    // itself, and load() reads from disk.
    copy.save();
    // Read after the damage, because the message uses the name as it now stands: for the row that
    // renames the routine, the place reads "routine two power, field name".
    const auto& damaged = copy.manifest()["routines"][index];
    const std::string place =
        "package " + copy.dir() +
        (d.in_routine ? ", routine " + damaged["name"].get<std::string>() : "") + ", field " +
        d.field + ": ";
    try {
      RoutinePackage::load(copy.dir());
      // Records the failure without leaving the loop, so the remaining damages are still tried.
      ADD_FAILURE() << "the damaged package was read";
    } catch (const Error& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.substr(0, place.size()), place) << message;
      EXPECT_NE(message.find(d.why), std::string::npos) << message;
    }
  }
}

// With unparsable text there is no routine or field to name, so the message carries only the
// folder and the file.
TEST(Package, AManifestThatIsNoJsonIsRefusedNamingTheFolder) {
  // Cut short, and a number beyond any double (which the JSON reader refuses apart).
  for (const char* text : {"{\"format\": 1,", "{\"format\": 2203e0885}"}) {
    SCOPED_TRACE(text);
    test::PackageCopy copy;
    // The temporary stream replaces the manifest and is closed at the end of this statement, so
    // the text is on disk before load() reads it.
    std::ofstream(copy.path(std::string(kManifestFile))) << text;
    try {
      RoutinePackage::load(copy.dir());
      ADD_FAILURE() << "the damaged package was read";
    } catch (const Error& e) {
      // The JSON library reports bad syntax and an out-of-range number with different exception
      // types; both must arrive here as the package's own Error with the same wording.
      EXPECT_NE(std::string(e.what()).find("package " + copy.dir() + ": manifest.json is no JSON"),
                std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace mxr::package

// The shipped package agrees with the routines' prototypes and with its own digests.
#include <gtest/gtest.h>

#include "catalog.hpp"
#include "package/routine_package.hpp"

namespace mxr::bench {
namespace {

TEST(Package, ManifestListsEveryRoutineWithItsShape) {
  const auto package = RoutinePackage::load(RoutinePackage::default_dir());
  ASSERT_EQ(package.routines().size(), catalog::routines().size());
  for (const catalog::Routine& r : catalog::routines()) {
    const PackagedRoutine* p = package.find(r.name);
    ASSERT_NE(p, nullptr) << r.name;
    EXPECT_EQ(p->file, "bin/" + r.name + ".bin");
    EXPECT_EQ(p->entry, 0u);
    EXPECT_EQ(p->result_signed, r.result_signed) << r.name;
    ASSERT_EQ(p->params.size(), r.params.size()) << r.name;
    for (size_t i = 0; i < r.params.size(); ++i) {
      EXPECT_EQ(p->params[i].name, r.params[i].name);
      EXPECT_EQ(p->params[i].kind, catalog::kind_name(r.params[i].kind));
    }
    const auto code = package.code(*p);  // checks size and digest
    EXPECT_GT(code.size(), 0u);
    EXPECT_EQ(code.size() % 4, 0u);
  }
}

TEST(Package, FrameRoutinesHaveTheirKinds) {
  const auto package = RoutinePackage::load(RoutinePackage::default_dir());
  const PackagedRoutine* intconv = package.find("intconv");
  ASSERT_NE(intconv, nullptr);
  EXPECT_FALSE(intconv->result_signed);
  EXPECT_EQ(intconv->params[0].kind, "bytes");
  EXPECT_EQ(intconv->params[1].kind, "uword");
  EXPECT_EQ(package.find("tvals")->params[0].kind, "float");
  EXPECT_EQ(package.find("tvals")->params[1].kind, "int");
}

TEST(Package, ACorruptedRoutineIsRefused) {
  auto package = RoutinePackage::load(RoutinePackage::default_dir());
  PackagedRoutine tampered = *package.find("npins");
  tampered.sha256[0] = tampered.sha256[0] == '0' ? '1' : '0';
  EXPECT_THROW(package.code(tampered), std::runtime_error);
  EXPECT_THROW(RoutinePackage::load("/nonexistent"), std::runtime_error);
}

}  // namespace
}  // namespace mxr::bench

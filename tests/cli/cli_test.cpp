// The mxr command line as a user runs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "support/cli_run.hpp"
#include "support/package_copy.hpp"

namespace {

using mxr::test::CliRun;

CliRun mxr(const std::string& args) { return mxr::test::run_command(std::string(MXR_CLI) + " " + args); }

TEST(Cli, ListShowsEachRoutineWithSizeAndParameters) {
  const CliRun r = mxr("list");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("intconv"), std::string::npos);
  EXPECT_NE(r.out.find("innumber bytes, signednum uword"), std::string::npos) << r.out;
}

TEST(Cli, CallPrintsTheResultAndChangedValues) {
  CliRun r = mxr("call npins");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("result: 28 (0x000000000000001C)"), std::string::npos) << r.out;

  r = mxr("call floattestmulby2 1.5");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("val: 3 (0x40400000)"), std::string::npos) << r.out;

  r = mxr("call intconv x:FF -1");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("result: -1 "), std::string::npos) << r.out;

  r = mxr("call combsort '[3,-1,2]' 3");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("a: [-1 (0xFFFFFFFFFFFFFFFF), 2 (0x0000000000000002), 3 ("),
            std::string::npos)
      << r.out;

  r = mxr("call npins --pin44");
  EXPECT_NE(r.out.find("result: 44 "), std::string::npos) << r.out;
}

TEST(Cli, CallRunsTheMachineCodeByDefaultAndPrintsItsCost) {
  CliRun r = mxr("call intconv x:0102 0");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(
      std::regex_search(r.out, std::regex("cost: [1-9][0-9]* instructions, [1-9][0-9]* cycles")))
      << r.out;

  r = mxr("call intconv x:0102 0 --engine native");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("result: 258 "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("instructions"), std::string::npos) << r.out;
}

TEST(Cli, CostListsEachPackagedRoutineWithTheInstructionsOfItsCall) {
  const CliRun r = mxr("cost");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(std::regex_search(
      r.out, std::regex("\\nintconv +[0-9]+ +[1-9][0-9]* +[1-9][0-9]* +intconv ")))
      << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("\\nnpins +[0-9]+ +[1-9][0-9]* "))) << r.out;
}

TEST(Cli, AnotherPackageIsListedAndCalledFromItsManifest) {
  mxr::test::PackageCopy copy;
  copy.add_routine("twopower", "powerof2", {{{"name", "exponent"}, {"kind", "uword"}}}, "unsigned");
  const std::string package = "--package " + copy.dir() + " ";

  CliRun r = mxr(package + "list");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("\ntwopower +[0-9]+  unsigned +exponent uword\n")))
      << r.out;

  r = mxr(package + "call twopower 10");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("result: 1024 "), std::string::npos) << r.out;

  r = mxr(package + "call twopower");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("mxr: twopower takes 1 arguments, 0 given"), std::string::npos) << r.out;

  copy.manifest()["routines"][copy.index_of("twopower")]["params"][0]["kind"] = "long";
  copy.save();
  for (const char* command : {"list", "call npins", "cost"}) {
    r = mxr(package + command);
    EXPECT_EQ(r.status, 2) << command << ": " << r.out;
    EXPECT_NE(r.out.find("mxr: package " + copy.dir() +
                         ", routine twopower, field params[0].kind: unknown kind \"long\""),
              std::string::npos)
        << command << ": " << r.out;
  }
}

TEST(Cli, BadArgumentsGiveOneLineAndStatus2) {
  for (const char* args : {"call nosuch", "call powerof2", "call powerof2 1 2", "call powerof2 abc",
                           "call floatconv x:1", "call intconv q:12 0", "call intconv x:123 0",
                           "call npins --engine warp", "call combsort [1,,2] 3", "frobnicate"}) {
    const CliRun r = mxr(args);
    EXPECT_EQ(r.status, 2) << args << ": " << r.out;
    EXPECT_NE(r.out.find("mxr"), std::string::npos) << args << ": " << r.out;
  }
}

TEST(Cli, PngSavesTheDisplayAfterTheCall) {
  const std::string path = testing::TempDir() + "cli_test_" + std::to_string(getpid()) + ".png";
  CliRun r = mxr("call Ellipse 20 20 10 5 0xFF0000 0x00FF00 --png " + path);
  ASSERT_EQ(r.status, 0) << r.out;
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::array<unsigned char, 8> magic{};
  EXPECT_EQ(std::fread(magic.data(), 1, magic.size(), f), magic.size());
  std::fclose(f);
  std::remove(path.c_str());
  EXPECT_EQ(magic, (std::array<unsigned char, 8>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));

  r = mxr("call Ellipse 20 20 10 5 1 2 --png /nonexistent-dir/x.png");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("mxr: cannot write /nonexistent-dir/x.png"), std::string::npos) << r.out;
}

TEST(Cli, VoltDrivesAnInputAndPinRequestsAndClocksAreShown) {
  CliRun r = mxr("call readADC 23 0 --volt 23=1.65");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("result: 512 "), std::string::npos) << r.out;  // floor(1024 * 1.65 / 3.3)

  r = mxr("call readADC 23 0 --volt 23=1.65 --volt avdd=3.0 --pin44");
  EXPECT_NE(r.out.find("result: 563 "), std::string::npos) << r.out;

  r = mxr("call readref 0 --volt in13=1.2");
  EXPECT_NE(r.out.find("result: 372 "), std::string::npos) << r.out;

  r = mxr("call clockon 0x18005 --pin44");
  EXPECT_NE(r.out.find("ConfigurePin: pin 42, mode 8, option 0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("pin 42: a 4000000 Hz clock"), std::string::npos) << r.out;

  for (const char* bad : {"--volt 23", "--volt 23=x", "--volt q=1", "--volt in3=1", "--volt 13=1",
                          "--volt inx=1", "--volt 99999999999=1"}) {
    r = mxr(std::string("call readADC 23 0 ") + bad);
    EXPECT_EQ(r.status, 2) << bad << ": " << r.out;
    EXPECT_NE(r.out.find("mxr: --volt"), std::string::npos) << bad << ": " << r.out;
  }
  for (const char* bad : {"--volt inx=1", "--volt 99999999999=1"})
    EXPECT_NE(mxr(std::string("call readADC 23 0 ") + bad).out.find("is no pin number"),
              std::string::npos)
        << bad;
}

TEST(Cli, DevicesClocksAndATraceThatSigrokReads) {
  const std::string path = testing::TempDir() + "cli_test_" + std::to_string(getpid()) + ".vcd";
  // A pattern on RB7 during a readADC call (about 0.9 ms), at 48 MHz.
  CliRun r = mxr("call readADC 23 0 --sysclk 48 --device analog:pin=RB12,volts=1.65 "
                 "--device pattern:pin=RB7,1@0us,0@100us,1@250us --vcd " + path);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("result: 512 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("vcd: " + path + " (2 level changes)"), std::string::npos) << r.out;
  if (mxr::test::run_command("sigrok-cli --version").status != 0) {
    std::remove(path.c_str());
    GTEST_SKIP() << "sigrok-cli is not installed (scripts/setup installs it); skipped";
  }
  const CliRun decoded = mxr::test::run_command("sigrok-cli -i " + path + " -I vcd -O vcd");
  std::remove(path.c_str());
  ASSERT_EQ(decoded.status, 0) << decoded.out;
  EXPECT_NE(decoded.out.find("$var wire 1 ! RB7 $end"), std::string::npos) << decoded.out;
  EXPECT_NE(decoded.out.find("#0 1!"), std::string::npos) << decoded.out;
  EXPECT_NE(decoded.out.find("#100000 0!"), std::string::npos) << decoded.out;
  EXPECT_NE(decoded.out.find("#250000 1!"), std::string::npos) << decoded.out;

  for (const char* bad : {"--device nosuch:pin=RB7", "--device level:pin=RC3,level=1", "--device level:pin=RB7",
                          "--device level:pin=RB7,level=2", "--device pattern:pin=RB7,1@5", "--device pattern:pin=RB7",
                          "--device level:pin=RB7,level=1,speed=3", "--sysclk 51", "--sysclk 0", "--pbdiv 3",
                          "--vcd /nonexistent-dir/x.vcd", "--device nec:pin=RB5,frame=odd",
                          "--device nec:pin=RB5,bytes=04FB08", "--device nec:pin=RB5,into=9ms",
                          "--device ps2:clk=RB8,data=RB7,khz=20", "--device ps2:clk=RB8,bytes=1C",
                          "--device leds:pin=RB5,t0h=300", "--device dht11:pin=RB5,fault=wet",
                          "--device spi:clk=RB6,data=RB5,mode=4"}) {
    r = mxr(std::string("call npins ") + bad);
    EXPECT_EQ(r.status, 2) << bad << ": " << r.out;
    EXPECT_EQ(r.out.rfind("mxr: ", 0), 0u) << bad << ": " << r.out;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << bad << ": " << r.out;  // one line
  }
}

// The call starts when the devices are ready and the bench runs on while they finish: an LED
// chain prints the colours it latched after Pulses, and the trace holds the train.
TEST(Cli, AnLedChainPrintsWhatItLatched) {
  const std::string path = testing::TempDir() + "cli_leds_" + std::to_string(getpid()) + ".vcd";
  const CliRun r = mxr("call Pulses 2 1 5 [0x800001,0x00FF00] z:48 --device leds:pin=RB5,count=2 --vcd " + path);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\nleds: latched 800001 00FF00\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("vcd: " + path + " (96 level changes)"), std::string::npos) << r.out;
  std::remove(path.c_str());
}

}  // namespace

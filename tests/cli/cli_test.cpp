// The mxr command line as a user runs it.
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "bench/host/png_file.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/package_copy.hpp"

namespace {

using mxr::test::CliRun;

// The arguments go to a shell as they stand, so quoting is up to the caller, and a test can add a
// redirection such as "> /dev/full". The captured text includes error messages as well as normal
// output.
CliRun mxr(const std::string& args) { return mxr::test::run_command(std::string(MXR_CLI) + " " + args); }
// Standard output alone (standard error dropped), for output a parser reads.
CliRun mxr_stdout(const std::string& args) {
  // The redirection sits inside the parentheses, so it binds to mxr itself; a redirection added
  // after the closing parenthesis cannot bring the dropped messages back.
  return mxr::test::run_command("(" + std::string(MXR_CLI) + " " + args + " 2>/dev/null)");
}

// An empty text is found in any output, which lets a table row check the status alone.
bool has(const CliRun& r, const std::string& text) { return r.out.find(text) != std::string::npos; }

// A file of the test's own, gone with the test.
struct TempFile {
  // The process id keeps test processes that run at the same time apart. Within one process the
  // name must be unique, or two objects would write and delete the same file.
  std::string path;
  explicit TempFile(const std::string& name, const std::string& content = {})
      : path(testing::TempDir() + "cli_test_" + std::to_string(getpid()) + "_" + name) {
    // Without content no file is created and only the name is reserved. With content, the
    // temporary stream closes at the semicolon, so a command started next reads the complete file.
    if (!content.empty()) std::ofstream(path) << content;
  }
  // Also runs when an ASSERT leaves the test early. The result of remove is ignored because the
  // file may never have been created.
  ~TempFile() { std::remove(path.c_str()); }
  std::string content() const {
    // A missing file reads as an empty string, so a comparison with expected content fails instead
    // of throwing.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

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

  // The routine changes its argument in place, so the answer shows up under the parameter's name
  // and not as a result. 1.5 doubled is 3, whose single-precision bits are 0x40400000.
  r = mxr("call floattestmulby2 1.5");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("val: 3 (0x40400000)"), std::string::npos) << r.out;

  // The one byte FF is read as signed because of the -1 and gives -1. The space at the end of the
  // expected text keeps a longer number such as -12 from matching.
  r = mxr("call intconv x:FF -1");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("result: -1 "), std::string::npos) << r.out;

  // The single quotes keep the shell from treating the brackets as a file name pattern. The values
  // come back in ascending order, with -1 shown as a 64-bit two's complement word.
  r = mxr("call combsort '[3,-1,2]' 3");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("a: [-1 (0xFFFFFFFFFFFFFFFF), 2 (0x0000000000000002), 3 ("),
            std::string::npos)
      << r.out;

  r = mxr("call npins --pin44");
  EXPECT_NE(r.out.find("result: 44 "), std::string::npos) << r.out;
}

TEST(Cli, CallRunsTheMachineCodeByDefaultAndPrintsItsCost) {
  // The leading [1-9] in the pattern demands counts above zero, so a cost line that is printed but
  // never filled in fails.
  CliRun r = mxr("call intconv x:0102 0");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(
      std::regex_search(r.out, std::regex("cost: [1-9][0-9]* instructions, [1-9][0-9]* cycles")))
      << r.out;

  // The first byte is the most significant: 01 02 gives 1 * 256 + 2 = 258. The native engine has
  // no instruction count to show, so the word must be absent from its report.
  r = mxr("call intconv x:0102 0 --engine native");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("result: 258 "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("instructions"), std::string::npos) << r.out;
}

// --timing picks the profile the cost is charged by and names it beside the cost unless it
// is the default (typical); the same instructions cost more under typical and more again
// under slow.
TEST(Cli, TimingPicksTheProfileTheCostIsChargedBy) {
  std::vector<uint64_t> cycles;
  for (const char* timing : {"fast", "typical", "slow", "slow,flash_wait=0"}) {
    const CliRun r = mxr(std::string("call intconv x:0102 0 --timing ") + timing);
    ASSERT_EQ(r.status, 0) << timing << ": " << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("cost: 33 instructions, ([0-9]+) cycles")))
        << r.out;
    cycles.push_back(std::stoull(m[1]));
    if (std::string(timing) == "typical")
      EXPECT_EQ(r.out.find(", timing"), std::string::npos) << r.out;
    else
      EXPECT_NE(r.out.find(std::string(", timing ") + timing), std::string::npos) << r.out;
  }
  EXPECT_LT(cycles[0], cycles[1]);
  EXPECT_LT(cycles[1], cycles[3]);
  EXPECT_EQ(cycles[2], cycles[3] + 33) << "a flash wait state costs each instruction one cycle";
}

TEST(Cli, CostListsEachPackagedRoutineWithTheInstructionsOfItsCall) {
  const CliRun r = mxr("cost");
  ASSERT_EQ(r.status, 0) << r.out;
  // The first number in a row may be zero, the next two may not. The row ends with the call that
  // was measured, which starts with the routine's name.
  EXPECT_TRUE(std::regex_search(
      r.out, std::regex("\\nintconv +[0-9]+ +[1-9][0-9]* +[1-9][0-9]* +intconv ")))
      << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("\\nnpins +[0-9]+ +[1-9][0-9]* "))) << r.out;
  // The receivers' calls run with a device attached that sends them something.
  const std::pair<std::string, std::string> receivers[] = {
      {"ReadCamera", "camera"}, {"NECreceive", "nec"}, {"ps2", "ps2"}, {"dht11conv", "dht11"}};
  // Checks that the example call in a receiver's row names the right kind of device. The part
  // after the colon is left open, so the device's settings can change without touching this test.
  for (const auto& [routine, kind] : receivers) {
    const std::string row = "\\n" + routine + " +[0-9]+ +[1-9][0-9]* +[1-9][0-9]* +" +
                            routine + " .*--device " + kind + ":";
    EXPECT_TRUE(std::regex_search(r.out, std::regex(row))) << routine << "\n" << r.out;
  }
}

TEST(Cli, AnotherPackageIsListedAndCalledFromItsManifest) {
  mxr::test::PackageCopy copy;
  // Adds a second routine built on powerof2, with a parameter name of its own. The name "exponent"
  // in the listing below therefore shows that the added manifest entry was used.
  copy.add_routine("twopower", "powerof2", {{{"name", "exponent"}, {"kind", "uword"}}}, "unsigned");
  // The package option stands before the command word; the string ends in a space so that a
  // command can be appended directly.
  const std::string package = "--package " + copy.dir() + " ";

  CliRun r = mxr(package + "list");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("\ntwopower +[0-9]+  unsigned +exponent uword\n")))
      << r.out;

  r = mxr(package + "call twopower 10");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("result: 1024 "), std::string::npos) << r.out;

  // 2 to the power 10 was computed above, so the same routine now fails only because its argument
  // is absent. The message gives both the needed and the given count.
  r = mxr(package + "call twopower");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("mxr: twopower takes 1 argument, 0 given"), std::string::npos) << r.out;

  // The change is made in memory and has to be saved before mxr, a separate process, can see it.
  copy.manifest()["routines"][copy.index_of("twopower")]["params"][0]["kind"] = "long";
  copy.save();
  // Even "call npins", which does not use the broken entry, is refused: the whole manifest has to
  // be valid before a command runs. The message leads to the exact field and quotes the bad value.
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
  // Several entries sit right beside a valid value: x:123 has an odd number of hex digits,
  // 0x1000000 is one above the largest colour 0xFFFFFF, and 0x9D020002 is two bytes past an
  // address that --at accepts in a later test. Others are valid options that do not go together,
  // such as a seed with the native engine.
  for (const char* args : {"call nosuch", "call powerof2", "call powerof2 1 2", "call powerof2 abc",
                           "call floatconv x:1", "call intconv q:12 0", "call intconv x:123 0",
                           "call npins --engine warp", "call combsort [1,,2] 3", "frobnicate",
                           "call npins --limit 0", "call npins --at 0x9D020002",
                           "call npins --at 0x80000000", "call npins --seed 2 --engine native",
                           "call npins --resolution 320", "call npins --background 0x1000000",
                           "call intconv @/nonexistent 0", "help frobnicate"}) {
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
  // The eight fixed bytes that open a PNG file. Only these are checked here; another test decodes
  // an image and looks at its pixels.
  std::array<unsigned char, 8> magic{};
  EXPECT_EQ(std::fread(magic.data(), 1, magic.size(), f), magic.size());
  std::fclose(f);
  // Removed before the comparison, so a wrong signature leaves no file behind.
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

  // Lowering the analog supply raises the reading for the same input, because the supply is the
  // reference: 1024 * 1.65 / 3.0 = 563.2, cut to 563.
  r = mxr("call readADC 23 0 --volt 23=1.65 --volt avdd=3.0 --pin44");
  EXPECT_NE(r.out.find("result: 563 "), std::string::npos) << r.out;

  // An input can also be set by its analog channel number, written with "in". With the supply at
  // 3.3 V the reading is 1024 * 1.2 / 3.3 = 372.4, cut to 372.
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
  // 99999999999 does not fit in 32 bits. It must be refused as a pin number, not wrapped around to
  // some smaller one.
  for (const char* bad : {"--volt inx=1", "--volt 99999999999=1"})
    EXPECT_NE(mxr(std::string("call readADC 23 0 ") + bad).out.find("is no pin number"),
              std::string::npos)
        << bad;
}

// Each fault seen on the command line, mended: the call, its status and what it prints.
struct Observed {
  // Handed to the shell unchanged, so quotes and redirections in a row take effect there.
  const char* args;
  // The statuses in the table: 0 for a finished call, 1 for a call that was stopped, 2 for input
  // that was refused, 3 for output that could not be written.
  int status;
  // Text that must occur somewhere in the output. Empty where only the status counts.
  const char* shows;
};

const Observed kObserved[] = {
    // Values written like options are values; decimal unless prefixed; floats in range.
    {"call floatconv -.5", 0, "result: 3204448256 (0x00000000BF000000)"},
    {"call floatconv -inf", 0, "(0x00000000FF800000)"},
    {"call floatconv -- -2", 0, "(0x00000000C0000000)"},
    {"call floattestmulby2 1e-40", 0, "val: 1.99998922e-40 (0x00022D84)"},
    {"call floatconv 1e39", 2, "outside the single-precision range"},
    {"call powerof2 010", 0, "result: 1024 "},
    {"call powerof2 0o10", 0, "result: 256 "},
    {"call powerof2 0b11", 0, "result: 8 "},
    {"call powerof2 ' 5'", 2, "' 5' is not a 64-bit integer"},
    {"call powerof2 '5 '", 2, "'5 ' is not a 64-bit integer"},
    {"call powerof2", 2, "powerof2 takes 1 argument, 0 given"},
    // Byte areas of any size the host's memory holds, and no more.
    {"call stringsort z:40000 0 0", 0, "result: "},
    {"call stringsort z:70000 0 0", 2, "a byte area takes at most 57080 bytes (the host's heap)"},
    {"call stringsort z:57081 0 0", 2, "at most 57080 bytes"},
    {"call stringsort z:57080 0 0", 2, "host memory is full"},  // with the two integers after it
    {"call stringsort z:57048 0 0", 0, "result: "},            // 57080 less two integers' 16 + 16
    // Voltages that are no voltages, and a second setting for one pin.
    {"call readADC 23 0 --volt 23=nan", 2, "--volt 23=nan: a voltage is a finite number"},
    {"call readADC 23 0 --volt 23=inf", 2, "--volt 23=inf: a voltage is a finite number"},
    {"call readADC 23 0 --volt avdd=-1", 2, "--volt avdd=-1: a voltage is a finite number"},
    {"call readADC 23 0 --volt avdd=0", 2, "needs more than 0 V"},
    {"call readADC 23 0 --volt 23=1 --volt 23=2", 2, "--volt 23=2: 23 has a voltage already"},
    // Errors that say what to give instead.
    {"call npins --device word:", 2, "no pin RC0 (--pin44 for the 44-pin chip)"},
    {"call npins --background red", 2, "--background red: a colour 0xRRGGBB"},
    {"call npins --vcd /nonexistent-dir/x.vcd", 2, "x.vcd: No such file or directory"},
    {"call dht11conv 1 5 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0 --device dht11:pin=RB5,fault=stuck", 0,
     "dht11: no answer, the line held low"},
    // A timing diagram is a PNG or an SVG file in a folder that can be written, of a
    // window that holds time.
    {"call npins --timing-diagram x.jpg", 2, "a picture is written as FILE.png or FILE.svg"},
    {"call npins --timing-diagram /nonexistent-dir/x.png", 2, "cannot write /nonexistent-dir/x.png"},
    {"call npins --timing-window 1:2", 2, "--timing-window applies to --timing-diagram"},
    {"call npins --timing-diagram x.svg --timing-window 5:1", 2, "the window's start lies at or after its end"},
    {"call npins --timing-diagram /dev/null.svg --timing-window 5:x", 2, "the window's end 'x' is no number"},
    // An image needs a name.
    {"call Ellipse 20 20 10 5 1 2 --png ''", 2, "mxr: --png needs a file name"},
    // The instruction limit can be set, and its stop says how.
    {"call Ellipse 100 100 20 12 255 65280 --limit 1000", 1, "instruction limit 1000 reached"},
    {"call Ellipse 100 100 20 12 255 65280 --limit 1000", 1, "raise it with --limit"},
    // Both engines stop a routine that reads past a host value, with the report so far.
    {"call rtcsetDS z:18 s:12:34:56 s:01/02/23", 1, "read outside fence at address 0xA0000141"},
    {"call rtcsetDS z:18 s:12:34:56 s:01/02/23 --engine native", 1,
     "read outside fence at address 0xA0000141"},
    {"call rtcsetDS z:18 s:12:34:56 s:01/02/23 --engine native", 1, "i2c: b:11005634120101"},
    {"call rtcgetDS x:45302301311224 z:2 z:11", 1, "write outside fence at address 0xA0000113"},
    {"call rtcgetDS x:45302301311224 z:2 z:11 --engine native", 1,  // its first store past the area
     "write outside fence at address 0xA000011"},
    // A fault names the offset in the routine and the instruction there.
    {"call rtcsetDS z:18 s:12:34:56 s:01/02/23", 1, ", offset 0xA0: lbu "},
    // A clock too slow for the host's tick is refused with the reason; one just fast enough
    // runs, and the instruction limit ends a long call on it.
    {"call Ellipse 100 100 30 20 -1 0xFF00 --sysclk 0.2", 2,
     "--sysclk 0.2 --pbdiv 1: the host's 1 kHz tick would come every 192 cycles, within its handler's 200"},
    {"call readADC 23 0 --sysclk 0.2 --limit 1000", 2, "SYSCLK must be at least 0.224 MHz with PBDIV 1"},
    {"call Ellipse 100 100 30 20 -1 0xFF00 --sysclk 0.224 --limit 1000", 1, "instruction limit 1000 reached"},
    // The clock is quoted as typed.
    {"call powerof2 3 --sysclk 48.0000001", 2, "--sysclk 48.0000001: SYSCLK is a whole number of Hz, not 48000000.1 Hz"},
    {"call powerof2 3 --sysclk fast", 2, "--sysclk fast: SYSCLK is a number of MHz up to 50"},
    // The state a user's host leaves is settable: every option record member, the memory
    // word, DEVID with its revision, the die temperature, floats by their bit pattern.
    {"call autorun --option Autorun=-1", 0, "result: -1 "},
    {"call tvals 0 1 --option TOUCH_XSCALE=f:0x3FC00000 --option TOUCH_XZERO=-7", 0, "result: -7 "},
    {"call tvals 0 1 --option TOUCH_XSCALE=f:0x3FC00000 --option TOUCH_XZERO=-7", 0, "a: 1.5 (0x3FC00000)"},
    {"call tvals 0 0 --option TOUCH_YSCALE=-2.5 --option TOUCH_YZERO=0xFFFFFFFF", 0, "a: -2.5 (0xC0200000)"},
    {"call mem 0 --memword 0xDEADBEEF", 0, "result: 3735928559 "},
    {"call npins --devid 0x1580A053", 0, "result: 64 "},
    {"call readinternaltemp 0 --volt 2=3.3", 0, "result: 20 "},
    {"call readinternaltemp 0 --volt 2=3.3 --temperature 85", 0, "result: 56 "},
    {"call floatconv f:0x7FC00001", 0, "result: 2143289345 (0x000000007FC00001)"},
    {"call floattestmulby2 f:0x7F800001", 0, "val: f:0x7FC00001 (0x7FC00001)"},  // a NaN's text keeps its pattern
    {"call autorun --option Autorun=1 --option Autorun=2", 2, "--option Autorun=2: Autorun is set already"},
    {"call autorun --option Nope=1", 2, "'Nope' is no member of the option record (Autorun, Tab,"},
    {"call autorun --option Autorun=128", 2, "'128' is no char value from -128 to 127"},
    {"call autorun --option PIN=0x100000000", 2, "is no 32-bit int value"},
    {"call npins --devid -1", 2, "--devid -1: '-1' is no 32-bit DEVID"},
    {"call npins --temperature 200", 2, "--temperature 200: '200' is no temperature from -40 to 105"},
    {"call floatconv f:0x1FFFFFFFF", 2, "no float bit pattern (f:0x3FC00000)"},
    // Analog inputs that change: a list, one value per sampling the ADC starts (readADC
    // reads the one before last at each of its samples but the first, which it drops),
    // and a ramp.
    {"call readADC 23 0 --device analog:pin=RB12,values=3.3/1/2/1/2/1/2/1/2", 0, "result: 515 "},
    // (The ramp's reading depends on when the samples fall: pinned under fast.)
    {"call readADC 23 0 --device analog:pin=RB12,from=0,to=3.3,over=1ms --timing fast", 0, "result: 464 "},
    {"call readADC 23 0 --device analog:pin=RB12,volts=1,values=2", 2, "an analog source takes one of volts=V,"},
    {"call readADC 23 0 --device analog:pin=RB12,from=1,to=2", 2, "'over=' is missing"},
    // Output files: a name is needed, a full disk fails the command after the call (status
    // 3, as for standard output), and the image and the trace cannot share a file.
    {"call npins --vcd ''", 2, "mxr: --vcd needs a file name"},
    {"call npins --vcd /dev/full", 3, "mxr: cannot write /dev/full: No space left on device"},
    {"call Ellipse 20 20 10 5 1 2 --png /dev/full", 3, "mxr: cannot write /dev/full"},
    {"call npins --png same.out --vcd ./same.out", 2, "--png and --vcd name the same file, same.out"},
    // A folder is no input file.
    {"run /tmp", 2, "mxr: cannot read /tmp: a folder"},
    {"call intconv @/tmp 0", 2, "mxr: innumber: cannot read /tmp: a folder"},
    // Device settings that contradict each other or lie outside what they can mean.
    {"call NECreceive 1 5 --device nec:pin=RB5,address=4,command=8,bytes=01020304", 2,
     "bytes give the whole frame: address and command are for a frame built from them, not both"},
    {"call NECreceive 1 5 --device nec:pin=RB5,error=-100", 2, "error is a percentage above -100 and up to 100"},
    {"call NECreceive 1 5 --device nec:pin=RB5,error=1000", 2, "error is a percentage above -100 and up to 100"},
    {"call NECreceive 1 5 --device nec:pin=RB5", 0, "nec: sent 00 FF 00 FF"},  // the documented default
    // One voltage source a pin, whichever way it is given; pins by name as the devices take them.
    {"call readADC 23 0 --volt 23=1.65 --device analog:pin=23,volts=2", 2,
     "--device analog:pin=23,volts=2: RB12 has a voltage already"},
    {"call readADC 23 0 --volt RB12=1.65", 0, "result: 512 "},
    {"call readADC 23 0 --volt 23=1 --volt RB12=2", 2, "--volt RB12=2: RB12 (pin 23) has a voltage already"},
    {"call readADC 23 0 --volt RC0=1", 2, "the 28-pin chip has no pin RC0 (--pin44 for the 44-pin chip)"},
    // Errors name what the user typed, and where an option goes.
    {"call powerof2 3 --package /tmp", 2, "mxr: --package goes before the command: mxr --package /tmp call ..."},
    {"call powerof2 3 --frob", 2, "mxr: unknown option --frob for call (see mxr help call)"},
    {"call powerof2 3 --limit", 2, "mxr: --limit needs a value"},
    {"run a.txt b.txt", 2, "were not expected: b.txt (see mxr help)"},
    {"run --help", 0, "e.g. --device nec:pin=RB5"},  // the device kinds, as call's help lists them
    // A register of a port the chip lacks is named, with the way to the chip that has it.
    {"call pins 1", 1, "LATC does not exist on the 28-pin chip, which has no port C (--pin44 for the 44-pin chip)"},
    // Small texts.
    {"call DisplayBitmap 17 16 b:F800 0 0 1 1 --device dcs-spi:cs=RB7,dc=RB8", 0, "pages 0-0, 1 pixel written"},
    {"call DisplayBitmap 17 16 b:F800 0 0 1 1 --device dcs-spi:cs=RB7,dc=RB8,sck=1Hz", 2,
     "SCK cannot be as slow as 1 Hz: the slowest at PBCLK 40 MHz is 2441.41 Hz"},
    {"--package /nonexistent list", 2, "mxr: no package at /nonexistent: no such folder"},
    {"--package /tmp list", 2, "mxr: no package at /tmp: the folder has no manifest.json"},
    {"show readadc", 2, "(did you mean readADC?)"},
    {"call readadc 23 0", 2, "unknown routine 'readadc' (did you mean readADC?)"},
    // A failed write to standard output fails the command.
    {"list > /dev/full", 3, ""},
    {"call powerof2 3 > /dev/full", 3, ""},
    {"cost --json > /dev/full", 3, ""},
};

TEST(Cli, ObservedFaultsAreMended) {
  for (const Observed& o : kObserved) {
    // Uses the combined output, since refusals go to standard error. For the /dev/full rows the
    // shell has sent standard output to a device on which writes fail, so only the status is
    // compared.
    const CliRun r = mxr(o.args);
    EXPECT_EQ(r.status, o.status) << o.args << ": " << r.out;
    EXPECT_TRUE(has(r, o.shows)) << o.args << ": " << r.out;
  }
}

// DelayUs waits its microseconds at any SYSCLK, a fractional number of MHz too: readADC's
// cycles beyond its instructions and the host tick's are its nine DelayUs(100) under fast,
// where each instruction costs one cycle.
TEST(Cli, DelayUsWaitsItsTimeAtAFractionalClock) {
  for (const double mhz : {0.5, 40.5, 48.0}) {
    const CliRun r = mxr_stdout("call readADC 23 0 --json --timing fast --sysclk " + std::to_string(mhz));
    ASSERT_EQ(r.status, 0) << mhz << ": " << r.out;
    const auto j = nlohmann::json::parse(r.out);
    const double waited = j["cost"]["cycles"].get<double>() - j["cost"]["instructions"].get<double>() -
                          j["host_tick"]["cycles"].get<double>();
    EXPECT_NEAR(waited / mhz, 900.0, 0.1) << mhz;
  }
}

// A long array or hex string in a file may run over lines and start with blanks; a
// string's text keeps its own blanks.
TEST(Cli, AFileValueMayRunOverLines) {
  TempFile array("array.txt", "  [3,\n -1,\n 2]\n");
  CliRun r = mxr("call combsort @" + array.path + " 3");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r, "a: [-1 (0xFFFFFFFFFFFFFFFF), 2 (")) << r.out;
  TempFile hex("hex.txt", "x:01\n02\n");
  r = mxr("call intconv @" + hex.path + " 0");
  EXPECT_TRUE(has(r, "result: 258 ")) << r.out;
  TempFile text("text.txt", "s:4 2\n");
  r = mxr("call intconv @" + text.path + " 0");
  EXPECT_TRUE(has(r, "result: 3416114 ")) << r.out;  // "4 2"
  TempFile bad("bad.txt", "1.5\n2\n");
  r = mxr("call floatconv @" + bad.path);
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(has(r, "mxr: a: '1.5\\n2' is not a float\n")) << r.out;  // one line
}

// A closed pipe on standard output (a reader that stopped early) fails the command with
// status 3 and says so, rather than ending it by the pipe's signal.
TEST(Cli, AClosedPipeIsAFailedWrite) {
  for (const char* args : {"disasm WideBlackLine", "call readADC 23 0 --log", "list --json"}) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    close(pipe_ends[0]);  // nobody reads
    TempFile err("pipe_err.txt");
    const std::string command = std::string("exec ") + MXR_CLI + " " + args + " 2>" + err.path;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << args << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 3) << args;
    EXPECT_NE(err.content().find("mxr: cannot write standard output: Broken pipe"), std::string::npos)
        << args << ": " << err.content();
  }
}

TEST(Cli, ConventionsOfACommandLine) {
  CliRun r = mxr("--version");
  EXPECT_EQ(r.status, 0);
  // The version number may change freely, but the package format must start with 1.
  EXPECT_TRUE(std::regex_search(r.out, std::regex("^mxr [0-9]+\\.[0-9]+\\.[0-9]+ \\(package format 1"))) << r.out;

  // Both spellings have to succeed with status 0, because help that was asked for is not an error.
  for (const char* help : {"help", "--help"}) {
    r = mxr(help);
    EXPECT_EQ(r.status, 0) << help;
    EXPECT_TRUE(has(r, "Usage: mxr ")) << help << ": " << r.out;
    EXPECT_TRUE(has(r, "Exit status:\n  0  done")) << help << ": " << r.out;
  }
  for (const char* command : {"list", "cost", "call", "run", "disasm", "show"}) {
    r = mxr(std::string("help ") + command);
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_TRUE(has(r, std::string("Usage: mxr ") + command)) << r.out;
    EXPECT_TRUE(has(r, "Example")) << r.out;
  }
  r = mxr("bogus");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(has(r, "mxr: unknown command 'bogus' (see mxr help)")) << r.out;
}

TEST(Cli, ADamagedRoutineFileIsRefusedAlikeByEveryCommand) {
  mxr::test::PackageCopy copy;
  // Opened for appending, so the original code stays intact and four bytes follow it. Four bytes
  // are one whole instruction, so a check for a multiple of the word size alone would not notice
  // them.
  std::ofstream(copy.path("bin/powerof2.bin"), std::ios::binary | std::ios::app) << "junk";
  for (const char* command : {"cost", "call powerof2 3", "disasm powerof2"}) {
    const CliRun r = mxr("--package " + copy.dir() + " " + command);
    EXPECT_EQ(r.status, 2) << command << ": " << r.out;
    // rfind with position 0 tests whether the output starts with the text. For cost this means the
    // file is checked before a single row is printed.
    EXPECT_EQ(r.out.rfind("mxr: ", 0), 0u) << command << ": " << r.out;  // no table before it
    EXPECT_TRUE(has(r, "powerof2")) << command << ": " << r.out;
  }
}

TEST(Cli, TheImageHasTheResolutionAndBackgroundAndAStoppedCallLeavesItAlone) {
  TempFile image("display.png", "an image from before");
  // The limit stops the drawing half way. The old text in the file must survive, which shows that
  // the image is not opened for writing until the call has finished.
  CliRun r = mxr("call Ellipse 100 100 20 12 255 65280 --limit 1000 --png " + image.path);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(image.content(), "an image from before");

  // Both colour arguments are the same green, so the check of the centre pixel does not depend on
  // which one is the outline and which the fill.
  r = mxr("call Ellipse 32 16 8 4 0x00FF00 0x00FF00 --resolution 64x32 --background 0x202020 --png " +
          image.path);
  ASSERT_EQ(r.status, 0) << r.out;
  png_image png{};
  // libpng's simplified interface needs the version set in an otherwise zeroed structure before
  // the read begins. The format is chosen between begin and finish, and PNG_IMAGE_SIZE depends on
  // it, so the buffer has to be sized after that.
  png.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&png, image.path.c_str()));
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  ASSERT_TRUE(png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(png.width, 64u);
  EXPECT_EQ(png.height, 32u);
  // Picks three bytes from tightly packed rows, with the width fixed at 64. Pixel (32, 16) starts
  // at 3 * (64 * 16 + 32) = 3168 of 6144 bytes. If the resolution in the command changes, this
  // number must follow.
  auto at = [&](int x, int y) { return std::vector<uint8_t>(&rgb[3 * (64 * y + x)], &rgb[3 * (64 * y + x) + 3]); };
  EXPECT_EQ(at(0, 0), (std::vector<uint8_t>{0x20, 0x20, 0x20}));  // the background
  EXPECT_EQ(at(32, 16), (std::vector<uint8_t>{0x00, 0xFF, 0x00}));  // the ellipse's centre
}

TEST(Cli, JsonReportsParseAndHoldWhatTheTextShows) {
  using nlohmann::json;
  // Only standard output is parsed, so a message on standard error cannot break the JSON.
  CliRun r = mxr_stdout("call combsort [3,-1,2] 3 --json");
  ASSERT_EQ(r.status, 0) << r.out;
  json j = json::parse(r.out);
  EXPECT_EQ(j["format"], 1);
  EXPECT_EQ(j["routine"], "combsort");
  EXPECT_EQ(j["changed"][0]["param"], "a");
  EXPECT_EQ(j["changed"][0]["ints"], json::array({-1, 2, 3}));
  EXPECT_EQ(j["changed"][0]["value"], "[-1,2,3]");  // usable as an argument again
  EXPECT_GT(j["cost"]["instructions"].get<uint64_t>(), 0u);
  EXPECT_TRUE(j["stopped"].is_null());

  r = mxr_stdout("call floatconv -.5 --json");
  EXPECT_EQ(json::parse(r.out)["result"]["unsigned"], 0xBF000000u);

  r = mxr_stdout("call clockon 0x18005 --pin44 --json");
  j = json::parse(r.out);
  EXPECT_EQ(j["pin_requests"][0]["pin"], 42);
  // The initializer becomes a JSON object because its elements are pairs that start with a string.
  // Comparing whole objects also fails if an extra field appears.
  EXPECT_EQ(j["clocks"][0], json({{"pin", 42}, {"hz", 4000000.0}}));

  // A stopped call still yields a complete report: the result is null, the reason is in "stopped",
  // and cost and changed values cover what ran up to that point.
  r = mxr_stdout("call rtcsetDS z:18 s:12:34:56 s:01/02/23 --json");
  EXPECT_EQ(r.status, 1);
  j = json::parse(r.out);
  EXPECT_TRUE(j["result"].is_null());
  EXPECT_EQ(j["stopped"]["kind"], "read outside fence");
  EXPECT_EQ(j["stopped"]["address"], "0xA0000141");
  EXPECT_EQ(j["stopped"]["offset"], 0xA0);
  // The load sits at offset 0xA0 = 160, and with 4 bytes per instruction and no branch before it,
  // 40 instructions have completed. The load that failed is not counted.
  EXPECT_EQ(j["cost"]["instructions"], 0xA0 / 4);  // the straight-line code before the load
  EXPECT_EQ(j["changed"][0]["param"], "i2c");

  r = mxr_stdout("list --json");
  j = json::parse(r.out);
  // Without this flag the loop would pass when intconv is absent from the list, since the check
  // inside would not run.
  bool found = false;
  for (const json& routine : j["routines"])
    if (routine["name"] == "intconv") {
      found = true;
      EXPECT_EQ(routine["params"][1], json({{"name", "signednum"}, {"kind", "uword"}}));
    }
  EXPECT_TRUE(found) << r.out;

  r = mxr_stdout("cost --json");
  ASSERT_EQ(r.status, 0);
  j = json::parse(r.out);
  for (const json& row : j["routines"])
    if (row["name"] == "npins") {
      EXPECT_GT(row["instructions"].get<uint64_t>(), 0u);
    }
}

TEST(Cli, LogListsHostCallsAndRegisterAccessesInTimeOrder) {
  CliRun r = mxr("call readADC 23 0 --volt 23=1.65 --log");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r, "read  DEVID -> 0x26610053")) << r.out;
  EXPECT_TRUE(has(r, "write AD1CON1SET <- 0x00008000")) << r.out;
  // 0x200 is 512, the reading for half of the 3.3 V supply, so the log agrees with the result of
  // the same call in the voltage test.
  EXPECT_TRUE(has(r, "read  ADC1BUF0 -> 0x00000200")) << r.out;
  EXPECT_TRUE(has(r, "call  DelayUs(100) -> 0")) << r.out;
  // Stamps never go back, and a DelayUs call moves the clock by its 100 us.
  std::regex entry("\n +([0-9]+)  (read|write|call) ");
  uint64_t last = 0, delays = 0;
  // The expression is a named variable because the iterators keep a pointer to it; r.out must also
  // stay unchanged until the loop ends.
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), entry); it != std::sregex_iterator(); ++it) {
    const uint64_t cycle = std::stoull((*it)[1]);
    // Equal stamps are allowed, since two entries may fall in the same cycle.
    EXPECT_GE(cycle, last);
    last = cycle;
  }
  for (size_t at = r.out.find("DelayUs"); at != std::string::npos; at = r.out.find("DelayUs", at + 1)) ++delays;
  EXPECT_EQ(delays, 9u);
  // Nine delays of 100 us at 40 cycles per microsecond make 9 * 4000 = 36000 cycles. It is a lower
  // bound because the routine's own instructions add to it.
  EXPECT_GE(last, 9u * 4000u);

  r = mxr("call triangle 10 10 60 30 30 70 255 65280 --log");
  EXPECT_TRUE(has(r, "call  FillRectangle(")) << r.out;
  EXPECT_TRUE(has(r, "call  DrawLine(")) << r.out;

  r = mxr_stdout("call npins --log --json");
  const auto log = nlohmann::json::parse(r.out)["log"];
  // Has to stop the test when the log is empty, because indexing a constant empty array on the
  // next line is undefined.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0]["event"], "sfr_read");
  EXPECT_EQ(log[0]["register"], "DEVID");
}

TEST(Cli, DisasmNamesTheSlotsAndRegistersARoutineReaches) {
  CliRun r = mxr("disasm readADC");
  ASSERT_EQ(r.status, 0) << r.out;
  // Offset 0 must hold the stack adjustment, which shows that the listing starts at the routine's
  // first instruction.
  EXPECT_TRUE(std::regex_search(r.out, std::regex("\n  0000:  [0-9a-f]{8}  addiu \\$sp"))) << r.out;
  EXPECT_TRUE(has(r, "; DEVID")) << r.out;
  EXPECT_TRUE(has(r, "; calls slot 1 DelayUs")) << r.out;
  EXPECT_TRUE(has(r, "host slots: slot 1 DelayUs\n")) << r.out;
  // The dot does not match a newline, so the names have to stand on the one "registers:" line. The
  // word boundaries keep a longer register name from passing for a shorter one.
  for (const char* reg : {"AD1CHS", "AD1CON1SET", "ADC1BUF0", "IEC0CLR", "IFS0CLR"})
    EXPECT_TRUE(std::regex_search(r.out, std::regex(std::string("registers: .*\\b") + reg + "\\b"))) << reg;

  r = mxr("disasm clockon");
  EXPECT_TRUE(has(r, "host slots: slot 4 ConfigurePin")) << r.out;
  EXPECT_EQ(mxr("disasm nosuch").status, 2);
}

TEST(Cli, ShowPrintsTheRoutinesSectionOfTheReference) {
  CliRun r = mxr("show readADC");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.rfind("## readADC\n", 0), 0u) << r.out;
  for (const char* part : {"### Summary", "### Parameters", "### Result", "### Example", "mxr call readADC"})
    EXPECT_TRUE(has(r, part)) << part;
  // A second section would start a line with two hashes and a space. The subheadings have a third
  // hash in place of the space and do not match.
  EXPECT_FALSE(has(r, "\n## ")) << "one section only";
  // Routine names are matched with their exact case.
  EXPECT_EQ(mxr("show readadc").status, 2);
}

TEST(Cli, RunMakesItsCallsOnOneBench) {
  // The clock clockon starts outlives its call: the next call's report still shows it.
  TempFile calls("calls.txt", "clockon 1   # RB6\n\nnpins\nintconv s:\"4 2\" 0\n");
  CliRun r = mxr("run " + calls.path);
  ASSERT_EQ(r.status, 0) << r.out;
  const size_t npins = r.out.find(":3: npins\n");
  ASSERT_NE(npins, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("pin 15: a 20000000 Hz clock", npins), std::string::npos) << r.out;
  EXPECT_TRUE(has(r, ":4: intconv \"s:4 2\" 0\nresult: 3416114 (0x0000000000342032)")) << r.out;  // "4 2", one value, echoed as it can be re-run

  r = mxr_stdout("run " + calls.path + " --json");
  const auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j["calls"].size(), 3u);
  EXPECT_EQ(j["calls"][1]["line"], 3);

  // A display window SetRegion opens stays open for the DisplayBuffer calls after it.
  TempFile stream("stream.txt", "SetRegion 0 0 2 1\nDisplayBuffer x:FF000000FF00\nCompleteDisplay\n");
  r = mxr("run " + stream.path + " --option LCD_CD=17 --option LCD_CS=16 --device dcs-spi:cs=RB7,dc=RB8");
  ASSERT_EQ(r.status, 0) << r.out;
  const size_t buffer = r.out.find(":2: DisplayBuffer");
  ASSERT_NE(buffer, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("window columns 0-1, pages 0-0, 2 pixels written", buffer), std::string::npos) << r.out;

  // Every line is checked first: a bad one runs nothing.
  TempFile bad("bad.txt", "clockon 1\npowerof2 x\n");
  r = mxr("run " + bad.path);
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(has(r, bad.path + ":2: power: ")) << r.out;
  EXPECT_FALSE(has(r, "result:")) << r.out;

  // A stopped call ends the run.
  TempFile stops("stops.txt", "npins\nEllipse 100 100 20 12 255 65280\nnpins\n");
  r = mxr("run " + stops.path + " --limit 1000");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r, ":2: the call stopped; the lines after it did not run")) << r.out;
  EXPECT_FALSE(has(r, ":3: npins")) << r.out;
  // Only a comment and a blank line after it: no line was left unrun.
  TempFile stops_last("stops_last.txt", "npins\nEllipse 100 100 20 12 255 65280\n# done\n\n");
  r = mxr("run " + stops_last.path + " --limit 1000");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(has(r, "did not run")) << r.out;
  // With --json the calls up to the stop are still one document.
  r = mxr_stdout("run " + stops.path + " --limit 1000 --json");
  EXPECT_EQ(r.status, 1);
  const auto stopped = nlohmann::json::parse(r.out);
  ASSERT_EQ(stopped["calls"].size(), 2u);
  EXPECT_EQ(stopped["calls"][1]["line"], 2);
  EXPECT_EQ(stopped["format"], 1);

  // The host values of one call make room for the next: more calls than the heap holds
  // values for at once.
  std::string many;
  for (int i = 0; i < 100; ++i) many += "stringsort z:1000 0 0\n";
  TempFile heap("heap.txt", many);
  r = mxr("run " + heap.path);
  EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 400 ? r.out.size() - 400 : 0);

  r = mxr_stdout("run - < " + calls.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(has(r, "== -:3: npins")) << r.out;
  // Standard input is checked to its end before its first call runs, as a file is.
  r = mxr("run - < " + bad.path);
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(has(r, "mxr: -:2: power: ")) << r.out;
  EXPECT_FALSE(has(r, "result:")) << r.out;
}

TEST(Cli, LoadAddressFollowsSeedOrAt) {
  // Reads the address from the JSON report, so the tests compare the value itself and not its
  // place in the text.
  auto load = [](const std::string& options) {
    return nlohmann::json::parse(mxr_stdout("call powerof2 3 --json " + options).out)["load_address"];
  };
  EXPECT_EQ(load("--at 0x9D020000"), "0x9D020000");
  // A seed must give the same address in two separate processes, or a run could not be repeated.
  // The next line makes sure the seed has an effect at all.
  EXPECT_EQ(load("--seed 7"), load("--seed 7"));
  EXPECT_NE(load("--seed 7"), load("--seed 8"));
}

// The reference clock clockon leaves on RB6 is in the VCD as edges, 16 of its periods past
// the call, and sigrok opens the file: at div 4 (SYSCLK / 8, 5 MHz), a rising edge every
// 200 ns.
TEST(Cli, TheReferenceClockIsTracedAsEdges) {
  const std::string path = testing::TempDir() + "cli_clock_" + std::to_string(getpid()) + ".vcd";
  CliRun r = mxr("call clockon 4 --vcd " + path);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("pin 15: a 5000000 Hz clock"), std::string::npos) << r.out;
  if (mxr::test::run_command("sigrok-cli --version").status != 0) {
    std::remove(path.c_str());
    GTEST_SKIP() << "sigrok-cli is not installed (scripts/setup installs it); skipped";
  }
  const CliRun decoded = mxr::test::run_command("sigrok-cli -i " + path + " -I vcd -O vcd");
  std::remove(path.c_str());
  ASSERT_EQ(decoded.status, 0) << decoded.out;
  EXPECT_NE(decoded.out.find("$var wire 1 ! RB6 $end"), std::string::npos) << decoded.out;
  std::vector<uint64_t> rises;
  std::istringstream lines(decoded.out);
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 1 && line[0] == '#' && line.ends_with(" 1!")) rises.push_back(std::stoull(line.substr(1)));
  ASSERT_GE(rises.size(), 16u) << decoded.out;
  for (size_t i = 1; i < rises.size(); ++i) EXPECT_EQ(rises[i] - rises[i - 1], 200u) << decoded.out;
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
                          "--device spi:clk=RB6,data=RB5,mode=4", "--timing quick",
                          "--timing typical,load_use=2", "--timing typical,cache"}) {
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
  const std::string diagram = path + ".svg";
  const CliRun r = mxr("call Pulses 2 1 5 [0x800001,0x00FF00] z:48 --device leds:pin=RB5,count=2 --vcd " + path +
                       " --timing-diagram " + diagram);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\nleds: latched 800001 00FF00\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("vcd: " + path + " (96 level changes)"), std::string::npos) << r.out;
  // 48 bits, two colours and the latch, over the trace's whole length.
  EXPECT_NE(r.out.find("timing diagram: " + diagram + " (1 pins, 51 decoded items, 0.00 to "), std::string::npos)
      << r.out;
  EXPECT_GT(std::filesystem::file_size(diagram), 0u);
  const CliRun window = mxr("call Pulses 2 1 5 [0x800001,0x00FF00] z:48 --device leds:pin=RB5,count=2 "
                            "--timing-diagram " + diagram + " --timing-window 500:");
  EXPECT_EQ(window.status, 2);
  EXPECT_NE(window.out.find("the window starts after the trace ends"), std::string::npos) << window.out;
  std::remove(path.c_str());
  std::remove(diagram.c_str());
}

// The pixels of a PNG file of the colour 0xRRGGBB, counted left and right of its middle.
std::pair<size_t, size_t> pixels_of_colour(const std::string& path, uint32_t colour) {
  const mxr::bench::Surface image = mxr::bench::read_png(path);
  std::pair<size_t, size_t> n{0, 0};
  for (uint32_t y = 0; y < image.height(); ++y)
    for (uint32_t x = 0; x < image.width(); ++x)
      if ((image.pixel(int32_t(x), int32_t(y)) & 0xFFFFFF) == colour) ++(x < image.width() / 2 ? n.first : n.second);
  return n;
}

// With no display attached, --png draws what an LED chain or a camera device holds.
TEST(Cli, PngDrawsAnLedChainsColoursOrTheCapturedFrameBesideTheCamerasOwn) {
  const std::string path = testing::TempDir() + "cli_devices_" + std::to_string(getpid()) + ".png";
  CliRun r = mxr("call Pulses 2 1 5 [0x800001,0x00FF00] z:48 --device leds:pin=RB5,count=2 --png " + path);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_GT(pixels_of_colour(path, 0x008001).first, 100u);  // the first LED, green first on the wire
  EXPECT_GT(pixels_of_colour(path, 0xFF0000).second, 100u);
  // A frame of 40 x 2 pixels: the test pattern's red bar at columns 20 to 39 of row 0.
  r = mxr("call ReadCamera z:160 --pin44 --device camera:width=40,height=2 --png " + path);
  ASSERT_EQ(r.status, 0) << r.out;
  const auto red = pixels_of_colour(path, 0xFF0000);
  EXPECT_GT(red.first, 0u);
  EXPECT_EQ(red.first, red.second);  // the same bar in the capture as in the camera's frame
  std::remove(path.c_str());
}

}  // namespace

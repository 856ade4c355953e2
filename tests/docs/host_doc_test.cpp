// docs/host.md's register and pin tables, held to the register map and the pinout they
// copy: a host written from the docs reaches the addresses and bits the routines do.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench.hpp"
#include "routines/platform/contract/pinout.hpp"
#include "routines/platform/contract/registers.hpp"

namespace {

using namespace mxr;

// An unreadable file records a failure and still returns an empty string, because ASSERT cannot be
// used in a function that returns a value; the callers then fail on what they do not find in it.
std::string read_file(const char* path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The cells of each table row under a "## HEADING", up to the next heading.
std::vector<std::vector<std::string>> table_rows(const std::string& doc, const std::string& heading) {
  std::vector<std::vector<std::string>> rows;
  // The newline on each side makes the heading match as a whole line, so a longer heading that
  // starts with the same word is not taken for it.
  const size_t start = doc.find("\n## " + heading + "\n");
  EXPECT_NE(start, std::string::npos) << "no section " << heading;
  if (start == std::string::npos) return rows;
  // Searching from start + 1 steps past the section's own heading. For the last section end is
  // npos, and substr clamps the oversized count to the rest of the document.
  const size_t end = doc.find("\n## ", start + 1);
  std::istringstream lines(doc.substr(start, end - start));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| ", 0) != 0 || line.rfind("|---", 0) == 0) continue;
    std::vector<std::string> cells;
    // Starts after the leading bar and cuts at each space-and-bar pair: "| RA0 | AN0 |" has bars
    // found at 5 and 11, giving "RA0" and "AN0", and at reaches 13, the line's size. Only one
    // space before a bar is dropped, so further padding there stays in the cell.
    for (size_t at = 1; at < line.size();) {
      const size_t bar = line.find(" |", at);
      if (bar == std::string::npos) break;
      std::string cell = line.substr(at, bar - at);
      cell.erase(0, cell.find_first_not_of(' '));
      cells.push_back(cell);
      at = bar + 2;
    }
    rows.push_back(cells);
  }
  // Erasing from an empty vector would be undefined, hence the check.
  if (!rows.empty()) rows.erase(rows.begin());  // the header
  return rows;
}

std::string unquoted(std::string s) {
  if (s.size() >= 2 && s.front() == '`' && s.back() == '`') s = s.substr(1, s.size() - 2);
  return s;
}

struct Bits {
  unsigned shift, width;
  bool operator==(const Bits&) const = default;
};
// The fields the table names, as the register map has them.
#define MXR_FIELD(reg, field) {#reg "." #field, Bits{sfr::reg::field.shift, sfr::reg::field.width}}
// Keys are "REGISTER.FIELD", the form the register test builds from a row's name and the field it
// matched. A field newly written in the docs needs an entry here or that test stops.
const std::map<std::string, Bits> kFields = {
    MXR_FIELD(DEVID, ID),          MXR_FIELD(DEVID, VER),       MXR_FIELD(AD1CON1, ON),
    MXR_FIELD(AD1CON1, FORM),      MXR_FIELD(AD1CON1, SSRC),    MXR_FIELD(AD1CON1, ASAM),
    MXR_FIELD(AD1CON2, VCFG),      MXR_FIELD(AD1CON2, BUFM),    MXR_FIELD(AD1CON2, ALTS),
    MXR_FIELD(AD1CON3, ADRC),      MXR_FIELD(AD1CON3, SAMC),    MXR_FIELD(AD1CHS, CH0SA),
    MXR_FIELD(AD1CSSL, CSSL),      MXR_FIELD(CTMUCON, EDG2STAT), MXR_FIELD(CTMUCON, ON),
    MXR_FIELD(CTMUCON, IRNG),      MXR_FIELD(CM1CON, ON),       MXR_FIELD(CM1CON, CREF),
    MXR_FIELD(CM1CON, CCH),        MXR_FIELD(IFS0, AD1IF),      MXR_FIELD(IEC0, AD1IE),
    MXR_FIELD(IEC0, T4IE),         MXR_FIELD(REFOCON, RODIV),   MXR_FIELD(REFOCON, ON),
    MXR_FIELD(REFOCON, OE),        MXR_FIELD(REFOCON, ROSEL),   MXR_FIELD(RPB6R, RPB6),
    MXR_FIELD(SPI1STAT, SRMT),     MXR_FIELD(T1CON, ON),        MXR_FIELD(T1CON, TCKPS),
    MXR_FIELD(T4CON, ON),
};
#undef MXR_FIELD

TEST(HostDoc, EachRegisterHasTheAddressCompanionsAndBitsOfTheRegisterMap) {
  bench::Bench b(bench::Pinout::Pin44);
  const auto rows = table_rows(read_file(MXR_HOST_DOC), "Registers");
  // Keeps the test from passing on a table that parsed to few or no rows.
  ASSERT_GT(rows.size(), 20u);
  // Group 1 is the field name, group 2 the high or only bit, group 4 the low bit when a range is
  // given.
  const std::regex field("`([A-Z0-9]+)` bits? ([0-9]+)(-([0-9]+))?");
  for (const auto& row : rows) {
    ASSERT_GE(row.size(), 4u);
    const std::string name = unquoted(row[0]);
    SCOPED_TRACE(name);
    const bench::Register* r = b.chip().sfr().named(name);
    ASSERT_NE(r, nullptr) << "no register of that name";
    EXPECT_EQ(std::stoul(unquoted(row[1]), nullptr, 16), r->address);
    EXPECT_EQ(row[2] == "yes", r->companions) << row[2];
    for (auto it = std::sregex_iterator(row[3].begin(), row[3].end(), field); it != std::sregex_iterator(); ++it) {
      const std::string key = name + "." + (*it)[1].str();
      const unsigned high = std::stoul((*it)[2]);
      // Ranges are written high bit first: "bits 12-8" gives shift 8 and width 12 - 8 + 1 = 5, and
      // a lone "bit 15" gives shift 15 and width 1.
      const unsigned low = (*it)[4].matched ? std::stoul((*it)[4]) : high;
      const auto f = kFields.find(key);
      ASSERT_NE(f, kFields.end()) << key << " is no field the test knows";
      EXPECT_EQ((Bits{low, high - low + 1}), f->second) << key;
    }
  }
}

// Every register a routine's entry names is in the table.
TEST(HostDoc, EveryRegisterTheRoutinesUseIsInTheTable) {
  bench::Bench b(bench::Pinout::Pin44);
  std::set<std::string> listed;
  for (const auto& row : table_rows(read_file(MXR_HOST_DOC), "Registers")) listed.insert(unquoted(row[0]));
  // Kept in a named string because the regex iterators point into it.
  const std::string reference = read_file(MXR_REFERENCE);
  // Picks up ordinary capitalised words too; the lookup in the register map below drops those that
  // name no register.
  const std::regex word("\\b([A-Z][A-Z0-9]{2,})\\b");
  std::set<std::string> named;
  for (auto it = std::sregex_iterator(reference.begin(), reference.end(), word); it != std::sregex_iterator(); ++it) {
    std::string w = (*it)[1];
    // A companion name counts as its base register, so T4CONSET is looked up as T4CON. The suffix
    // goes only when the remainder is itself a register.
    for (const char* companion : {"CLR", "SET", "INV"})
      if (w.size() > 3 && w.ends_with(companion) && b.chip().sfr().named(w.substr(0, w.size() - 3))) w.resize(w.size() - 3);
    if (b.chip().sfr().named(w)) named.insert(w);
  }
  ASSERT_FALSE(named.empty());
  for (const std::string& n : named) {
    if (n == "SPI1CON" || n == "SPI1BRG" || n == "PR4" || n == "IFS1" || n == "IEC1") continue;  // named as what routines do not touch
    EXPECT_TRUE(listed.count(n)) << n << " is named in routines.md but not in host.md's table";
  }
}

TEST(HostDoc, ThePinTableIsThePinout) {
  const auto rows = table_rows(read_file(MXR_HOST_DOC), "Pins");
  // With the counts equal and each pin found below, the table has no room for a row that is not a
  // pin.
  ASSERT_EQ(rows.size(), pinout::kPortPinCount);
  for (const pinout::PortPin& p : pinout::kPortPins) {
    const std::string name = std::string("R") + p.port + std::to_string(p.bit);
    SCOPED_TRACE(name);
    const std::vector<std::string>* row = nullptr;
    for (const auto& r : rows)
      if (r[0] == name) row = &r;
    ASSERT_NE(row, nullptr);
    // A negative analog number and a 28-pin number of 0 appear as "-" in the docs; the 44-pin
    // column has no such form.
    EXPECT_EQ((*row)[1], p.analog < 0 ? "-" : "AN" + std::to_string(p.analog));
    EXPECT_EQ((*row)[2], p.pin28 == 0 ? "-" : std::to_string(p.pin28));
    EXPECT_EQ((*row)[3], std::to_string(p.pin44));
  }
}

}  // namespace

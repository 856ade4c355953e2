// The routine reference (docs/routines.md) as a reader and a tool take it: one section per
// routine headed by its name, the same parts in the same order, the parameters as the
// routine declares them, and example calls whose lines the CLI prints, the first of them
// the representative call of the routine's description.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "routines/catalog.hpp"
#include "routines/description/description.hpp"
#include "tests/support/cli_run.hpp"

namespace {

const std::vector<std::string> kParts{"Summary", "Parameters",        "Result",
                                      "Uses",    "Choices and limits", "Example"};

// A routine's section: its lines after the "## name" heading, by part.
struct Section {
  std::vector<std::string> parts;  // the "### " headings in order
  std::map<std::string, std::vector<std::string>> lines;
  // The lines of one part; none when the section lacks it.
  const std::vector<std::string>& of(const std::string& part) const {
    static const std::vector<std::string> kNone;
    auto it = lines.find(part);
    return it == lines.end() ? kNone : it->second;
  }
};

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

std::multimap<std::string, Section> read_reference() {
  std::ifstream in(MXR_REFERENCE);
  EXPECT_TRUE(in) << "cannot read " << MXR_REFERENCE;
  std::multimap<std::string, Section> sections;
  Section* section = nullptr;
  std::string part, line;
  while (std::getline(in, line)) {
    if (starts_with(line, "## ")) {
      section = &sections.emplace(line.substr(3), Section{})->second;
      part.clear();
    } else if (section != nullptr && starts_with(line, "### ")) {
      part = line.substr(4);
      section->parts.push_back(part);
    } else if (section != nullptr && !part.empty()) {
      section->lines[part].push_back(line);
    }
  }
  return sections;
}

// The parameter table's rows as (name, kind): "| `name` | kind | meaning |".
std::vector<std::pair<std::string, std::string>> parameter_rows(const Section& s) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const std::string& line : s.of("Parameters")) {
    if (!starts_with(line, "| `")) continue;
    const size_t name_end = line.find('`', 3);
    const size_t kind_start = line.find('|', name_end) + 1;
    const size_t kind_end = line.find('|', kind_start);
    std::string kind = line.substr(kind_start, kind_end - kind_start);
    kind.erase(0, kind.find_first_not_of(' '));
    kind.erase(kind.find_last_not_of(' ') + 1);
    rows.emplace_back(line.substr(3, name_end - 3), kind);
  }
  return rows;
}

struct Example {
  std::string command;              // after "$ mxr "
  std::vector<std::string> expect;  // the lines shown after it
};

std::vector<Example> examples(const Section& s) {
  std::vector<Example> found;
  bool in_block = false;
  for (const std::string& line : s.of("Example")) {
    if (starts_with(line, "```")) {
      in_block = !in_block;
    } else if (in_block && starts_with(line, "$ mxr ")) {
      found.push_back({line.substr(6), {}});
    } else if (in_block && !found.empty()) {
      found.back().expect.push_back(line);
    }
  }
  return found;
}

// A command as the shell hands it to mxr: single quotes only group.
std::string unquoted(std::string command) {
  std::erase(command, '\'');
  return command;
}

using mxr::test::CliRun;

CliRun mxr(const std::string& args) { return mxr::test::run_command(std::string(MXR_CLI) + " " + args); }

TEST(Reference, EveryRoutineHasOneSectionWithTheSameParts) {
  const auto sections = read_reference();
  for (const auto& r : mxr::catalog::routines()) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(sections.count(r.name), 1u) << "one section headed ## " << r.name;
    EXPECT_EQ(sections.find(r.name)->second.parts, kParts);
  }
  for (const auto& [name, section] : sections)
    EXPECT_NE(mxr::catalog::find(name), nullptr) << "a section for no routine: " << name;
}

TEST(Reference, ParametersAreTheRoutinesOwnInOrder) {
  const auto sections = read_reference();
  for (const auto& r : mxr::catalog::routines()) {
    SCOPED_TRACE(r.name);
    auto it = sections.find(r.name);
    ASSERT_NE(it, sections.end());
    std::vector<std::pair<std::string, std::string>> declared;
    for (const auto& p : r.params) declared.emplace_back(p.name, mxr::catalog::kind_name(p.kind));
    EXPECT_EQ(parameter_rows(it->second), declared);
  }
}

TEST(Reference, EveryRoutineIsDescribedAndItsFirstExampleIsTheRepresentativeCall) {
  const auto sections = read_reference();
  for (const auto& r : mxr::catalog::routines()) {
    SCOPED_TRACE(r.name);
    const mxr::describe::Description* d = mxr::describe::find(r.name);
    ASSERT_NE(d, nullptr) << "no description of " << r.name << " beside its family (routines/"
                          << r.family << "/description.cpp)";
    EXPECT_EQ(d->example.args.size(), r.params.size()) << "the representative call takes each parameter";
    if (d->needs.display_pins) {  // a routine that finds the display by the option record is shown so
      EXPECT_TRUE(std::any_of(d->example.options.begin(), d->example.options.end(),
                              [](const std::string& o) { return o.rfind("LCD_CS=", 0) == 0; }));
    }
    const auto it = sections.find(r.name);
    ASSERT_NE(it, sections.end());
    const auto calls = examples(it->second);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(unquoted(calls.front().command), mxr::describe::example_command(*d));
  }
  for (const auto& d : mxr::describe::descriptions())
    EXPECT_NE(mxr::catalog::find(d.routine), nullptr) << "a description of no routine: " << d.routine;
}

// Each example shows every line its call prints but the cost line, in order, as a
// terminal shows them.
TEST(Reference, ExamplesPrintTheLinesShown) {
  for (const auto& [name, section] : read_reference()) {
    SCOPED_TRACE(name);
    const auto calls = examples(section);
    EXPECT_FALSE(calls.empty()) << "an example call";
    for (const Example& e : calls) {
      const CliRun r = mxr(e.command);
      ASSERT_EQ(r.status, 0) << e.command << "\n" << r.out;
      std::vector<std::string> printed;
      std::istringstream out(r.out);
      for (std::string line; std::getline(out, line);) {
        std::erase(line, '\r');  // as a terminal shows a console's carriage returns
        if (!starts_with(line, "cost: ")) printed.push_back(line);
      }
      EXPECT_EQ(printed, e.expect) << e.command << " prints\n" << r.out;
    }
  }
}

}  // namespace

/*
 * Sorts the raw words so that CLI11 does not take a value such as -.5 for an option.
 * values_behind_marker() walks them once: options before the command are looked up in the app, the
 * first other word must name a command, and the options after it are checked against that command.
 * The remaining words are gathered and come out last, behind "--".
 */
#include "tools/mxr/command_line.hpp"

#include <cctype>

namespace mxr::cli {

namespace {

// A negative number or a signed infinity or NaN: a value, though it starts with '-'.
bool is_negative_number(const std::string& w) {
  if (w.size() < 2 || w[0] != '-') return false;
  if (std::isdigit(static_cast<unsigned char>(w[1])) || w[1] == '.') return true;
  std::string rest;
  // Three letters, in lower case, are enough to compare, so -Infinity is a value as well.
  for (size_t i = 1; i < w.size() && i < 4; ++i) rest += static_cast<char>(std::tolower(static_cast<unsigned char>(w[i])));
  return rest == "inf" || rest == "nan";
}

bool is_option(const std::string& w) { return w.size() > 1 && w[0] == '-' && !is_negative_number(w); }

std::string option_name(const std::string& w) { return w.substr(0, w.find('=')); }

// Whether the option word takes the next word as its value.
bool takes_next_word(const CLI::App& app, const std::string& w) {
  if (w.find('=') != std::string::npos) return false;
  const CLI::Option* o = app.get_option_no_throw(w);
  // A minimum of 0 is a flag or an option whose value may be left out.
  return o != nullptr && o->get_items_expected_min() != 0;
}

// An option word the command takes, with its value where it needs one.
void check_option(const CLI::App& app, const CLI::App& command, const std::vector<std::string>& words, size_t i) {
  const std::string& w = words[i];
  const std::string name = option_name(w);
  if (name == "--help" || name == "-h") return;
  if (command.get_option_no_throw(name) == nullptr) {
    // The message shows the words in working order: --package DIR after list suggests mxr
    // --package DIR list ...
    if (app.get_option_no_throw(name) != nullptr)
      throw MisplacedOption(name + " goes before the command: mxr " + w +
                            (takes_next_word(app, w) && i + 1 < words.size() ? " " + words[i + 1] : "") + " " +
                            command.get_name() + " ...");
    throw MisplacedOption("unknown option " + name + " for " + command.get_name() + " (see mxr help " +
                          command.get_name() + ")");
  }
  if (takes_next_word(command, w) && (i + 1 == words.size() || words[i + 1] == "--"))
    throw MisplacedOption(name + " needs a value");
}

}  // namespace

std::vector<std::string> values_behind_marker(const CLI::App& app, const std::vector<std::string>& words) {
  std::vector<std::string> out;
  size_t i = 0;
  for (; i < words.size() && is_option(words[i]); ++i) {
    out.push_back(words[i]);
    if (takes_next_word(app, words[i]) && i + 1 < words.size()) out.push_back(words[++i]);
  }
  // Without a command word the options alone go to the parser.
  if (i == words.size()) return out;
  const CLI::App* command = nullptr;
  // Given a filter, CLI11 lists the defined subcommands instead of those already parsed.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    if (sub->get_name() == words[i]) command = sub;
  if (command == nullptr) throw UnknownCommand(words[i]);
  out.push_back(words[i++]);

  std::vector<std::string> values;
  for (; i < words.size(); ++i) {
    const std::string& w = words[i];
    // Tested before is_option(), which would say yes to "--"; the words behind it are values
    // whatever they look like.
    if (w == "--") {
      values.insert(values.end(), words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
      break;
    }
    if (is_option(w)) {
      check_option(app, *command, words, i);
      out.push_back(w);
      if (takes_next_word(*command, w) && i + 1 < words.size()) out.push_back(words[++i]);
    } else {
      values.push_back(w);
    }
  }
  if (!values.empty()) out.push_back("--");
  for (std::string v : values) {
    // [3,1,2] has 7 characters, so the 5 from index 1 remain, 3,1,2; [] leaves an empty word.
    if (v.size() >= 2 && v.front() == '[' && v.back() == ']') v = v.substr(1, v.size() - 2);
    out.push_back(v);
  }
  return out;
}

}  // namespace mxr::cli

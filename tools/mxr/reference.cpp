/*
 * Cuts one routine's section out of the embedded reference text by searching for its heading line.
 */
#include "tools/mxr/reference.hpp"

#include <cstddef>
#include <string_view>

namespace mxr::cli {

// The text of docs/routines.md, as the build embeds it (embed_text.cmake).
extern const unsigned char kRoutineReference[];
extern const size_t kRoutineReferenceSize;

std::optional<std::string> reference_section(const std::string& routine) {
  const std::string_view text(reinterpret_cast<const char*>(kRoutineReference), kRoutineReferenceSize);
  const std::string heading = "## " + routine + "\n";
  // The newline in front keeps "### name" from matching, and the one ending the heading keeps a
  // longer name from matching. A heading on the very first line is tested separately.
  size_t start = text.rfind(heading, 0) == 0 ? 0 : text.find("\n" + heading);
  if (start == std::string_view::npos) return std::nullopt;
  if (start != 0) ++start;
  size_t end = text.find("\n## ", start);
  end = end == std::string_view::npos ? text.size() : end + 1;
  return std::string(text.substr(start, end - start));
}

}  // namespace mxr::cli

// What the data utilities cost on the emulated engine, as a report rather than a test:
//   build/tests/data_costs
// Comparisons are counted on a host-side model of each sort on the same input, so that
// instructions per comparison can be given.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.hpp"
#include "bench/engines/emulated.hpp"

namespace {

using namespace mxr::bench;

// Takes its array by value, so the caller's input stays unsorted for the routine under
// measurement. A pass at gap 1 that swaps nothing ends the loop; an empty array makes one pass and
// counts 0.
uint64_t combsort_comparisons(std::vector<int64_t> a) {
  const int n = static_cast<int>(a.size());
  uint64_t count = 0;
  int gap = n;
  bool swapped = true;
  while (gap > 1 || swapped) {
    // Integer division: 1000 gives 769, then 591. From gap 1 it gives 0, which the clamp below
    // lifts back to 1; without that, an element would be compared with itself.
    gap = gap * 10 / 13;
    // A gap of 14 shrinks to 10 and is raised to 11, so the next gaps are 8, 6, 4, 3, 2, 1.
    if (gap == 9 || gap == 10) gap = 11;
    if (gap < 1) gap = 1;
    swapped = false;
    for (int j = gap; j < n; ++j, ++count) {
      if (a[j] < a[j - gap]) {
        std::swap(a[j], a[j - gap]);
        swapped = true;
      }
    }
  }
  return count;
}

uint64_t shellsort_comparisons(std::vector<int64_t> a) {
  const int n = static_cast<int>(a.size());
  uint64_t count = 0;
  // For 1000 elements the gaps are 500, 250, 125, 62, 31, 15, 7, 3, 1.
  for (int h = n / 2; h > 0; h /= 2) {
    for (int l = h; l < n; ++l) {
      const int64_t k = a[l];
      int j = l;
      // The comma counts a comparison only once j >= h holds, including the one that ends the
      // shift; running off the front costs none.
      while (j >= h && (++count, k < a[j - h])) {
        a[j] = a[j - h];
        j -= h;
      }
      a[j] = k;
    }
  }
  return count;
}

// Every pass compares all neighbouring pairs; passes repeat until one exchanges nothing.
uint64_t stringsort_comparisons(std::vector<std::string> s) {
  uint64_t count = 0;
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (size_t i = 1; i < s.size(); ++i, ++count) {
      // Strictly less: exchanging equal neighbours would set the flag on every pass, and the loop
      // would never end.
      if (s[i] < s[i - 1]) {
        std::swap(s[i], s[i - 1]);
        exchanged = true;
      }
    }
  }
  return count;
}

// units must not be 0, as it divides the instruction count.
void report(const char* what, uint64_t instructions, uint64_t units, const char* unit) {
  std::printf("%-44s %10llu instructions %8llu %-12s %8.1f per %s\n", what,
              static_cast<unsigned long long>(instructions), static_cast<unsigned long long>(units),
              unit, static_cast<double>(instructions) / static_cast<double>(units), unit);
}

void integer_sorts(Bench& b, std::mt19937_64& rng) {
  std::vector<int64_t> values(1000);
  for (int64_t& v : values) v = static_cast<int64_t>(rng());
  const HostValue n = b.new_int(1000);
  for (const auto& [name, comparisons] : {std::pair{"combsort", combsort_comparisons(values)},
                                          std::pair{"shellsort", shellsort_comparisons(values)}}) {
    // A new host array for each routine, so both start from the same unsorted values.
    const HostValue a = b.new_ints(values);
    const uint64_t instructions = b.call(name, {a, n}).instructions;
    report((std::string(name) + ", 1000 random elements").c_str(), instructions, comparisons,
           "comparison");
  }
}

void string_sort(Bench& b, std::mt19937_64& rng) {
  std::vector<std::string> strings(100);
  std::vector<uint8_t> area;
  for (std::string& s : strings) {
    for (int i = 0; i < 16; ++i) s.push_back(static_cast<char>('A' + rng() % 26));
    // Each element is a length byte and 16 characters, 17 bytes in all, packed without gaps.
    area.push_back(16);
    area.insert(area.end(), s.begin(), s.end());
  }
  const uint64_t instructions =
      b.call("stringsort", {b.new_bytes(area), b.new_int(100), b.new_int(16)}).instructions;
  report("stringsort, 100 random strings of 16", instructions, stringsort_comparisons(strings),
         "comparison");
}

// Each 64-bit value is one column of 8 rows, a byte per row with row 0 lowest.
void screen_update(Bench& b, std::mt19937_64& rng) {
  std::vector<int64_t> screen(80);
  for (int64_t& c : screen) c = static_cast<int64_t>(rng());
  auto call = [&](const std::vector<int64_t>& displayed) {
    return b
        .call("Ngetnextupdate", {b.new_zeroed(256), b.new_int(0), b.new_int(0), b.new_int(80),
                                 b.new_int(8), b.new_ints(screen), b.new_ints(displayed)})
        .instructions;
  };
  report("Ngetnextupdate, 8 x 80, nothing changed", call(screen), 80, "column");
  std::vector<int64_t> one_row = screen;
  for (int64_t& c : one_row) c ^= 0xFF;  // row 0 changed in every column
  report("Ngetnextupdate, 8 x 80, row 0 changed", call(one_row), 80, "column");
  std::vector<int64_t> all_rows = screen;
  // Inverting all 64 bits makes each of the 8 row bytes differ in every column.
  for (int64_t& c : all_rows) c = ~c;
  report("Ngetnextupdate, 8 x 80, every cell changed", call(all_rows), 80, "column");
}

}  // namespace

int main() {
  // The fixed seed repeats the same inputs on each run. The three reports draw from one generator,
  // so reordering them changes their data.
  std::mt19937_64 rng(1000);
  Bench b(Pinout::Pin28, std::make_unique<EmulatedEngine>());
  integer_sorts(b, rng);
  string_sort(b, rng);
  screen_update(b, rng);
}

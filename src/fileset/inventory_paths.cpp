#include "fileset/inventory_paths.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/text/utf8.h"

namespace tessan::fileset {

namespace {

// Calls `f(component)` for every `/`-separated component; stops early when
// `f` returns false, and returns whether it ran to the end.
template <class F>
bool all_components(std::string_view path, F&& f) {
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const std::string_view component =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!f(component)) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    const char32_t c = text::decode_at(text, pos);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
      out += buf;
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  out += '"';
  return out;
}

namespace {

#if defined(__SSE2__)
// The test below for a path of at most 126 bytes, sixteen bytes at a time:
// masks of the positions of its `/` and `.` bytes (bit i for byte i) tell
// where components start (at 0 and after each `/`) and end (at each `/`
// and at the end); a component is refused when it ends where it starts
// (empty), or one or two bytes later with only dots between.
std::optional<bool> is_normalized_short_path(std::string_view path) {
  const size_t n = path.size();
  if (n == 0 || n > 126) return std::nullopt;
  alignas(16) char bytes[128] = {};  // zero bytes past the end match nothing
  std::memcpy(bytes, path.data(), n);
  const __m128i slash = _mm_set1_epi8('/');
  const __m128i dot = _mm_set1_epi8('.');
  const __m128i backslash = _mm_set1_epi8('\\');
  uint64_t slashes[2] = {0, 0};
  uint64_t dots[2] = {0, 0};
  for (size_t k = 0; k * 16 < n; ++k) {
    const __m128i chunk = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes + k * 16));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, backslash)) != 0) return false;
    const unsigned shift = static_cast<unsigned>((k % 4) * 16);
    slashes[k / 4] |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, slash))))
                      << shift;
    dots[k / 4] |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, dot))))
                   << shift;
  }
  using Bits = unsigned __int128;
  const Bits all_slashes = static_cast<Bits>(slashes[1]) << 64 | slashes[0];
  const Bits all_dots = static_cast<Bits>(dots[1]) << 64 | dots[0];
  const Bits starts = (all_slashes << 1) | 1;
  const Bits ends = all_slashes | (static_cast<Bits>(1) << n);
  const Bits empty = starts & ends;
  const Bits one_dot = starts & all_dots & (ends >> 1);
  const Bits two_dots = starts & all_dots & (all_dots >> 1) & (ends >> 2);
  return (empty | one_dot | two_dots) == 0;
}
#else
std::optional<bool> is_normalized_short_path(std::string_view) { return std::nullopt; }
#endif

// Every inventory path goes through this, so it only looks at the
// characters next to each `/` (and at the ends): a `.` or `..` component,
// an empty one, or a leading `/` is refused there, and `\` anywhere.
bool is_normalized_relative_path(std::string_view path) {
  if (const auto verdict = is_normalized_short_path(path)) return *verdict;
  if (path.find('\\') != std::string_view::npos) return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const size_t end = slash == std::string_view::npos ? path.size() : slash;
    const size_t length = end - start;
    if (length == 0 || (length <= 2 && path[start] == '.' && (length == 1 || path[start + 1] == '.'))) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

std::optional<std::string> validate_relative_path(std::string_view path) {
  if (is_normalized_relative_path(path)) return std::nullopt;
  return "file paths must be normalized repository-relative POSIX paths: " + quoted(path);
}

bool is_valid_script_pattern_shape(std::string_view pattern) {
  return !pattern.empty() && pattern.front() != '/' && pattern.find('\\') == std::string_view::npos &&
         all_components(pattern, [](std::string_view c) { return c != "." && c != ".."; });
}

}  // namespace tessan::fileset

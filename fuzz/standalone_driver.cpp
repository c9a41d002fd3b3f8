// A small mutation-based driver for LLVMFuzzerTestOneInput where libFuzzer
// is not available (g++): it mutates the seed files given on the command
// line (byte flips, insertions of Python punctuation and keywords, chunk
// duplication and deletion) for a bounded number of iterations or seconds.
//   standalone_driver [-runs=N] [-max_total_time=S] [-seed=K] seed files...
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Defined by the fuzz target this driver is linked with; main calls it once for each mutated
// input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

const char* const kPieces[] = {
    "(", ")", "[", "]", "{", "}", ":", ",", "\n", "\r", "\t", " ", "\\\n", "'", "\"", "'''", "f'", "f\"{",
    "}", "rb'", "#", "def ", "class ", "if ", "elif ", "else:", "try:", "except* ", "finally:", "match ",
    "case ", "lambda ", "yield ", "await ", "async ", "import ", "from . import ", "*", "**", "=", ":=",
    "->", "@", "0x", "1_0", "1e", ".", "...", "not ", " in ", "type X[T] = ", "\xef\xbb\xbf", "\xc3\xa9",
    "\xff", "\0", "\f", "    ", "!r", "{x=}", "global ", "del ", "with (", " as ",
};

// Applies one to eight random edits to its own copy of a seed, each at a position from 0 to the
// current size, so an insertion can also append at the end.
std::string mutate(std::string s, std::mt19937_64& rng) {
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int e = 0; e < edits; ++e) {
    const size_t pos = s.empty() ? 0 : rng() % (s.size() + 1);
    // Six operations: overwrite a byte, insert a fragment, erase up to 16 bytes, copy a chunk
    // elsewhere, insert a run of one opening bracket, or truncate at the position.
    switch (rng() % 6) {
      case 0:
        if (!s.empty() && pos < s.size()) s[pos] = static_cast<char>(rng());
        break;
      case 1:
        s.insert(pos, kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])]);
        break;
      case 2:
        if (pos < s.size()) s.erase(pos, 1 + rng() % 16);
        break;
      case 3:
        if (pos < s.size()) {
          // The chunk is clamped to what remains: size 10, position 7 and a draw of 40 give
          // min(41, 3) = 3 bytes.
          const size_t len = std::min<size_t>(1 + rng() % 64, s.size() - pos);
          s.insert(rng() % (s.size() + 1), s.substr(pos, len));
        }
        break;
      case 4:
        s.insert(pos, std::string(1 + rng() % 300, "([{"[rng() % 3]));
        break;
      default:
        if (pos < s.size()) s.resize(pos);
        break;
    }
  }
  if (s.size() > 1 << 16) s.resize(1 << 16);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 100000;
  double seconds = 60;
  uint64_t seed = 1;
  std::vector<std::string> seeds;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // rfind with position 0 is a prefix test; the substr offsets skip the 6 or 16 characters of
    // each flag name.
    if (a.rfind("-runs=", 0) == 0) {
      runs = std::stol(a.substr(6));
    } else if (a.rfind("-max_total_time=", 0) == 0) {
      seconds = std::stod(a.substr(16));
    } else if (a.rfind("-seed=", 0) == 0) {
      seed = std::stoull(a.substr(6));
    } else {
      std::ifstream in(a, std::ios::binary);
      std::ostringstream ss;
      ss << in.rdbuf();
      seeds.push_back(ss.str());
    }
  }
  if (seeds.empty()) seeds.push_back("x = 1\n");
  std::mt19937_64 rng(seed);
  const auto start = std::chrono::steady_clock::now();
  long done = 0;
  for (; done < runs; ++done) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) break;
    // Each input is mutated from an original seed, never from an earlier input, so edits do not
    // pile up across runs.
    const std::string input = mutate(seeds[rng() % seeds.size()], rng);
    // The return value is ignored; a failed check aborts the process, so the closing line prints
    // only if no input faulted.
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  std::printf("standalone_driver: %ld inputs without a fault\n", done);
  return 0;
}

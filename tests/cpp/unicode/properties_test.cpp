/*
 * Checks the Unicode property lookups, general category and four binary properties, first on
 * hand-picked code points and then against the Unicode Character Database for every value below
 * 0x110000. The database path is read by a small parser: data_lines splits semicolon-separated
 * fields after dropping # comments, and property expands code point ranges into a table indexed by
 * code point. The last test builds the expected category table from UnicodeData.txt, compares all
 * five answers per code point, and checks that the installed database is the version the library
 * reports.
 */
#include "lib/unicode/properties.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tessan::unicode {
namespace {

using GC = GeneralCategory;

struct CategoryCase {
  char32_t cp;
  GC category;
};

// Several cases are the first and last code point of a large range plus the one after it, and
// 0x110000, just past the last code point, must read as Cn.
TEST(GeneralCategory, KnownCodePoints) {
  const CategoryCase cases[] = {
      {0x0000, GC::Cc},   {0x001F, GC::Cc},   {U' ', GC::Zs},     {U'A', GC::Lu},     {U'a', GC::Ll},
      {U'0', GC::Nd},     {U'_', GC::Pc},     {U'-', GC::Pd},     {U'(', GC::Ps},     {U')', GC::Pe},
      {U'+', GC::Sm},     {U'$', GC::Sc},     {U'^', GC::Sk},     {0x007F, GC::Cc},   {0x0085, GC::Cc},
      {0x00A0, GC::Zs},   {0x00AB, GC::Pi},   {0x00BB, GC::Pf},   {0x00AD, GC::Cf},   {0x00B2, GC::No},
      {0x01C5, GC::Lt},   {0x02B0, GC::Lm},   {0x0301, GC::Mn},   {0x0378, GC::Cn},   {0x0903, GC::Mc},
      {0x20DD, GC::Me},   {0x2028, GC::Zl},   {0x2029, GC::Zp},   {0x2160, GC::Nl},   {0x200B, GC::Cf},
      {0x3400, GC::Lo},   {0x4DBF, GC::Lo},   {0x9FFF, GC::Lo},   {0xAC00, GC::Lo},   {0xD7A3, GC::Lo},
      {0xD7A4, GC::Cn},   {0xD800, GC::Cs},   {0xDFFF, GC::Cs},   {0xE000, GC::Co},   {0xF8FF, GC::Co},
      {0xFEFF, GC::Cf},   {0xFFFD, GC::So},   {0xFFFF, GC::Cn},   {0x1F389, GC::So},  {0x20000, GC::Lo},
      {0x31350, GC::Lo},  {0x323AF, GC::Lo},  {0x323B0, GC::Cn},  {0xE0001, GC::Cf},  {0xF0000, GC::Co},
      {0x10FFFD, GC::Co}, {0x10FFFF, GC::Cn}, {0x110000, GC::Cn}, {0x11F00, GC::Mn},
  };
  for (const auto& c : cases) {
    // Compared as int so a mismatch prints numbers; the code point is printed in hex.
    EXPECT_EQ(static_cast<int>(general_category(c.cp)), static_cast<int>(c.category)) << std::hex << static_cast<uint32_t>(c.cp);
  }
}

struct PropertyCase {
  char32_t cp;
  // Expected flags for one code point, in the order the test checks them.
  bool grapheme_extend, white_space, xid_start, xid_continue;
};

TEST(BinaryProperties, KnownCodePoints) {
  // Neighbouring code points differ on purpose, e.g. 0x1680 and 0x2000..0x200A are White_Space
  // while 0x180E and 0x200B are not.
  const PropertyCase cases[] = {
      {U'a', false, false, true, true},     {U'Z', false, false, true, true},    {U'_', false, false, false, true},
      {U'0', false, false, false, true},    {U' ', false, true, false, false},   {U'\t', false, true, false, false},
      {0x000D, false, true, false, false},  {0x001C, false, false, false, false}, {0x0085, false, true, false, false},
      {0x00A0, false, true, false, false},  {0x1680, false, true, false, false},  {0x180E, false, false, false, false},
      {0x2000, false, true, false, false},  {0x200A, false, true, false, false}, {0x200B, false, false, false, false},
      {0x2028, false, true, false, false},  {0x202F, false, true, false, false}, {0x3000, false, true, false, false},
      {0xFEFF, false, false, false, false}, {0x0301, true, false, false, true},  {0x0BBE, true, false, false, true},
      {0x200C, true, false, false, false},   {0xFF9E, true, false, false, true},  {0x0903, false, false, false, true},
      {0x00B7, false, false, false, true},  {0x037A, false, false, false, false}, {0x2118, false, false, true, true},
      {0x309B, false, false, false, false}, {0x00E9, false, false, true, true},  {0x4E00, false, false, true, true},
      {0x1F389, false, false, false, false}, {0xE0100, true, false, false, true}, {0x10FFFF, false, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_grapheme_extend(c.cp), c.grapheme_extend) << std::hex << static_cast<uint32_t>(c.cp);
    EXPECT_EQ(is_white_space(c.cp), c.white_space) << std::hex << static_cast<uint32_t>(c.cp);
    EXPECT_EQ(is_xid_start(c.cp), c.xid_start) << std::hex << static_cast<uint32_t>(c.cp);
    EXPECT_EQ(is_xid_continue(c.cp), c.xid_continue) << std::hex << static_cast<uint32_t>(c.cp);
  }
}

// The tables against the Unicode Character Database they were generated
// from, read here by an independent parser: catches a generator fault or a
// stale table. Skipped where the database is not installed.
const std::filesystem::path kUcd = "/usr/share/unicode";

// Returns the fields of each data line: text from the first '#' on is dropped, blank lines are
// skipped, and each ';' field is trimmed of spaces (not tabs), with an all-space field giving "".
// A trailing empty field after the last ';' is not returned, since getline stops at the end of the
// stream.
std::vector<std::vector<std::string>> data_lines(const std::filesystem::path& file) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // With no '#', find gives npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, ';')) {
      const auto b = field.find_first_not_of(' '), e = field.find_last_not_of(' ');
      fields.push_back(b == std::string::npos ? "" : field.substr(b, e - b + 1));
    }
    rows.push_back(fields);
  }
  return rows;
}

// A table with one entry per code point, true where the file lists `name` in field 1; field 0 is
// one hex value or an inclusive "lo..hi" range, e.g. "0041..005A" sets 0x41 through 0x5A.
std::vector<bool> property(const std::filesystem::path& file, const std::string& name) {
  std::vector<bool> set(0x110000);
  for (const auto& f : data_lines(file)) {
    // Lines for other properties, or too short to name one, are skipped.
    if (f.size() < 2 || f[1] != name) continue;
    const auto dots = f[0].find("..");
    const char32_t lo = std::stoul(f[0].substr(0, dots), nullptr, 16);
    const char32_t hi = dots == std::string::npos ? lo : std::stoul(f[0].substr(dots + 2), nullptr, 16);
    for (char32_t cp = lo; cp <= hi; ++cp) set[cp] = true;
  }
  return set;
}

TEST(Tables, AgreeWithTheInstalledDatabase) {
  // The whole comparison is skipped when the database is absent; the header line must read exactly
  // "# DerivedCoreProperties-<version>.txt" for the library's version, so tables made from another
  // version fail here.
  if (!std::filesystem::exists(kUcd / "UnicodeData.txt")) GTEST_SKIP() << "no Unicode Character Database";
  std::ifstream header(kUcd / "DerivedCoreProperties.txt");
  std::string first;
  std::getline(header, first);
  EXPECT_EQ(first, "# DerivedCoreProperties-" + std::string(version()) + ".txt");

  // Two-letter names from field 2 of UnicodeData.txt; Cn is absent because unassigned code points
  // are not listed, and at() throws on any name missing from this map.
  const std::map<std::string, GC> names = {
      {"Lu", GC::Lu}, {"Ll", GC::Ll}, {"Lt", GC::Lt}, {"Lm", GC::Lm}, {"Lo", GC::Lo}, {"Mn", GC::Mn},
      {"Mc", GC::Mc}, {"Me", GC::Me}, {"Nd", GC::Nd}, {"Nl", GC::Nl}, {"No", GC::No}, {"Pc", GC::Pc},
      {"Pd", GC::Pd}, {"Ps", GC::Ps}, {"Pe", GC::Pe}, {"Pi", GC::Pi}, {"Pf", GC::Pf}, {"Po", GC::Po},
      {"Sm", GC::Sm}, {"Sc", GC::Sc}, {"Sk", GC::Sk}, {"So", GC::So}, {"Zs", GC::Zs}, {"Zl", GC::Zl},
      {"Zp", GC::Zp}, {"Cc", GC::Cc}, {"Cf", GC::Cf}, {"Cs", GC::Cs}, {"Co", GC::Co}};
  // Every code point starts as Cn, so those that UnicodeData.txt does not list keep it.
  std::vector<GC> expected(0x110000, GC::Cn);
  char32_t range_first = 0;
  for (const auto& f : data_lines(kUcd / "UnicodeData.txt")) {
    const char32_t cp = std::stoul(f[0], nullptr, 16);
    // Large blocks are written as a pair of lines whose name ends in ", First>" and ", Last>"; the
    // First line only records the start, and the Last line fills the range from it up to its own
    // code point.
    if (f[1].find(", First>") != std::string::npos) {
      range_first = cp;
      continue;
    }
    // For an ordinary line lo equals cp, so exactly one entry is set.
    const char32_t lo = f[1].find(", Last>") != std::string::npos ? range_first : cp;
    for (char32_t c = lo; c <= cp; ++c) expected[c] = names.at(f[2]);
  }
  const auto grapheme_extend = property(kUcd / "DerivedCoreProperties.txt", "Grapheme_Extend");
  // White_Space comes from PropList.txt, the other three properties from
  // DerivedCoreProperties.txt.
  const auto white_space = property(kUcd / "PropList.txt", "White_Space");
  const auto xid_start = property(kUcd / "DerivedCoreProperties.txt", "XID_Start");
  const auto xid_continue = property(kUcd / "DerivedCoreProperties.txt", "XID_Continue");
  int failures = 0;
  // Stops after 10 failing code points so a stale table does not flood the output.
  for (char32_t cp = 0; cp < 0x110000 && failures < 10; ++cp) {
    const bool ok = general_category(cp) == expected[cp] && is_grapheme_extend(cp) == grapheme_extend[cp] &&
                    is_white_space(cp) == white_space[cp] && is_xid_start(cp) == xid_start[cp] &&
                    is_xid_continue(cp) == xid_continue[cp];
    if (!ok) {
      ++failures;
      ADD_FAILURE() << "code point " << std::hex << static_cast<uint32_t>(cp);
    }
  }
}

}  // namespace
}  // namespace tessan::unicode

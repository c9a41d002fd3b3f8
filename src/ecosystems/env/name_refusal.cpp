/*
 * Checks variable names against the rules of refusal_reason and turns each refusal into a TS602
 * diagnostic whose message shows a printable, shortened copy of the name. RefusedNames remembers
 * each (path, reason) pair it has reported, so accept adds at most one diagnostic per pair;
 * move_to hands the diagnostics over and empties the list while the remembered pairs stay.
 */
#include "ecosystems/env/name_refusal.h"

#include "diag/diagnostics.h"
#include "lib/text/utf8.h"

namespace tessan::ecosystems::env {

namespace {

/// The bytes shown of a refused name.
constexpr size_t kShownBytes = 40;

/// `name` as a diagnostic shows it: at most kShownBytes, control bytes as
/// `\xNN`, invalid UTF-8 replaced, an ellipsis where it was cut.
std::string shown(std::string_view name) {
  const bool cut = name.size() > kShownBytes;
  // Cutting at 40 bytes can split a multibyte character; lossy_utf8 replaces that broken tail
  // rather than letting invalid UTF-8 into the message.
  std::string head = text::lossy_utf8(name.substr(0, kShownBytes));
  std::string out;
  for (unsigned char c : head) {
    // A control byte such as a tab shows as "\x09"; this runs after the lossy conversion, so bytes
    // of 0x80 and above pass through within valid characters.
    if (c < 0x20 || c == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (cut) out += "\u2026";
  return out;
}

}  // namespace

std::optional<std::string> refusal_reason(std::string_view name) {
  if (name.empty()) return std::string("an empty name");
  // Length is checked first, so a long name that also holds a control character is reported only
  // as too long.
  if (name.size() > kMaxNameBytes) {
    return "`" + shown(name) + "` is longer than " + std::to_string(kMaxNameBytes) + " bytes";
  }
  for (unsigned char c : name) {
    if (c == '=') return "`" + shown(name) + "` holds `=`";
    if (c < 0x20 || c == 0x7f) return "`" + shown(name) + "` holds a control character";
  }
  return std::nullopt;
}

bool RefusedNames::accept(std::string_view name, std::string_view path, const std::optional<model::Span>& span) {
  auto reason = refusal_reason(name);
  if (!reason) return true;
  auto key = std::make_pair(std::string(path), std::move(*reason));
  // The reason text embeds the shown name, so different refused names in one file each give a
  // diagnostic; only the same name and reason repeat silently.
  if (seen_.contains(key)) return false;
  diagnostics_.push_back(diag::of("TS602", {key.second}, key.first, span));
  seen_.insert(std::move(key));
  return false;
}

void RefusedNames::move_to(std::vector<model::Diagnostic>& out) {
  out.insert(out.end(), std::make_move_iterator(diagnostics_.begin()), std::make_move_iterator(diagnostics_.end()));
  // seen_ is kept, so a refusal already moved out is still not reported again.
  diagnostics_.clear();
}

}  // namespace tessan::ecosystems::env

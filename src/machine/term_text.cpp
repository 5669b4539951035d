/*
 * Formats a message completely, escapes the result and writes it with one fwrite. Escaping comes
 * after formatting, so control characters that arrive through the arguments are caught as well as
 * those in the format.
 */
#include "src/machine/term_text.h"

#include <vector>

namespace {

bool passes(unsigned char c) { return c >= 0x20 ? c != 0x7f : c == '\n' || c == '\r' || c == '\t'; }

// The lead byte of a two-byte UTF-8 form of U+0080 to U+009F.
bool c1_lead(std::string_view text, size_t at) {
  // The bounds test lets a C2 at the very end of the text count as an ordinary byte.
  return static_cast<unsigned char>(text[at]) == 0xc2 && at + 1 < text.size() &&
         static_cast<unsigned char>(text[at + 1]) >= 0x80 && static_cast<unsigned char>(text[at + 1]) <= 0x9f;
}

void append_escape(std::string& out, unsigned char c) {
  static constexpr char digits[] = "0123456789abcdef";
  out += "\\x";
  out += digits[c >> 4];
  out += digits[c & 15];
}

}  // namespace

std::string term_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    // Must come before passes, which would let both bytes through; C2 9B becomes \xc2\x9b.
    if (c1_lead(text, at)) {
      append_escape(out, c);
      append_escape(out, static_cast<unsigned char>(text[++at]));
    } else if (passes(c)) {
      out += static_cast<char>(c);
    } else {
      append_escape(out, c);
    }
  }
  return out;
}

int term_vprintf(FILE* stream, const char* format, va_list args) {
  char small[512];
  va_list again;
  // The first vsnprintf uses up args, so a second run needs its own copy.
  va_copy(again, args);
  const int length = std::vsnprintf(small, sizeof small, format, args);
  if (length < 0) {
    va_end(again);
    return -1;
  }
  std::string_view text(small, static_cast<size_t>(length));
  std::vector<char> large;
  // length leaves out the terminator: 511 characters still fit, 512 need the larger buffer.
  if (static_cast<size_t>(length) >= sizeof small) {
    large.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    text = std::string_view(large.data(), static_cast<size_t>(length));
  }
  va_end(again);
  const std::string out = term_escaped(text);
  // Counts bytes after escaping, so one ESC adds four.
  return std::fwrite(out.data(), 1, out.size(), stream) == out.size() ? static_cast<int>(out.size()) : -1;
}

int term_printf(FILE* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = term_vprintf(stream, format, args);
  va_end(args);
  return written;
}

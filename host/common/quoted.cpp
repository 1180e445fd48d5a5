// Escaping what a terminal would take as a command.
#include "host/common/quoted.h"

#include "host/common/hex.h"

namespace host::common {

// Walks the text once, copying or escaping one character at a time. A backslash already in the
// text passes unchanged, so a typed \n and a real line feed look alike in the result; shellWord
// doubles backslashes beforehand for that reason.
std::string printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  const auto escape = [&shown](unsigned char byte) { shown += "\\x" + hexDigits(byte, 2); };
  // The length of the well-formed UTF-8 sequence at `at`, or 0 (RFC 3629: no overlong forms,
  // no surrogates, nothing past U+10FFFF).
  const auto sequenceAt = [&text](std::size_t at) -> std::size_t {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // Only the second byte's range narrows: E0 80 80 would be an overlong NUL, and ED A0 80 the
      // surrogate U+D800.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return 0;
    }
    // Must come before the reads below, which would otherwise run past the end when the text stops
    // in mid-sequence.
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
      if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    return length;
  };
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      shown.push_back(static_cast<char>(byte));
      ++at;
      continue;
    }
    if (byte < 0x80) {
      switch (byte) {
        case '\0':
          shown += "\\0";
          break;
        case '\t':
          shown += "\\t";
          break;
        case '\n':
          shown += "\\n";
          break;
        case '\r':
          shown += "\\r";
          break;
        default:
          escape(byte);
      }
      ++at;
      continue;
    }
    const std::size_t length = sequenceAt(at);
    // C2 80 to C2 9F encode U+0080 to U+009F. The length test comes first, so that the second byte
    // is known to exist.
    const bool c1Control =
        length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
    if (length == 0 || c1Control) {
      // A malformed lead byte is escaped alone and the scan resumes right after it: in E2 41 the A
      // is still shown. A C1 control has both its bytes escaped.
      const std::size_t count = length == 0 ? 1 : length;
      for (std::size_t i = 0; i < count; ++i)
        escape(static_cast<unsigned char>(text[at + i]));
      at += count;
      continue;
    }
    shown.append(text.substr(at, length));
    at += length;
  }
  return shown;
}

std::string quoted(std::string_view word) {
  // Built by appending: GCC 12 warns falsely (-Wrestrict) on "'" + std::string(...) at -O3.
  std::string text;
  text.push_back('\'');
  text.append(printable(word));
  text.push_back('\'');
  return text;
}

std::string shellWord(std::string_view word) {
  // An empty word has to be quoted, or it would vanish from the command line.
  const bool plainWord = !word.empty() && word.find_first_not_of(
                                              "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789-_./:=@%+,") == std::string_view::npos;
  if (plainWord) return std::string(word);
  std::string text;
  if (printable(word) == word) {
    text.push_back('\'');
    for (const char c : word) {
      if (c == '\'') {
        // A single-quoted string cannot contain a quote, so this closes it, adds an escaped quote
        // and reopens it: it's becomes 'it'\''s'.
        text += "'\\''";
      } else {
        text.push_back(c);
      }
    }
    text.push_back('\'');
    return text;
  }
  std::string guarded;
  for (const char c : word) {
    // Done before printable() adds backslashes of its own, which must stay single to work as
    // escapes.
    if (c == '\\' || c == '\'') guarded.push_back('\\');
    guarded.push_back(c);
  }
  return "$'" + printable(guarded) + "'";
}

}  // namespace host::common

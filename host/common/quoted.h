// Input shown in messages: every byte that a terminal could take as a command is written out as
// an escape, so that a file or an argument can name itself but never clear a screen or set a
// title.
#pragma once

#include <string>
#include <string_view>

namespace host::common {

// `text` with NUL as \0, tab, line feed and CR as \t, \n and \r, the other C0 controls, DEL, the
// C1 controls (U+0080 to U+009F) and every byte that is not part of well-formed UTF-8 as \xNN.
// Other characters, including non-ASCII ones, are kept.
std::string printable(std::string_view text);

// A word of the user's input in quotes, shown printable, for messages that name the word at
// fault.
std::string quoted(std::string_view word);

// `word` as one word of a POSIX shell's command line, to be copied from a message and run: in
// single quotes where it is printable as it is, else in bash's $'...' with its bytes escaped as
// printable() escapes them (and \\ and \' for a backslash and a quote).
std::string shellWord(std::string_view word);

}  // namespace host::common

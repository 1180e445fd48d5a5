// The page's folder served at /: a file's bytes, its type, its validators (ETag, Last-Modified:
// 304 when the client has it), a precompressed copy beside it (FILE.br, FILE.gz) when the client
// accepts that coding, and at most one byte range. Nothing outside the folder is ever named: no
// "..", no NUL, no encoded slash, no symbolic link that leads out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host::board {

struct SiteRequest {
  std::string_view method;  // GET or HEAD; others are refused
  std::string_view target;  // as sent, query included
  std::string_view range;
  std::string_view ifRange;
  std::string_view ifNoneMatch;
  std::string_view ifModifiedSince;
  std::string_view acceptEncoding;
};

struct SiteAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // an error's JSON; empty when the answer is a file's bytes
  struct Slice {
    std::filesystem::path path;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
  };
  std::optional<Slice> file;  // what to send of which file
};

// `root` is the folder as std::filesystem::canonical gives it.
SiteAnswer answerSiteRequest(const std::filesystem::path& root, const SiteRequest& request);

// The type a file is served with, by its name's ending.
std::string_view siteMimeType(const std::filesystem::path& file);

}  // namespace host::board

/*
 * Answers a GET or HEAD for a static file under a root folder with a status, headers and a slice
 * (path, offset, length) for the sender to read; no file content is read here. The target is first
 * resolved to a real file inside the root, then swapped for a precompressed copy if the client
 * accepts one. The size and time of the file so chosen make the ETag and Last-Modified, against
 * which the client's conditions are checked. A 304 is settled before ranges are looked at, and a
 * range then narrows the slice or turns the answer into a 416. Nothing is kept between requests.
 */
#include "host/board/site_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <variant>

#include "host/common/whole_number.h"

namespace host::board {

namespace fs = std::filesystem;

namespace {

// The code and reason are put into the JSON unescaped, so they must hold no quote, backslash or
// control character; the callers pass fixed texts.
SiteAnswer refusal(int status, std::string_view code, std::string_view reason) {
  SiteAnswer answer;
  answer.status = status;
  answer.body =
      R"({"error":")" + std::string(code) + R"(","reason":")" + std::string(reason) + R"("})";
  answer.headers.emplace_back("Content-Type", "application/json");
  return answer;
}

SiteAnswer notFound() {
  return refusal(404, "not-found", "no such file");
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path's percent escapes decoded; nothing when one is broken or names a byte that could
// change the path's meaning (a slash, a backslash, NUL).
std::optional<std::string> decodedPath(std::string_view path) {
  // Decodes once, from left to right: "/a%20b" becomes "/a b", and "%252e" becomes the literal
  // "%2e", which is not decoded again. A decoded slash is refused because resolve() splits the
  // result at slashes and would see a segment that the client's path did not have.
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (c == '%') {
      // Two digits must follow the percent sign: "%4" at the end has size 2, and 0 + 2 >= 2
      // refuses it before the reads below pass the end.
      if (i + 2 >= path.size()) return std::nullopt;
      const int high = hexDigit(path[i + 1]);
      const int low = hexDigit(path[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      if (c == '/' || c == '\\' || c == '\0') return std::nullopt;
      // Skips the two digits; the loop's own step moves past the percent sign.
      i += 2;
    } else if (c == '\\' || c == '\0') {
      return std::nullopt;
    }
    out += c;
  }
  return out;
}

// The file a path names inside `root`, or nothing.
std::optional<fs::path> resolve(const fs::path& root, std::string_view target) {
  // The query is cut off before decoding, so an escaped "%3F" stays part of the file's name.
  const std::string_view path = target.substr(0, target.find_first_of("?#"));
  if (!path.starts_with('/')) return std::nullopt;
  const auto decoded = decodedPath(path);
  if (!decoded) return std::nullopt;
  fs::path relative;
  std::string_view rest = *decoded;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    // Repeated and trailing slashes count for nothing: "//a///b/" names the same file as "/a/b".
    if (segment.empty()) continue;
    // Checked on the decoded text, so "%2e%2e" is refused just like "..".
    if (segment == "." || segment == "..") return std::nullopt;
    relative /= fs::path(std::string(segment));
  }
  std::error_code error;
  // canonical() follows every symbolic link and fails when the file does not exist, so what comes
  // out is the real location that the check below needs.
  fs::path file = fs::canonical(root / relative, error);
  if (error) return std::nullopt;
  // A folder stands for its index.html, made canonical again because that file may itself be a
  // link.
  if (fs::is_directory(file, error)) file = fs::canonical(file / "index.html", error);
  if (error || !fs::is_regular_file(file, error)) return std::nullopt;
  // A symbolic link inside the folder may lead anywhere: the file it names must be inside too.
  const std::string rootText = root.string();
  const std::string fileText = file.string();
  // The prefix must end at a separator: with the root "/srv/site", the file "/srv/site-old/a"
  // starts with the same text but goes on with "-" and is refused. A root that itself ends in a
  // slash, such as "/", has its separator already. The comparison is textual, so the root must be
  // given in canonical form.
  if (!fileText.starts_with(rootText) || fileText.size() <= rootText.size() ||
      (fileText[rootText.size()] != '/' && !rootText.ends_with('/')))
    return std::nullopt;
  return file;
}

std::string httpDate(std::time_t when) {
  std::tm parts{};
  gmtime_r(&when, &parts);
  std::array<char, 64> text{};
  std::strftime(text.data(), text.size(), "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text.data();
}

// The inverse of httpDate, to the second. The text is copied because strptime needs a terminating
// NUL, and anything left over after GMT makes the date unreadable. timegm takes the parts as UTC,
// where mktime would apply the local time zone.
std::optional<std::time_t> readHttpDate(std::string_view text) {
  std::tm parts{};
  const std::string copy(text);
  const char* end = strptime(copy.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parts);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return timegm(&parts);
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Whether Accept-Encoding allows `coding` (a q of 0 refuses it; "*" stands for any other).
bool accepts(std::string_view header, std::string_view coding) {
  // An entry that names the coding outranks "*" wherever it stands: "br;q=0, *" refuses br but
  // allows gzip. With neither present, or an empty header, the answer is no and the plain file is
  // served.
  std::optional<bool> named;
  std::optional<bool> any;
  while (!header.empty()) {
    const auto comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
    const auto semicolon = item.find(';');
    const std::string_view name = trimmed(item.substr(0, semicolon));
    bool allowed = true;
    if (semicolon != std::string_view::npos) {
      std::string_view parameter = trimmed(item.substr(semicolon + 1));
      if (parameter.starts_with("q=") || parameter.starts_with("Q=")) {
        parameter.remove_prefix(2);
        // A q made of zeros and points alone is zero: "0.000" refuses, "0.5" has a 5 and allows.
        allowed = parameter.find_first_not_of("0.") != std::string_view::npos;
      }
    }
    if (name.size() == coding.size() &&
        std::equal(name.begin(), name.end(), coding.begin(), [](unsigned char a, unsigned char b) {
          return std::tolower(a) == std::tolower(b);
        }))
      named = allowed;
    else if (name == "*")
      any = allowed;
  }
  return named.value_or(any.value_or(false));
}

// The tag is compared with its quotes. Splitting at commas is enough to find this server's own
// tags, which hold hex digits, dashes and a coding name but no comma. A W/ prefix is dropped, as
// If-None-Match compares weakly.
bool etagListed(std::string_view list, std::string_view etag) {
  if (trimmed(list) == "*") return true;
  while (!list.empty()) {
    const auto comma = list.find(',');
    std::string_view item = trimmed(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    if (item.starts_with("W/")) item.remove_prefix(2);
    if (item == etag) return true;
  }
  return false;
}

// As readRange returns it, the length is at least 1 and the range ends within the file.
struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t length = 0;
};
struct WholeFile {};
struct Unsatisfiable {};

bool readNumber(std::string_view text, std::uint64_t& value) {
  const auto number = common::parseWholeNumber<std::uint64_t>(text);
  if (number) value = *number;
  return number.has_value();
}

// One "bytes=" range is honoured; a list of several, or a header this server does not read, is
// answered with the whole file, so no request can make the server build many parts.
std::variant<ByteRange, WholeFile, Unsatisfiable> readRange(std::string_view header,
                                                            std::uint64_t size) {
  header = trimmed(header);
  if (!header.starts_with("bytes=")) return WholeFile{};
  const std::string_view spec = trimmed(header.substr(6));
  if (spec.find(',') != std::string_view::npos) return WholeFile{};
  const auto dash = spec.find('-');
  if (dash == std::string_view::npos) return WholeFile{};
  const std::string_view from = trimmed(spec.substr(0, dash));
  const std::string_view to = trimmed(spec.substr(dash + 1));
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  if (from.empty()) {  // the last N bytes
    if (!readNumber(to, last)) return WholeFile{};
    if (last == 0 || size == 0) return Unsatisfiable{};
    // Of 1000 bytes, "bytes=-200" gives offset 800 and length 200; "bytes=-5000" asks for more
    // than there is and gets all 1000.
    const std::uint64_t length = last < size ? last : size;
    return ByteRange{size - length, length};
  }
  if (!readNumber(from, first)) return WholeFile{};
  if (to.empty()) {
    // For an empty file, size - 1 would wrap round to a huge number; 0 is a placeholder, as the
    // check on `first` below refuses the range anyway.
    last = size == 0 ? 0 : size - 1;
  } else if (!readNumber(to, last) || last < first) {
    return WholeFile{};
  }
  if (first >= size) return Unsatisfiable{};
  // Past the check above the size is at least 1, so size - 1 is a real position. Of 1000 bytes,
  // "bytes=900-5000" ends at 999 and has length 999 - 900 + 1 = 100.
  if (last >= size) last = size - 1;
  return ByteRange{first, last - first + 1};
}

}  // namespace

std::string_view siteMimeType(const fs::path& file) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
      {".replay", "text/plain"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".wav", "audio/wav"},
      {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".xml", "application/xml"},
      {".pdf", "application/pdf"},
      {".zip", "application/zip"},
      {".gz", "application/gzip"},
  };
  // Just the last extension counts, dot included and case as written; an ending not in the table
  // is sent as plain bytes.
  const std::string extension = file.extension().string();
  for (const auto& [ending, type] : kTypes)
    if (extension == ending) return type;
  return "application/octet-stream";
}

// HEAD gets the same answer as GET, slice included, so leaving out the bytes is up to the sender.
SiteAnswer answerSiteRequest(const fs::path& root, const SiteRequest& request) {
  if (request.method != "GET" && request.method != "HEAD") {
    SiteAnswer answer = refusal(405, "method", "only GET and HEAD here");
    answer.headers.emplace_back("Allow", "GET, HEAD");
    return answer;
  }
  const auto file = resolve(root, request.target);
  if (!file) return notFound();

  // The copy precompressed at build time, when the client takes it: brotli before gzip.
  fs::path served = *file;
  std::string_view coding;
  for (const auto& [ending, name] : {std::pair{".br", "br"}, std::pair{".gz", "gzip"}}) {
    if (!accepts(request.acceptEncoding, name)) continue;
    std::error_code error;
    fs::path candidate = *file;
    // += appends to the name, "app.js" to "app.js.br"; /= would look for a file inside a folder
    // app.js.
    candidate += ending;
    if (fs::is_regular_file(candidate, error) &&
        fs::canonical(candidate, error).parent_path() == file->parent_path()) {
      served = candidate;
      coding = name;
      break;
    }
  }

  struct stat status {};
  // It is the chosen copy that is measured, so the size, tag and date describe the bytes that will
  // be sent. A file that vanished since it was resolved ends as a 404.
  if (::stat(served.c_str(), &status) != 0) return notFound();
  const auto size = static_cast<std::uint64_t>(status.st_size);
  char tag[96];
  // The size and the modification time in nanoseconds, both in hex: 1000 bytes start the tag with
  // 3e8. The coding's name keeps the tags of the plain, br and gzip forms apart, so a client
  // cannot resume one form with bytes of another.
  std::snprintf(tag, sizeof tag, "\"%llx-%llx%s%s\"", static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(status.st_mtim.tv_sec) * 1'000'000'000ULL +
                    static_cast<unsigned long long>(status.st_mtim.tv_nsec),
                coding.empty() ? "" : "-", std::string(coding).c_str());
  const std::string etag = tag;

  SiteAnswer answer;
  // The type comes from the file asked for: app.js.br would have no known ending.
  answer.headers.emplace_back("Content-Type", std::string(siteMimeType(*file)));
  answer.headers.emplace_back("ETag", etag);
  answer.headers.emplace_back("Last-Modified", httpDate(status.st_mtim.tv_sec));
  // Sent with the plain form as well, so that a shared cache does not hand it, or a compressed
  // one, to a client with other encodings.
  answer.headers.emplace_back("Vary", "Accept-Encoding");
  answer.headers.emplace_back("Accept-Ranges", "bytes");
  // no-cache lets a client keep its copy but makes it ask again before each use, which the ETag
  // can then answer with a short 304.
  answer.headers.emplace_back("Cache-Control", "no-cache");
  if (!coding.empty()) answer.headers.emplace_back("Content-Encoding", std::string(coding));

  // The date must be the file's own: a build published over a newer one keeps its older dates,
  // and a client that holds the newer copy must still be sent it.
  const bool unchanged = !request.ifNoneMatch.empty()
                             ? etagListed(request.ifNoneMatch, etag)
                             : !request.ifModifiedSince.empty() &&
                                   readHttpDate(request.ifModifiedSince) == status.st_mtim.tv_sec;
  // If-None-Match, when sent, decides alone, and the date is not looked at even if no tag matches.
  // The answer leaves here without a slice, as a 304 has no body.
  if (unchanged) {
    answer.status = 304;
    return answer;
  }

  answer.file = SiteAnswer::Slice{served, 0, size};
  // A range of a copy that changed since the client's first part would mix two files.
  const bool rangeApplies =
      !request.range.empty() && (request.ifRange.empty() || trimmed(request.ifRange) == etag);
  if (!rangeApplies) return answer;
  const auto range = readRange(request.range, size);
  if (std::holds_alternative<Unsatisfiable>(range)) {
    SiteAnswer refused = refusal(416, "range", "the range is outside the file");
    refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    return refused;
  }
  // A WholeFile result matches neither case and leaves the full slice as it stands.
  if (const auto* part = std::get_if<ByteRange>(&range)) {
    answer.status = 206;
    answer.file->offset = part->first;
    answer.file->length = part->length;
    // The header names the last byte itself, not the one after: offset 800 and length 200 of 1000
    // give "bytes 800-999/1000".
    answer.headers.emplace_back("Content-Range",
                                "bytes " + std::to_string(part->first) + "-" +
                                    std::to_string(part->first + part->length - 1) + "/" +
                                    std::to_string(size));
  }
  return answer;
}

}  // namespace host::board

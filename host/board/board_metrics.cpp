/*
 * Counts the board's events in atomics and writes them out as text for a scraper. Threads add
 * without a lock, and render() loads each value separately, so its output is not one snapshot of a
 * single moment.
 */
#include "host/board/board_metrics.h"

#include <cstdio>

namespace host::board {

namespace {

// Writes the two lines that describe a metric; render() calls it once per name, ahead of that
// name's samples.
void family(std::string& out, const char* name, const char* type, const char* help) {
  out += "# HELP ";
  out += name;
  out += ' ';
  out += help;
  out += "\n# TYPE ";
  out += name;
  out += ' ';
  out += type;
  out += '\n';
}

void sample(std::string& out, const char* name, const std::string& value) {
  out += name;
  out += ' ';
  out += value;
  out += '\n';
}

}  // namespace

void BoardMetrics::countRequest(int status) {
  // Keeps the index within the array: 404 lands in slot 304, while 600 is counted as 500.
  if (status < kLowestStatus || status >= kLowestStatus + kStatuses) status = 500;
  // Relaxed order is enough, since no other data is published through this count.
  requests_[static_cast<std::size_t>(status - kLowestStatus)].fetch_add(1,
                                                                        std::memory_order_relaxed);
}

std::uint64_t BoardMetrics::requests(int status) const {
  if (status < kLowestStatus || status >= kLowestStatus + kStatuses) return 0;
  return requests_[static_cast<std::size_t>(status - kLowestStatus)].load();
}

void BoardMetrics::countVerification(std::chrono::steady_clock::duration took) {
  ++verifications_;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(took).count();
  // A negative duration is taken as 0; cast to unsigned it would add an enormous time.
  verificationNs_ += static_cast<std::uint64_t>(ns < 0 ? 0 : ns);
}

std::string BoardMetrics::render() const {
  std::string out;
  family(out, "board_http_requests_total", "counter", "HTTP requests answered, by status.");
  for (int i = 0; i < kStatuses; ++i) {
    const std::uint64_t count = requests_[static_cast<std::size_t>(i)].load();
    // A status not yet answered gets no line, which spares the scraper hundreds of zeros.
    if (count == 0) continue;
    out += "board_http_requests_total{status=\"" + std::to_string(kLowestStatus + i) + "\"} " +
           std::to_string(count) + '\n';
  }
  family(out, "board_http_connections_open", "gauge", "HTTP connections open now.");
  sample(out, "board_http_connections_open", std::to_string(connectionsOpen_.load()));
  family(out, "board_http_connections_refused_total", "counter",
         "Connections closed at once: their address, or the server, had too many.");
  sample(out, "board_http_connections_refused_total", std::to_string(connectionsRefused_.load()));
  family(out, "board_verifications_total", "counter", "Replays played again to verify them.");
  sample(out, "board_verifications_total", std::to_string(verifications_.load()));
  family(out, "board_verification_seconds_total", "counter",
         "Time spent verifying replays, in seconds.");
  char seconds[32];
  // Nine decimals keep the nanoseconds: 1500000000 becomes 1.500000000.
  std::snprintf(seconds, sizeof seconds, "%.9f", static_cast<double>(verificationNs_.load()) / 1e9);
  sample(out, "board_verification_seconds_total", seconds);
  family(out, "board_verifier_queue_depth", "gauge", "Submissions waiting for a verifier.");
  sample(out, "board_verifier_queue_depth", std::to_string(verifierQueueDepth_.load()));
  return out;
}

}  // namespace host::board

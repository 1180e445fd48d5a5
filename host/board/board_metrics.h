// What the board has done, counted as it runs and read by an operator's scraper: requests by
// status, connections open and refused, verifications (how many and how long) and the queue of
// submissions waiting for a verifier. Every count is an atomic: any thread may add to it, and
// render() writes them in Prometheus' text exposition format (served at /metrics).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace host::board {

class BoardMetrics {
 public:
  // A request answered with `status` (100..599; others are counted as 500).
  void countRequest(int status);

  void connectionOpened() { ++connectionsOpen_; }
  void connectionClosed() { --connectionsOpen_; }
  // A connection closed as soon as it was accepted: its address, or the server, had too many.
  void connectionRefused() { ++connectionsRefused_; }

  // One replay played again, whatever its verdict, and the time it took.
  void countVerification(std::chrono::steady_clock::duration took);

  // Submissions waiting for a verifier: raised when one is queued, lowered when a verifier
  // takes it (or it is refused after all).
  void verificationQueued() { ++verifierQueueDepth_; }
  void verificationTaken() { --verifierQueueDepth_; }

  std::int64_t connectionsOpen() const { return connectionsOpen_; }
  std::uint64_t requests(int status) const;
  std::uint64_t verifications() const { return verifications_; }

  // The text a Prometheus scraper reads (Content-Type text/plain; version=0.0.4).
  std::string render() const;

 private:
  static constexpr int kLowestStatus = 100;
  static constexpr int kStatuses = 500;  // 100..599

  std::array<std::atomic<std::uint64_t>, kStatuses> requests_{};
  std::atomic<std::int64_t> connectionsOpen_ = 0;
  std::atomic<std::uint64_t> connectionsRefused_ = 0;
  std::atomic<std::uint64_t> verifications_ = 0;
  std::atomic<std::uint64_t> verificationNs_ = 0;
  std::atomic<std::int64_t> verifierQueueDepth_ = 0;
};

}  // namespace host::board

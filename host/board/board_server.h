// The board over HTTP (Boost.Beast on Asio): the API under /api/, the counters at /metrics and
// the page's folder beside them. A few threads run every connection's reads and writes, each a
// chain of operations with a deadline, so an idle or slow connection costs memory, never a
// thread; the API's handler, which may wait for a verification, runs on pools of its own and its
// answer is written back on the connection's strand.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/board/board_api.h"
#include "host/board/board_metrics.h"
#include "host/board/client_address.h"

namespace host::board {

// What a request may hold and how long it may take; a request past a limit is refused with the
// status named and its connection closed.
struct HttpLimits {
  std::size_t maxRequestLineBytes = 8 * 1024;  // 414
  std::size_t maxHeaderLineBytes = 8 * 1024;   // one field: 431
  std::size_t maxHeaderBytes = 16 * 1024;      // the request line and every field: 431
  std::size_t maxBodyBytes = 160 * 1024;       // 413, judged by Content-Length before reading
  // From a request's first byte to its last: a client that sends slowly is cut off.
  std::chrono::milliseconds requestDeadline{10'000};
  // A kept-alive connection with no request started.
  std::chrono::milliseconds idleTimeout{30'000};
  // An answer's write that makes no progress for this long ends its connection.
  std::chrono::milliseconds writeDeadline{10'000};
  // Connections open at once from one address (an IPv6 /64 is one; a trusted proxy's are not
  // counted), and in all.
  std::size_t maxConnectionsPerAddress = 32;
  std::size_t maxConnections = 10'000;
};

struct ServerOptions {
  std::string address = "127.0.0.1";
  int port = 8023;         // 0: any free port
  std::string siteFolder;  // served at /; empty: the API alone
  HttpLimits limits;
  TrustedProxies trustedProxies;
  std::size_t ioThreads = 2;
  // The API's reads (boards, replays), and the submissions that each wait for their verification:
  // threads, and requests that may wait for one (more are answered 503 at once).
  std::size_t readThreads = 4;
  std::size_t readQueue = 1024;
  std::size_t submissionThreads = 4;
  std::size_t submissionQueue = 16;
  // The request bodies those waiting hold in all; a request past it is answered 503.
  std::size_t maxWaitingBodyBytes = 64 * 1024 * 1024;
  // Told one line for each answered request (see request_log.h); none when empty.
  std::function<void(std::string_view)> log;
};

class BoardServer {
 public:
  BoardServer(BoardApi& api, ServerOptions options);
  BoardServer(BoardApi& api, ServerOptions options, BoardMetrics& metrics);
  ~BoardServer();
  BoardServer(const BoardServer&) = delete;
  BoardServer& operator=(const BoardServer&) = delete;

  // Binds the address; returns the port, or -1 when it cannot be bound.
  int bind();
  // Serves until stop(), which any thread may call, even before serve() starts.
  void serve();
  void stop();

 private:
  class Impl;
  std::unique_ptr<BoardMetrics> ownMetrics_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host::board

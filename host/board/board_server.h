// The board over HTTP (cpp-httplib): the API under /api/ and the page's folder beside it.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "host/board/board_api.h"

namespace httplib {
class Server;
}

namespace host::board {

struct ServerOptions {
  std::string address = "127.0.0.1";
  int port = 8023;         // 0: any free port
  std::string siteFolder;  // served at /; empty: the API alone
  std::size_t connectionThreads = 16;
  // Connections accepted and waiting for a thread; past it the server stops accepting for a
  // while, and the system's backlog holds or refuses the rest.
  std::size_t connectionQueue = 256;
  std::size_t maxBodyBytes = 160 * 1024;
};

class BoardServer {
 public:
  BoardServer(BoardApi& api, ServerOptions options);
  ~BoardServer();
  BoardServer(const BoardServer&) = delete;
  BoardServer& operator=(const BoardServer&) = delete;

  // Binds the address; returns the port, or -1 when it cannot be bound.
  int bind();
  // Serves until stop(), which any thread may call once serve() is called or about to be: it
  // waits for the server to listen, so that a stop right after the start is not lost.
  void serve();
  void stop();

 private:
  class Listener;

  BoardApi& api_;
  const ServerOptions options_;
  std::unique_ptr<Listener> http_;
  std::atomic<bool> finished_ = false;
};

}  // namespace host::board

#include "host/board/board_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace host::board {

namespace {

// httplib's own queue of accepted connections has no bound; this one makes the accepting
// thread wait when it is full, so a flood of connections costs bounded memory.
class BoundedConnectionQueue final : public httplib::TaskQueue {
 public:
  BoundedConnectionQueue(std::size_t threads, std::size_t length) : length_(length) {
    for (std::size_t i = 0; i < threads; ++i)
      threads_.emplace_back([this] { work(); });
  }

  void enqueue(std::function<void()> job) override {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return stopping_ || jobs_.size() < length_; });
    if (stopping_) return;
    jobs_.push_back(std::move(job));
    lock.unlock();
    ready_.notify_one();
  }

  void shutdown() override {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    room_.notify_all();
    for (std::thread& thread : threads_)
      thread.join();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      room_.notify_one();
      job();
    }
  }

  const std::size_t length_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

// httplib listens with a backlog of 5, compiled into its library: a burst of new connections
// beyond it waits a second for the client's SYN to be sent again. Listening again on the same
// socket only widens the backlog.
class BoardServer::Listener final : public httplib::Server {
 public:
  void widenBacklog(int connections) { ::listen(svr_sock_, connections); }
};

BoardServer::BoardServer(BoardApi& api, ServerOptions options)
    : api_(api), options_(std::move(options)), http_(std::make_unique<Listener>()) {
  const std::size_t threads = options_.connectionThreads;
  const std::size_t queue = options_.connectionQueue;
  http_->new_task_queue = [threads, queue] { return new BoundedConnectionQueue(threads, queue); };
  http_->set_payload_max_length(options_.maxBodyBytes);
  http_->set_read_timeout(5, 0);
  http_->set_write_timeout(5, 0);
  http_->set_keep_alive_max_count(20);
  http_->set_default_headers({{"X-Content-Type-Options", "nosniff"}});

  const auto toApi = [this](const httplib::Request& request, httplib::Response& response) {
    const ApiResponse answer =
        api_.handle(ApiRequest{request.method, request.path, request.body, request.remote_addr});
    response.status = answer.status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(answer.body, answer.contentType.c_str());
  };
  http_->Get("/api/.*", toApi);
  http_->Post("/api/.*", toApi);
  http_->set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (!response.body.empty()) return;
    const std::string body = response.status == 413
                                 ? R"({"error":"too-large","reason":"the request is too large"})"
                                 : R"({"error":"http","reason":"no such thing here"})";
    response.set_content(body, "application/json");
  });
  if (!options_.siteFolder.empty()) {
    http_->set_mount_point("/", options_.siteFolder);
    http_->set_file_extension_and_mimetype_mapping("webmanifest", "application/manifest+json");
    http_->set_file_extension_and_mimetype_mapping("replay", "text/plain");
  }
}

BoardServer::~BoardServer() = default;

int BoardServer::bind() {
  const int port = options_.port == 0 ? http_->bind_to_any_port(options_.address)
                   : http_->bind_to_port(options_.address, options_.port) ? options_.port
                                                                          : -1;
  if (port >= 0) http_->widenBacklog(static_cast<int>(options_.connectionQueue));
  return port;
}

void BoardServer::serve() {
  http_->listen_after_bind();
  finished_ = true;
}

void BoardServer::stop() {
  // httplib stops, and closes the socket of, only a server that listens already: one about to
  // listen is waited for.
  while (!finished_ && !http_->is_running())
    std::this_thread::yield();
  http_->stop();
}

}  // namespace host::board

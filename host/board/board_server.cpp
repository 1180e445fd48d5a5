/*
 * Runs the board's HTTP server: io threads accept connections and move their bytes, while worker
 * pools run the API's handler. bind() must succeed before serve(), which starts the first accept
 * and lends its own thread to the io context. A connection goes from header to checks to body to
 * dispatch, then to its answer and, if kept alive, round again. API requests cross to a pool and
 * their answers are posted back to the connection's strand; metrics and site files are answered on
 * the io thread. Connections share the counts of open connections, the budget of waiting bodies
 * and the metrics.
 */
#include "host/board/board_server.h"

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host/board/request_log.h"
#include "host/board/site_files.h"
#include "host/board/worker_pool.h"

namespace host::board {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::string_view kApiPrefix = "/api/";
constexpr std::string_view kMetricsPath = "/metrics";
constexpr std::string_view kApiType = "application/json";

// A part of a file as a response's body, read as it is sent: a range of a large file costs the
// same small buffer as any other answer.
struct FileSliceBody {
  struct value_type {
    beast::file file;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
  };

  // prepare_payload() takes the Content-Length from here, so it is the slice's length, not the
  // file's.
  static std::uint64_t size(const value_type& body) { return body.length; }

  class writer {
   public:
    using const_buffers_type = asio::const_buffer;

    template <bool isRequest, class Fields>
    writer(http::header<isRequest, Fields>&, value_type& body)
        : body_(body), remain_(body.length) {}

    // Reading starts at the slice's offset; a failed seek ends the write with its error.
    void init(beast::error_code& error) { body_.file.seek(body_.offset, error); }

    // Gives the serializer one buffer at a time and whether more follow. A slice of 70,000 bytes
    // goes out as 32,768, 32,768 and 4,464, the last with false. The buffer is reused, which works
    // because the serializer asks again only when the part before has been sent.
    boost::optional<std::pair<const_buffers_type, bool>> get(beast::error_code& error) {
      error = {};
      if (remain_ == 0) return boost::none;
      const std::size_t amount = remain_ < sizeof buffer_ ? remain_ : sizeof buffer_;
      const std::size_t read = body_.file.read(buffer_, amount, error);
      if (error) return boost::none;
      // The file ended before the slice did, as when it was shortened after its length was taken.
      // The Content-Length has already been promised, so the write must fail and the connection
      // close.
      if (read == 0) {
        error = http::error::short_read;
        return boost::none;
      }
      remain_ -= read;
      return std::make_pair(const_buffers_type(buffer_, read), remain_ > 0);
    }

   private:
    value_type& body_;
    std::uint64_t remain_;
    char buffer_[32 * 1024];
  };
};

// An answer and what writes it, kept together at one address: the serializer refers to it.
template <class Body>
struct Outgoing {
  explicit Outgoing(http::response<Body>&& response) : message(std::move(response)) {}
  http::response<Body> message;
  // Declared after the message because it is built from a reference to it; moving the pair would
  // leave that reference behind.
  http::response_serializer<Body> serializer{message};
};

// Nothing is escaped here: both texts must be free of quotes, backslashes and control characters,
// as the literals passed in this file are.
std::string errorBody(std::string_view code, std::string_view reason) {
  return R"({"error":")" + std::string(code) + R"(","reason":")" + std::string(reason) + R"("})";
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // A blank or empty text has no first character to cut from, and substr() at npos would throw.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// application/json, with or without parameters (a charset), in any case.
bool isApiType(std::string_view contentType) {
  // Without a semicolon find() gives npos and the whole value is taken. "Application/JSON ;
  // charset=utf-8" is cut to "Application/JSON ", trimmed, and then matches whatever its case.
  const std::string_view type = trimmed(contentType.substr(0, contentType.find(';')));
  return beast::iequals(type, kApiType);
}

// Whose connections count together against the cap: one IPv4 address, or one IPv6 /64 (the
// least a site is given, so one holder of a /64 cannot take a connection per address in it).
std::string connectionKey(const asio::ip::address& peer) {
  // Clears bytes 8 to 15 of an IPv6 address, so two that differ only there give one key. An IPv4
  // address mapped into IPv6 must be unwrapped before this, as accept() does: its first eight
  // bytes are zero, and all such clients would share one key.
  if (!peer.is_v6()) return peer.to_string();
  auto bytes = peer.to_v6().to_bytes();
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return asio::ip::address_v6(bytes).to_string() + "/64";
}

}  // namespace

class BoardServer::Impl {
 public:
  Impl(BoardApi& api, ServerOptions options, BoardMetrics& metrics)
      : api_(api),
        options_(std::move(options)),
        metrics_(metrics),
        acceptor_(io_),
        retry_(io_),
        readers_(options_.readThreads, options_.readQueue),
        submitters_(options_.submissionThreads, options_.submissionQueue) {
    // The root stays empty when no folder is given, which dispatch() reads as the API alone. A
    // folder that cannot be resolved, for example because it does not exist, is kept as an
    // absolute path instead.
    if (!options_.siteFolder.empty()) {
      std::error_code error;
      siteRoot_ = std::filesystem::canonical(options_.siteFolder, error);
      if (error) siteRoot_ = std::filesystem::absolute(options_.siteFolder);
    }
  }

  // Takes a numeric address, not a host name. Each step runs only if those before it succeeded,
  // and a failure closes the acceptor. The port is read back from the socket, so that asking for
  // port 0 returns the one the system chose.
  int bind() {
    beast::error_code error;
    const auto address = asio::ip::make_address(options_.address, error);
    if (error) return -1;
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(options_.port));
    acceptor_.open(endpoint.protocol(), error);
    if (!error) acceptor_.set_option(asio::socket_base::reuse_address(true), error);
    if (!error) acceptor_.bind(endpoint, error);
    if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
      acceptor_.close(error);
      return -1;
    }
    return acceptor_.local_endpoint().port();
  }

  void serve() {
    // The first accept is queued before any thread runs the context, since run() returns at once
    // when there is no work.
    accept();
    std::vector<std::thread> threads;
    // The calling thread is one of the io threads, so the loop starts at 1: with ioThreads at 2 it
    // adds one, and with 0 or 1 the caller works alone.
    for (std::size_t i = 1; i < options_.ioThreads; ++i)
      threads.emplace_back([this] { io_.run(); });
    io_.run();
    for (std::thread& thread : threads)
      thread.join();
  }

  void stop() {
    asio::post(io_, [this] {
      beast::error_code ignored;
      acceptor_.close(ignored);
    });
    // Makes run() return in the serving threads without waiting for open connections. The context
    // stays stopped, so a serve() that begins later returns too.
    io_.stop();
  }

  class Connection;

 private:
  friend class Connection;

  void accept();
  void retryAccept() {
    // Trying again at once would probably fail the same way and spin. A cancelled timer reports an
    // error and starts no new accept.
    retry_.expires_after(std::chrono::milliseconds(50));
    retry_.async_wait([this](beast::error_code error) {
      if (!error) accept();
    });
  }

  // Counts a new connection from `peer`, unless its address or the server has too many.
  bool admit(const std::string& peer, bool trusted) {
    // Both limits are checked before either count rises. An admission must be matched by one
    // release() with the same key and the same trusted flag; a trusted proxy's connection counts
    // only towards the total.
    const std::lock_guard lock(connectionsMutex_);
    if (connections_ >= options_.limits.maxConnections) return false;
    if (!trusted) {
      std::size_t& count = perAddress_[peer];
      if (count >= options_.limits.maxConnectionsPerAddress) return false;
      ++count;
    }
    ++connections_;
    return true;
  }
  void release(const std::string& peer, bool trusted) {
    const std::lock_guard lock(connectionsMutex_);
    --connections_;
    if (trusted) return;
    const auto found = perAddress_.find(peer);
    // An address's entry goes with its last connection, so the map does not grow with addresses
    // that have left.
    if (found != perAddress_.end() && --found->second == 0) perAddress_.erase(found);
  }

  BoardApi& api_;
  // Declared before the io context and the pools: the pools take their sizes from it, and
  // connections keep a reference to its limits until the context ends.
  const ServerOptions options_;
  BoardMetrics& metrics_;
  std::filesystem::path siteRoot_;
  // Connections release their count as they are destroyed, which may be as late as the io context's
  // own end: the counts outlive it.
  std::mutex connectionsMutex_;
  std::size_t connections_ = 0;
  std::unordered_map<std::string, std::size_t> perAddress_;
  // Atomic because the io threads add to it and the pools' threads take from it.
  std::atomic<std::size_t> waitingBodyBytes_ = 0;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  asio::steady_timer retry_;
  // Declared after the io context: their queued jobs run, and post their answers, before it ends.
  WorkerPool readers_;
  WorkerPool submitters_;
};

// One accepted connection, handling one request at a time. Each pending operation or queued job
// holds a shared pointer to it, so it lives as long as something is still to happen; when a step
// starts nothing new, the last pointer goes and the destructor gives back its place in the counts.
// Its handlers run on the socket's strand, so its fields need no lock.
class BoardServer::Impl::Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Impl& server, tcp::socket socket, asio::ip::address peer, bool trusted)
      : server_(server),
        limits_(server.options_.limits),
        stream_(std::move(socket)),
        peer_(peer),
        peerText_(peer.to_string()),
        trusted_(trusted),
        client_(peerText_) {
    server_.metrics_.connectionOpened();
  }
  ~Connection() {
    server_.metrics_.connectionClosed();
    server_.release(connectionKey(peer_), trusted_);
  }

  void start() { readHeader(); }

 private:
  using Request = http::request<http::string_body>;

  // Between two requests of a kept-alive connection: the wait for the next one's first byte is
  // the idle timeout, and the request's own deadline starts when it comes.
  void awaitRequest() {
    // Bytes of the next request may have come with the last one. Waiting for more could then wait
    // in vain, since the client may already have sent everything.
    if (buffer_.size() > 0) return readHeader();
    stream_.expires_after(limits_.idleTimeout);
    stream_.async_read_some(buffer_.prepare(4096),
                            [self = shared_from_this()](beast::error_code error, std::size_t n) {
                              if (error) return self->close();
                              self->buffer_.commit(n);
                              self->readHeader();
                            });
  }

  void readHeader() {
    // Clears what the last request left, so that a refusal before the header is parsed is logged
    // with "-" and the peer's address, not with the earlier request's details. For a connection's
    // first request the clock starts here, before a byte has come.
    started_ = std::chrono::steady_clock::now();
    method_.clear();
    target_.clear();
    client_ = peerText_;
    keepAlive_ = false;
    head_ = false;
    unread_ = false;
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(limits_.maxHeaderBytes));
    parser_->body_limit(limits_.maxBodyBytes);
    // Set once for header and body together; neither onHeader() nor readBody() renews it.
    stream_.expires_after(limits_.requestDeadline);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                              self->onHeader(error);
                            });
  }

  void onHeader(beast::error_code error) {
    // Comes first because the header is incomplete here and has no method or target to keep for
    // the log. The body limit is judged after they are kept.
    if (error == http::error::header_limit)
      return refuse(431, "headers-too-large", "the request's headers are too large");
    if (parser_->is_header_done()) {
      method_ = std::string(parser_->get().method_string());
      target_ = std::string(parser_->get().target());
    }
    // Its Content-Length said more than the limit: refused before a byte of the body is read.
    if (error == http::error::body_limit)
      return refuse(413, "too-large", "the request is too large");
    // A timeout counts as a 408 only if part of a request had come. A connection that sent nothing
    // is closed below, with no answer and no log line.
    if (error == beast::error::timeout && parser_->got_some()) return cutOff();
    if (error == http::error::end_of_stream || error == beast::error::timeout ||
        error == asio::error::operation_aborted || error == asio::error::connection_reset ||
        error == asio::error::eof)
      return close();
    if (error) return refuse(400, "bad-request", "the request is not HTTP/1.1 as sent");

    const Request& request = parser_->get();
    std::string forwarded;
    for (const auto& field : request) {
      // The 4 stands for the colon, the space and the line end. With the limit at 8,192, a field
      // named X-Forwarded-For (15 characters) may have a value of up to 8,173.
      if (field.name_string().size() + field.value().size() + 4 > limits_.maxHeaderLineBytes)
        return refuse(431, "headers-too-large", "a header of the request is too long");
      if (beast::iequals(field.name_string(), "X-Forwarded-For")) {
        // A repeated header is joined in the order received into one comma-separated list, so that
        // clientOf() sees the whole chain of proxies.
        if (!forwarded.empty()) forwarded += ',';
        forwarded += std::string(field.value());
      }
    }
    client_ = server_.options_.trustedProxies.clientOf(peer_, forwarded);
    if (method_.size() + target_.size() + 11 > limits_.maxRequestLineBytes)
      return refuse(414, "uri-too-long", "the request's path is too long");
    // A chunked body does not state its size in advance, so the check by Content-Length below
    // could not judge it.
    if (request.count(http::field::transfer_encoding) > 0)
      return refuse(411, "length-required", "send the body with a Content-Length, not chunked");
    if (request.count(http::field::content_encoding) > 0)
      return refuse(415, "encoded-body", "send the body as it is, without a Content-Encoding");
    if (const auto length = parser_->content_length(); length && *length > limits_.maxBodyBytes)
      return refuse(413, "too-large", "the request is too large");
    // A request without a body is complete with its header. Those that go on have passed the
    // checks above, so a client waiting for 100 Continue gets a refusal instead when its body is
    // not wanted.
    if (parser_->is_done()) return dispatch();
    if (beast::iequals(request[http::field::expect], "100-continue")) {
      // The client waits to hear that its body is wanted before it sends it.
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      return asio::async_write(
          stream_, asio::buffer(kContinue.data(), kContinue.size()),
          [self = shared_from_this()](beast::error_code writeError, std::size_t) {
            if (writeError) return self->close();
            self->readBody();
          });
    }
    readBody();
  }

  void readBody() {
    // Still under the deadline set in readHeader(). Errors other than the limit and the timeout
    // mean that the client has gone or broken off, and get no answer.
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                       if (error == http::error::body_limit)
                         return self->refuse(413, "too-large", "the request is too large");
                       if (error == beast::error::timeout) return self->cutOff();
                       if (error) return self->close();
                       self->dispatch();
                     });
  }

  // A request begun and not finished by its deadline: the stream has closed the connection
  // already, so nothing can be answered; it is counted and logged as a 408.
  void cutOff() {
    status_ = 408;
    logged_ = errorBody("timeout", "the request did not arrive whole within its deadline");
    server_.metrics_.countRequest(status_);
    logAnswered();
    close();
  }

  void dispatch() {
    Request& request = parser_->get();
    // Only now may the connection be kept: readHeader() set this to false, so refusals before this
    // point close it. From here the request has been read whole, so refusals pass false for
    // `closing` and the client may send another.
    keepAlive_ = request.keep_alive();
    head_ = request.method() == http::verb::head;
    const std::string_view target = request.target();
    const std::string_view path = target.substr(0, target.find('?'));

    if (path == kMetricsPath) {
      if (request.method() != http::verb::get && !head_)
        return refuse(405, "method", "only GET here", false);
      return sendText(200, "text/plain; version=0.0.4; charset=utf-8", server_.metrics_.render(),
                      {});
    }
    if (path.starts_with(kApiPrefix)) {
      const bool post = request.method() == http::verb::post;
      if (post && !isApiType(request[http::field::content_type]))
        return refuse(415, "content-type", "the API reads application/json", false);
      // Submissions have a pool of their own, so that those waiting for verification do not hold
      // the threads that serve reads.
      const bool submission = post && path == "/api/submissions";
      WorkerPool& pool = submission ? server_.submitters_ : server_.readers_;
      // Only a submission's body is read by the API: no other request holds one while it waits.
      ApiRequest apiRequest{method_, std::string(path),
                            post ? std::move(request.body()) : std::string(), client_};
      // The bodies waiting for a thread have a budget of their own: a long queue of large
      // submissions from many addresses cannot take the server's memory.
      const std::size_t bodyBytes = apiRequest.body.size();
      // The bytes are added first and tested after, so two threads cannot both take the same free
      // space. fetch_add() returns the sum before, hence the second addition. With 67,000,000
      // bytes waiting and a limit of 67,108,864, a body of 163,840 is over: it is taken off again
      // and refused.
      if (server_.waitingBodyBytes_.fetch_add(bodyBytes) + bodyBytes >
          server_.options_.maxWaitingBodyBytes) {
        server_.waitingBodyBytes_ -= bodyBytes;
        return refuse(503, "busy", "the board has many requests waiting; try again in a moment",
                      false, {{"Retry-After", "1"}});
      }
      const bool queued =
          pool.tryPost([self = shared_from_this(), apiRequest = std::move(apiRequest), bodyBytes] {
            // Given back as the job starts: the budget covers bodies that wait, not those being
            // handled.
            self->server_.waitingBodyBytes_ -= bodyBytes;
            ApiResponse answer = self->server_.api_.handle(apiRequest);
            // This runs on a pool thread, while the connection's fields belong to its strand, so
            // the answer is posted there before anything is written.
            asio::post(self->stream_.get_executor(), [self, answer = std::move(answer)]() mutable {
              self->sendText(answer.status, answer.contentType, std::move(answer.body),
                             {{"Cache-Control", "no-store"}});
            });
          });
      if (!queued) {
        // A job that was not queued will not run, so its share is given back here.
        server_.waitingBodyBytes_ -= bodyBytes;
        return refuse(503, "busy", "the board has many requests waiting; try again in a moment",
                      false, {{"Retry-After", "1"}});
      }
      return;
    }
    if (server_.siteRoot_.empty()) return refuse(404, "not-found", "no such path", false);
    sendSite(request);
  }

  void sendSite(const Request& request) {
    const auto field = [&request](http::field name) {
      const auto found = request.find(name);
      return found == request.end() ? std::string_view{} : std::string_view(found->value());
    };
    SiteAnswer answer = answerSiteRequest(
        server_.siteRoot_,
        SiteRequest{request.method_string(), request.target(), field(http::field::range),
                    field(http::field::if_range), field(http::field::if_none_match),
                    field(http::field::if_modified_since), field(http::field::accept_encoding)});
    // The answer carries its own headers, so the empty type tells sendText() to add none.
    if (!answer.file)
      return sendText(answer.status, "", std::move(answer.body), std::move(answer.headers));
    beast::error_code error;
    FileSliceBody::value_type body;
    body.file.open(answer.file->path.c_str(), beast::file_mode::scan, error);
    // The file may have gone or become unreadable since the answer was worked out. It is opened
    // for HEAD too, so that both methods report the same status.
    if (error) return refuse(404, "not-found", "no such file", false);
    body.offset = answer.file->offset;
    body.length = answer.file->length;
    if (head_) {
      http::response<http::empty_body> response{static_cast<http::status>(answer.status), 11};
      for (const auto& [name, value] : answer.headers)
        response.set(name, value);
      response.content_length(body.length);
      return send(std::move(response), answer.status, {});
    }
    http::response<FileSliceBody> response{static_cast<http::status>(answer.status), 11};
    for (const auto& [name, value] : answer.headers)
      response.set(name, value);
    response.body() = std::move(body);
    // Must follow the body, whose length it turns into the Content-Length: a slice of 500 bytes
    // from offset 1,000 is announced as 500.
    response.prepare_payload();
    send(std::move(response), answer.status, {});
  }

  // An answer that ends the connection: the rest of the request, if any, is not read.
  void refuse(int status, std::string_view code, std::string_view reason, bool closing = true,
              std::vector<std::pair<std::string, std::string>> headers = {}) {
    if (closing) {
      keepAlive_ = false;
      // Remembers whether part of the request is still to come, which makes written() linger
      // before it closes.
      unread_ = !parser_ || !parser_->is_done();
    }
    sendText(status, "application/json", errorBody(code, reason), std::move(headers));
  }

  void sendText(int status, std::string_view contentType, std::string body,
                std::vector<std::pair<std::string, std::string>> headers) {
    // Copied before the body is moved into the response; only answers of 400 and above put their
    // text in the log.
    const std::string logged = status >= 400 ? body : std::string();
    if (head_) {
      http::response<http::empty_body> response{static_cast<http::status>(status), 11};
      for (const auto& [name, value] : headers)
        response.set(name, value);
      if (!contentType.empty()) response.set(http::field::content_type, contentType);
      // HEAD announces the length the body would have had, but sends none of it.
      response.content_length(body.size());
      return send(std::move(response), status, logged);
    }
    http::response<http::string_body> response{static_cast<http::status>(status), 11};
    for (const auto& [name, value] : headers)
      response.set(name, value);
    if (!contentType.empty()) response.set(http::field::content_type, contentType);
    response.body() = std::move(body);
    response.prepare_payload();
    send(std::move(response), status, logged);
  }

  template <class Body>
  void send(http::response<Body>&& response, int status, std::string logged) {
    response.set("X-Content-Type-Options", "nosniff");
    response.keep_alive(keepAlive_);
    server_.metrics_.countRequest(status);
    status_ = status;
    logged_ = std::move(logged);
    // Kept as a shared pointer to void, so one member can hold an answer with any body type and
    // still destroy it properly. The raw pointer stays valid until written() resets that member.
    auto outgoing = std::make_shared<Outgoing<Body>>(std::move(response));
    Outgoing<Body>* out = outgoing.get();
    outgoing_ = std::move(outgoing);
    // Captures the plain `this`: a shared pointer stored in the connection's own member would keep
    // it alive for ever. The handler of each write holds the shared one instead.
    writeNext_ = [this, out] {
      // The deadline is for each part: a slow reader of a large file is not cut off while it
      // takes what is sent, one that stops taking it is.
      stream_.expires_after(limits_.writeDeadline);
      http::async_write_some(
          stream_, out->serializer,
          [self = shared_from_this(), out](beast::error_code error, std::size_t) {
            if (error || out->serializer.is_done()) return self->written(error);
            self->writeNext_();
          });
    };
    writeNext_();
  }

  void written(beast::error_code error) {
    // The answer is finished or has failed, so the step and the message it points to are dropped
    // before another can be sent. The log line is written in either case.
    writeNext_ = nullptr;
    outgoing_.reset();
    if (server_.options_.log)
      server_.options_.log(requestLogLine(
          LoggedRequest{std::chrono::system_clock::now(), client_, method_.empty() ? "-" : method_,
                        target_.empty() ? "-" : target_, status_,
                        std::chrono::steady_clock::now() - started_, logged_}));
    if (error) return close();
    if (!keepAlive_) return unread_ ? lingerThenClose() : close();
    // Frees the request but leaves the buffer, which may already hold the start of the next one.
    parser_.reset();
    awaitRequest();
  }

  void logAnswered() {
    if (!server_.options_.log) return;
    server_.options_.log(requestLogLine(
        LoggedRequest{std::chrono::system_clock::now(), client_, method_.empty() ? "-" : method_,
                      target_.empty() ? "-" : target_, status_,
                      std::chrono::steady_clock::now() - started_, logged_}));
  }

  // A refused request may still be arriving: closing with its bytes unread would reset the
  // connection and could lose the answer on its way. What comes is read and dropped for a moment,
  // bounded in time and bytes, and then the connection is closed.
  void lingerThenClose() {
    beast::error_code ignored;
    // Ends the sending side first, so that the client sees the answer complete while its own bytes
    // are still being read.
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kLinger);
    // What was read is dropped on each pass, so memory does not grow. At 16 KiB a read, 64 full
    // reads reach exactly 1 MiB and are still allowed; the next one closes.
    buffer_.clear();
    stream_.async_read_some(buffer_.prepare(16 * 1024),
                            [self = shared_from_this()](beast::error_code error, std::size_t n) {
                              self->lingered_ += n;
                              if (error || self->lingered_ > kLingerBytes) return self->close();
                              self->lingerThenClose();
                            });
  }

  void close() {
    // The socket may be closed already, after a timeout for instance, so an error here means
    // nothing.
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.close();
  }

  static constexpr std::chrono::seconds kLinger{2};
  static constexpr std::size_t kLingerBytes = 1024 * 1024;

  Impl& server_;
  const HttpLimits& limits_;
  beast::tcp_stream stream_;
  // The number is the most it may hold, not its first size. Bodies larger than this still pass, as
  // the parser moves them out piece by piece.
  beast::flat_buffer buffer_{64 * 1024};
  std::optional<http::request_parser<http::string_body>> parser_;
  const asio::ip::address peer_;
  const std::string peerText_;
  const bool trusted_;
  // The address the request is logged and handled under, which may come from a proxy's header; the
  // connection counts use `peer_` instead.
  std::string client_;
  std::string method_;
  std::string target_;
  bool keepAlive_ = false;
  bool head_ = false;
  bool unread_ = false;  // the request was refused before it was read whole
  std::size_t lingered_ = 0;
  int status_ = 0;
  std::string logged_;
  std::chrono::steady_clock::time_point started_;
  // The answer being written, and the step that writes its next part.
  std::shared_ptr<void> outgoing_;
  std::function<void()> writeNext_;
};

// One accept is pending at a time, and each path that goes on must start the next, or the server
// would take no more connections. Every socket gets a strand of its own, so handlers of one
// connection do not overlap while different connections run in parallel.
void BoardServer::Impl::accept() {
  acceptor_.async_accept(
      asio::make_strand(io_), [this](beast::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted || !acceptor_.is_open()) return;
        if (error) return retryAccept();  // out of descriptors, most likely: wait a moment
        beast::error_code ignored;
        const auto remote = socket.remote_endpoint(ignored);
        // The client left before it was looked at; there is no address to count, so the next is
        // awaited.
        if (ignored) return accept();
        asio::ip::address peer = remote.address();
        if (peer.is_v6() && peer.to_v6().is_v4_mapped())
          peer = asio::ip::make_address_v4(asio::ip::v4_mapped, peer.to_v6());
        const bool trusted = options_.trustedProxies.trusts(peer);
        if (!admit(connectionKey(peer), trusted)) {
          metrics_.connectionRefused();
          // Closed without an answer. No Connection exists yet and admit() counted nothing, so
          // there is nothing to release.
          socket.close(ignored);
          return accept();
        }
        // Small writes go out at once instead of waiting for earlier ones to be acknowledged.
        socket.set_option(tcp::no_delay(true), ignored);
        std::make_shared<Connection>(*this, std::move(socket), peer, trusted)->start();
        accept();
      });
}

// For a caller without metrics of its own: they are declared before `impl_` in the class, so they
// exist before the server uses them and outlast it.
BoardServer::BoardServer(BoardApi& api, ServerOptions options)
    : ownMetrics_(std::make_unique<BoardMetrics>()),
      impl_(std::make_unique<Impl>(api, std::move(options), *ownMetrics_)) {}

// The metrics are held by reference, as the API is in both constructors, so the caller must keep
// them until the server is destroyed.
BoardServer::BoardServer(BoardApi& api, ServerOptions options, BoardMetrics& metrics)
    : impl_(std::make_unique<Impl>(api, std::move(options), metrics)) {}

// Defined here because destroying `impl_` needs the whole Impl type, which the header only
// declares.
BoardServer::~BoardServer() = default;

int BoardServer::bind() {
  return impl_->bind();
}
void BoardServer::serve() {
  impl_->serve();
}
void BoardServer::stop() {
  impl_->stop();
}

}  // namespace host::board

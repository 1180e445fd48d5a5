// The score store's database on a PostgreSQL server, through libpq. Every server that shares it
// runs the same prepared statements; each statement commits on its own. A statement is sent
// without blocking and its answer awaited on the socket with a deadline: a server that stops
// answering (a frozen process, a silent network) costs a request the statement's deadline, after
// which the connection is dropped.
#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "host/board/sql_database.h"

namespace host::board {

namespace {

// Frees a libpq result when its owner goes out of scope, also when a check throws.
struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// libpq itself parses the string, so the key=value form and the URL form are both covered. Only
// what is written in the string is seen: PQconninfoParse does not fill in the environment or the
// password file.
bool holdsPassword(const std::string& connection) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(connection.c_str(), &error);
  // Null means the string could not be parsed. The error text may be null too, when memory ran
  // out, and it is copied before it is freed.
  if (!options) {
    const std::string message = error ? error : "out of memory";
    PQfreemem(error);
    throw StoreError("the PostgreSQL connection string is not valid: " + message);
  }
  bool found = false;
  // The array ends at an entry with a null keyword. A null value means the option was not given,
  // and an empty password counts as none.
  for (const PQconninfoOption* option = options; option->keyword; ++option)
    if (std::string(option->keyword) == "password" && option->val && *option->val) found = true;
  PQconninfoFree(options);
  return found;
}

// After a failed attempt to connect, statements fail at once for this long rather than each
// wait for another attempt: a server out of reach costs a request nothing.
constexpr auto kRetryAfter = std::chrono::seconds(1);

class PostgresDatabase final : public SqlDatabase {
 public:
  PostgresDatabase(const std::string& connection, PostgresTimeouts timeouts) : timeouts_(timeouts) {
    if (holdsPassword(connection))
      throw StoreError(
          "the PostgreSQL connection string holds a password; put it in the password file "
          "(~/.pgpass or PGPASSFILE) instead");
    // The connect timeout first, so that one the connection string gives wins over it.
    const std::string connectTimeout = std::to_string(timeouts.connectSeconds);
    const char* keywords[] = {"connect_timeout", "dbname", nullptr};
    const char* values[] = {connectTimeout.c_str(), connection.c_str(), nullptr};
    connection_ = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(connection_) != CONNECTION_OK) {
      const std::string message = PQerrorMessage(connection_);
      PQfinish(connection_);
      throw StoreError("cannot reach the PostgreSQL server: " + message);
    }
    // The server's notices ("already exists, skipping") are no news to anyone.
    PQsetNoticeProcessor(
        connection_, [](void*, const char*) {}, nullptr);
    try {
      limitStatements();
    } catch (const StoreError&) {
      PQfinish(connection_);
      throw;
    }
  }
  ~PostgresDatabase() override { PQfinish(connection_); }
  PostgresDatabase(const PostgresDatabase&) = delete;
  PostgresDatabase& operator=(const PostgresDatabase&) = delete;

  SqlDialect dialect() const override { return SqlDialect::postgres; }

  void execute(const std::string& sql) override {
    reconnectIfLost();
    const Result result = awaitAnswer(PQsendQuery(connection_, sql.c_str()), "statement");
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK) check(result.get(), PGRES_COMMAND_OK, "statement");
  }

  std::vector<SqlRow> run(const SqlStatement& statement,
                          std::span<const SqlValue> parameters) override {
    reconnectIfLost();
    if (!prepared_.contains(statement.name)) {
      const Result result = awaitAnswer(
          PQsendPrepare(connection_, statement.name, statement.sql, 0, nullptr), statement.name);
      check(result.get(), PGRES_COMMAND_OK, statement.name);
      prepared_.insert(statement.name);
    }
    std::vector<std::string> texts;
    texts.reserve(parameters.size());
    for (const SqlValue& value : parameters)
      texts.push_back(std::holds_alternative<std::int64_t>(value)
                          ? std::to_string(std::get<std::int64_t>(value))
                          : std::get<std::string>(value));
    std::vector<const char*> values;
    for (const std::string& text : texts)
      values.push_back(text.c_str());
    const Result result = awaitAnswer(
        PQsendQueryPrepared(connection_, statement.name, static_cast<int>(values.size()),
                            values.data(), nullptr, nullptr, 0),
        statement.name);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK) check(result.get(), PGRES_COMMAND_OK, statement.name);
    std::vector<SqlRow> rows;
    for (int row = 0; row < PQntuples(result.get()); ++row) {
      SqlRow columns;
      for (int column = 0; column < PQnfields(result.get()); ++column)
        columns.emplace_back(PQgetvalue(result.get(), row, column),
                             static_cast<std::size_t>(PQgetlength(result.get(), row, column)));
      rows.push_back(std::move(columns));
    }
    return rows;
  }

 private:
  // A server restarted or a connection cut: the next statement tries a new connection, whose
  // statements are prepared again.
  void reconnectIfLost() {
    if (!dropped_ && PQstatus(connection_) == CONNECTION_OK) return;
    const auto now = std::chrono::steady_clock::now();
    if (lastFailure_ && now - *lastFailure_ < kRetryAfter)
      throw StoreError("the PostgreSQL server is out of reach (tried again within a second)");
    prepared_.clear();
    PQreset(connection_);
    if (PQstatus(connection_) != CONNECTION_OK) {
      lastFailure_ = now;
      throw StoreError(std::string("the PostgreSQL server is out of reach: ") +
                       PQerrorMessage(connection_));
    }
    lastFailure_.reset();
    dropped_ = false;
    limitStatements();
  }

  // Set on each new connection: the server forgets it with the session.
  void limitStatements() {
    if (PQsetnonblocking(connection_, 1) != 0)
      throw StoreError("database: cannot make the connection non-blocking");
    const std::string sql = "SET statement_timeout = " + std::to_string(timeouts_.statementMs);
    const Result result = awaitAnswer(PQsendQuery(connection_, sql.c_str()), "statement_timeout");
    check(result.get(), PGRES_COMMAND_OK, "statement_timeout");
  }

  // The answer to the statement just sent (`sent`: what PQsend* returned), its last result, once
  // every byte is sent and every result read, or StoreError when the deadline comes first. The
  // server cancels a statement past the same deadline itself; the client's own bound is for a
  // server that can answer nothing at all. Such a connection is dropped, since its answer may
  // still come: the next statement opens another, within a second's wait.
  Result awaitAnswer(int sent, const char* what) {
    if (!sent)
      throw StoreError(std::string("database (") + what + "): " + PQerrorMessage(connection_));
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeouts_.statementMs);
    for (;;) {
      const int flushed = PQflush(connection_);
      if (flushed < 0) lose(what, PQerrorMessage(connection_));
      if (flushed == 0) break;
      waitForSocket(POLLOUT | POLLIN, deadline, what);
      if (!PQconsumeInput(connection_)) lose(what, PQerrorMessage(connection_));
    }
    Result last;
    for (;;) {
      while (PQisBusy(connection_)) {
        waitForSocket(POLLIN, deadline, what);
        if (!PQconsumeInput(connection_)) lose(what, PQerrorMessage(connection_));
      }
      PGresult* next = PQgetResult(connection_);
      if (!next) return last;
      last.reset(next);
    }
  }

  void waitForSocket(short events, std::chrono::steady_clock::time_point deadline,
                     const char* what) {
    pollfd socket{PQsocket(connection_), events, 0};
    if (socket.fd < 0) lose(what, "no connection");
    for (;;) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) lose(what, "no answer within the statement's deadline");
      const int ready = poll(&socket, 1, static_cast<int>(left.count()));
      if (ready > 0) return;
      if (ready < 0 && errno != EINTR) lose(what, "cannot wait for the server's answer");
    }
  }

  [[noreturn]] void lose(const char* what, const std::string& why) {
    dropped_ = true;
    lastFailure_ = std::chrono::steady_clock::now();
    throw StoreError(std::string("database (") + what + "): " + why);
  }

  // Call it right after the libpq call it judges, because PQerrorMessage tells of the latest
  // operation on the connection. A null result counts as a fatal error and so throws too.
  void check(const PGresult* result, ExecStatusType expected, const char* what) {
    if (PQresultStatus(result) == expected) return;
    throw StoreError(std::string("database (") + what + "): " + PQerrorMessage(connection_));
  }

  const PostgresTimeouts timeouts_;
  PGconn* connection_ = nullptr;
  std::set<std::string> prepared_;
  bool dropped_ = false;  // abandoned mid-statement: its socket may still carry an old answer
  std::optional<std::chrono::steady_clock::time_point> lastFailure_;
};

}  // namespace

std::unique_ptr<SqlDatabase> openPostgres(const std::string& connection,
                                          PostgresTimeouts timeouts) {
  return std::make_unique<PostgresDatabase>(connection, timeouts);
}

}  // namespace host::board

/*
 * Accepts TCP connections and serves HTTP/1.1 on them with Beast, one request at a time per
 * connection. Each Connection reads a header and asks the router for a match. It then either reads
 * a bounded body whole, or streams the body into a BodyPipe while the handler already runs on the
 * worker pool. The handler's Response is posted back to the connection's strand and written. After
 * that the connection reads the next header or closes. The router, the options and the worker pool
 * live in one Shared object held by every connection.
 */
#include "http/server.h"
#include "util/time.h"

#include <cstdio>
#include <ctime>
#include <iostream>
#include <limits>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <fmt/format.h>

#include "http/body_log.h"
#include "http/body_pipe.h"
#include "http/guard.h"

namespace mes::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;

// Applies while waiting for a request header and while writing a response; kReadTimeout applies to
// each body read instead.
constexpr auto kIdleTimeout = std::chrono::seconds(60);
constexpr auto kReadTimeout = std::chrono::seconds(30);
constexpr size_t kHeaderLimit = 16 * 1024;
constexpr size_t kChunkBytes = 64 * 1024;
// Capacity of the BodyPipe between the socket and a streaming handler; when it is full, socket
// reads wait for room.
constexpr size_t kPipeBytes = 1 << 20;
// Room for the multipart framing around an upload of the largest allowed size.
constexpr uint64_t kMultipartOverhead = 1 << 20;

const char* const kAllowMethods = "GET,POST,PUT,DELETE,OPTIONS";
const char* const kAllowHeaders = "Content-Type,Authorization";

// Built once by Server and shared by pointer with every connection. The pool takes its size from
// options.workerThreads, which is why options is declared and initialised before workers.
struct Shared {
    Router router;
    ServerOptions options;
    asio::thread_pool workers;
    Shared(Router r, ServerOptions o) : router(std::move(r)), options(std::move(o)), workers(options.workerThreads) {}
};

// Answers a status with its standard reason phrase as JSON; 404 gives {"message":"Not Found"}.
Response statusTextAnswer(unsigned status) {
    return jsonResponse(status, fmt::format(R"({{"message":"{}"}})",
                                            std::string(bhttp::obsolete_reason(static_cast<bhttp::status>(status)))));
}

// Runs on a worker thread. Anything the guard or the handler throws is logged with the path and
// answered with 500.
Response dispatch(const Shared& shared, Request& req, const Match& match) {
    try {
        switch (match.kind) {
            case Match::Kind::NotFound: return statusTextAnswer(404);
            case Match::Kind::MethodNotAllowed: return statusTextAnswer(405);
            // The guard runs before the 404, so an unauthenticated request under a guarded prefix
            // gets the guard's refusal rather than a plain not-found.
            case Match::Kind::UnknownInGuardedGroup:
                if (auto refusal = AuthMiddleware(req)) return *refusal;
                return statusTextAnswer(404);
            case Match::Kind::Route:
                if (match.route->guarded)
                    if (auto refusal = AuthMiddleware(req)) return *refusal;
                // Refuses a declared Content-Length above the upload limit plus framing before the
                // handler reads anything. With the default 1 GiB limit that is 1073741824 +
                // 1048576 = 1074790400 bytes. A missing header, or one strtoull cannot read (it
                // gives 0), passes here and is left to the parser's body limit.
                if (match.route->streaming && req.bodyStream) {
                    uint64_t limit = shared.options.maxUploadBytes + kMultipartOverhead;
                    std::string length = req.header("Content-Length");
                    if (!length.empty() && std::strtoull(length.c_str(), nullptr, 10) > limit)
                        return uploadTooLarge(shared.options.maxUploadBytes);
                }
                return match.route->handler(req);
        }
    } catch (const std::exception& e) {
        std::cerr << logTimePrefix() << "handler failed on " << req.path << ": " << e.what() << std::endl;
    } catch (...) {
        std::cerr << logTimePrefix() << "handler failed on " << req.path << std::endl;
    }
    return statusTextAnswer(500);
}

// One per accepted socket. It is kept alive only by the shared_ptrs its pending callbacks capture,
// and is destroyed once the last one finishes without re-arming.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, std::shared_ptr<Shared> shared)
        : stream_(std::move(socket)), shared_(std::move(shared)), chunk_(kChunkBytes) {}

    void start() {
        beast::error_code ec;
        auto endpoint = stream_.socket().remote_endpoint(ec);
        if (!ec) {
            auto address = endpoint.address();
            // IPv6 addresses are bracketed so the port stays separable, as in [::1]:54321; peer_
            // stays empty if the endpoint cannot be read.
            peer_ = (address.is_v6() ? "[" + address.to_string() + "]" : address.to_string()) + ":" +
                    std::to_string(endpoint.port());
        }
        readHeader();
    }

private:
    void readHeader() {
        // A fresh parser for each request, because the body parsers are built by moving from this
        // one.
        header_.emplace();
        header_->header_limit(kHeaderLimit);
        // Body sizes are judged once the route is known: uploads may be far
        // larger than JSON bodies.
        header_->body_limit(std::numeric_limits<std::uint64_t>::max());
        stream_.expires_after(kIdleTimeout);
        bhttp::async_read_header(stream_, buffer_, *header_,
                                 [self = shared_from_this()](beast::error_code ec, size_t) { self->onHeader(ec); });
    }

    void onHeader(beast::error_code ec) {
        // Parse errors from Beast's HTTP category are answered with 431 for an oversized header or
        // 400 otherwise, then the connection closes. A stream that simply ends, a partial message,
        // a timeout or a socket error closes without an answer.
        if (ec) {
            if (ec.category() == bhttp::make_error_code(bhttp::error::bad_target).category() &&
                ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message) {
                keepAlive_ = false;
                return write(statusTextAnswer(ec == bhttp::error::header_limit ? 431 : 400));
            }
            return close();
        }
        const auto& h = header_->get();
        req_ = std::make_shared<Request>();
        req_->method = std::string(h.method_string());
        std::string_view target = h.target();
        // The query string is dropped, so routing sees the path alone: /a/b?x=1 matches /a/b.
        req_->path = std::string(target.substr(0, target.find('?')));
        for (const auto& field : h) req_->headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        req_->peer = peer_;
        req_->sessionKey = &shared_->options.sessionKey;
        keepAlive_ = h.keep_alive();
        hasOrigin_ = h.find(bhttp::field::origin) != h.end();
        bool hasBody = h.chunked() || (h.has_content_length() && header_->content_length().value_or(0) > 0);

        if (req_->method == "OPTIONS") {
            // A preflight body is never read, so it would be parsed as the next request; closing
            // after the answer avoids that.
            if (hasBody) keepAlive_ = false;
            return answerPreflight();
        }
        // Streaming routes skip the JSON body limit and get the body as it arrives.
        match_ = shared_->router.match(req_->method, req_->path);
        if (match_.kind == Match::Kind::Route && match_.route->streaming) return startStreaming();
        readBody();
    }

    void answerPreflight() {
        Response r;
        r.status = 204;
        r.contentType.clear();
        // CORS headers are sent only when the request names an Origin; write adds Allow-Origin on
        // the same condition.
        if (hasOrigin_) {
            r.addHeader("Access-Control-Allow-Methods", kAllowMethods);
            r.addHeader("Access-Control-Allow-Headers", kAllowHeaders);
        }
        if (shared_->options.webLog) logExchange(*req_, "", r);
        write(std::move(r));
    }

    // Sends 100 Continue, before the body is read, only when the client asked for it (compared
    // case-insensitively). interim is captured so it lives until the write ends. Without that
    // Expect value, next runs at once.
    void continueIfExpected(std::function<void()> next) {
        auto expect = header_->get().find(bhttp::field::expect);
        if (expect == header_->get().end() || !beast::iequals(expect->value(), "100-continue")) return next();
        auto interim = std::make_shared<bhttp::response<bhttp::empty_body>>(bhttp::status::continue_, 11);
        bhttp::async_write(stream_, *interim,
                           [self = shared_from_this(), interim, next](beast::error_code ec, size_t) {
                               if (ec) return self->close();
                               next();
                           });
    }

    void readBody() {
        // A declared length over the limit is refused before reading. The unread body stays on the
        // socket, so the connection must close after the 413.
        if (header_->content_length().value_or(0) > shared_->options.maxJsonBodyBytes) {
            keepAlive_ = false;
            return write(statusTextAnswer(413));
        }
        full_.emplace(std::move(*header_));
        // Also bounds chunked bodies, whose size is unknown up front; going past the limit shows
        // up as body_limit in onBody.
        full_->body_limit(shared_->options.maxJsonBodyBytes);
        continueIfExpected([self = shared_from_this()] {
            self->stream_.expires_after(kReadTimeout);
            bhttp::async_read(self->stream_, self->buffer_, *self->full_,
                              [self](beast::error_code ec, size_t) { self->onBody(ec); });
        });
    }

    void onBody(beast::error_code ec) {
        if (ec == bhttp::error::body_limit) {
            keepAlive_ = false;
            return write(statusTextAnswer(413));
        }
        if (ec) return close();
        req_->body = std::move(full_->get().body());
        full_.reset();
        runHandler();
    }

    void startStreaming() {
        // The streaming parser takes over the header's state, leaving header_ moved-from until the
        // next readHeader rebuilds it.
        streamed_.emplace(std::move(*header_));
        streamed_->body_limit(shared_->options.maxUploadBytes + kMultipartOverhead);
        pipe_ = std::make_shared<BodyPipe>(kPipeBytes);
        req_->bodyStream = pipe_.get();
        // Beast reads no more than the buffer's free capacity (at least 512
        // bytes) per call; a chunk's worth keeps uploads from taking one
        // system call per 512 bytes.
        buffer_.reserve(kChunkBytes);
        continueIfExpected([self = shared_from_this()] {
            self->readChunk();
            // The handler starts while the first chunk is still being read, so it can consume the
            // pipe as it fills.
            self->runHandler();
        });
    }

    // Points the buffer_body at the fixed 64 KiB chunk; Beast fills it and stops with need_buffer
    // when it is full.
    void readChunk() {
        auto& body = streamed_->get().body();
        body.data = chunk_.data();
        body.size = chunk_.size();
        body.more = true;
        stream_.expires_after(kReadTimeout);
        bhttp::async_read(stream_, buffer_, *streamed_,
                          [self = shared_from_this()](beast::error_code ec, size_t) { self->onChunk(ec); });
    }

    void onChunk(beast::error_code ec) {
        // need_buffer only means the chunk filled up, not a failure.
        if (ec == bhttp::error::need_buffer) ec = {};
        if (ec) {
            // No close here: the failure reaches the handler through the pipe, and runHandler
            // drops keep-alive because the pipe is incomplete.
            pipe_->fail(ec == bhttp::error::body_limit
                            ? fmt::format("request body exceeds the upload limit of {} bytes",
                                          shared_->options.maxUploadBytes)
                            : "request body: " + ec.message());
            return;
        }
        // The bytes written are the chunk size minus what Beast left unused: 65536 - 1536 gives
        // 64000.
        size_t got = chunk_.size() - streamed_->get().body().size;
        bool room = pipe_->push(chunk_.data(), got);
        // The push comes before the done check, so the last bytes reach the pipe before finish
        // marks the end.
        if (streamed_->is_done()) return pipe_->finish();
        if (room) return readChunk();
        // The callback posts back to the connection's executor before reading again. It holds only
        // a weak pointer, so a pending wait does not keep a finished connection alive.
        pipe_->waitForRoom([weak = weak_from_this()] {
            if (auto self = weak.lock())
                asio::post(self->stream_.get_executor(), [self] { self->readChunk(); });
        });
    }

    void runHandler() {
        // Handlers may block, so they run on the pool; the response is posted back to the
        // connection's executor before it touches the stream.
        asio::post(shared_->workers, [self = shared_from_this()] {
            Response res = dispatch(*self->shared_, *self->req_, self->match_);
            if (self->pipe_) {
                // An unfinished body leaves unread bytes on the socket, so the connection closes
                // after this response.
                if (!self->pipe_->complete()) self->keepAlive_ = false;
                self->pipe_->close();
            }
            if (self->shared_->options.webLog)
                self->logHandled(res);
            asio::post(self->stream_.get_executor(), [self, res = std::move(res)]() mutable { self->write(std::move(res)); });
        });
    }

    void logHandled(const Response& res) {
        if (pipe_) logExchange(*req_, "[streamed body]", res);
        else logExchange(*req_, req_->body, res);
    }

    // Every response carries Vary: Origin, and prepare_payload sets Content-Length from the body.
    // res is captured so it outlives the asynchronous write.
    void write(Response r) {
        auto res = std::make_shared<bhttp::response<bhttp::string_body>>(static_cast<bhttp::status>(r.status), 11);
        if (!r.contentType.empty()) res->set(bhttp::field::content_type, r.contentType);
        for (auto& [name, value] : r.headers) res->insert(name, value);
        res->set(bhttp::field::vary, "Origin");
        if (hasOrigin_) res->set(bhttp::field::access_control_allow_origin, "*");
        res->keep_alive(keepAlive_);
        res->body() = std::move(r.body);
        res->prepare_payload();
        stream_.expires_after(kIdleTimeout);
        bhttp::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, size_t) {
            // With keep-alive, this request's streaming state is dropped before the next header is
            // read.
            if (ec || !self->keepAlive_) return self->close();
            self->pipe_.reset();
            self->streamed_.reset();
            self->readHeader();
        });
    }

    void close() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.socket().close(ec);
        // Marks the body stream failed, as onChunk does for read errors, so the handler's side
        // learns that the connection is gone.
        if (pipe_) pipe_->fail("connection closed");
    }

    beast::tcp_stream stream_;
    std::shared_ptr<Shared> shared_;
    beast::flat_buffer buffer_;
    std::string peer_;
    std::optional<bhttp::request_parser<bhttp::empty_body>> header_;
    std::optional<bhttp::request_parser<bhttp::string_body>> full_;
    std::optional<bhttp::request_parser<bhttp::buffer_body>> streamed_;
    std::shared_ptr<BodyPipe> pipe_;
    std::vector<char> chunk_;
    std::shared_ptr<Request> req_;
    Match match_;
    bool keepAlive_ = true;
    bool hasOrigin_ = false;
};

// Splits at the last colon so IPv6 literals keep theirs: "[::1]:8080" gives host ::1 and port
// 8080, and ":8080" gives host 0.0.0.0. A missing colon is an error, and the first resolved
// endpoint is used.
Result<tcp::endpoint> resolveListenAddress(asio::io_context& ioc, const std::string& address) {
    auto colon = address.rfind(':');
    if (colon == std::string::npos) return Error("listen tcp " + address + ": missing port in address");
    std::string host = address.substr(0, colon), port = address.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) host = "0.0.0.0";
    beast::error_code ec;
    tcp::resolver resolver(ioc);
    auto results = resolver.resolve(host, port, tcp::resolver::passive, ec);
    if (ec || results.empty()) return Error("listen tcp " + address + ": " + ec.message());
    return results.begin()->endpoint();
}

}  // namespace

struct Server::Impl {
    asio::io_context ioc;
    tcp::acceptor acceptor{ioc};
    std::shared_ptr<Shared> shared;

    void accept() {
        // Each connection gets its own strand, so its callbacks never run at once across the I/O
        // threads. Accepting is re-armed after every result, errors included.
        acceptor.async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
            if (!ec) std::make_shared<Connection>(std::move(socket), shared)->start();
            accept();
        });
    }
};

Server::Server(Router router, ServerOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->shared = std::make_shared<Shared>(std::move(router), std::move(options));
}

Server::~Server() = default;

Status Server::listen(const std::string& address) {
    auto endpoint = resolveListenAddress(impl_->ioc, address);
    if (!endpoint) return endpoint.error();
    beast::error_code ec;
    auto& acceptor = impl_->acceptor;
    acceptor.open(endpoint->protocol(), ec);
    // reuse_address lets a restarted server bind while old sockets linger. Each step runs only if
    // the one before it succeeded.
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(*endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return Error("listen tcp " + address + ": " + ec.message());
    return {};
}

void Server::run() {
    impl_->accept();
    std::vector<std::thread> threads;
    // The calling thread counts as one of ioThreads, so the default of 2 starts one extra thread.
    // run keeps going as long as the acceptor keeps work queued.
    for (int i = 1; i < impl_->shared->options.ioThreads; ++i) threads.emplace_back([this] { impl_->ioc.run(); });
    impl_->ioc.run();
    for (auto& t : threads) t.join();
}

}  // namespace mes::http

/*
 * Accepts connections and gives each to one io_context in turn, where an HttpSession answers
 * requests for files until one asks for /play. That request and its stream then move into a
 * PlaySession, which passes the client's frames to Player and queues Player's answers for sending.
 * Sessions have no fixed owner: the handlers waiting on them keep them alive, and a session with
 * none left is gone. A Server is built, then told to Listen, then to Run, which blocks until Stop.
 */
#include "server/net.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <atomic>
#include <deque>
#include <optional>
#include <stdexcept>

#include "core/shown.hpp"
#include "server/log.hpp"
#include "wire/messages.hpp"

namespace pk::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

constexpr std::size_t kHeaderLimit = 8 * 1024;  // a request's start line and headers
constexpr int kRequestsPerConnection = 100;     // keep-alive, then the connection closes
constexpr auto kHttpIdle = std::chrono::seconds(15);
constexpr auto kHandshakeTime = std::chrono::seconds(10);
constexpr std::size_t kQueueMax = 256;  // frames waiting for a slow reader
constexpr const char* kServerName = "pipkings-server";

// ---- Who may open /play -------------------------------------------------------------------

struct Origins {
  std::vector<std::string> allowed;
  bool tls = false;

  // A browser always names its page's origin; a program that names none is no page and has
  // nothing to gain from a forged one.
  bool Allow(const http::request<http::empty_body>& req) const {
    const auto origin = req.find(http::field::origin);
    if (origin == req.end()) return true;
    const std::string_view o(origin->value().data(), origin->value().size());
    const auto host = req.find(http::field::host);
    if (host != req.end()) {
      const std::string own = std::string(tls ? "https://" : "http://") +
                              std::string(host->value().data(), host->value().size());
      if (o == own) return true;
    }
    for (const std::string& a : allowed)
      if (o == a) return true;
    return false;
  }
};

std::string AddressOf(const tcp::socket& socket) {
  // The overload with an error_code does not throw when the peer has gone already; such a
  // connection goes by the address "?".
  error_code ec;
  const tcp::endpoint peer = socket.remote_endpoint(ec);
  return ec ? std::string("?") : peer.address().to_string();
}

// ---- /play ------------------------------------------------------------------------------

template <class Stream>
class PlaySession final : public Player {
 public:
  // The base class is built before ws_, so the executor is read while stream still holds its
  // socket.
  PlaySession(PlayContext& play, Stream&& stream, std::string address)
      : Player(play, stream.get_executor(), std::move(address)), ws_(std::move(stream)) {}

  // HttpSession has already read the upgrade request, so the handshake answers that one instead of
  // reading another.
  void Start(http::request<http::empty_body> req) {
    // The 15 s deadline set for the HTTP read is still on the stream and would cut off the match.
    beast::get_lowest_layer(ws_).expires_never();  // the WebSocket keeps its own time
    websocket::stream_base::timeout t =
        websocket::stream_base::timeout::suggested(beast::role_type::server);
    t.handshake_timeout = kHandshakeTime;
    t.idle_timeout = std::chrono::seconds(30);  // a ping at 15 s of silence, closed at 30
    t.keep_alive_pings = true;
    ws_.set_option(t);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(http::field::server, kServerName); }));
    ws_.read_message_max(wire::MESSAGE_MAX);
    ws_.text(true);
    ws_.async_accept(req, [self = Self()](const error_code& ec) {
      if (ec) return;
      self->Open();
      self->Read();
    });
  }

 protected:
  // Beast allows one async_write at a time. The frame being written stays at the front, so a size
  // of 1 after the push means that no write was under way; otherwise Write's handler takes the
  // frame in its turn. With 256 in the queue, the next frame closes the connection.
  void Send(std::string frame) override {
    if (closing_) return;
    if (queue_.size() >= kQueueMax) {
      Log("play " + session() + ": closed: the client does not read its messages");
      Close("too slow");
      return;
    }
    queue_.push_back(std::move(frame));
    if (queue_.size() == 1) Write();
  }

  void Close(std::string_view why) override {
    if (closing_) return;
    closing_ = true;
    queue_.clear();
    websocket::close_reason reason(websocket::close_code::policy_error);
    reason.reason = std::string(why);
    ws_.async_close(reason, [self = Self()](const error_code&) {});
  }

 private:
  std::shared_ptr<PlaySession> Self() {
    return std::static_pointer_cast<PlaySession>(shared_from_this());
  }

  void Read() {
    ws_.async_read(buffer_, [self = Self()](const error_code& ec, std::size_t) {
      // Close, the client's leaving and the idle timeout all show up here as an error, and
      // OnClosed is called from here alone.
      if (ec) return self->OnClosed();
      const std::string frame = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      if (self->ws_.got_text())
        self->OnText(frame);
      else
        self->OnBinary();
      self->Read();
    });
  }

  void Write() {
    ws_.async_write(asio::buffer(queue_.front()),
                    [self = Self()](const error_code& ec, std::size_t) {
                      if (ec) return;  // the read side sees the end
                      if (!self->queue_.empty()) self->queue_.pop_front();
                      if (!self->queue_.empty()) self->Write();
                    });
  }

  websocket::stream<Stream> ws_;
  beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  bool closing_ = false;
};

// ---- HTTP: the page's files, and the way to /play ---------------------------------------

struct Shared {
  // Neither is owned; main keeps both until the Server is destroyed.
  PlayContext* play;
  const WebRoot* web;
  Origins origins;
};

// One connection before it turns to /play, as a cycle of Read, OnRequest, Write and Read again. It
// ends in Shutdown or by giving its stream away. One asynchronous operation is waiting at a time,
// and its handler holds the pointer that keeps the session alive.
template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
 public:
  HttpSession(const Shared& shared, Stream&& stream, std::string address)
      : shared_(shared), stream_(std::move(stream)), address_(std::move(address)) {}

  void Start() {
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
      Read();
    } else {
      // A client that never finishes the TLS handshake is dropped after 10 s; a failed handshake
      // gets no answer, only the end of the session.
      beast::get_lowest_layer(stream_).expires_after(kHandshakeTime);
      stream_.async_handshake(ssl::stream_base::server,
                              [self = this->shared_from_this()](const error_code& ec) {
                                if (!ec) self->Read();
                              });
    }
  }

 private:
  void Read() {
    // A parser serves one message, so each request gets a fresh one; buffer_ stays, as it may hold
    // the start of the next request already.
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    // No request may carry a body: one that does gives body_limit, answered with 413 in OnRequest.
    parser_->body_limit(0);
    beast::get_lowest_layer(stream_).expires_after(kHttpIdle);
    http::async_read(stream_, buffer_, *parser_,
                     [self = this->shared_from_this()](const error_code& ec, std::size_t) {
                       self->OnRequest(ec);
                     });
  }

  void OnRequest(const error_code& ec) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == asio::error::connection_reset || ec == asio::error::eof) {
      return Shutdown();
    }
    if (ec) {
      // Too large, not HTTP, a body where none belongs: answered once, then closed.
      return Answer(ec == http::error::body_limit ? http::status::payload_too_large
                    : ec == http::error::header_limit
                        ? http::status::request_header_fields_too_large
                        : http::status::bad_request,
                    false);
    }
    http::request<http::empty_body> req = parser_->release();
    const std::string_view target(req.target().data(), req.target().size());
    const std::string_view path = target.substr(0, target.find('?'));
    if (path == "/play") {
      if (!websocket::is_upgrade(req))
        return Answer(http::status::upgrade_required, req.keep_alive(), req.version());
      if (!shared_.origins.Allow(req)) {
        // Allow lets a request without an Origin header pass, so a refused one has it and the
        // iterator can be read.
        const auto origin = req.find(http::field::origin);
        Log("http " + address_ + ": refused /play from origin " +
            Shown(std::string_view(origin->value().data(), origin->value().size()), 80));
        return Answer(http::status::forbidden, false, req.version());
      }
      // stream_ is moved from here on, so this session starts nothing more and ends when its
      // handler does.
      auto session =
          std::make_shared<PlaySession<Stream>>(*shared_.play, std::move(stream_), address_);
      session->Start(std::move(req));
      return;
    }
    if (req.method() != http::verb::get && req.method() != http::verb::head)
      return Answer(http::status::method_not_allowed, req.keep_alive(), req.version());
    const WebLookup found = shared_.web->Find(target);
    if (!found.file) {
      if (found.status == 400) Log("http " + address_ + ": refused the path " + Shown(target, 80));
      return Answer(found.status == 400 ? http::status::bad_request : http::status::not_found,
                    req.keep_alive(), req.version());
    }
    SendFile(req, *found.file);
  }

  template <class Body>
  void Headers(http::response<Body>& res, const std::string& contentType,
               const std::string& policy) {
    res.set(http::field::server, kServerName);
    res.set(http::field::content_type, contentType);
    res.set("Content-Security-Policy", policy);
    res.set("X-Content-Type-Options", "nosniff");
    res.set("Referrer-Policy", "no-referrer");
    // The page's service worker keeps it for offline play; the browser asks again each time.
    res.set(http::field::cache_control, "no-cache");
  }

  void SendFile(const http::request<http::empty_body>& req, const WebFile& file) {
    http::file_body::value_type body;
    error_code ec;
    body.open(file.path.c_str(), beast::file_mode::scan, ec);
    if (ec) return Answer(http::status::not_found, req.keep_alive(), req.version());
    const std::uint64_t size = body.size();
    // The && leaves requests_ alone when the client asks to close anyway. Otherwise the 100th
    // answer raises it to 100, which is not below the limit, and closes the connection.
    const bool keep = req.keep_alive() && ++requests_ < kRequestsPerConnection;
    if (req.method() == http::verb::head) {
      auto res =
          std::make_shared<http::response<http::empty_body>>(http::status::ok, req.version());
      Headers(*res, file.contentType, file.securityPolicy);
      res->content_length(size);
      res->keep_alive(keep);
      return Write(res);
    }
    // The file body holds an open file and cannot be copied, so it is moved into the message,
    // after its size was read.
    auto res = std::make_shared<http::response<http::file_body>>(
        std::piecewise_construct, std::make_tuple(std::move(body)),
        std::make_tuple(http::status::ok, req.version()));
    Headers(*res, file.contentType, file.securityPolicy);
    res->content_length(size);
    res->keep_alive(keep);
    Write(res);
  }

  // The default version 11 is HTTP/1.1, for requests that could not be parsed and so name none.
  void Answer(http::status status, bool keepAlive, unsigned version = 11) {
    auto res = std::make_shared<http::response<http::string_body>>(status, version);
    Headers(*res, "text/plain; charset=utf-8", FilePolicy());
    if (status == http::status::method_not_allowed) res->set(http::field::allow, "GET, HEAD");
    if (status == http::status::upgrade_required) res->set(http::field::upgrade, "websocket");
    res->body() = std::string(http::obsolete_reason(status)) + "\n";
    res->keep_alive(keepAlive && ++requests_ < kRequestsPerConnection);
    res->prepare_payload();
    Write(res);
  }

  template <class Response>
  void Write(const std::shared_ptr<Response>& res) {
    // One deadline for the whole response, replacing the read's: a client that has not taken it
    // all in 60 s is cut off.
    beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(60));
    // async_write only refers to the message, so the handler holds res until the write is done.
    http::async_write(stream_, *res,
                      [self = this->shared_from_this(), res](const error_code& ec, std::size_t) {
                        if (ec || !res->keep_alive()) return self->Shutdown();
                        self->Read();
                      });
  }

  void Shutdown() {
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
      error_code ec;
      stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    } else {
      // TLS ends with a message of its own and waits for the peer's, here for 5 s at most.
      beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(5));
      stream_.async_shutdown([self = this->shared_from_this()](const error_code&) {});
    }
  }

  const Shared& shared_;
  Stream stream_;
  std::string address_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  int requests_ = 0;
};

}  // namespace

// ---- The listener and its threads -------------------------------------------------------

struct Server::Impl {
  // Declared before contexts and so destroyed after them: an io_context that goes takes its
  // waiting handlers and their sessions with it, and each HttpSession refers to shared.
  Shared shared;
  NetSettings settings;
  std::vector<std::unique_ptr<asio::io_context>> contexts;
  // Without these, run() would return on a context that has no connection yet.
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::optional<tcp::acceptor> acceptor;
  std::optional<ssl::context> tls;
  // Touched only on the first context's thread, where the acceptor's handlers run, and so not
  // atomic.
  std::size_t next = 0;
  std::atomic<bool> stopping{false};

  void Accept() {
    // Round robin: with 4 contexts the connections go to 0, 1, 2, 3 and then 0 again. The new
    // socket belongs to target, though the accept itself completes on the first context.
    asio::io_context& target = *contexts[next++ % contexts.size()];
    acceptor->async_accept(target, [this](const error_code& ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || stopping) return;
      if (ec) {
        // Out of file descriptors, most likely: wait a little rather than spin.
        Log(std::string("accept: ") + ec.message());
        // The handler holds the timer, since destroying a timer cancels its wait and Accept would
        // then run at once.
        auto timer = std::make_shared<asio::steady_timer>(acceptor->get_executor(),
                                                          std::chrono::milliseconds(100));
        timer->async_wait([this, timer](const error_code&) { Accept(); });
        return;
      }
      const std::string address = AddressOf(socket);
      error_code ignored;
      // Without this the kernel may hold a small frame back to join it with the next.
      socket.set_option(tcp::no_delay(true), ignored);
      // The session starts on its own thread, the one its socket's io_context runs on.
      const asio::any_io_executor home = socket.get_executor();
      asio::post(home,
                 [this, address, s = std::make_shared<tcp::socket>(std::move(socket))]() mutable {
                   if (tls) {
                     using S = beast::ssl_stream<beast::tcp_stream>;
                     std::make_shared<HttpSession<S>>(
                         shared, S(beast::tcp_stream(std::move(*s)), *tls), address)
                         ->Start();
                   } else {
                     std::make_shared<HttpSession<beast::tcp_stream>>(
                         shared, beast::tcp_stream(std::move(*s)), address)
                         ->Start();
                   }
                 });
      Accept();
    });
  }
};

Server::Server(PlayContext& play, const WebRoot& web, NetSettings settings)
    : impl_(std::make_unique<Impl>()) {
  impl_->shared.play = &play;
  impl_->shared.web = &web;
  // Copied here because settings is moved from below.
  impl_->shared.origins.allowed = settings.origins;
  impl_->shared.origins.tls = !settings.certFile.empty();
  impl_->settings = std::move(settings);
  const int threads = std::max(1, impl_->settings.threads);
  for (int i = 0; i < threads; ++i) {
    impl_->contexts.push_back(std::make_unique<asio::io_context>(1));
    impl_->work.push_back(asio::make_work_guard(*impl_->contexts.back()));
  }
}

// Defined here and not in the header, where Impl is incomplete and unique_ptr could not delete it.
Server::~Server() = default;

void Server::Listen() {
  Impl& s = *impl_;
  if (!s.settings.certFile.empty()) {
    s.tls.emplace(ssl::context::tls_server);
    s.tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                       ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 |
                       ssl::context::single_dh_use);
    error_code ec;
    s.tls->use_certificate_chain_file(s.settings.certFile, ec);
    if (ec) throw std::runtime_error("--cert " + s.settings.certFile + ": " + ec.message());
    // Loaded after the certificate, so OpenSSL can report a key that does not belong to it here
    // and not at the first handshake.
    s.tls->use_private_key_file(s.settings.keyFile, ssl::context::pem, ec);
    if (ec) throw std::runtime_error("--key " + s.settings.keyFile + ": " + ec.message());
  }
  error_code ec;
  const asio::ip::address address = asio::ip::make_address(s.settings.address, ec);
  if (ec) throw std::runtime_error("--address " + s.settings.address + ": not an IP address");
  const tcp::endpoint endpoint(address, s.settings.port);
  s.acceptor.emplace(*s.contexts[0]);
  s.acceptor->open(endpoint.protocol(), ec);
  // Lets a restarted server bind while connections of the last one linger in TIME_WAIT.
  if (!ec) s.acceptor->set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor->bind(endpoint, ec);
  if (!ec) s.acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec)
    throw std::runtime_error("cannot listen on " + s.settings.address + " port " +
                             std::to_string(s.settings.port) + ": " + ec.message());
  port_ = s.acceptor->local_endpoint().port();
}

namespace {
// A fault in one connection's handler ends that handler, not the server.
void RunContext(asio::io_context& context) {
  for (;;) {
    try {
      // After an exception run() may be called again as it is; it returns normally when Stop has
      // stopped the context.
      context.run();
      return;
    } catch (const std::exception& e) {
      Log(std::string("a connection's handler failed: ") + e.what());
    }
  }
}
}  // namespace

void Server::Run() {
  Impl& s = *impl_;
  s.Accept();
  std::vector<std::thread> threads;
  // The caller's thread runs context 0, so 4 contexts start 3 threads.
  for (std::size_t i = 1; i < s.contexts.size(); ++i)
    threads.emplace_back([&s, i] { RunContext(*s.contexts[i]); });
  RunContext(*s.contexts[0]);
  for (std::thread& t : threads) t.join();
}

void Server::Stop() {
  Impl& s = *impl_;
  // Set first, so that an accept handler still to run starts nothing new. stop() makes each run()
  // return without waiting for open connections to end.
  s.stopping = true;
  for (auto& c : s.contexts) c->stop();
}

}  // namespace pk::server

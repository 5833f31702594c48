#include "platform/net/beast_websocket.hpp"

#include <openssl/ssl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace pk {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

class Session;

namespace {

// Wakes WaitForEvent: events pushed and not yet taken, over all sockets.
struct Signal {
  std::mutex mutex;
  std::condition_variable event;
  std::size_t unpolled = 0;

  void Pushed() {
    {
      std::lock_guard lock(mutex);
      ++unpolled;
    }
    event.notify_all();
  }
  void Taken(std::size_t n) {
    std::lock_guard lock(mutex);
    unpolled -= n;
  }
};

// What a link has said and the frame has not taken; shared by the link and its handle, so it
// outlives either.
struct Inbox {
  explicit Inbox(std::shared_ptr<Signal> s) : signal(std::move(s)) {}
  std::shared_ptr<Signal> signal;
  std::mutex mutex;
  std::vector<WebSocketEvent> events;
  bool abandoned = false;  // the handle has gone: nobody will poll

  void Push(WebSocketEvent e) {
    {
      std::lock_guard lock(mutex);
      if (abandoned) return;
      events.push_back(std::move(e));
    }
    signal->Pushed();
  }
  void Abandon() {
    std::size_t dropped = 0;
    {
      std::lock_guard lock(mutex);
      abandoned = true;
      dropped = events.size();
      events.clear();
    }
    if (dropped) signal->Taken(dropped);
  }
  std::vector<WebSocketEvent> Take() {
    std::vector<WebSocketEvent> out;
    {
      std::lock_guard lock(mutex);
      out.swap(events);
    }
    if (!out.empty()) signal->Taken(out.size());
    return out;
  }
};

std::string Why(const beast::error_code& ec) {
  if (ec == beast::error::timeout) return "no answer in time";
  if (ec == websocket::error::message_too_big) return "a message longer than the game takes";
  return ec.message();
}

bool IsAddress(const std::string& host) {
  beast::error_code ec;
  asio::ip::make_address(host, ec);
  return !ec;
}

}  // namespace

// Owned by the service alone; the frame thread's handles see it only through weak pointers,
// and the service and its sockets live on the frame thread, so it never goes while a handle
// uses it.
struct BeastWebSockets::Core {
  explicit Core(BeastWebSocketOptions o) : options(std::move(o)) {}

  BeastWebSocketOptions options;
  std::shared_ptr<Signal> signal = std::make_shared<Signal>();
  // Before the io_context: the streams it may still hold when it goes use the context.
  std::optional<ssl::context> tls;
  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::thread thread;
  bool stopped = false;  // frame thread
  // The network thread's own list, to end them all at shutdown.
  std::vector<std::weak_ptr<Session>> sessions;
};

// One link. Only the network thread touches it: its handlers own it, and it goes on that
// thread once its last operation is done (or with the io_context, once the thread has ended).
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(BeastWebSockets::Core& core, std::shared_ptr<Inbox> inbox)
      : core_(core), inbox_(std::move(inbox)) {}
  virtual ~Session() = default;

  virtual void Start() = 0;
  virtual void Write(std::string text) = 0;
  // politely: a close handshake once open; otherwise the link is cut at once.
  virtual void Shut(bool politely, const char* why) = 0;

 protected:
  void Push(WebSocketEvent e) { inbox_->Push(std::move(e)); }
  // The one Closed; later calls do nothing. True when this call was the one.
  bool PushClosed(std::string why, int code) {
    if (done_) return false;
    done_ = true;
    Push({WebSocketEvent::Kind::Closed, std::move(why), code});
    return true;
  }

  BeastWebSockets::Core& core_;
  bool done_ = false;

 private:
  std::shared_ptr<Inbox> inbox_;
};

namespace {

template <bool Secure>
class Link final : public Session {
  using Next = std::conditional_t<Secure, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

 public:
  Link(BeastWebSockets::Core& core, std::shared_ptr<Inbox> inbox,
       WebSocketUrl url) requires(!Secure)
      : Session(core, std::move(inbox)),
        ws_(core.io.get_executor()),
        resolver_(core.io),
        deadline_(core.io),
        url_(std::move(url)) {}
  Link(BeastWebSockets::Core& core, std::shared_ptr<Inbox> inbox, WebSocketUrl url,
       ssl::context& tls) requires(Secure)
      : Session(core, std::move(inbox)),
        ws_(core.io.get_executor(), tls),
        resolver_(core.io),
        deadline_(core.io),
        url_(std::move(url)) {}

  void Start() override {
    auto self = Self();
    deadline_.expires_after(core_.options.connectTime);
    deadline_.async_wait([self](const beast::error_code& ec) {
      if (!ec) self->Cut("no answer in time");
    });
    resolver_.async_resolve(
        url_.host, std::to_string(url_.port),
        [self](const beast::error_code& ec, const tcp::resolver::results_type& found) {
          if (ec) return self->Fail(ec);
          self->Connect(found);
        });
  }

  void Write(std::string text) override {
    if (done_ || closing_) return;
    outbox_.push_back(std::move(text));
    if (open_ && !writing_) WriteNext();
  }

  void Shut(bool politely, const char* why) override {
    if (done_) return;
    if (!politely || !open_) return Cut(why);
    if (closing_) return;
    closing_ = true;
    DropUnsent();
    if (!writing_) CloseHandshake();  // else once the write in flight is done
  }

 private:
  std::shared_ptr<Link> Self() { return std::static_pointer_cast<Link>(shared_from_this()); }

  void Connect(const tcp::resolver::results_type& found) {
    if (done_) return;
    auto self = Self();
    beast::get_lowest_layer(ws_).async_connect(
        found, [self](const beast::error_code& ec, const tcp::endpoint&) {
          if (ec) return self->Fail(ec);
          if constexpr (Secure) {
            self->SecureHandshake();
          } else {
            self->Upgrade();
          }
        });
  }

  void SecureHandshake() requires(Secure) {
    if (done_) return;
    auto& tls = ws_.next_layer();
    // The name the certificate must carry; SNI for a host name (never for an address).
    if (!IsAddress(url_.host) && !SSL_set_tlsext_host_name(tls.native_handle(), url_.host.c_str()))
      return Cut("the host name does not go into TLS");
    tls.set_verify_mode(ssl::verify_peer);
    tls.set_verify_callback(ssl::host_name_verification(url_.host));
    auto self = Self();
    tls.async_handshake(ssl::stream_base::client, [self](const beast::error_code& ec) {
      if (ec) return self->Fail(ec);
      self->Upgrade();
    });
  }

  void Upgrade() {
    if (done_) return;
    websocket::stream_base::timeout t =
        websocket::stream_base::timeout::suggested(beast::role_type::client);
    t.handshake_timeout = core_.options.connectTime;  // the deadline above ends it sooner
    t.idle_timeout = core_.options.silentTime;
    t.keep_alive_pings = true;
    ws_.set_option(t);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::request_type& req) { req.set(beast::http::field::user_agent, "pipkings"); }));
    ws_.read_message_max(WEBSOCKET_MESSAGE_MAX);
    auto self = Self();
    ws_.async_handshake(url_.HostHeader(), url_.target, [self](const beast::error_code& ec) {
      if (ec) return self->Fail(ec);
      self->Opened();
    });
  }

  void Opened() {
    if (done_) return;
    deadline_.cancel();
    open_ = true;
    Push({WebSocketEvent::Kind::Opened, {}, 0});
    Read();
    if (closing_) {
      CloseHandshake();
    } else if (!outbox_.empty()) {
      WriteNext();
    }
  }

  void Read() {
    auto self = Self();
    ws_.async_read(buffer_, [self](const beast::error_code& ec, std::size_t) {
      if (self->done_) return;
      if (ec == websocket::error::closed) {
        const websocket::close_reason& r = self->ws_.reason();
        const std::string why =
            r.reason.empty() ? "closed by the server" : std::string(r.reason.c_str());
        self->PushClosed(why, static_cast<int>(r.code));
        return self->Release();
      }
      if (ec) return self->Fail(ec);
      // The game speaks text; a binary frame carries nothing for it.
      if (self->ws_.got_text())
        self->Push(
            {WebSocketEvent::Kind::Message, beast::buffers_to_string(self->buffer_.data()), 0});
      self->buffer_.consume(self->buffer_.size());
      self->Read();
    });
  }

  void WriteNext() {
    writing_ = true;
    ws_.text(true);
    auto self = Self();
    ws_.async_write(asio::buffer(outbox_.front()),
                    [self](const beast::error_code& ec, std::size_t) {
                      self->writing_ = false;
                      if (ec) return self->Fail(ec);
                      self->outbox_.pop_front();
                      if (self->closing_) return self->CloseHandshake();
                      if (!self->outbox_.empty()) self->WriteNext();
                    });
  }

  void CloseHandshake() {
    if (done_ || closeSent_) return;
    closeSent_ = true;
    auto self = Self();
    ws_.async_close(websocket::close_code::normal, [self](const beast::error_code&) {
      self->PushClosed("closed", static_cast<int>(websocket::close_code::normal));
      self->Release();
    });
  }

  // A fault: said once (a cut link's aborted operations say nothing), and the link cut.
  void Fail(const beast::error_code& ec) { Cut(Why(ec)); }

  void Cut(std::string why) {
    if (PushClosed(std::move(why), WEBSOCKET_ABNORMAL_CLOSE)) Release();
  }

  // Everything still under way ends (with operation_aborted).
  void Release() {
    DropUnsent();
    deadline_.cancel();
    resolver_.cancel();
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  // The message being written stays until its write is done.
  void DropUnsent() {
    outbox_.erase(writing_ ? outbox_.begin() + 1 : outbox_.begin(), outbox_.end());
  }

  websocket::stream<Next> ws_;
  tcp::resolver resolver_;
  asio::steady_timer deadline_;
  WebSocketUrl url_;
  beast::flat_buffer buffer_;
  std::deque<std::string> outbox_;  // front: the one being written
  bool open_ = false, writing_ = false, closing_ = false, closeSent_ = false;
};

// The frame thread's handle: it posts to its link and reads the inbox, and once the service
// has gone it only reads.
class BeastSocket final : public WebSocket {
 public:
  BeastSocket(const std::shared_ptr<BeastWebSockets::Core>& core,
              const std::shared_ptr<Session>& session, std::shared_ptr<Inbox> inbox)
      : core_(core), session_(session), inbox_(std::move(inbox)) {}
  ~BeastSocket() override {
    Close();
    inbox_->Abandon();
  }

  void Send(std::string text) override {
    Post([t = std::move(text)](Session& s) mutable { s.Write(std::move(t)); });
  }
  std::vector<WebSocketEvent> Poll() override { return inbox_->Take(); }
  void Close() override {
    Post([](Session& s) { s.Shut(true, "closed before it opened"); });
  }

 private:
  template <class F>
  void Post(F f) {
    const std::shared_ptr<BeastWebSockets::Core> core = core_.lock();
    if (!core || core->stopped) return;
    asio::post(core->io, [w = session_, f = std::move(f)]() mutable {
      if (const std::shared_ptr<Session> s = w.lock()) f(*s);
    });
  }

  std::weak_ptr<BeastWebSockets::Core> core_;
  std::weak_ptr<Session> session_;  // locked on the network thread only
  std::shared_ptr<Inbox> inbox_;
};

}  // namespace

BeastWebSockets::BeastWebSockets(BeastWebSocketOptions options)
    : core_(std::make_shared<Core>(std::move(options))) {}

BeastWebSockets::~BeastWebSockets() {
  Core& core = *core_;
  core.stopped = true;
  if (core.thread.joinable()) {
    // Cut every link at once (the app is ending: no goodbyes to wait for), then stop.
    asio::post(core.io, [&core] {
      for (const std::weak_ptr<Session>& w : core.sessions)
        if (std::shared_ptr<Session> s = w.lock()) s->Shut(false, "the game is closing");
      core.io.stop();
    });
    core.work.reset();
    core.thread.join();
  }
  // The io_context goes now, and with it what was still under way (its name lookups' thread
  // too); the handles keep their inboxes.
  core_.reset();
}

std::unique_ptr<WebSocket> BeastWebSockets::Open(const std::string& url) {
  WebSocketUrlParse parsed = ParseWebSocketUrl(url);
  if (!parsed.url) return ClosedWebSocket("not a WebSocket address: " + parsed.error);
  Core& core = *core_;
  if (core.stopped) return ClosedWebSocket("the game is closing");
  auto inbox = std::make_shared<Inbox>(core.signal);
  std::shared_ptr<Session> session;
  if (parsed.url->secure) {
    if (!core.tls) {
      try {
        ssl::context tls(ssl::context::tls_client);
        SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);
        tls.set_default_verify_paths();
        if (!core.options.trustedCertificates.empty())
          tls.load_verify_file(core.options.trustedCertificates.string());
        core.tls.emplace(std::move(tls));
      } catch (const boost::system::system_error& e) {
        return ClosedWebSocket("no TLS: the certificates to trust do not load (" +
                               std::string(e.what()) + ")");
      }
    }
    session = std::make_shared<Link<true>>(core, inbox, std::move(*parsed.url), *core.tls);
  } else {
    session = std::make_shared<Link<false>>(core, inbox, std::move(*parsed.url));
  }
  if (!core.thread.joinable()) {
    core.work.emplace(core.io.get_executor());
    core.thread = std::thread([&core] { core.io.run(); });
  }
  auto handle = std::make_unique<BeastSocket>(core_, session, std::move(inbox));
  asio::post(core.io, [&core, session = std::move(session)] {
    std::erase_if(core.sessions, [](const std::weak_ptr<Session>& w) { return w.expired(); });
    core.sessions.push_back(session);
    session->Start();
  });
  return handle;
}

bool BeastWebSockets::WaitForEvent(std::chrono::milliseconds within) {
  Signal& s = *core_->signal;
  std::unique_lock lock(s.mutex);
  return s.event.wait_for(lock, within, [&s] { return s.unpolled > 0; });
}

// The desktop's: every socket on one BeastWebSockets.
struct PlatformWebSockets::Impl {
  BeastWebSockets sockets;
};

PlatformWebSockets::PlatformWebSockets() : impl_(std::make_unique<Impl>()) {}
PlatformWebSockets::~PlatformWebSockets() = default;

std::unique_ptr<WebSocket> PlatformWebSockets::Open(const std::string& url) {
  return impl_->sockets.Open(url);
}

std::string PlatformWebSockets::DefaultPlayServer() { return LOCAL_PLAY_SERVER; }

}  // namespace pk

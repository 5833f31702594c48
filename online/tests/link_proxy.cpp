/*
 * Relays TCP between clients and a server on loopback, one Pair of sockets per accepted client.
 * Bytes read from either side gather in a Flow, go by whole once as the HTTP upgrade, and after
 * that are split into WebSocket frames, which FromClient and FromServer pass on, repeat, keep or
 * drop. One network thread runs the sockets' handlers, and the public calls that set or read plans
 * are posted to it by Run, so this state needs no lock. A plan must be set before the message it
 * is meant for.
 */
#include "online/tests/link_proxy.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <cstdint>
#include <deque>
#include <future>
#include <optional>
#include <thread>
#include <vector>

namespace pk::testing {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// The length of the WebSocket frame at the front of `b`, or 0 while it is not all there.
std::size_t FrameLength(const std::string& b) {
  // A frame has at least these two bytes, so 0 can't be mistaken for a real length.
  if (b.size() < 2) return 0;
  const auto byte = [&b](std::size_t i) { return static_cast<std::uint8_t>(b[i]); };
  std::uint64_t length = byte(1) & 0x7f;
  std::size_t at = 2;
  // Values up to 125 are the length itself; 126 means two length bytes follow and 127 means eight,
  // highest byte first. Bytes 2 and 3 of 0x01 0x00 give 256.
  if (length == 126) {
    if (b.size() < 4) return 0;
    length = (std::uint64_t{byte(2)} << 8) | byte(3);
    at = 4;
  } else if (length == 127) {
    if (b.size() < 10) return 0;
    length = 0;
    for (std::size_t i = 2; i < 10; ++i) length = (length << 8) | byte(i);
    at = 10;
  }
  if (byte(1) & 0x80) at += 4;  // the client's mask
  // Counts header and mask too: a masked frame with a 5-byte payload is 2 + 4 + 5 = 11 bytes long.
  return b.size() < at + length ? 0 : static_cast<std::size_t>(at + length);
}

// The low four bits are the opcode. Pings, pongs, closes and continuation frames are not text, so
// they neither use up a plan nor get dropped for their content.
bool IsText(const std::string& frame) { return (static_cast<std::uint8_t>(frame[0]) & 0x0f) == 1; }

// A frame's payload, unmasked.
std::string Payload(const std::string& frame) {
  const auto byte = [&frame](std::size_t i) { return static_cast<std::uint8_t>(frame[i]); };
  std::size_t at = 2;
  const std::uint8_t length = byte(1) & 0x7f;
  if (length == 126) at = 4;
  if (length == 127) at = 10;
  const bool masked = byte(1) & 0x80;
  // Stays zero for an unmasked frame, so the XOR below leaves its bytes as they are.
  std::uint8_t mask[4] = {0, 0, 0, 0};
  if (masked) {
    for (int i = 0; i < 4; ++i) mask[i] = byte(at + static_cast<std::size_t>(i));
    at += 4;
  }
  std::string out = frame.substr(at);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char>(static_cast<std::uint8_t>(out[i]) ^ mask[i % 4]);
  return out;
}

}  // namespace

struct LinkProxy::Impl {
  struct Pair;

  // One direction of a pair: what it read and has not passed on yet.
  struct Flow {
    bool upgraded = false;  // the HTTP upgrade has gone by: frames follow
    std::string pending;
    std::array<char, 4096> chunk{};
  };

  // The handlers of its reads and writes hold a shared_ptr to it, while Impl keeps only weak ones:
  // a pair lives until its last handler is done.
  struct Pair : std::enable_shared_from_this<Pair> {
    Pair(Impl& owner, asio::io_context& io) : impl(owner), client(io), server(io) {}
    Impl& impl;
    tcp::socket client, server;
    Flow up, down;  // client to server, server to client
    std::deque<std::string> toServer, toClient;
    bool cut = false;
    bool cutWhenWritten = false;  // once what goes to the server is written

    void Cut() {
      // Closing the sockets makes the outstanding reads and writes fail, and their handlers call
      // Cut again; that second call ends here.
      if (cut) return;
      cut = true;
      error_code ec;
      client.shutdown(tcp::socket::shutdown_both, ec);
      server.shutdown(tcp::socket::shutdown_both, ec);
      client.close(ec);
      server.close(ec);
    }

    void Read(bool fromClient) {
      tcp::socket& from = fromClient ? client : server;
      Flow& flow = fromClient ? up : down;
      from.async_read_some(asio::buffer(flow.chunk), [self = shared_from_this(), fromClient](
                                                         const error_code& ec, std::size_t n) {
        if (ec || self->cut) return self->Cut();
        Flow& f = fromClient ? self->up : self->down;
        f.pending.append(f.chunk.data(), n);
        self->Pass(fromClient);
        // The next read starts only after the chunk has been copied to pending, as both reads use
        // the same buffer.
        if (!self->cut) self->Read(fromClient);
      });
    }

    void Pass(bool fromClient) {
      Flow& f = fromClient ? up : down;
      if (!f.upgraded) {
        const std::size_t end = f.pending.find("\r\n\r\n");
        if (end == std::string::npos) return;
        // Up to and including the blank line that ends the HTTP headers. Bytes that came in the
        // same read stay in pending as the start of the first frame.
        Send(fromClient, f.pending.substr(0, end + 4));
        f.pending.erase(0, end + 4);
        f.upgraded = true;
      }
      // One read may bring several frames or part of one; a partial frame waits in pending for
      // more bytes.
      while (!cut) {
        const std::size_t n = FrameLength(f.pending);
        if (n == 0) return;
        std::string frame = f.pending.substr(0, n);
        f.pending.erase(0, n);
        if (fromClient) {
          impl.FromClient(*this, std::move(frame));
        } else {
          impl.FromServer(*this, std::move(frame));
        }
      }
    }

    void Send(bool toTheServer, std::string bytes) {
      if (cut) return;
      std::deque<std::string>& queue = toTheServer ? toServer : toClient;
      queue.push_back(std::move(bytes));
      // A size of 1 means nothing was being written, so a write has to be started. Otherwise the
      // running write's handler goes on to this entry, which keeps writes on one socket from
      // overlapping.
      if (queue.size() == 1) WriteNext(toTheServer);
    }

    void WriteNext(bool toTheServer) {
      std::deque<std::string>& queue = toTheServer ? toServer : toClient;
      tcp::socket& to = toTheServer ? server : client;
      asio::async_write(
          to, asio::buffer(queue.front()),
          [self = shared_from_this(), toTheServer](const error_code& ec, std::size_t) {
            if (ec || self->cut) return self->Cut();
            std::deque<std::string>& q = toTheServer ? self->toServer : self->toClient;
            // Popped only now, since async_write reads from the front string until it completes.
            q.pop_front();
            if (!q.empty()) return self->WriteNext(toTheServer);
            // Reached with the queue empty, so the frame that asked for the cut has been written
            // in full.
            if (toTheServer && self->cutWhenWritten) self->Cut();
          });
    }
  };

  enum class Plan { None, CutAfter, Repeat, Hold };

  asio::io_context io;
  tcp::acceptor acceptor{io};
  tcp::endpoint serverAt;
  std::thread thread;
  std::vector<std::weak_ptr<Pair>> pairs;
  int accepted = 0;
  Plan plan = Plan::None;
  std::optional<std::string> dropServer;
  std::weak_ptr<Pair> heldOn;
  std::string held;
  bool done = false;

  void Accept() {
    auto pair = std::make_shared<Pair>(*this, io);
    // The handler starts the next accept itself; an error, such as the acceptor being closed, ends
    // the chain.
    acceptor.async_accept(pair->client, [this, pair](const error_code& ec) {
      if (ec) return;
      ++accepted;
      pairs.push_back(pair);
      pair->server.async_connect(serverAt, [pair](const error_code& e) {
        if (e) return pair->Cut();
        // Reading starts once the server side is connected, so no frame is sent to an unconnected
        // socket. What the client sends earlier waits in its own socket.
        pair->Read(true);
        pair->Read(false);
      });
      Accept();
    });
  }

  void SetPlan(Plan p) {
    plan = p;
    done = false;
  }

  void FromClient(Pair& p, std::string frame) {
    if (!IsText(frame) || plan == Plan::None) return p.Send(true, std::move(frame));
    const Plan now = plan;
    // Cleared before acting, so a plan takes exactly one text frame, from whichever client sends
    // first.
    plan = Plan::None;
    done = true;
    switch (now) {
      case Plan::CutAfter:
        p.cutWhenWritten = true;
        p.Send(true, std::move(frame));
        return;
      case Plan::Repeat:
        p.Send(true, frame);
        p.Send(true, std::move(frame));
        return;
      case Plan::Hold:
        // Kept as raw bytes, mask included, so that it can be sent again unchanged.
        held = frame;
        heldOn = p.shared_from_this();
        p.Send(true, std::move(frame));
        return;
      case Plan::None:
        return;
    }
  }

  void FromServer(Pair& p, std::string frame) {
    // Holds from the moment the frame is queued, not just once it is written, so an early answer
    // can't slip through before the cut.
    if (p.cutWhenWritten) return;  // no answer gets back
    if (dropServer && IsText(frame) && Payload(frame).find(*dropServer) != std::string::npos) {
      dropServer.reset();
      done = true;
      return;
    }
    p.Send(false, std::move(frame));
  }

  // Runs f on the network thread and waits for it.
  template <class F>
  auto Run(F f) {
    // Must not be called on the network thread: get() would wait for a task that this same thread
    // has yet to run.
    std::packaged_task<decltype(f())()> task(std::move(f));
    auto result = task.get_future();
    asio::post(io, [&task] { task(); });
    return result.get();
  }
};

LinkProxy::LinkProxy(unsigned short serverPort) : impl_(std::make_unique<Impl>()) {
  Impl& i = *impl_;
  i.serverAt = tcp::endpoint(asio::ip::make_address("127.0.0.1"), serverPort);
  // Port 0 lets the system pick a free port, which url() reads back from the acceptor.
  const tcp::endpoint here(asio::ip::make_address("127.0.0.1"), 0);
  i.acceptor.open(here.protocol());
  i.acceptor.set_option(tcp::acceptor::reuse_address(true));
  i.acceptor.bind(here);
  i.acceptor.listen();
  // Comes before the thread starts, because io.run() returns at once when there is no work.
  i.Accept();
  i.thread = std::thread([&i] { i.io.run(); });
}

LinkProxy::~LinkProxy() {
  Impl& i = *impl_;
  // With the acceptor closed and the pairs cut, no handler starts new work, so io.run() returns
  // and the join below can finish.
  i.Run([&i] {
    error_code ec;
    i.acceptor.close(ec);
    for (auto& w : i.pairs)
      if (auto p = w.lock()) p->Cut();
  });
  i.thread.join();
}

std::string LinkProxy::url() const {
  return "ws://127.0.0.1:" + std::to_string(impl_->acceptor.local_endpoint().port()) + "/play";
}

void LinkProxy::CutAll() {
  Impl& i = *impl_;
  i.Run([&i] {
    // Pairs that are already gone fail to lock and are skipped. The acceptor stays open, so
    // clients can connect again.
    for (auto& w : i.pairs)
      if (auto p = w.lock()) p->Cut();
  });
}

void LinkProxy::CutAfterNextClientMessage() {
  impl_->Run([this] { impl_->SetPlan(Impl::Plan::CutAfter); });
}

void LinkProxy::RepeatNextClientMessage() {
  impl_->Run([this] { impl_->SetPlan(Impl::Plan::Repeat); });
}

void LinkProxy::HoldCopyOfNextClientMessage() {
  impl_->Run([this] { impl_->SetPlan(Impl::Plan::Hold); });
}

void LinkProxy::ReplayHeld() {
  impl_->Run([this] {
    // Does nothing if the connection the copy was taken from no longer exists.
    if (auto p = impl_->heldOn.lock()) p->Send(true, impl_->held);
  });
}

void LinkProxy::DropNextServerMessage(std::string part) {
  impl_->Run([this, part = std::move(part)] {
    impl_->dropServer = part;
    // The flag is shared with the client plans, so arming either kind clears what the other had
    // reported.
    impl_->done = false;
  });
}

bool LinkProxy::Done() {
  return impl_->Run([this] { return impl_->done; });
}

int LinkProxy::connections() {
  // Counts reconnections as well, and a client is counted before the link to the server is made.
  return impl_->Run([this] { return impl_->accepted; });
}

}  // namespace pk::testing

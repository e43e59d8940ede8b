/*
 * Makes and drives one non-blocking stream connection, TCP or Unix, behind a port's Open, Read,
 * Write and Close. Open turns the target into a socket address once, keeps it across Close, and
 * then connects with a bounded wait. A host name is resolved by a detached thread that shares a
 * Lookup record with the connection; its lock and ended flag hand the answer over. Failures come
 * back as status codes, usually with a text in the caller's error buffer.
 */
#include "platform/socket_device.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace peliotre {

namespace {

void Say(char* error, size_t size, const char* text) { std::snprintf(error, size, "%s", text); }

// "HOST:PORT", "[V6ADDRESS]:PORT": the host and the port's text; false when
// either is missing.
bool SplitHostPort(const char* target, char* host, size_t host_size, const char** port) {
  // The last colon splits, so the colons inside a V6 address stay with the host. "[::1]:2217"
  // gives host "::1", length 3, and port "2217". The port pointer points into target and lives
  // only as long as it does.
  const char* colon = std::strrchr(target, ':');
  if (!colon || colon == target || colon[1] == '\0') return false;
  const char* start = target;
  const char* end = colon;
  if (*start == '[' && end[-1] == ']') {
    ++start;
    --end;
  }
  size_t length = static_cast<size_t>(end - start);
  if (length == 0 || length >= host_size) return false;
  std::memcpy(host, start, length);
  host[length] = '\0';
  *port = colon + 1;
  return true;
}

// Digits must run to the end of the text: "80x" stops at the x and fails, "70000" parses but is
// out of range, and an overflow shows only in errno, hence its reset first.
bool ValidPort(const char* text) {
  char* end = nullptr;
  errno = 0;
  long port = std::strtol(text, &end, 10);
  return errno == 0 && *end == '\0' && end != text && port >= 1 && port <= 65535;
}

// Waits for a connect under way; 0 made, else the errno that ended it.
int FinishConnect(int fd, int wait_ms) {
  pollfd poll_fd{fd, POLLOUT, 0};
  int ready;
  do {
    ready = poll(&poll_fd, 1, wait_ms);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return ETIMEDOUT;
  int result = 0;
  socklen_t size = sizeof result;
  // A socket polls as writable after a refused connect as well as a made one; only SO_ERROR tells
  // which.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &size) != 0) return errno;
  return result;
}

}  // namespace

// A lookup in a thread of its own, as getaddrinfo blocks while a name
// server thinks. The thread writes the answer under the lock and is gone.
struct StreamConnection::Lookup {
  char host[256] = "";
  char port[8] = "";
  std::mutex lock;
  std::condition_variable ended_signal;
  bool ended = false;
  int status = 0;
  int system_error = 0;
  addrinfo* found = nullptr;
  ~Lookup() {
    if (found) freeaddrinfo(found);
  }
};

namespace {

void RunLookup(const std::shared_ptr<StreamConnection::Lookup>& lookup) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // Runs without the lock, so that AwaitLookup can look at the flag while the name server is still
  // thinking.
  int status = getaddrinfo(lookup->host, lookup->port, &hints, &found);
  // errno belongs to this thread, so it is saved for the one that reports EAI_SYSTEM, before
  // locking can change it.
  int system_error = errno;
  std::lock_guard<std::mutex> guard(lookup->lock);
  lookup->found = found;
  lookup->status = status;
  lookup->system_error = system_error;
  lookup->ended = true;
  lookup->ended_signal.notify_all();
}

// Waits at most wait_ms for a lookup to end; its status, EAI_INPROGRESS
// while it runs.
int AwaitLookup(StreamConnection::Lookup& lookup, int wait_ms) {
  std::unique_lock<std::mutex> guard(lookup.lock);
  // The predicate covers an answer that came before the wait began, and spurious wake-ups; with
  // wait_ms 0 this is a plain check.
  lookup.ended_signal.wait_for(guard, std::chrono::milliseconds(wait_ms), [&] { return lookup.ended; });
  return lookup.ended ? lookup.status : EAI_INPROGRESS;
}

}  // namespace

StreamConnection::StreamConnection(Kind kind, const char* target) : kind_(kind) {
  std::snprintf(target_, sizeof target_, "%s", target);
}

StreamConnection::~StreamConnection() { Close(); }

uint8_t StreamConnection::StartLookup(char* error, size_t error_size) {
  char host[256];
  const char* port = nullptr;
  if (!SplitHostPort(target_, host, sizeof host, &port)) {
    Say(error, error_size, "not HOST:PORT");
    return SerialDevice::kMissing;
  }
  if (!ValidPort(port)) {
    Say(error, error_size, "port number out of range 1..65535");
    return SerialDevice::kMissing;
  }
  addrinfo digits{};
  digits.ai_family = AF_UNSPEC;
  digits.ai_socktype = SOCK_STREAM;
  digits.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  // With both numeric flags no name server is asked, so this call does not block; a host name
  // simply fails here and goes on to the thread.
  if (getaddrinfo(host, port, &digits, &found) == 0 && found) {
    std::memcpy(&address_, found->ai_addr, found->ai_addrlen);
    address_size_ = found->ai_addrlen;
    freeaddrinfo(found);
    resolved_ = true;
    return SerialDevice::kOpened;
  }
  lookup_ = std::make_shared<Lookup>();
  std::snprintf(lookup_->host, sizeof lookup_->host, "%s", host);
  std::snprintf(lookup_->port, sizeof lookup_->port, "%s", port);
  try {
    // std::thread copies the shared pointer, so the record outlives this connection if the lookup
    // is still running.
    std::thread(RunLookup, lookup_).detach();
  } catch (const std::system_error& failure) {
    std::snprintf(error, error_size, "%s: no thread for the name lookup (%s)", host, failure.what());
    // Without this, the next open would wait on a record that no thread will ever finish.
    DropLookup();
    return SerialDevice::kMissing;
  }
  return SerialDevice::kNotYet;
}

void StreamConnection::DropLookup() { lookup_.reset(); }

uint8_t StreamConnection::Resolve(char* error, size_t error_size) {
  if (kind_ == Kind::kUnix) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, as the terminating zero, already there from the
    // cleared address, needs the last byte.
    if (target_[0] == '\0' || std::strlen(target_) >= sizeof address.sun_path) {
      Say(error, error_size, target_[0] ? "socket path too long" : "no socket path");
      return SerialDevice::kMissing;
    }
    std::memcpy(address.sun_path, target_, std::strlen(target_));
    std::memcpy(&address_, &address, sizeof address);
    address_size_ = sizeof address;
    resolved_ = true;
    return SerialDevice::kOpened;
  }
  if (!lookup_) {
    uint8_t started = StartLookup(error, error_size);
    if (started != SerialDevice::kNotYet) return started;
  }
  // Only the first open waits, on the main thread at start; a retry on the
  // port's I/O thread only looks.
  int result = AwaitLookup(*lookup_, waited_for_lookup_ ? 0 : kResolveWaitMs);
  // Never reset, so a fresh lookup after a failed one is not waited for either.
  waited_for_lookup_ = true;
  if (result == EAI_INPROGRESS) {
    std::snprintf(error, error_size, "%s: no answer from the name server yet", lookup_->host);
    return SerialDevice::kNotYet;
  }
  // Read without the lock: ended was seen under it, and the thread writes nothing to the record
  // after that.
  const addrinfo* found = lookup_->found;
  if (result != 0 || !found) {
    std::snprintf(error, error_size, "%s: %s", lookup_->host,
                  result == EAI_SYSTEM ? std::strerror(lookup_->system_error) : gai_strerror(result));
    // Dropped so that the next open starts a new lookup instead of repeating this failure.
    DropLookup();
    return SerialDevice::kMissing;
  }
  // Copied before the drop, which may free the list found points into.
  std::memcpy(&address_, found->ai_addr, found->ai_addrlen);
  address_size_ = found->ai_addrlen;
  DropLookup();
  resolved_ = true;
  return SerialDevice::kOpened;
}

uint8_t StreamConnection::Open(char* error, size_t error_size) {
  if (fd_ >= 0) return SerialDevice::kOpened;
  if (!resolved_) {
    uint8_t result = Resolve(error, error_size);
    if (result != SerialDevice::kOpened) return result;
  }
  int fd = socket(address_.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Say(error, error_size, std::strerror(errno));
    return SerialDevice::kMissing;
  }
  int made = connect(fd, reinterpret_cast<const sockaddr*>(&address_), address_size_) == 0 ? 0 : errno;
  if (made == EINPROGRESS) made = FinishConnect(fd, kConnectWaitMs);
  // Whatever ended the connect, the result is kNotYet and the address is kept, so a later open
  // goes straight to a new socket.
  if (made != 0) {
    close(fd);
    Say(error, error_size, made == ETIMEDOUT ? "no answer" : std::strerror(made));
    return SerialDevice::kNotYet;
  }
  if (kind_ == Kind::kTcp) {
    // A typed key goes at once, not with the next one.
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  fd_ = fd;
  // Clears the reason an earlier failed try left behind.
  error[0] = '\0';
  return SerialDevice::kOpened;
}

void StreamConnection::Close() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
}

// When the peer is gone the descriptor stays set: Close must come before the next Open, which
// would otherwise report kOpened for the dead socket.
long StreamConnection::Read(uint8_t* buffer, size_t size, char* error, size_t error_size) {
  if (fd_ < 0) return kDeviceGone;
  ssize_t n = recv(fd_, buffer, size, 0);
  if (n > 0) {
    // A peer that waits for our answer (a block's ACK) must not also wait
    // for the kernel's delayed acknowledgement of what it sent: with Nagle
    // on its side, that would hold its next write some 40 ms.
    if (kind_ == Kind::kTcp) {
      int on = 1;
      setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    }
    return n;
  }
  // recv's 0 means the peer ended the stream, while this method's 0 means nothing is waiting, so
  // the two must not be mixed.
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  Say(error, error_size, n == 0 ? "connection closed" : std::strerror(errno));
  return kDeviceGone;
}

long StreamConnection::Write(const uint8_t* buffer, size_t size, char* error, size_t error_size) {
  if (fd_ < 0) return kDeviceGone;
  if (size == 0) return 0;
  // MSG_NOSIGNAL turns a write to a closed peer into EPIPE; SIGPIPE would by default end the
  // process. Fewer bytes than asked may be taken, and the caller keeps the rest.
  ssize_t n = send(fd_, buffer, size, MSG_NOSIGNAL);
  if (n >= 0) return n;
  if (errno == EAGAIN || errno == EINTR) return 0;
  Say(error, error_size, std::strerror(errno));
  return kDeviceGone;
}

// The remark is made once per device, not per connection, as told_ survives a reopen.
void SocketDevice::Configure(const LineFormat&) {
  if (told_) return;
  told_ = true;
  SetRemark("raw socket: line settings apply to nothing");
}

}  // namespace peliotre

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

namespace peliotre {

namespace {

void Say(char* error, size_t size, const char* text) { std::snprintf(error, size, "%s", text); }

// "HOST:PORT", "[V6ADDRESS]:PORT": the host and the port's text; false when
// either is missing.
bool SplitHostPort(const char* target, char* host, size_t host_size, const char** port) {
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
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &size) != 0) return errno;
  return result;
}

// Waits at most wait_ms for a lookup to end; its status (EAI_INPROGRESS
// while it runs).
int AwaitLookup(gaicb* request, int wait_ms) {
  using std::chrono::steady_clock;
  steady_clock::time_point deadline = steady_clock::now() + std::chrono::milliseconds(wait_ms);
  const gaicb* list[] = {request};
  while (gai_error(request) == EAI_INPROGRESS) {
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - steady_clock::now()).count();
    if (left <= 0) break;
    timespec timeout{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
    gai_suspend(list, 1, &timeout);
  }
  return gai_error(request);
}

}  // namespace

// What a lookup in the resolver's thread reads and writes; it must stay in
// place until the lookup has ended.
struct StreamConnection::Lookup {
  char host[256] = "";
  char port[8] = "";
  addrinfo hints{};
  gaicb request{};
};

StreamConnection::StreamConnection(Kind kind, const char* target) : kind_(kind) {
  std::snprintf(target_, sizeof target_, "%s", target);
}

StreamConnection::~StreamConnection() {
  Close();
  if (!lookup_) return;
  // A lookup the resolver already works on cannot be stopped and writes
  // into its record when it ends: that record is left to it.
  if (gai_cancel(&lookup_->request) == EAI_NOTCANCELED) return;
  DropLookup();
}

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
  if (getaddrinfo(host, port, &digits, &found) == 0 && found) {
    std::memcpy(&address_, found->ai_addr, found->ai_addrlen);
    address_size_ = found->ai_addrlen;
    freeaddrinfo(found);
    resolved_ = true;
    return SerialDevice::kOpened;
  }
  lookup_ = new Lookup;
  std::snprintf(lookup_->host, sizeof lookup_->host, "%s", host);
  std::snprintf(lookup_->port, sizeof lookup_->port, "%s", port);
  lookup_->hints.ai_family = AF_UNSPEC;
  lookup_->hints.ai_socktype = SOCK_STREAM;
  lookup_->request.ar_name = lookup_->host;
  lookup_->request.ar_service = lookup_->port;
  lookup_->request.ar_request = &lookup_->hints;
  gaicb* list[] = {&lookup_->request};
  int started = getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr);
  if (started == 0) return SerialDevice::kNotYet;
  std::snprintf(error, error_size, "%s: %s", host, gai_strerror(started));
  DropLookup();
  return SerialDevice::kMissing;
}

void StreamConnection::DropLookup() {
  if (lookup_->request.ar_result) freeaddrinfo(lookup_->request.ar_result);
  delete lookup_;
  lookup_ = nullptr;
}

uint8_t StreamConnection::Resolve(char* error, size_t error_size) {
  if (kind_ == Kind::kUnix) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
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
  int result = AwaitLookup(&lookup_->request, waited_for_lookup_ ? 0 : kResolveWaitMs);
  waited_for_lookup_ = true;
  if (result == EAI_INPROGRESS) {
    std::snprintf(error, error_size, "%s: no answer from the name server yet", lookup_->host);
    return SerialDevice::kNotYet;
  }
  const addrinfo* found = lookup_->request.ar_result;
  if (result != 0 || !found) {
    std::snprintf(error, error_size, "%s: %s", lookup_->host,
                  result == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(result));
    DropLookup();
    return SerialDevice::kMissing;
  }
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
  error[0] = '\0';
  return SerialDevice::kOpened;
}

void StreamConnection::Close() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
}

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
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  Say(error, error_size, n == 0 ? "connection closed" : std::strerror(errno));
  return kDeviceGone;
}

long StreamConnection::Write(const uint8_t* buffer, size_t size, char* error, size_t error_size) {
  if (fd_ < 0) return kDeviceGone;
  if (size == 0) return 0;
  ssize_t n = send(fd_, buffer, size, MSG_NOSIGNAL);
  if (n >= 0) return n;
  if (errno == EAGAIN || errno == EINTR) return 0;
  Say(error, error_size, std::strerror(errno));
  return kDeviceGone;
}

void SocketDevice::Configure(const LineFormat&) {
  if (told_) return;
  told_ = true;
  SetRemark("raw socket: line settings apply to nothing");
}

}  // namespace peliotre

/*
 * Turns the byte stream of a loopback TCP socket into checked packets and back, for one client at
 * a time. The constructor binds and listens, accept() blocks for a client, and receive() and
 * send() then work on client_, which is -1 while nobody is connected. Input goes through
 * next_byte(), which drains buffered_ before it reads the socket, since interrupt_pending() may
 * have taken packet bytes early. A connection found lost is ended by close_client().
 */
#include "tools/gdb/remote_connection.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace mxr::gdb {

namespace {

std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

// Adds the bytes modulo 256: "OK" gives 0x4f + 0x4b = 0x9a, which travels as the digits 9a.
uint8_t checksum(const std::string& payload) {
  uint8_t sum = 0;
  for (char c : payload) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
  return sum;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string to_hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// An odd length or one bad digit rejects the whole text; empty text gives empty bytes, not
// nothing.
std::optional<std::string> from_hex(const std::string& hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = hex_digit(hex[i]), lo = hex_digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return bytes;
}

RemoteConnection::RemoteConnection(uint16_t port) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error(failure("cannot open a socket"));
  const int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // this computer only
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 1) != 0) {
    // The reason is taken first because close() may change errno, and the socket is closed here
    // because a throwing constructor runs no destructor.
    const std::string why = failure("cannot listen on 127.0.0.1:" + std::to_string(port));
    ::close(listener_);
    throw std::runtime_error(why);
  }
  // With port 0 the system chose the number, so the bound address is read back for port().
  socklen_t size = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
}

RemoteConnection::~RemoteConnection() {
  close_client();
  if (listener_ >= 0) ::close(listener_);
}

void RemoteConnection::accept() {
  close_client();
  do client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  while (client_ < 0 && errno == EINTR);
  if (client_ < 0) throw std::runtime_error(failure("cannot take the debugger's connection"));
  const int on = 1;
  setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void RemoteConnection::close_client() {
  if (client_ >= 0) ::close(client_);
  client_ = -1;
  buffered_.clear();
}

void RemoteConnection::close_after(int milliseconds) {
  char bytes[256];
  pollfd p{client_, POLLIN, 0};
  while (client_ >= 0 && poll(&p, 1, milliseconds) == 1 && recv(client_, bytes, sizeof bytes, 0) > 0) {
  }
  close_client();
}

int RemoteConnection::next_byte() {
  if (!buffered_.empty()) {
    const auto c = static_cast<unsigned char>(buffered_.front());
    buffered_.erase(0, 1);
    return c;
  }
  if (client_ < 0) return -1;
  unsigned char c;
  for (;;) {
    const ssize_t n = recv(client_, &c, 1, 0);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    close_client();
    return -1;
  }
}

std::optional<std::string> RemoteConnection::receive() {
  for (;;) {
    int c = next_byte();
    if (c < 0) return std::nullopt;
    if (c == 0x03) return std::string(kInterrupt);
    if (c != '$') continue;  // acknowledgements and line noise
    std::string payload;
    while ((c = next_byte()) >= 0 && c != '#') payload += static_cast<char>(c);
    const int hi = next_byte(), lo = next_byte();
    // After a disconnect next_byte() keeps giving -1, so one test covers a break in the payload or
    // in either digit.
    if (c < 0 || hi < 0 || lo < 0) return std::nullopt;
    const bool intact = hex_digit(static_cast<char>(hi)) * 16 + hex_digit(static_cast<char>(lo)) == checksum(payload);
    // A '-' asks the debugger to send the packet again, and the loop then looks for its '$'.
    const char ack = intact ? '+' : '-';
    if (::send(client_, &ack, 1, MSG_NOSIGNAL) != 1) {
      close_client();
      return std::nullopt;
    }
    if (intact) return payload;
  }
}

bool RemoteConnection::interrupt_pending() {
  if (client_ < 0) return false;
  char bytes[64];
  const ssize_t n = recv(client_, bytes, sizeof bytes, MSG_DONTWAIT);
  if (n == 0) {
    close_client();
    return false;
  }
  // EAGAIN, when nothing has arrived, ends here with the client left open, unlike the 0 of a
  // closed connection.
  if (n < 0) return false;
  for (ssize_t i = 0; i < n; ++i)
    if (bytes[i] == 0x03) return true;
  buffered_.append(bytes, static_cast<size_t>(n));
  return false;
}

void RemoteConnection::send(const std::string& payload) {
  if (client_ < 0) return;
  std::string escaped;
  for (char c : payload) {
    // These four have a meaning in the framing ('*' marks a run length), so each goes as '}' and
    // the byte XOR 0x20: '#', 0x23, becomes '}' and 0x03.
    if (c == '$' || c == '#' || c == '}' || c == '*') {
      escaped += '}';
      escaped += static_cast<char>(c ^ 0x20);
    } else {
      escaped += c;
    }
  }
  char tail[4];
  // The checksum covers the escaped bytes, as they travel.
  std::snprintf(tail, sizeof tail, "%02x", checksum(escaped));
  const std::string packet = "$" + escaped + "#" + tail;
  // The socket may take only part of the packet, so the rest is sent from where it stopped.
  for (size_t sent = 0; sent < packet.size();) {
    const ssize_t n = ::send(client_, packet.data() + sent, packet.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close_client();
      return;
    }
    sent += static_cast<size_t>(n);
  }
}

}  // namespace mxr::gdb

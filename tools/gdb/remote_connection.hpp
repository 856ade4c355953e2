// One debugger's connection over TCP in the GDB remote protocol's framing: packets
// "$payload#checksum", each acknowledged with '+', and the lone byte 0x03 with which the
// debugger asks a running target to stop. Listens on the loopback address only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mxr::gdb {

class RemoteConnection {
 public:
  // Listens on 127.0.0.1 at the port (0: one the system picks); throws
  // std::runtime_error with the reason when it cannot.
  explicit RemoteConnection(uint16_t port);
  ~RemoteConnection();
  RemoteConnection(const RemoteConnection&) = delete;
  RemoteConnection& operator=(const RemoteConnection&) = delete;

  uint16_t port() const { return port_; }
  bool connected() const { return client_ >= 0; }
  // Waits for a debugger to connect.
  void accept();
  void close_client();
  // Lets the debugger close the connection after its last reply (reading what it still
  // sends), closing it after the time given at the latest.
  void close_after(int milliseconds);

  // The next packet's payload, kInterrupt for a 0x03, or nothing when the debugger has
  // gone (the connection is closed then).
  static constexpr const char* kInterrupt = "\x03";
  std::optional<std::string> receive();
  // Whether the debugger has asked to stop, without waiting.
  bool interrupt_pending();
  // Sends one packet; binary payloads are escaped as the protocol wants.
  void send(const std::string& payload);

 private:
  // The next byte from the debugger, or -1 when it has gone.
  int next_byte();

  int listener_ = -1;
  int client_ = -1;
  uint16_t port_ = 0;
  std::string buffered_;  // bytes read ahead while looking for an interrupt
};

// Hex text of bytes and back (two lower-case digits a byte).
std::string to_hex(const std::string& bytes);
std::optional<std::string> from_hex(const std::string& hex);

}  // namespace mxr::gdb

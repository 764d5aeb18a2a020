// Winsock for the door's sockets: started once per socket (the system counts
// the starts), and its errors worded by the system.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include "platform/os/windows/system_text.h"

namespace vorelan::windows {

inline bool StartWinsock(std::string& Reason) {
  WSADATA data;
  const int error = WSAStartup(MAKEWORD(2, 2), &data);
  if (error == 0) return true;
  Reason = SystemReason(static_cast<uint32_t>(error));
  return false;
}

inline std::string SocketReason() { return SystemReason(static_cast<uint32_t>(WSAGetLastError())); }

}  // namespace vorelan::windows

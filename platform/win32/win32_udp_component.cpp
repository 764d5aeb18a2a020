#include "platform/win32/win32_udp_component.h"

#include <ws2tcpip.h>

#include <cstring>

#include "platform/os/udp_source_send.h"

namespace vorelan {

namespace {

// The largest UDP datagram.
constexpr size_t kLargestDatagram = 65536;

std::string Dotted(const in_addr& Address) {
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &Address, text, sizeof text) == nullptr) return "";
  return text;
}

// The texts administrators search for, the same as on Linux; the system's
// own for the rest.
std::string BindFailureReason(int Error) {
  switch (Error) {
    case WSAEADDRINUSE: return "Address already in use";
    case WSAEADDRNOTAVAIL: return "Cannot assign requested address";
    case WSAEACCES: return "Permission denied";
    default: {
      wchar_t* text = nullptr;
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(Error), 0, reinterpret_cast<wchar_t*>(&text), 0,
                     nullptr);
      if (text == nullptr) return "error " + std::to_string(Error);
      std::wstring wide(text);
      LocalFree(text);
      while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L'.'))
        wide.pop_back();
      const int size = static_cast<int>(wide.size());
      std::string utf8(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), size,
                                                               nullptr, 0, nullptr, nullptr)),
                       '\0');
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), static_cast<int>(utf8.size()),
                          nullptr, nullptr);
      return utf8;
    }
  }
}

}  // namespace

TWin32UDPComponent::TWin32UDPComponent(TWin32EventWindow& AWindow) : fWindow(AWindow) {
  WSADATA data;
  fWinsockStarted = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  fWindow.OnSocket = [this](WORD Event, WORD) { OnSocketEvent(Event); };
  fWindow.AddTimer(RetryTimerId(), [this] { OnRetryTimer(); });
}

TWin32UDPComponent::~TWin32UDPComponent() {
  fWindow.OnSocket = nullptr;
  KillTimer(fWindow.Handle(), RetryTimerId());
  fWindow.RemoveTimer(RetryTimerId());
  Close();
  if (fWinsockStarted) WSACleanup();
}

void TWin32UDPComponent::Close() {
  if (fSocket == INVALID_SOCKET) return;
  closesocket(fSocket);
  fSocket = INVALID_SOCKET;
}

bool TWin32UDPComponent::Listen(uint16_t port, const std::string& address, std::string& Reason) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) {
    Reason = "not an IPv4 address";
    return false;
  }
  // A fresh socket each time, as on every system.
  Close();
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) {
    Reason = BindFailureReason(WSAGetLastError());
    return false;
  }
  // Never share the port: a second server must fail to start, not take
  // half of the requests.
  const BOOL on = TRUE, off = FALSE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    Reason = BindFailureReason(WSAGetLastError());
    closesocket(s);
    return false;
  }
  // A client gone away leaves an ICMP "port unreachable" that Windows would
  // report on the next receive as a reset, for a socket that has no
  // connection: ignored, as Linux does for an unconnected socket.
  DWORD returned = 0;
  WSAIoctl(s, SIO_UDP_CONNRESET, const_cast<BOOL*>(&off), sizeof off, nullptr, 0, &returned,
           nullptr, nullptr);
  // The address each datagram was sent to, to answer from it.
  setsockopt(s, IPPROTO_IP, IP_PKTINFO, reinterpret_cast<const char*>(&on), sizeof on);
  GUID receiveMessage = WSAID_WSARECVMSG;
  fReceiveMessage = nullptr;
  if (WSAIoctl(s, SIO_GET_EXTENSION_FUNCTION_POINTER, &receiveMessage, sizeof receiveMessage,
               &fReceiveMessage, sizeof fReceiveMessage, &returned, nullptr, nullptr) != 0) {
    fReceiveMessage = nullptr;
  }
  // Events as window messages; this also makes the socket non-blocking.
  if (WSAAsyncSelect(s, fWindow.Handle(), TWin32EventWindow::kSocketMessage, FD_READ | FD_WRITE) !=
      0) {
    Reason = BindFailureReason(WSAGetLastError());
    closesocket(s);
    return false;
  }
  fSocket = s;
  fBoundToAll = local.sin_addr.s_addr == htonl(INADDR_ANY);
  return true;
}

bool TWin32UDPComponent::DatagramWaiting() const {
  if (fSocket == INVALID_SOCKET) return false;
  u_long waiting = 0;
  return ioctlsocket(fSocket, FIONREAD, &waiting) == 0 && waiting > 0;
}

uint16_t TWin32UDPComponent::LocalPort() const {
  sockaddr_in local{};
  int length = sizeof local;
  if (!Connected() || getsockname(fSocket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    return 0;
  }
  return ntohs(local.sin_port);
}

void TWin32UDPComponent::OnSocketEvent(WORD Event) {
  if (Event == FD_WRITE) {
    if (OnCanSend) OnCanSend();
    return;
  }
  if (Event != FD_READ || fSocket == INVALID_SOCKET) return;
  // Inside a modal box opened by OnReceive: the datagram waits until the
  // handler returns.
  if (fReceiving) {
    fReadDeferred = true;
    return;
  }
  // A bounded number a message, so that timers and windows get their turn
  // during a flood; Winsock posts FD_READ again while more wait.
  for (int handled = 0; handled < kMaxDatagramsPerEvent && fSocket != INVALID_SOCKET; ++handled) {
    if (!ReceiveOne()) break;
  }
  if (fReadDeferred) {
    fReadDeferred = false;
    PostMessageW(fWindow.Handle(), TWin32EventWindow::kSocketMessage, fSocket,
                 WSAMAKESELECTREPLY(FD_READ, 0));
  }
}

bool TWin32UDPComponent::ReceiveOne() {
  fBuffer.resize(kLargestDatagram);
  sockaddr_in from{};
  std::string localAddress;
  int received = 0;
  if (fReceiveMessage != nullptr) {
    WSABUF data{static_cast<ULONG>(fBuffer.size()), fBuffer.data()};
    alignas(WSACMSGHDR) char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))] = {};
    WSAMSG message{};
    message.name = reinterpret_cast<sockaddr*>(&from);
    message.namelen = sizeof from;
    message.lpBuffers = &data;
    message.dwBufferCount = 1;
    message.Control.buf = control;
    message.Control.len = sizeof control;
    DWORD n = 0;
    if (fReceiveMessage(fSocket, &message, &n, nullptr, nullptr) != 0) return false;
    received = static_cast<int>(n);
    for (WSACMSGHDR* header = WSA_CMSG_FIRSTHDR(&message); header != nullptr;
         header = WSA_CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
        IN_PKTINFO info;
        std::memcpy(&info, WSA_CMSG_DATA(header), sizeof info);
        localAddress = Dotted(info.ipi_addr);
      }
    }
  } else {
    int length = sizeof from;
    received = recvfrom(fSocket, fBuffer.data(), static_cast<int>(fBuffer.size()), 0,
                        reinterpret_cast<sockaddr*>(&from), &length);
    if (received == SOCKET_ERROR) return false;
  }
  if (!OnReceive) return true;
  const std::string datagram(fBuffer.data(), static_cast<size_t>(received));
  fReceiving = true;
  OnReceive(datagram, Dotted(from.sin_addr), ntohs(from.sin_port), localAddress);
  fReceiving = false;
  return true;
}

int TWin32UDPComponent::SendMessage(const std::string& text, const std::string& address,
                                    uint16_t port, const std::string& localAddress) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  if (!Connected() || port == 0 || inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return 0;
  // Only a unicast address can be a source; a socket bound to one address
  // sends from it anyway.
  in_addr source{};
  const bool choose = fBoundToAll && !localAddress.empty() &&
                      inet_pton(AF_INET, localAddress.c_str(), &source) == 1 &&
                      source.s_addr != htonl(INADDR_ANY) &&
                      source.s_addr != htonl(INADDR_BROADCAST) &&
                      (ntohl(source.s_addr) >> 28) != 0xE;
  if (choose) {
    switch (SendFromSource(static_cast<std::intptr_t>(fSocket), text, ntohl(to.sin_addr.s_addr),
                           port, ntohl(source.s_addr))) {
      case TSourceSend::Sent: return static_cast<int>(text.size());
      case TSourceSend::WouldBlock: return 0;
      case TSourceSend::SourceRefused:
      case TSourceSend::Unsupported: break;  // sent below, from the system's choice
    }
  }
  const int sent = sendto(fSocket, text.data(), static_cast<int>(text.size()), 0,
                          reinterpret_cast<const sockaddr*>(&to), sizeof to);
  if (sent != SOCKET_ERROR) return sent;
  // WSAEWOULDBLOCK: FD_WRITE follows when there is room again. Any other
  // refusal (a network error) is offered again a little later.
  if (WSAGetLastError() != WSAEWOULDBLOCK) ScheduleCanSend();
  return 0;
}

void TWin32UDPComponent::ScheduleCanSend() {
  if (fCanSendScheduled) return;
  fCanSendScheduled = true;
  SetTimer(fWindow.Handle(), RetryTimerId(), kCanSendRetryMs, nullptr);
}

void TWin32UDPComponent::OnRetryTimer() {
  KillTimer(fWindow.Handle(), RetryTimerId());
  fCanSendScheduled = false;
  if (OnCanSend) OnCanSend();
}

}  // namespace vorelan

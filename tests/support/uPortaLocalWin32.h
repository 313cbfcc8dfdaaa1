// A loopback TCP port for the tests and benchmarks of a server that hangs or
// is not there: bound to a free port and listening (connections wait there
// unanswered unless the owner accepts them), or closed so that nothing listens.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>

class TPortaLocal {
 public:
  // AFila connections may wait. Porta() is 0 when no port could be had.
  explicit TPortaLocal(int AFila = 64) {
    WSADATA w;
    FWinsock = WSAStartup(MAKEWORD(2, 2), &w) == 0;
    FSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int n = sizeof a;
    if (FSocket != INVALID_SOCKET && bind(FSocket, reinterpret_cast<sockaddr*>(&a), n) == 0 &&
        listen(FSocket, AFila) == 0 &&
        getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &n) == 0)
      FPorta = ntohs(a.sin_port);
  }
  ~TPortaLocal() {
    Fechar();
    if (FWinsock) WSACleanup();
  }
  TPortaLocal(const TPortaLocal&) = delete;
  TPortaLocal& operator=(const TPortaLocal&) = delete;

  int Porta() const { return FPorta; }
  SOCKET Socket() const { return FSocket; }
  std::string Url(const std::string& ACaminho) const {
    return "http://127.0.0.1:" + std::to_string(FPorta) + "/" + ACaminho;
  }
  // Closed, the port refuses every connection; its number stays known.
  void Fechar() {
    if (FSocket != INVALID_SOCKET) closesocket(FSocket);
    FSocket = INVALID_SOCKET;
  }
  // The socket passes to the caller, who closes it; Winsock stays started
  // for it.
  SOCKET Soltar() {
    const SOCKET s = FSocket;
    FSocket = INVALID_SOCKET;
    FWinsock = false;
    return s;
  }

 private:
  SOCKET FSocket = INVALID_SOCKET;
  int FPorta = 0;
  bool FWinsock = false;
};

// A loopback port that nothing listens on: taken, then released.
inline int PortaFechada() {
  TPortaLocal p;
  p.Fechar();
  return p.Porta();
}

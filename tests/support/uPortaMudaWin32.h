// A loopback port that accepts connections and never answers, for the tests
// of a chat server that hangs: the chat's address in config.ini points at it.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "config/uConfigINI.h"
#include "tests/support/uPortaLocalWin32.h"

// Opens the port (AFila connections may wait on it) into ASocket, which the
// caller closes, and sets [CHAT] URL to it.
inline void ApontarChatParaPortaMuda(SOCKET& ASocket, int AFila) {
  TPortaLocal porta(AFila);
  ASSERT_NE(porta.Porta(), 0) << "no loopback port";
  ASocket = porta.Soltar();
  TConfigINI::EscreverTexto("CHAT", "URL", porta.Url("chat/"));
}

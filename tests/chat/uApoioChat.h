// Support of the chat tests. On the headless kit: a fake desktop of windows
// and processes for the launcher (what it starts, finds, shows, hides and ends,
// recorded and scripted), and the fixture with the development server for the
// chat, a base folder with config.ini pointing the chat at it, a settable
// clock, fixed system facts and a recording shell. Under Wine: the bubble's
// fixture, which ends the bubble after each test once its requests are done and
// sets the chat's scenario on the server.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/uConfigINI.h"
#include "tests/net/uAmbienteHttp.h"
#ifdef _WIN32
#include "chat/uChatFloat.h"
#include "chat/uChatPedidos.h"
#include "platform/ui/uKit.h"
#include "tests/ui/uKitTesteWin32.h"
#else
#include "platform/uJanelasExternas.h"
#include "platform/uShell.h"
#include "platform/ui/uKitHeadless.h"
#endif

#ifdef _WIN32

// Waits in the message loop until the chat's requests are done.
inline bool AguardarPedidos(DWORD AMs = 15000) {
  return testeui::Esperar([] { return !TPedidosChat::Ocupado(); }, AMs);
}

class BolhaTesteWin32 : public TAmbienteHttp {
 protected:
  static constexpr const char* kToken = "tok-teste-1234567890";
  void SetUp() override {
    ASSERT_FALSE(EnderecoDevServer().empty()) << "VESK_DEVSERVER not set";
    TAmbienteHttp::SetUp();
    if (HasFatalFailure()) return;
    ui::app::DefinirTitulo("Zelvan");
    TConfigINI::EscreverTexto("SERVIDOR", "API_TOKEN", kToken);
    TConfigINI::EscreverTexto("CHAT", "URL", Url("chat/"));
    Admin("admin/reset");
  }
  void TearDown() override {
    AguardarPedidos();
    TVeskChatFloat::Finalizar();
    TAmbienteHttp::TearDown();
  }
  // The bubble started with no unread messages, its first requests done.
  void IniciarBolha(TFrmChatFloat*& ABolha) {
    Chat(0, "", "");
    TVeskChatFloat::Iniciar();
    ASSERT_TRUE(AguardarPedidos());
    ABolha = TVeskChatFloat::Bolha();
    ASSERT_NE(ABolha, nullptr);
  }
  // The server's unread count, sender and preview for the chat.
  void Chat(int AUnread, const std::string& ARemetente, const std::string& APreview) {
    std::string c = Admin("admin/scenario");
    const size_t i = c.find("\"chat\"");
    ASSERT_NE(i, std::string::npos);
    const size_t f = c.find('}', i);
    c = c.substr(0, i) + "\"chat\":{\"unread\":" + std::to_string(AUnread) +
        ",\"remetente_nome\":\"" + ARemetente + "\",\"preview\":\"" + APreview + "\"" + c.substr(f);
    Admin("admin/scenario", c);
  }
};

#else

struct TProcessoFalso {
  std::string LinhaDeComando;
  bool Vivo = true;
  bool Imortal = false;  // refuses to be terminated
};

class TJanelasFalsas : public IJanelasExternas {
 public:
  // The next launch: its result, and the window the new process shows.
  bool LancamentoFalha = false;
  uint32_t ErroLancamento = 5;
  bool LancamentoSemHandle = false;
  bool LancamentoAbreJanela = true;
  std::string TituloJanelaLancada = "Chat - Comunicação interna";
  bool JanelaLancadaVisivel = true;

  std::map<uint32_t, TProcessoFalso> Processos;
  std::vector<TJanelaExterna> Janelas_;
  std::map<THandleJanela, bool> Minimizadas;
  std::vector<std::string> Chamadas;  // "lancar ARQ|PARAMS", "mostrar J N", ...
  std::vector<uint32_t> Terminados;
  std::vector<std::pair<THandleJanela, std::string> > Icones;
  int HandlesAbertos = 0;

  uint32_t NovoProcesso(const std::string& ALinha) {
    const uint32_t id = FProximoId++;
    Processos[id] = {ALinha, true, false};
    return id;
  }
  THandleJanela NovaJanela(uint32_t AProcesso, const std::string& ATitulo, bool AVisivel = true,
                           bool ATemDono = false) {
    const THandleJanela h = FProximaJanela++;
    Janelas_.push_back({h, AProcesso, AVisivel, ATemDono, ATitulo});
    return h;
  }
  bool Existe(THandleJanela AJanela) const {
    for (const auto& j : Janelas_)
      if (j.Janela == AJanela) return true;
    return false;
  }
  bool Visivel(THandleJanela AJanela) const {
    for (const auto& j : Janelas_)
      if (j.Janela == AJanela) return j.Visivel;
    return false;
  }
  // The process ends by itself (the employee closed the window).
  void Encerrar(uint32_t AId) { Matar(AId); }

  TLancamento Lancar(const std::string& AArquivo, const std::string& AParametros) override {
    Chamadas.push_back("lancar " + AArquivo + "|" + AParametros);
    TLancamento l;
    if (LancamentoFalha) {
      l.Erro = ErroLancamento;
      return l;
    }
    l.Sucesso = true;
    const uint32_t id = NovoProcesso("\"" + AArquivo + "\" " + AParametros);
    if (LancamentoAbreJanela) NovaJanela(id, TituloJanelaLancada, JanelaLancadaVisivel);
    if (!LancamentoSemHandle) {
      l.Processo = static_cast<THandleProcesso>(id) + 100000;
      l.Id = id;
      ++HandlesAbertos;
    }
    return l;
  }
  TResultadoEspera Aguardar(THandleProcesso P, uint32_t) override {
    auto it = Processos.find(static_cast<uint32_t>(P - 100000));
    if (it == Processos.end()) return TResultadoEspera::Falha;
    return it->second.Vivo ? TResultadoEspera::TempoEsgotado : TResultadoEspera::Terminou;
  }
  void Terminar(THandleProcesso P) override {
    Chamadas.push_back("terminar handle " + std::to_string(P - 100000));
    Matar(static_cast<uint32_t>(P - 100000));
  }
  void FecharHandle(THandleProcesso) override { --HandlesAbertos; }
  bool TerminarProcesso(uint32_t AId) override {
    Chamadas.push_back("terminar " + std::to_string(AId));
    auto it = Processos.find(AId);
    if (it == Processos.end() || !it->second.Vivo) return false;
    Terminados.push_back(AId);
    if (!it->second.Imortal) Matar(AId);
    return true;
  }
  bool LinhaDeComando(uint32_t AId, std::string& ALinha) override {
    auto it = Processos.find(AId);
    if (it == Processos.end() || !it->second.Vivo) return false;
    ALinha = it->second.LinhaDeComando;
    return true;
  }
  std::vector<TJanelaExterna> Janelas() override { return Janelas_; }
  bool Minimizada(THandleJanela J) override { return Minimizadas[J]; }
  void Mostrar(THandleJanela J, int AComando) override {
    Chamadas.push_back("mostrar " + std::to_string(J) + " " + std::to_string(AComando));
    for (auto& j : Janelas_)
      if (j.Janela == J) j.Visivel = AComando != kSwHide;
    if (AComando == kSwRestaurar || AComando == kSwShowNormal) Minimizadas[J] = false;
  }
  void TrazerParaFrente(THandleJanela J) override {
    Chamadas.push_back("frente " + std::to_string(J));
  }
  void AplicarIcone(THandleJanela J, const std::string& AArquivo) override {
    Icones.push_back({J, AArquivo});
  }

 private:
  void Matar(uint32_t AId) {
    auto it = Processos.find(AId);
    if (it == Processos.end()) return;
    it->second.Vivo = false;
    std::vector<TJanelaExterna> restam;
    for (const auto& j : Janelas_)
      if (j.Processo != AId) restam.push_back(j);
    Janelas_ = restam;
  }
  uint32_t FProximoId = 700;
  THandleJanela FProximaJanela = 9000;
};

class ChatTeste : public TAmbienteHttp {
 protected:
  static constexpr const char* kToken = "tok-chat-1234567890";

  void SetUp() override;
  void TearDown() override;

  std::string UrlChat() const { return Url("chat/"); }
  // The chat's scenario (POST /admin/scenario merge of "chat").
  void DefinirChat(int AUnread, const std::string& ARemetente, const std::string& APreview);
  // The chat endpoint answers this literal body.
  void RespostaChat(const std::string& AEndpoint, const std::string& ACorpo);
  // Requests the server recorded for a chat endpoint, as their raw query.
  std::vector<std::string> Consultas(const std::string& AEndpoint);
  // A browser file where LocalizarNavegador looks (ProgramFiles, ...).
  std::string CriarNavegador(const std::string& AVariavel, bool AChrome);
  // Log lines since the test began that start with the prefix.
  std::vector<std::string> LinhasCom(const std::string& APrefixo) const;

  TSistemaFalso FSistema;
  TJanelasFalsas FJanelas;
  TShellGravador FShell;

 private:
  std::unique_ptr<SubstituirConcern<ISistema> > FTrocaSistema;
  std::unique_ptr<SubstituirConcern<IJanelasExternas> > FTrocaJanelas;
  std::unique_ptr<SubstituirConcern<IShell> > FTrocaShell;
  std::unique_ptr<TPastaTemporaria> FProgramas;
};

#endif

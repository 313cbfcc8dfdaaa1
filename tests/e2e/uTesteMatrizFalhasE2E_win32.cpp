// The real Zelvan.exe under Wine against a table of faults, end to end: the
// server's (nothing listening, silent, slow, a byte at a time, cut, reset,
// error pages, empty, byte order mark, gzip bomb, over-long, redirect loop and
// to file:, deep nesting, wrong types, odd ids), the computer's (config.ini
// read-only, garbage or UTF-16, the log or cache folder a file; the full disk is the log's native
// test) and the process's (killed during a download and the popup, a log-off during a wait; killed
// during the update's hand-over is with the update's own test). Every
// row: the window keeps answering, the next pass runs (a new heartbeat at the server), the notice
// already confirmed stays confirmed and the position stays, and the log says what happened.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "config/uConfigINI.h"
#include "log/uLogger.h"
#include "net/uConvencoes.h"
#include "platform/uArquivos.h"
#include "platform/uTexto.h"
#include "tests/e2e/uAgentesE2E.h"
#include "tests/support/uPortaLocalWin32.h"
#include "tools/wine/uDriver.h"

namespace {

constexpr uint32_t kEspera = 30000;
constexpr const char* kToken = "tok-teste-1234567890";
constexpr const char* kHeartbeat = "/demo/intranet/api/agent_heartbeat.php";
constexpr const char* kCiclo = "Ciclo executado: ";

std::string Json(const rapidjson::Value& AValor) {
  rapidjson::StringBuffer b;
  rapidjson::Writer<rapidjson::StringBuffer> w(b);
  AValor.Accept(w);
  return std::string(b.GetString(), b.GetSize());
}

// The server's working scenario changed by AMudar.
void EditarCenario(const std::function<void(rapidjson::Document&)>& AMudar) {
  rapidjson::Document d;
  const std::string texto = Admin("admin/scenario");
  d.Parse(texto.c_str(), texto.size());
  ASSERT_TRUE(d.IsObject()) << texto;
  AMudar(d);
  ASSERT_EQ(Admin("admin/scenario", Json(d)), "{\"ok\":true}");
}

// That endpoint answers ACorpo as written until the literal answers are removed.
void Literal(const std::string& AEndpoint, const std::string& ACorpo) {
  EditarCenario([&](rapidjson::Document& d) {
    auto& al = d.GetAllocator();
    if (!d.HasMember("respostas"))
      d.AddMember("respostas", rapidjson::Value(rapidjson::kObjectType), al);
    d["respostas"].RemoveMember(AEndpoint.c_str());
    d["respostas"].AddMember(rapidjson::Value(AEndpoint.c_str(), al),
                             rapidjson::Value(ACorpo.c_str(), al), al);
  });
}

void SemLiterais() {
  EditarCenario([](rapidjson::Document& d) { d.RemoveMember("respostas"); });
}

void Falha(const std::string& AEndpoint, const std::string& ATipo, int AVezes, int AAtrasoMs = -1) {
  std::string corpo = "{\"endpoint\":\"" + AEndpoint + "\",\"kind\":\"" + ATipo +
                      "\",\"times\":" + std::to_string(AVezes);
  if (AAtrasoMs >= 0) corpo += ",\"delay_ms\":" + std::to_string(AAtrasoMs);
  ASSERT_EQ(Admin("admin/fault", corpo + "}"), "{\"ok\":true}");
}

void SemFalhas() {
  Admin("admin/fault", R"({"endpoint":"*","kind":"none"})");
}

size_t TamanhoDoLog() {
  return LerArquivo(TLogger::ArquivoLogDoDia()).size();
}

bool LogContem(size_t AInicio, const std::string& ATexto) {
  for (const std::string& l : MensagensDoLogDesde(AInicio))
    if (l.find(ATexto) != std::string::npos) return true;
  return false;
}

size_t Heartbeats() {
  size_t n = 0;
  for (const TPedido& p : Pedidos())
    if (p.Caminho == kHeartbeat) ++n;
  return n;
}

// One row of the table: the fault, what the log must then say, and what it
// must not.
struct TLinha {
  const char* Nome;
  std::function<void()> Aplicar;
  std::vector<std::string> Esperado;
  std::vector<std::string> Proibido = {};
  std::function<void()> Desfazer = nullptr;
  uint32_t Prazo = 45000;
};

// A notice confirmed before the faults: its keys, its acknowledgement at the
// server and the position must outlive every row.
class MatrizFalhasE2E : public AgenteEmTeste {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ProgramaEServidor());
    ConfigurarServidor(kToken);
    TConfigINI::EscreverTexto("SERVIDOR", "INTERVALO_SEGUNDOS", "5");
    TConfigINI::EscreverTexto("CHAT", "URL", Servidor() + "chat/");
    TConfigINI::EscreverTexto("LOG", "DETALHADO", "1");
    // Without a published password the sync never rewrites config.ini, so
    // that the test's own writes to it race with nothing.
    EditarCenario([](rapidjson::Document& d) { d.RemoveMember("senha_agente_hash"); });
    FChave = "mensagens:241:" + ObterNomeComputadorMaiusculo();
  }

  // Starts the agent and confirms notice 241 through its popup.
  void IniciarComAvisoConfirmado() {
    ASSERT_EQ(Admin("admin/notices", R"({"kind":"text","link":"linked"})"), "{\"ok\":true}");
    Admin("admin/requests/clear", "{}");
    FPrograma = TDriver::Iniciar(Zelvan());
    ASSERT_TRUE(FPrograma.Valido());
    TJanela popup = AguardarPopup(FPrograma.Id(), "Aviso de texto", kEspera);
    ASSERT_NE(popup, nullptr) << "notice 241 not shown";
    ASSERT_TRUE(ConfirmarPopup(popup, kEspera));
    ASSERT_TRUE(TDriver::AguardarAte(
        [&] { return !TConfigINI::LerTexto("MENSAGENS_EXCLUIDAS", FChave, "").empty(); }, kEspera))
        << "notice 241 not recorded as confirmed";
    ASSERT_EQ(Acks().size(), 1u);
    FJanela = AguardarJanelaPrincipal(FPrograma.Id(), kEspera, false);
    ASSERT_NE(FJanela, nullptr);
    ASSERT_TRUE(AguardarFimDePasso(kEspera));
  }

  // A pass ended (its closing log line appeared) after this call: the next
  // one is about 5 s away, time for the test to change files.
  bool AguardarFimDePasso(uint32_t AMs) {
    const size_t inicio = TamanhoDoLog();
    return Aguardar([&] { return LogContem(inicio, kCiclo); }, AMs);
  }

  // Waits for ACondicao while probing the window every 250 ms, as a monitor
  // would; an unanswered probe counts against the row.
  bool Aguardar(const std::function<bool()>& ACondicao, uint32_t AMs) {
    const uint64_t t0 = GetTickCount64();
    while (GetTickCount64() - t0 < AMs) {
      if (ACondicao()) return true;
      if (FJanela && !TDriver::EnviarComPrazo(FJanela, WM_NULL, 0, 0, 1000)) ++FSemResposta;
      TDriver::Processar(250);
    }
    return ACondicao();
  }

  bool Vivo() { return FPrograma.Valido() && !FPrograma.AguardarFim(0); }

  // What every row must leave as it was.
  void VerificarNadaPerdido(const std::string& ALinha) {
    EXPECT_FALSE(TConfigINI::LerTexto("MENSAGENS_PROCESSADAS", FChave, "").empty()) << ALinha;
    EXPECT_FALSE(TConfigINI::LerTexto("MENSAGENS_EXCLUIDAS", FChave, "").empty()) << ALinha;
    EXPECT_EQ(TConfigINI::LerInteiro(TConfigINI::ArquivoConfig(), "MENSAGENS_CONTROLE",
                                     "ULTIMO_ID_ENTREGUE", 0),
              FPosicaoEsperada)
        << ALinha;
    EXPECT_NE(Admin("admin/scenario").find(FChave), std::string::npos)
        << ALinha << ": the acknowledgement is gone at the server";
    EXPECT_EQ(AguardarPopup(FPrograma.Id(), "Aviso de texto", 0), nullptr)
        << ALinha << ": notice 241 shown again";
  }

  void Executar(const TLinha& L) { ExecutarJuntas({&L}); }

  // Rows against the running agent, their faults at once: each on an
  // endpoint of its own, so that one pass meets them all.
  void ExecutarJuntas(const std::vector<const TLinha*>& AGrupo) {
    std::string nomes;
    uint32_t prazo = 0;
    for (const TLinha* l : AGrupo) {
      nomes += (nomes.empty() ? "" : " + ") + std::string(l->Nome);
      prazo = std::max(prazo, l->Prazo);
    }
    SCOPED_TRACE(nomes);
    const uint64_t t0 = GetTickCount64();
    FSemResposta = 0;
    Admin("admin/requests/clear", "{}");
    const size_t inicio = TamanhoDoLog();
    for (const TLinha* l : AGrupo) l->Aplicar();
    auto todas = [&] {
      for (const TLinha* l : AGrupo)
        for (const std::string& e : l->Esperado)
          if (!LogContem(inicio, e)) return false;
      return true;
    };
    const bool viu = Aguardar(todas, prazo);
    for (const TLinha* l : AGrupo)
      for (const std::string& e : l->Esperado)
        EXPECT_TRUE(LogContem(inicio, e)) << l->Nome << ": no log line \"" << e << "\"";
    if (!viu)
      for (const std::string& l : MensagensDoLogDesde(inicio))
        std::printf("  log: %s\n", l.substr(0, 200).c_str());
    SemFalhas();
    for (const TLinha* l : AGrupo)
      if (l->Desfazer) l->Desfazer();
    // The next pass after the fault: a heartbeat reaches the server and the
    // pass ends normally.
    const size_t depois = TamanhoDoLog();
    const size_t batidas = Heartbeats();
    EXPECT_TRUE(
        Aguardar([&] { return Heartbeats() > batidas && LogContem(depois, kCiclo); }, kEspera))
        << nomes << ": no heartbeat and whole pass after the fault";
    for (const TLinha* l : AGrupo)
      for (const std::string& p : l->Proibido)
        EXPECT_FALSE(LogContem(inicio, p)) << l->Nome << ": logged \"" << p << "\"";
    ASSERT_TRUE(Vivo()) << nomes << ": the agent ended";
    EXPECT_TRUE(TDriver::EnviarComPrazo(FJanela, WM_NULL, 0, 0, 1000)) << nomes;
    EXPECT_EQ(FSemResposta, 0) << nomes << ": the window did not answer within 1 s";
    VerificarNadaPerdido(nomes);
    EXPECT_EQ(Acks().size(), FAcksEsperados) << nomes << ": acknowledgements";
    std::printf("[matriz] %s: %s in %llu ms\n", nomes.c_str(), viu ? "held" : "FAILED",
                static_cast<unsigned long long>(GetTickCount64() - t0));
  }

  std::string FChave;
  TJanela FJanela = nullptr;
  int FSemResposta = 0;
  int FPosicaoEsperada = 241;
  size_t FAcksEsperados = 0;
};

const std::string kHoje = "\"created_at\":\"today\"";

}  // namespace

TEST_F(MatrizFalhasE2E, ServidorComFalhas) {
  IniciarComAvisoConfirmado();
  if (HasFatalFailure()) return;
  const std::string url = Servidor() + "demo/intranet/";
  const std::string fechada =
      "http://127.0.0.1:" + std::to_string(PortaFechada()) + "/demo/intranet/";
  const std::string cfg = "api/agent_config.php", hb = "api/agent_heartbeat.php",
                    msg = "api/agent_messages.php", tar = "api/agent_tasks.php",
                    cmd = "api/agent_commands.php";

  const std::vector<TLinha> linhas = {
      {"nada escuta (recusada)",
       [&] { TConfigINI::EscreverTexto("SERVIDOR", "URL", fechada); },
       {"GET erro tentativa 1: ", "GET erro tentativa 3: ", "Erro no ciclo: "},
       {},
       [&] { TConfigINI::EscreverTexto("SERVIDOR", "URL", url); }},
      {"silencioso (aceita, nao responde)",
       [&] { Falha(hb, "delay", 1, 45000); },
       {"GET erro tentativa 1: "},
       {"GET erro tentativa 2: ", "Heartbeat erro: "},
       nullptr,
       70000},
      {"cabecalhos lentos",
       [&] { Falha(hb, "slow_headers", 1, 400); },
       {kCiclo},
       {"GET erro tentativa", "Heartbeat retorno: "}},
      {"um byte por vez",
       [&] { Falha(hb, "trickle", 1, 30); },
       {kCiclo},
       {"GET erro tentativa", "Heartbeat retorno: "}},
      {"cortado no meio",
       [&] { Falha(hb, "cut", 3); },
       {"GET erro tentativa 3: ", "Heartbeat erro: ", kCiclo}},
      {"reset",
       [&] { Falha(hb, "reset", 3); },
       {"GET erro tentativa 3: ", "Heartbeat erro: ", kCiclo}},
      {"conexao derrubada",
       [&] { Falha(cfg, "drop", 3); },
       {"GET erro tentativa 3: ", "Erro no ciclo: "}},
      {"500 com HTML",
       [&] { Falha(cfg, "html500", 1); },
       {"agent_config retornou conteúdo inválido: <!DOCTYPE html>", kCiclo}},
      {"200 com HTML",
       [&] { Falha(hb, "html200", 1); },
       {"Heartbeat retorno: <!DOCTYPE html>", kCiclo}},
      {"corpo vazio", [&] { Falha(msg, "empty", 1); }, {"API mensagens retornou vazio.", kCiclo}},
      {"marca de ordem de bytes",
       [&] { Falha(msg, "bom", 1); },
       {"API mensagens OK. Total retornado: 0", kCiclo},
       {"API mensagens retornou conteúdo inválido"}},
      {"bomba gzip",
       [&] { Falha(msg, "gzip_bomb", 3); },
       {"GET erro tentativa 3: The response body exceeds the limit", "Erro no ciclo: "}},
      {"32 MiB + 1",
       [&] { Falha(tar, "oversize", 3); },
       {"GET erro tentativa 3: The response body exceeds the limit of 33554432 bytes",
        "Erro no ciclo: "}},
      {"laco de redirecionamentos",
       [&] { Falha(cfg, "redirect_loop", 3); },
       {"GET erro tentativa 3: Maximum number of redirections (5) exceeded", "Erro no ciclo: "}},
      {"redirecionamento para file:",
       [&] { Falha(cfg, "redirect_file", 3); },
       {"GET erro tentativa 3: Redirect to an unsupported address: \"file:///C:/windows/win.ini\"",
        "Erro no ciclo: "}},
      {"1 MiB de [",
       [&] { Falha(msg, "deep", 1); },
       {"API mensagens retornou conteúdo inválido/HTML: [[[[", kCiclo}},
      {"tipos errados: config",
       [&] { Literal(cfg, R"({"ok":[],"senha_agente_hash":null})"); },
       {"agent_config retornou erro: ", kCiclo},
       {"Senha do agente sincronizada."},
       SemLiterais},
      {"tipos errados: heartbeat",
       [&] { Literal(hb, R"({"ok":null,"x":{}})"); },
       {"Heartbeat retorno: {\"ok\":null", kCiclo},
       {},
       SemLiterais},
      {"tipos errados: avisos",
       [&] {
         Literal(
             msg,
             R"({"ok":true,"success":"sim","mensagens":[null,7,"x",[],{"id":null,"titulo":[],"mensagem":{},"source_table":5,"created_at":null},{"id":{},"source_table":null,)" +
                 kHoje + R"(},{"id":"abc","source_table":"avisos",)" + kHoje + "}]}");
       },
       {"API mensagens OK. Total retornado: 7", kCiclo},
       {"Mensagem recebida"},
       SemLiterais},
      {"nulos em tudo: avisos",
       [&] { Literal(msg, R"({"ok":null,"mensagens":null})"); },
       {"API mensagens retornou erro: ", kCiclo},
       {},
       SemLiterais},
      {"tipos errados: tarefas",
       [&] { Literal(tar, R"({"ok":true,"vinculado":null,"tarefas":{"0":null},"total":"x"})"); },
       {"Resposta API tarefas: ", kCiclo},
       {},
       SemLiterais},
      {"nulos em tudo: tarefas",
       [&] { Literal(tar, R"({"ok":null,"tarefas":null})"); },
       {"API tarefas retornou erro: ", kCiclo},
       {},
       SemLiterais},
      {"tipos errados: comandos",
       [&] {
         Literal(
             cmd,
             R"({"ok":true,"comandos":[null,1,"x",{"id":null,"comando":null},{"id":[],"comando":{}}]})");
       },
       {"Consultando comandos remotos...", kCiclo},
       {"Comando executado"},
       SemLiterais},
      {"ids 0, negativo e 2^31: avisos",
       [&] {
         Literal(msg,
                 R"({"ok":true,"mensagens":[{"id":0,"titulo":"Zero","source_table":"avisos",)" +
                     kHoje + R"(},{"id":-7,"titulo":"Negativo","source_table":"avisos",)" + kHoje +
                     R"(},{"id":2147483648,"titulo":"Grande","source_table":"avisos",)" + kHoje +
                     R"(},{"id":"-2147483649","titulo":"Menor","source_table":"mensagens",)" +
                     kHoje + "}]}");
       },
       {"API mensagens OK. Total retornado: 4", kCiclo},
       {"Mensagem recebida"},
       SemLiterais},
      {"ids 0, negativo e 2^31: comandos",
       [&] {
         Literal(
             cmd,
             R"({"ok":true,"comandos":[{"id":0,"comando":"nada"},{"id":-3,"comando":"nada"},{"id":2147483648,"comando":"nada"}]})");
       },
       {"Consultando comandos remotos...", kCiclo},
       {"Comando executado"},
       SemLiterais},
  };
  // Rows that end their pass run alone; the others meet in one pass, one
  // endpoint each.
  const std::vector<std::vector<size_t>> grupos = {
      {0},    {1},     {6},     {11},    {12}, {13}, {14}, {7, 2, 10, 20, 22}, {16, 3, 18, 21, 24},
      {4, 9}, {5, 15}, {8, 19}, {17, 23}};
  std::vector<bool> feitas(linhas.size(), false);
  for (const auto& g : grupos) {
    std::vector<const TLinha*> juntas;
    for (size_t i : g) {
      juntas.push_back(&linhas[i]);
      feitas[i] = true;
    }
    ExecutarJuntas(juntas);
    if (HasFatalFailure()) return;
  }
  for (size_t i = 0; i < linhas.size(); ++i) EXPECT_TRUE(feitas[i]) << linhas[i].Nome;
  // None of the odd ids left a key behind.
  const std::string pc = ObterNomeComputadorMaiusculo();
  for (const char* id : {"0", "-7", "2147483648", "-2147483648", "-2147483649"})
    for (const char* tabela : {"avisos", "mensagens"}) {
      const std::string k = std::string(tabela) + ":" + id + ":" + pc;
      EXPECT_EQ(TConfigINI::LerTexto("MENSAGENS_PROCESSADAS", k, ""), "") << k;
      EXPECT_EQ(TConfigINI::LerTexto("MENSAGENS_EXCLUIDAS", k, ""), "") << k;
    }
}

namespace {

// A notice of today added to the working scenario, after those it has.
void AcrescentarAviso(const std::string& AAviso) {
  EditarCenario([&](rapidjson::Document& d) {
    rapidjson::Document a(&d.GetAllocator());
    a.Parse(AAviso.c_str(), AAviso.size());
    ASSERT_TRUE(a.IsObject()) << AAviso;
    if (!d.HasMember("mensagens") || !d["mensagens"].IsArray())
      d.AddMember("mensagens", rapidjson::Value(rapidjson::kArrayType), d.GetAllocator());
    d["mensagens"].PushBack(rapidjson::Value(a, d.GetAllocator()), d.GetAllocator());
  });
}

std::string Utf16ComBom(const std::string& AAnsi) {
  std::string r = "\xFF\xFE";
  for (char c : AAnsi) {
    r += c;
    r += '\0';
  }
  return r;
}

// Downloads cut short leave "NAME.tmpPID_TICK" beside their target.
std::vector<std::string> TemporariosNoCache() {
  std::vector<std::string> r;
  for (const auto& f : Arquivos().Listar(TConfigINI::PastaBase() + "cache\\", "*"))
    if (f.Nome.find(".tmp") != std::string::npos) r.push_back(f.Nome);
  return r;
}

class MatrizComputadorE2E : public MatrizFalhasE2E {
 protected:
  void SetUp() override {
    // The published hash, for the row that needs the sync to write config.ini.
    rapidjson::Document d;
    Admin("admin/reset", "{}");
    const std::string texto = Admin("admin/scenario");
    d.Parse(texto.c_str(), texto.size());
    if (d.IsObject()) FHash = LerTextoJson(&d, "senha_agente_hash", "");
    MatrizFalhasE2E::SetUp();
  }
  void TearDown() override {
    // Whatever a failed row left: the folders back as folders, the file writable.
    const std::string base = TConfigINI::PastaBase();
    Arquivos().LimparAtributos(TConfigINI::ArquivoConfig());
    for (const char* p : {"logs", "cache"})
      if (Arquivos().ArquivoExiste(base + p)) {
        Arquivos().Apagar(base + p);
        Arquivos().CriarPastas(base + p + "\\");
      }
    if (Arquivos().PastaExiste(base + "logs_guardados\\")) {
      RemoveDirectoryW(L"C:\\Talmeq\\VESKINTRANET\\logs");
      Arquivos().Renomear(base + "logs_guardados", base + "logs");
    }
    MatrizFalhasE2E::TearDown();
  }
  std::string FHash;
};

}  // namespace

TEST_F(MatrizComputadorE2E, ComputadorComFalhas) {
  IniciarComAvisoConfirmado();
  if (HasFatalFailure()) return;
  ASSERT_FALSE(FHash.empty()) << "the test scenario publishes no password hash";
  const std::string base = TConfigINI::PastaBase();
  const std::string ini = TConfigINI::ArquivoConfig();
  HANDLE bloqueio = INVALID_HANDLE_VALUE;

  const std::vector<TLinha> linhas = {
      {"config.ini com lixo",
       [&] {
         ASSERT_TRUE(AguardarFimDePasso(kEspera));
         const std::string original = LerArquivo(ini);
         std::string lixo = "lixo \x01\x02\x7f sem secao\r\n[[[]]\r\n=sem nome\r\n[SERVIDOR\r\n";
         lixo += std::string(100000, 'x') + "\r\n";
         ASSERT_TRUE(Arquivos().Gravar(
             ini, lixo + original + "\r\n\xC3\x28\xA0\xA1 ]]]\r\n[VAZIA]\r\n=\r\n" + lixo));
       },
       {kCiclo}},
      {"config.ini em UTF-16",
       [&] {
         ASSERT_TRUE(AguardarFimDePasso(kEspera));
         // The file as Notepad saves "Unicode": what the agent finds must still read.
         std::string original;
         for (const std::string& l : DividirLinhas(LerArquivo(ini)))
           if (l.find("lixo") == std::string::npos && l.find("xxxx") == std::string::npos &&
               l.find('\x01') == std::string::npos && l.find("\xC3\x28") == std::string::npos)
             original += l + "\r\n";
         ASSERT_TRUE(Arquivos().Gravar(ini, Utf16ComBom(original)));
       },
       {kCiclo}},
      {"config.ini somente leitura",
       [&] {
         ASSERT_TRUE(AguardarFimDePasso(kEspera));
         ASSERT_TRUE(
             SetFileAttributesW(L"C:\\Talmeq\\VESKINTRANET\\config.ini", FILE_ATTRIBUTE_READONLY));
         // Run as root, Wine lets a read-only file be written; a handle that
         // shares reading only refuses every write as surely.
         bloqueio = CreateFileW(L"C:\\Talmeq\\VESKINTRANET\\config.ini", GENERIC_READ,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
         ASSERT_NE(bloqueio, INVALID_HANDLE_VALUE);
         // The sync writes the published hash: now it cannot.
         EditarCenario([&](rapidjson::Document& d) {
           d.AddMember("senha_agente_hash", rapidjson::Value(FHash.c_str(), d.GetAllocator()),
                       d.GetAllocator());
         });
       },
       {"Erro no ciclo: Unable to write to"},
       {},
       [&] {
         EditarCenario([](rapidjson::Document& d) { d.RemoveMember("senha_agente_hash"); });
         if (bloqueio != INVALID_HANDLE_VALUE) CloseHandle(bloqueio);
         bloqueio = INVALID_HANDLE_VALUE;
         ASSERT_TRUE(Arquivos().LimparAtributos(ini));
       }},
      {"pasta de logs e um arquivo",
       [&] {
         ASSERT_TRUE(AguardarFimDePasso(kEspera));
         ASSERT_TRUE(Arquivos().Renomear(base + "logs", base + "logs_guardados"));
         ASSERT_TRUE(Arquivos().Gravar(base + "logs", "nao e uma pasta"));
         // Two passes with nowhere to log: their heartbeats still arrive.
         const size_t n = Heartbeats();
         EXPECT_TRUE(Aguardar([&] { return Heartbeats() >= n + 2; }, kEspera));
         EXPECT_FALSE(Arquivos().PastaExiste(base + "logs\\"));
       },
       {},
       {},
       [&] {
         ASSERT_TRUE(Arquivos().Apagar(base + "logs"));
         ASSERT_TRUE(Arquivos().Renomear(base + "logs_guardados", base + "logs"));
       }},
      {"pasta de cache e um arquivo",
       [&] {
         ASSERT_TRUE(AguardarFimDePasso(kEspera));
         for (const auto& f : Arquivos().Listar(base + "cache\\", "*"))
           Arquivos().Apagar(base + "cache\\" + f.Nome);
         ASSERT_TRUE(RemoveDirectoryW(L"C:\\Talmeq\\VESKINTRANET\\cache"));
         ASSERT_TRUE(Arquivos().Gravar(base + "cache", "nao e uma pasta"));
         AcrescentarAviso(
             R"({"id":251,"source_table":"avisos","titulo":"Aviso sem cache","mensagem":"A cache e um arquivo.","created_at":"today","logo_url":"{base}media/logo.png","imagem_url":"{base}media/imagem.png"})");
         // Shown without its media, and confirmed.
         TJanela popup = AguardarPopup(FPrograma.Id(), "Aviso sem cache", kEspera);
         ASSERT_NE(popup, nullptr) << "notice 251 not shown";
         ASSERT_TRUE(ConfirmarPopup(popup, kEspera));
         FPosicaoEsperada = 251;
       },
       {"Download erro tentativa 3: ", "Mensagem recebida ID 251",
        "Mensagem confirmada e arquivos locais excluidos apos Li e entendi: avisos:251"},
       {},
       [&] {
         ASSERT_TRUE(Arquivos().Apagar(base + "cache"));
         ASSERT_TRUE(Arquivos().CriarPastas(base + "cache\\"));
       }},
  };
  for (const TLinha& l : linhas) {
    FAcksEsperados = std::string(l.Nome) == "pasta de cache e um arquivo" ? 1 : 0;
    Executar(l);
    if (HasFatalFailure()) return;
  }
  const std::string k251 = "avisos:251:" + ObterNomeComputadorMaiusculo();
  EXPECT_NE(TConfigINI::LerTexto("MENSAGENS_EXCLUIDAS", k251, ""), "");
}

// A full disk under the log cannot be made from this Wine: the log's own test
// does it natively with /dev/full.
namespace {

constexpr const char* kAvisoMidia =
    R"({"id":261,"source_table":"avisos","titulo":"Aviso com logo","mensagem":"Baixando.","created_at":"today","logo_url":"{base}media/logo.png"})";

class MatrizProcessoE2E : public MatrizFalhasE2E {
 protected:
  void SetUp() override {
    MatrizFalhasE2E::SetUp();
    // An earlier test's media in the cache would spare the agent the download.
    const std::string cache = TConfigINI::PastaBase() + "cache\\";
    for (const auto& f : Arquivos().Listar(cache, "*")) Arquivos().Apagar(cache + f.Nome);
  }
  void Iniciar() {
    FPrograma = TDriver::Iniciar(Zelvan());
    ASSERT_TRUE(FPrograma.Valido());
    FJanela = AguardarJanelaPrincipal(FPrograma.Id(), kEspera, false);
    ASSERT_NE(FJanela, nullptr);
  }
  void Matar() {
    EncerrarAgentesEWatchdogs();
    ASSERT_TRUE(FPrograma.AguardarFim(5000));
    FJanela = nullptr;
  }
  bool PedidoDe(const std::string& ACaminho) {
    for (const TPedido& p : Pedidos())
      if (p.Caminho == "/demo/intranet/" + ACaminho) return true;
    return false;
  }
  // The log-off as Windows sends it; the agent must be gone within 2 s with code 0.
  void Logoff(const std::string& ALinha) {
    const uint64_t t0 = GetTickCount64();
    intptr_t resposta = 0;
    EXPECT_TRUE(
        TDriver::EnviarComPrazo(FJanela, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, 1000, &resposta))
        << ALinha << ": WM_QUERYENDSESSION not answered within 1 s";
    EXPECT_EQ(resposta, TRUE) << ALinha;
    TDriver::EnviarComPrazo(FJanela, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, 2000);
    const uint64_t resto = 2000 - std::min<uint64_t>(GetTickCount64() - t0, 2000);
    ASSERT_TRUE(FPrograma.AguardarFim(resto)) << ALinha << ": still running 2 s after the log-off";
    uint32_t codigo = 99;
    EXPECT_TRUE(FPrograma.CodigoSaida(codigo));
    EXPECT_EQ(codigo, 0u) << ALinha;
    std::printf("[matriz] log-off %-22s ended in %llu ms\n", ALinha.c_str(),
                static_cast<unsigned long long>(GetTickCount64() - t0));
    EncerrarAgentesEWatchdogs();  // its watchdog
    FJanela = nullptr;
  }
};

}  // namespace

// Killed while a notice's logo arrives a byte at a time, then killed with its
// popup open: each next start cleans up and loses nothing.
TEST_F(MatrizProcessoE2E, MortoDuranteDownloadEDuranteOPopup) {
  IniciarComAvisoConfirmado();
  if (HasFatalFailure()) return;
  const std::string chave = "avisos:261:" + ObterNomeComputadorMaiusculo();
  Falha("media/logo.png", "trickle", 1, 40);
  Admin("admin/requests/clear", "{}");
  AcrescentarAviso(kAvisoMidia);
  ASSERT_TRUE(Aguardar([&] { return PedidoDe("media/logo.png"); }, kEspera)) << "no download";
  // Some of its bytes are in: the download is under way.
  Aguardar([] { return false; }, 2000);
  ASSERT_TRUE(Vivo());
  Matar();
  EXPECT_EQ(TemporariosNoCache(), std::vector<std::string>{}) << "a cut download left its file";
  EXPECT_EQ(TConfigINI::LerTexto("MENSAGENS_PROCESSADAS", chave, ""), "")
      << "recorded as handled before it was shown";
  SemFalhas();

  // The next start: the cut download's file is gone, the notice comes whole.
  Admin("admin/requests/clear", "{}");
  Iniciar();
  TJanela popup = AguardarPopup(FPrograma.Id(), "Aviso com logo", kEspera);
  ASSERT_NE(popup, nullptr) << "notice 261 not shown after the cut download";
  EXPECT_EQ(TemporariosNoCache(), std::vector<std::string>{});
  EXPECT_FALSE(TConfigINI::LerTexto("MENSAGENS_PROCESSADAS", chave, "").empty());
  // Killed with the popup open: the next start acknowledges in silence.
  Matar();
  EXPECT_TRUE(Acks().empty());
  Admin("admin/requests/clear", "{}");
  const size_t inicio = TamanhoDoLog();
  Iniciar();
  ASSERT_TRUE(Aguardar([] { return !Acks().empty(); }, kEspera)) << "no acknowledgement";
  EXPECT_EQ(Campo(Acks()[0], "motivo"), "reenvio_ack_silencioso_processada_local");
  EXPECT_EQ(Campo(Acks()[0], "mensagem_id"), "261");
  EXPECT_EQ(AguardarPopup(FPrograma.Id(), "Aviso com logo", 2000), nullptr) << "shown again";
  EXPECT_TRUE(LogContem(inicio,
                        "Mensagem ignorada: ja processada localmente, sem reabrir popup "
                        "avisos:261"));
  FPosicaoEsperada = 261;
  VerificarNadaPerdido("morto no popup");
}

// A log-off during each kind of wait ends the agent within 2 s; nothing
// waiting is recorded as done, and the next start carries on.
TEST_F(MatrizProcessoE2E, LogoffDuranteCadaEspera) {
  IniciarComAvisoConfirmado();
  if (HasFatalFailure()) return;
  struct TEspera {
    const char* Nome;
    std::function<void()> Aplicar;  // returns once the agent waits
  };
  const std::vector<TEspera> esperas = {
      {"pedido sem resposta",
       [&] {
         Falha("api/agent_heartbeat.php", "delay", 1, 60000);
         ASSERT_TRUE(Aguardar([&] { return PedidoDe("api/agent_heartbeat.php"); }, kEspera));
       }},
      {"pausa entre tentativas",
       [&] {
         const size_t inicio = TamanhoDoLog();
         Falha("api/agent_heartbeat.php", "drop", 3);
         ASSERT_TRUE(
             Aguardar([&] { return LogContem(inicio, "GET erro tentativa 1: "); }, kEspera));
       }},
      {"download byte a byte",
       [&] {
         Falha("media/logo.png", "trickle", 1, 40);
         AcrescentarAviso(kAvisoMidia);
         ASSERT_TRUE(Aguardar([&] { return PedidoDe("media/logo.png"); }, kEspera));
       }},
      {"popup aberto",
       [&] { ASSERT_NE(AguardarPopup(FPrograma.Id(), "Aviso com logo", kEspera), nullptr); }},
  };
  bool primeira = true;
  for (const TEspera& e : esperas) {
    SCOPED_TRACE(e.Nome);
    if (!primeira) {
      Iniciar();
      // The popup holds its pass open; the other waits begin on a pass of their own.
      if (std::string(e.Nome) != "popup aberto") {
        ASSERT_TRUE(AguardarFimDePasso(kEspera));
      }
    }
    primeira = false;
    Admin("admin/requests/clear", "{}");
    e.Aplicar();
    if (HasFatalFailure()) return;
    Logoff(e.Nome);
    if (HasFatalFailure()) return;
    SemFalhas();
    EXPECT_TRUE(Acks().empty()) << e.Nome << ": acknowledged during the log-off";
    VerificarNadaPerdido(e.Nome);
    // A notice that was open is not confirmed.
    EXPECT_EQ(TConfigINI::LerTexto("MENSAGENS_EXCLUIDAS",
                                   "avisos:261:" + ObterNomeComputadorMaiusculo(), ""),
              "")
        << e.Nome;
  }
  // The next start: a pass with its heartbeat, the cut download cleaned up.
  Admin("admin/requests/clear", "{}");
  Iniciar();
  ASSERT_TRUE(Aguardar([&] { return Heartbeats() > 0; }, kEspera));
  EXPECT_EQ(TemporariosNoCache(), std::vector<std::string>{});
}

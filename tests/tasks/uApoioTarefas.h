// Support of the task tests. On the headless kit: the fixture with the
// development server and a task list of its own, a settable clock, fixed
// computer and user names, and the panel driven from inside its modal loop.
// Under Wine: a list of tasks as the server sends it, and the panel driven from
// inside its modal loop.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tasks/uPopupTarefas.h"
#ifdef _WIN32
#include "tests/ui/uKitTesteWin32.h"
#else
#include "config/uConfigINI.h"
#include "platform/ui/uKitHeadless.h"
#include "tasks/uAgentTasks.h"
#include "tests/net/uAmbienteHttp.h"
#endif

#ifdef _WIN32

// AQuantas pending tasks (the second under way) with long descriptions.
inline std::string Lista(int AQuantas) {
  std::string t;
  for (int i = 1; i <= AQuantas; ++i)
    t += std::string(i > 1 ? "," : "") + "{\"id\":" + std::to_string(i) +
         ",\"titulo\":\"Tarefa número " + std::to_string(i) +
         "\",\"descricao\":\"Descrição da tarefa " + std::to_string(i) +
         ", com texto bastante para ocupar mais de uma linha do cartão e mostrar a quebra de "
         "palavras.\",\"cliente\":\"Cliente " +
         std::to_string(i) + "\",\"tipo\":\"Rotina\",\"prioridade\":\"alta\",\"status\":\"" +
         (i == 2 ? "em_andamento" : "pendente") +
         "\",\"data_vencimento\":\"2025-03-05\",\"hora_vencimento\":\"14:07:09\"}";
  return "{\"ok\":true,\"empresa\":\"Vesk Teste\",\"colaborador\":{\"nome\":\"Ana Lima\"},"
         "\"tarefas\":[" +
         t + "]}";
}

// Shows the panel and runs the steps one after another from a timer inside
// its modal loop, each once; a panel still open after them fails the test.
inline void Exibir(const std::string& AJson,
                   std::vector<std::function<void(TFrmPopupTarefas&)>> APassos) {
  testeui::TRoteiro roteiro;
  size_t passo = 0;
  bool ocupado = false;
  roteiro.AtePoder(150, [&] {
    TFrmPopupTarefas* p = TFrmPopupTarefas::Ativo();
    if (ocupado || !p || p->Fechada() || passo >= APassos.size()) return passo >= APassos.size();
    ocupado = true;
    APassos[passo++](*p);
    ocupado = false;
    return passo >= APassos.size();
  });
  roteiro.Apos(30000, [] {
    if (TFrmPopupTarefas* p = TFrmPopupTarefas::Ativo()) {
      ADD_FAILURE() << "the panel was not closed by its steps";
      p->Fechar();
    }
  });
  TFrmPopupTarefas::Exibir(AJson);
  EXPECT_EQ(passo, APassos.size());
  EXPECT_EQ(TFrmPopupTarefas::Ativo(), nullptr);
}

#else

using TParesForm = std::vector<std::pair<std::string, std::string>>;

// One request the development server recorded.
struct TPedidoGravado {
  std::string Metodo, Caminho, Consulta;
  TParesForm Form;
};

class TarefasTeste : public TAmbienteHttp {
 protected:
  static constexpr const char* kToken = "tok-teste-1234567890";

  void SetUp() override;
  void TearDown() override;

  // One of the server's ready-made task lists (POST /admin/tasks), with the
  // answer of the actions when given; the request record is emptied.
  void Lista(const std::string& AKind, const std::string& ARespostaAcoes = "");
  // The task list answered as this literal body, whatever the request.
  void RespostaTarefas(const std::string& ACorpo, const std::string& ATipo = "application/json");
  void Configurar(const std::string& AURL, const std::string& AToken);
  std::string UrlServidor() const { return Url("demo/intranet/"); }

  // The recorded requests to one endpoint ("api/agent_tasks.php"), oldest first.
  std::vector<TPedidoGravado> Pedidos(const std::string& AEndpoint);

  // Runs AAcao when the panel shows; returns whether it showed. A panel the
  // action leaves open is closed after a while of the fake clock, as a failure.
  bool AoExibir(const std::function<void()>& AAbrir,
                const std::function<void(TFrmPopupTarefas&)>& AAcao);
  // Opens the panel for the text and runs AAcao in it.
  bool Exibir(const std::string& AJson, const std::function<void(TFrmPopupTarefas&)>& AAcao);

  TSistemaFalso FSistema;
  std::unique_ptr<SubstituirConcern<ISistema>> FTrocaSistema;
};

// A task list answer built from task objects written as JSON.
std::string ListaJson(const std::vector<std::string>& ATarefas,
                      const std::string& AEmpresa = "\"Vesk Teste\"",
                      const std::string& AColaborador = "{\"nome\":\"Ana Lima\"}");

#endif

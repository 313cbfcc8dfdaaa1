// How the agent's main window answers on a bad network day, under Wine: a probe
// sends it a message every 250 ms and times the answer, with the intranet
// silent (connections taken, never answered), with nothing listening, and with
// a healthy development server; beside it, the same probe on a bare program
// whose window pumps while a worker makes the same kind of request. Reported
// per case: the largest answer, the time held over 1 s and the unanswered
// messages; a case of the agent whose largest answer passes 1 s fails.
//   wbench_rede_ruim [SECONDS]   (default 30 per case)
#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "config/uConfigINI.h"
#include "platform/uArquivos.h"
#include "platform/uProcessos.h"
#include "platform/uTexto.h"
#include "platform/uWin32Texto.h"
#include "tests/support/uPortaLocalWin32.h"

namespace {

// The same token goes into the agent's config and into the bare program's query string, so every
// case asks the server the same thing.
constexpr const char* kToken = "tok-teste-1234567890";
// Used both to register the bare window's class and to find that window again in Medir.
constexpr const wchar_t* kClasseNua = L"VeskBenchNua";

std::string Servidor() {
  const char* v = std::getenv("VESK_DEVSERVER");
  return v ? v : "";
}

// Keeps the trailing separator through the +1, so names can be appended directly; with no
// separator at all, npos + 1 wraps to 0 and the result is empty.
std::string Pasta() {
  wchar_t b[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, b, MAX_PATH);
  std::wstring w(b);
  return DeWide(w.substr(0, w.find_last_of(L"\\/") + 1));
}

// --- the bare program: a window that pumps, a worker that requests ----------

void PedirSempre(std::wstring AUrl) {
  // Runs on a detached thread for the life of the bare process: each round opens a fresh session,
  // ignores any failure, and waits 5 s, the same interval the agent cases write into its config.
  for (;;) {
    HINTERNET s = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0);
    URL_COMPONENTS u{};
    u.dwStructSize = sizeof u;
    wchar_t host[256], caminho[2048];
    u.lpszHostName = host;
    u.dwHostNameLength = 256;
    u.lpszUrlPath = caminho;
    u.dwUrlPathLength = 2048;
    // The cracked host and path land in the fixed buffers given above; a URL that does not crack
    // skips the request for this round.
    if (s && WinHttpCrackUrl(AUrl.c_str(), 0, 0, &u)) {
      HINTERNET c = WinHttpConnect(s, host, u.nPort, 0);
      HINTERNET r = c ? WinHttpOpenRequest(c, L"GET", caminho, nullptr, WINHTTP_NO_REFERER,
                                           WINHTTP_DEFAULT_ACCEPT_TYPES, 0)
                      : nullptr;
      if (r && WinHttpSendRequest(r, WINHTTP_NO_ADDITIONAL_HEADERS, 0, nullptr, 0, 0, 0) &&
          WinHttpReceiveResponse(r, nullptr)) {
        char buf[4096];
        DWORD n = 0;
        // Reads the body to its end and discards it, so the request completes as the agent's
        // would.
        while (WinHttpReadData(r, buf, sizeof buf, &n) && n > 0) {
        }
      }
      if (r) WinHttpCloseHandle(r);
      if (c) WinHttpCloseHandle(c);
    }
    if (s) WinHttpCloseHandle(s);
    Sleep(5000);
  }
}

int ProgramaNu() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClasseNua;
  RegisterClassW(&wc);
  CreateWindowW(kClasseNua, L"Nua", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr,
                wc.hInstance, nullptr);
  // Nothing joins this thread; the process only ends when Medir terminates it.
  std::thread(PedirSempre,
              ParaWide(Servidor() + "demo/intranet/api/agent_config.php?api_token=" + kToken))
      .detach();
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}

// --- the probe -----------------------------------------------------------------

struct TFigura {
  // Maior is the slowest answer in ms; Retido sums each answer's time beyond 1000 ms, so answers
  // of 1300 and 1100 ms give 400.
  unsigned long long Maior = 0, Retido = 0;
  int Mensagens = 0, SemResposta = 0;
};

// Returning FALSE stops the enumeration at the first window matching process, class and title;
// names longer than the 64-character buffers are compared truncated.
HWND JanelaDe(DWORD APid, const wchar_t* AClasse, const wchar_t* ATitulo) {
  struct TBusca {
    DWORD Pid;
    const wchar_t* Classe;
    const wchar_t* Titulo;
    HWND Achada;
  } b{APid, AClasse, ATitulo, nullptr};
  EnumWindows(
      [](HWND h, LPARAM l) -> BOOL {
        auto* b = reinterpret_cast<TBusca*>(l);
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        wchar_t c[64] = {}, t[64] = {};
        GetClassNameW(h, c, 64);
        GetWindowTextW(h, t, 64);
        if (pid == b->Pid && wcscmp(c, b->Classe) == 0 && wcscmp(t, b->Titulo) == 0) {
          b->Achada = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&b));
  return b.Achada;
}

// Ends every running copy of that executable in this folder, waiting up to 5 s for each to go.
void EncerrarTodos(const std::string& ANome) {
  for (uint32_t id : Processos().ProcessosDoExecutavel(Pasta() + ANome)) {
    HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (!h) continue;
    TerminateProcess(h, 99);
    WaitForSingleObject(h, 5000);
    CloseHandle(h);
  }
}

bool Medir(const std::wstring& ALinha, const wchar_t* AClasse, const wchar_t* ATitulo,
           unsigned ASegundos, TFigura& AF) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring linha = ALinha;
  // CreateProcessW may write into the command line, hence the local copy.
  if (!CreateProcessW(nullptr, linha.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return false;
  HWND h = nullptr;
  // Waits up to 300 × 50 ms = 15 s for the window to appear; without it no probe is sent and the
  // case reports no window.
  for (int i = 0; i < 300 && !(h = JanelaDe(pi.dwProcessId, AClasse, ATitulo)); ++i) Sleep(50);
  if (h) {
    const ULONGLONG t0 = GetTickCount64();
    while (GetTickCount64() - t0 < ASegundos * 1000ULL) {
      const ULONGLONG a = GetTickCount64();
      DWORD_PTR r = 0;
      // A message not answered within 5 s counts as unanswered, and its roughly 5000 ms still
      // enters Maior and Retido.
      const bool ok = SendMessageTimeoutW(h, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &r) != 0;
      const ULONGLONG dt = GetTickCount64() - a;
      ++AF.Mensagens;
      if (!ok) ++AF.SemResposta;
      AF.Maior = std::max(AF.Maior, dt);
      if (dt > 1000) AF.Retido += dt - 1000;
      Sleep(250);
    }
  }
  // The watchdog first, or it would start the agent again.
  EncerrarTodos("WatchdogAgente.exe");
  // The launched process is ended whether or not its window was found.
  TerminateProcess(pi.hProcess, 99);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // Catches any agent instance left running, such as one started again before the watchdog was
  // ended.
  EncerrarTodos("Zelvan.exe");
  return h != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--nua") return ProgramaNu();
  // A non-numeric argument gives 0, and each case then sends no probes.
  const unsigned segundos = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 30;
  if (Servidor().empty()) {
    std::printf("wbench_rede_ruim: no development server (VESK_DEVSERVER)\n");
    return 1;
  }
  // This port takes connections and never answers them, the silent intranet of the first case.
  TPortaLocal silencioso(64);
  const int portaSilenciosa = silencioso.Porta();
  const int portaFechada = PortaFechada();

  struct TCaso {
    const char* Nome;
    std::string Url;  // empty: the bare program
  };
  const std::vector<TCaso> casos = {
      {"agent, server silent",
       "http://127.0.0.1:" + std::to_string(portaSilenciosa) + "/demo/intranet/"},
      {"agent, nothing listening",
       "http://127.0.0.1:" + std::to_string(portaFechada) + "/demo/intranet/"},
      {"agent, healthy server", Servidor() + "demo/intranet/"},
      {"bare program, healthy server", ""},
  };
  int rc = 0;
  std::printf("probe every 250 ms for %u s per case\n", segundos);
  for (const TCaso& c : casos) {
    TFigura f;
    bool achou = false;
    if (c.Url.empty()) {
      wchar_t exe[MAX_PATH] = {};
      GetModuleFileNameW(nullptr, exe, MAX_PATH);
      achou = Medir(L"\"" + std::wstring(exe) + L"\" --nua", kClasseNua, L"Nua", segundos, f);
    } else {
      // The config is deleted first so each agent case runs with only the keys written here.
      Arquivos().Apagar(TConfigINI::ArquivoConfig());
      TConfigINI::EscreverTexto("SERVIDOR", "URL", c.Url);
      TConfigINI::EscreverTexto("SERVIDOR", "API_TOKEN", kToken);
      // A 5-second interval makes the agent repeat its pass many times within one case.
      TConfigINI::EscreverTexto("SERVIDOR", "INTERVALO_SEGUNDOS", "5");
      TConfigINI::EscreverTexto("CHAT", "URL", Servidor() + "chat/");
      achou = Medir(L"\"" + ParaWide(Pasta() + "Zelvan.exe") + L"\"", L"VeskJanela", L"Zelvan",
                    segundos, f);
      // Only agent cases can fail the run; the bare program is printed for comparison.
      if (!achou || f.Maior > 1000) rc = 1;
    }
    std::printf("  %-30s %s largest answer %5llu ms, held over 1 s %6llu ms, %d of %d unanswered\n",
                c.Nome, achou ? "" : "(no window!)", f.Maior, f.Retido, f.SemResposta, f.Mensagens);
  }
  silencioso.Fechar();
  std::printf("wbench_rede_ruim: %s (limit: the agent's largest answer under 1000 ms)\n",
              rc == 0 ? "ok" : "FAILED");
  return rc;
}

// Win32 backend of the UI kit: the backend object, message loops, timers and screen facts.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/uPosseWin32.h"
#include "platform/uWin32Texto.h"
#include "platform/ui/uKitBackendWin32.h"
#include "platform/ui/uKitCaixasWin32.h"
#include "platform/ui/uKitJanelaWin32.h"
#include "platform/ui/uKitPinturaWin32.h"

namespace ui {

namespace w32 {

namespace {

// The message being dispatched is a wheel turn that the loop already routed.
bool GRodaRoteada = false;

// Walks the tree depth-first, parent before children, so stops come out in build order; a hidden
// or disabled control drops its whole subtree, not just itself.
void ColetarParadas(TControle& C, std::vector<TControle*>& AOut) {
  if (!C.Visivel() || !C.Habilitado()) return;
  if (EhParadaDeTab(C)) AOut.push_back(&C);
  for (TControle* f : C.Filhos()) ColetarParadas(*f, AOut);
}

// Tab walks the controls in the order they were built, as the window's author
// laid them out; the native order (z-order) has the newest first.
bool TratarTab(HWND ARaiz, const MSG& AMsg) {
  // Only a plain Tab or Shift+Tab is taken; Ctrl+Tab and Alt+Tab go on to normal dispatch.
  if (AMsg.message != WM_KEYDOWN || AMsg.wParam != VK_TAB) return false;
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
  HWND foco = GetFocus();
  // A focused control that reports DLGC_WANTTAB keeps the Tab for itself.
  if (foco &&
      (SendMessageW(foco, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&AMsg)) & DLGC_WANTTAB))
    return false;
  TControle* raiz = ControleDe(ARaiz);
  if (!raiz) return false;
  std::vector<TControle*> paradas;
  ColetarParadas(*raiz, paradas);
  // With no stop at all the Tab is still consumed, so it reaches neither IsDialogMessageW nor the
  // control.
  if (paradas.empty()) return true;
  TControle* atual = nullptr;
  // The focused handle may belong to no kit control, so its parents are tried up to the root; the
  // nearest one found is the current stop.
  for (HWND h = foco; h && h != ARaiz && !atual; h = GetParent(h)) atual = ControleDe(h);
  auto it = std::find(paradas.begin(), paradas.end(), atual);
  const bool voltar = GetKeyState(VK_SHIFT) < 0;
  size_t i = 0;
  if (it != paradas.end()) {
    const size_t k = static_cast<size_t>(it - paradas.begin());
    // Wraps both ways: with 4 stops, Shift+Tab from stop 0 gives (0+3)%4 = 3, and Tab from stop 3
    // gives 4%4 = 0. When the focus is on no stop, Tab goes to the first and Shift+Tab to the
    // last.
    i = voltar ? (k + paradas.size() - 1) % paradas.size() : (k + 1) % paradas.size();
  } else if (voltar) {
    i = paradas.size() - 1;
  }
  HWND alvo = HandleDe(paradas[i]);
  SetFocus(alvo);
  // An edit reached by Tab gets all its text selected.
  if (paradas[i]->Tipo() == TTipoControle::Edicao) SendMessageW(alvo, EM_SETSEL, 0, -1);
  return true;
}

}  // namespace

// Control types that Tab stops on; every other type is skipped, though its children are still
// searched.
bool EhParadaDeTab(const TControle& C) {
  switch (C.Tipo()) {
    case TTipoControle::Botao:
    case TTipoControle::Edicao:
    case TTipoControle::Memo:
    case TTipoControle::Marcacao:
    case TTipoControle::Paginas:
      return true;
    default:
      return false;
  }
}

// The system DPI is read once, on the first call; a zero result falls back to 96.
int DpiTela() {
  static const int dpi = [] {
    const UINT d = GetDpiForSystem();
    return d ? static_cast<int>(d) : 96;
  }();
  return dpi;
}

// The single dispatch path for Executar, ExibirModal and ProcessarMensagens.
void Despachar(MSG& AMsg) {
  if (AMsg.message == WM_MOUSEWHEEL) {
    if (RotearRoda(AMsg.hwnd, AMsg.wParam, AMsg.lParam)) return;
    // Set only for a wheel message the loop could not route, so any RotearRoda call made while it
    // is dispatched declines at once and the message gets its native handling.
    GRodaRoteada = true;
  }
  // Tab, Enter and Escape the way dialogs have them, in every window of ours.
  HWND raiz = AMsg.hwnd ? GetAncestor(AMsg.hwnd, GA_ROOT) : nullptr;
  // TratarTab runs before IsDialogMessageW so the kit's build order wins over z-order; only root
  // windows that have a kit peer are handled this way.
  if (raiz && PeerDe(raiz) && (TratarTab(raiz, AMsg) || IsDialogMessageW(raiz, &AMsg))) {
    GRodaRoteada = false;
    return;
  }
  TranslateMessage(&AMsg);
  DispatchMessageW(&AMsg);
  GRodaRoteada = false;
}

bool RotearRoda(HWND, WPARAM AW, LPARAM AL) {
  if (GRodaRoteada) return false;
  // The sign is kept through short so screen coordinates left of or above the primary monitor stay
  // negative.
  POINT pt{static_cast<short>(LOWORD(AL)), static_cast<short>(HIWORD(AL))};
  HWND alvo = WindowFromPoint(pt);
  // The window under the cursor, not the focused one, gets the wheel, but only when it belongs to
  // this thread.
  if (!alvo || GetWindowThreadProcessId(alvo, nullptr) != GetCurrentThreadId()) return false;
  const int delta = GET_WHEEL_DELTA_WPARAM(AW);
  const bool ctrl = (GET_KEYSTATE_WPARAM(AW) & MK_CONTROL) != 0;
  // The control under the cursor first, then its parents.
  for (TControle* c = ControleDe(alvo); c; c = c->Pai()) {
    bool tratado = false;
    app::ExecutarProtegido([&] { tratado = c->RodarMouse(delta, ctrl); });
    if (tratado) return true;
    if (c->Tipo() == TTipoControle::Rolagem) {
      // A scroll box without a handler of its own scrolls its content.
      auto* r = static_cast<TRolagem*>(c);
      if (r->BarraVerticalVisivel()) {
        app::ExecutarProtegido(
            [&] { r->DefinirPosicaoVertical(r->PosicaoVertical() - delta * 48 / WHEEL_DELTA); });
        return true;
      }
    }
  }
  return false;
}

namespace {

class TBackendWin32 final : public TBackend {
 public:
  // Built on the first Backend() call, so that call fixes the UI thread.
  TBackendWin32() {
    // The manifest declares per-monitor v2; test programs have no manifest.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    RegistrarClasses();
    // Made here, on the UI thread: other threads only post to it.
    FOculta = JanelaOculta();
  }

  // Posting to the hidden window works from any thread; ProcOculta then runs app::ExecutarPostados
  // on the UI thread.
  void Acordar() override { PostMessageW(FOculta, kMsgPostados, 0, 0); }

  bool AguardarMensagem(uint32_t AMilissegundos) override {
    // Input already seen but left in the queue counts too.
    MsgWaitForMultipleObjectsEx(0, nullptr, AMilissegundos, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    // Always true, whether a message arrived or the time ran out, so callers wait here rather than
    // poll.
    return true;
  }

  std::unique_ptr<TPeer> CriarPeer(TControle& AControle) override {
    auto p = std::make_unique<TPeerWin32>(AControle);
    p->Criar();
    return p;
  }

  void ProcessarMensagens() override {
    MSG m;
    // Only what is pending: a stream of new messages must not keep us here.
    for (int i = 0; i < 5000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
      if (m.message == WM_QUIT) {
        // Quit re-posts the code so an outer GetMessageW loop also ends.
        Quit(static_cast<int>(m.wParam));
        break;
      }
      Despachar(m);
    }
  }

  void Executar() override {
    MSG m;
    while (!FTerminando) {
      const BOOL r = GetMessageW(&m, nullptr, 0, 0);
      // Zero means WM_QUIT and -1 an error; either one ends the loop for good.
      if (r == 0 || r == -1) {
        FTerminando = true;
        break;
      }
      Despachar(m);
    }
  }

  void Terminar() override {
    // The flag stops every loop here, and the posted quit wakes one blocked in GetMessageW.
    FTerminando = true;
    PostQuitMessage(0);
  }
  bool Terminando() override { return FTerminando; }

  void ExibirModal(TJanela& AJanela) override {
    // The other windows of the thread take no input while the modal one runs.
    std::vector<HWND> desabilitadas;
    // Collected before the modal window is shown, and only windows that were visible and enabled,
    // so afterwards exactly these are enabled again.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM l) -> BOOL {
          if (IsWindowVisible(h) && IsWindowEnabled(h)) {
            reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&desabilitadas));
    HWND propria = HandleDe(&AJanela);
    desabilitadas.erase(std::remove(desabilitadas.begin(), desabilitadas.end(), propria),
                        desabilitadas.end());
    for (HWND h : desabilitadas) EnableWindow(h, FALSE);
    AJanela.Mostrar();
    MSG m;
    while (!AJanela.Fechada() && !FTerminando) {
      const BOOL r = GetMessageW(&m, nullptr, 0, 0);
      if (r == 0 || r == -1) {
        // On an error the exit code is 0.
        Quit(r == 0 ? static_cast<int>(m.wParam) : 0);
        break;
      }
      Despachar(m);
    }
    for (HWND h : desabilitadas)
      if (IsWindow(h)) EnableWindow(h, TRUE);
  }

  TResposta CaixaMensagem(TJanela* ADono, const std::string& ATexto, const std::string& ATitulo,
                          TTipoCaixa ATipo, TBotoesCaixa ABotoes) override {
    return CaixaMensagemWin32(ADono, ATexto, ATitulo, ATipo, ABotoes);
  }

  bool CaixaEntrada(const std::string& ATitulo, const std::string& APrompt,
                    std::string& AValor) override {
    return CaixaEntradaWin32(ATitulo, APrompt, AValor);
  }

  TRetangulo AreaDeTrabalho() override {
    RECT r{};
    // If the work area cannot be read, 1024x768 is assumed. Otherwise physical pixels are
    // converted with the system DPI, not the monitor's.
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return {0, 0, 1024, 768};
    const int d = DpiTela();
    return {Desescalar(r.left, d), Desescalar(r.top, d), Desescalar(r.right - r.left, d),
            Desescalar(r.bottom - r.top, d)};
  }

  TEstadoJanela EstadoInicial() override {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    GetStartupInfoW(&si);
    // The launcher gave no show state; every state other than a minimised one, maximised included,
    // counts as Normal.
    if (!(si.dwFlags & STARTF_USESHOWWINDOW)) return TEstadoJanela::Normal;
    switch (si.wShowWindow) {
      case SW_MINIMIZE:
      case SW_SHOWMINIMIZED:
      case SW_SHOWMINNOACTIVE:
      case SW_FORCEMINIMIZE:
        return TEstadoJanela::Minimizada;
      default:
        return TEstadoJanela::Normal;
    }
  }

  TPonto PosicaoCursor() override {
    POINT p{};
    GetCursorPos(&p);
    return {Desescalar(p.x, DpiTela()), Desescalar(p.y, DpiTela())};
  }

  TTamanho MedirTexto(const TFonte& AFonte, const std::string& ATexto) override {
    // The font is made at 96 DPI, so the size comes back in the kit's units. Empty text measures 0
    // wide and one line high.
    const TPosseDc memoria(CreateCompatibleDC(nullptr));
    const HDC dc = memoria.get();
    HGDIOBJ antiga = SelectObject(dc, FonteGdi(AFonte, 96));
    RECT r{0, 0, 0, 0};
    TTamanho t;
    if (ATexto.empty()) {
      TEXTMETRICW tm{};
      GetTextMetricsW(dc, &tm);
      t = {0, tm.tmHeight};
    } else {
      const std::wstring w = ParaWide(ATexto);
      DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &r,
                DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
      t = {r.right - r.left, r.bottom - r.top};
    }
    // The old font goes back into the DC before the owning wrapper releases it.
    SelectObject(dc, antiga);
    return t;
  }

  uint32_t RegistrarMensagem(const std::string& ANome) override {
    return RegisterWindowMessageW(ParaWide(ANome).c_str());
  }

  // Ids come from a counter that only grows, starting at 1, so an id is never reused; zero in
  // DadosBackend means no id yet.
  void TemporizadorMudou(TTemporizador& T) override {
    UINT_PTR id = reinterpret_cast<UINT_PTR>(T.DadosBackend);
    if (!id) {
      id = ++FProximoTimer;
      T.DadosBackend = reinterpret_cast<void*>(id);
      FTimers[id] = &T;
    }
    // SetTimer on a running id restarts its countdown, which a new interval asks for.
    if (T.Habilitado() && T.Intervalo() > 0)
      SetTimer(JanelaOculta(), id, T.Intervalo(), nullptr);
    else
      KillTimer(JanelaOculta(), id);
  }

  void TemporizadorDestruido(TTemporizador& T) override {
    const UINT_PTR id = reinterpret_cast<UINT_PTR>(T.DadosBackend);
    if (!id) return;
    KillTimer(JanelaOculta(), id);
    FTimers.erase(id);
    // Cleared so that a later TemporizadorMudou on the same object assigns a new id.
    T.DadosBackend = nullptr;
  }

  void Disparar(UINT_PTR AId) {
    auto it = FTimers.find(AId);
    // An id with no timer object behind it is killed so it stops firing.
    if (it == FTimers.end()) {
      KillTimer(JanelaOculta(), AId);
      return;
    }
    TTemporizador* t = it->second;
    app::ExecutarProtegido([t] { t->Disparar(); });
  }

  void ExibirMenu(TMenuPopup& AMenu, TJanela* ADono, TPonto APosicao) override {
    ExibirMenuWin32(AMenu, ADono, APosicao);
  }

  void AcaoJanela(TJanela& AJanela, TAcaoJanela AAcao) override {
    HWND h = HandleDe(&AJanela);
    // Centering needs no native handle; every other action does.
    if (AAcao == TAcaoJanela::Centralizar) {
      AJanela.Centralizar();
      return;
    }
    if (!h) return;
    switch (AAcao) {
      case TAcaoJanela::TopoSemAtivar: {
        const int d = DpiTela();
        RECT r{};
        GetWindowRect(h, &r);
        // Moves the window to the kit's position at the system DPI and keeps its current outer
        // size; it becomes topmost without taking activation.
        SetWindowPos(h, HWND_TOPMOST, Escalar(AJanela.Left(), d), Escalar(AJanela.Top(), d),
                     r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW | SWP_NOACTIVATE);
        UpdateWindow(h);
        return;
      }
      case TAcaoJanela::Piscar:
        FlashWindow(h, TRUE);
        return;
      case TAcaoJanela::Repintar:
        InvalidateRect(h, nullptr, FALSE);
        return;
      default:
        break;
    }
    // TrazerAoTopo is the one action that falls through to the code below.
    if (AAcao == TAcaoJanela::PrimeiroPlano) {
      SetForegroundWindow(h);
      return;
    }
    // Undoes a minimise or hide that came from outside the kit.
    if (AJanela.Visivel()) ShowWindow(h, SW_SHOWNORMAL);
    // Restores the topmost level for always-on-top windows; the others only go to the top of the
    // normal level.
    SetWindowPos(h, AJanela.Estilo().SempreNoTopo ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | (AJanela.Visivel() ? SWP_SHOWWINDOW : 0));
    BringWindowToTop(h);
  }

  TTamanho TamanhoBarrasRolagem(const TRolagem& R) override {
    HWND h = HandleDe(&R);
    const int dpi = h ? static_cast<int>(GetDpiForWindow(h)) : DpiTela();
    // Rounded up: a bar never hides more of the content than the kit allows for.
    auto logico = [dpi](int AFisico) { return (AFisico * 96 + dpi - 1) / dpi; };
    return {logico(GetSystemMetricsForDpi(SM_CXVSCROLL, static_cast<UINT>(dpi))),
            logico(GetSystemMetricsForDpi(SM_CYHSCROLL, static_cast<UINT>(dpi)))};
  }

  bool JanelaNaTela(const TJanela& AJanela) override {
    HWND h = HandleDe(&AJanela);
    // Before the native window exists, the object's own state decides.
    if (!h) return TBackend::JanelaNaTela(AJanela);
    return IsWindowVisible(h) && !IsIconic(h);
  }

  TTamanho TamanhoExterno(const TJanela& J) override {
    RECT r{0, 0, J.ClientWidth(), J.ClientHeight()};
    // Computed at 96 DPI, with no menu bar, so the outer size is in the kit's units.
    AdjustWindowRectExForDpi(&r, EstiloJanela(J.Estilo()), FALSE, EstiloExJanela(J.Estilo()), 96);
    return {r.right - r.left, r.bottom - r.top};
  }

  std::vector<std::string> LinhasVisuais(const TMemo& M) override {
    HWND h = HandleDe(&M);
    if (!h) return M.Linhas();
    // The lines as the edit control wrapped them.
    const std::wstring texto = ParaWide(TextoDe(h));
    // The line count comes from the control, so soft wraps are counted as lines.
    const int n = static_cast<int>(SendMessageW(h, EM_GETLINECOUNT, 0, 0));
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
      const LRESULT ini = SendMessageW(h, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
      if (ini < 0) break;
      // EM_LINELENGTH takes a character index, not a line number, so the line's start offset is
      // passed.
      const LRESULT len = SendMessageW(h, EM_LINELENGTH, static_cast<WPARAM>(ini), 0);
      // The start is clamped to the text and a negative length is read as 0; substr also cuts a
      // length that overruns the text.
      const size_t a = std::min(static_cast<size_t>(ini), texto.size());
      out.push_back(DeWide(texto.substr(a, static_cast<size_t>(std::max<LRESULT>(0, len)))));
    }
    return out;
  }

  TRetangulo AreaPaginas(const TPaginas& P) override {
    HWND h = HandleDe(&P);
    if (!h) return TBackend::AreaPaginas(P);
    // What the tab control reports for its size, in 96-DPI units.
    const int dpi = static_cast<int>(GetDpiForWindow(h));
    // The kit size is scaled to the window's own DPI. TCM_ADJUSTRECT with FALSE shrinks it to the
    // display area, and the result is scaled back. A negative width or height becomes 0.
    RECT r{0, 0, Escalar(P.Width(), dpi), Escalar(P.Height(), dpi)};
    SendMessageW(h, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    const int l = Desescalar(r.left, dpi), t = Desescalar(r.top, dpi);
    return {l, t, std::max(0, Desescalar(r.right, dpi) - l),
            std::max(0, Desescalar(r.bottom, dpi) - t)};
  }

 private:
  void Quit(int ACodigo) {
    // A nested loop took the quit message: keep it for the outer loop.
    FTerminando = true;
    PostQuitMessage(ACodigo);
  }

  // Shared by Executar, ExibirModal and Terminar; once set, every loop here stops.
  bool FTerminando = false;
  HWND FOculta = nullptr;
  UINT_PTR FProximoTimer = 0;
  // Maps each timer id to its object; entries are added on a timer's first change and removed when
  // it is destroyed.
  std::unordered_map<UINT_PTR, TTemporizador*> FTimers;
};

TBackendWin32& B() {
  // Constructed on the first call and lives until the program ends.
  static TBackendWin32 b;
  return b;
}

// Serves the hidden window: WM_TIMER fires the kit timer with that id, and kMsgPostados runs the
// posted actions.
LRESULT CALLBACK ProcOculta(HWND h, UINT m, WPARAM w, LPARAM l) {
  return Protegido(h, m, w, l, [&]() -> LRESULT {
    if (m == WM_TIMER) {
      B().Disparar(w);
      return 0;
    }
    if (m == kMsgPostados) {
      app::ExecutarPostados();
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  });
}

}  // namespace

HWND JanelaOculta() {
  // Class registration and creation happen once, on the first call. The backend constructor makes
  // that call, so FOculta and every later call hold the same handle.
  static HWND h = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ProcOculta;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClasseOculta;
    RegisterClassExW(&wc);
    // A hidden top-level window: it hosts the timers, owns the windows that
    // want no taskbar button, and receives menu commands without a window.
    return CreateWindowExW(WS_EX_TOOLWINDOW, kClasseOculta, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
  }();
  return h;
}

}  // namespace w32

// The one backend instance for the whole program.
TBackend& Backend() {
  return w32::B();
}

}  // namespace ui

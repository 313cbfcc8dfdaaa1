// Win32 backend of the UI kit: the native counterpart of each control and its mirroring.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <unordered_map>

#include "platform/uWin32Texto.h"
#include "platform/ui/uKitControlesWin32.h"
#include "platform/ui/uKitBackendWin32.h"
#include "platform/ui/uKitJanelaWin32.h"
#include "platform/ui/uKitPinturaWin32.h"

namespace ui::w32 {

namespace {

// Registry from child-control id to peer. NovoId fills it and the peer's destructor empties it, so
// WM_COMMAND can find a control when only its id arrives.
std::unordered_map<UINT, TPeerWin32*>& Ids() {
  static std::unordered_map<UINT, TPeerWin32*> m;
  return m;
}

// Hands out the next id not in the registry, scanning upward from the last one given, and
// registers the peer under it. For example, with the counter at 100 and ids 101 and 102 taken, the
// loop passes both and returns 103.
UINT NovoId(TPeerWin32* APeer) {
  // Child ids stay clear of IDOK and IDCANCEL, which dialog keys send.
  static UINT proximo = 100;
  for (;;) {
    // Past 0x7FFF the counter drops back to 100, which is then checked like any other id, so every
    // id stays within 100..0x7FFF.
    if (++proximo > 0x7FFF) proximo = 100;
    if (!Ids().count(proximo)) break;
  }
  Ids()[proximo] = APeer;
  return proximo;
}

// Assumes every parent's peer is a TPeerWin32; a control without a parent gives null.
TPeerWin32* PeerDoPai(const TControle& C) {
  return C.Pai() ? static_cast<TPeerWin32*>(C.Pai()->Peer()) : nullptr;
}

// A scroll box's direct children are shifted by its scroll position, and its bars depend on where
// they are.
bool PaiRolagem(const TControle& C) {
  return C.Pai() && C.Pai()->Tipo() == TTipoControle::Rolagem;
}

// Subclass procedure of the tab control, installed by Criar with subclass id 1. It takes over only
// background erasing; every other message, and one whose handling threw, goes on to
// DefSubclassProc.
LRESULT CALLBACK ProcAbas(HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR) {
  try {
    if (m == WM_ERASEBKGND) {
      // Around the tabs shows the parent's colour, not the button face.
      if (TControle* c = ControleDe(h)) {
        RECT r{};
        GetClientRect(h, &r);
        // Fills the whole client area with the colour behind the control; returning 1 tells
        // Windows the background is done.
        FillRect(reinterpret_cast<HDC>(w), &r, PincelGdi(CorAtras(*c)));
        return 1;
      }
    }
  } catch (...) {
    RelatarFalhaJanela(h, m, "erro desconhecido");
  }
  return DefSubclassProc(h, m, w, l);
}

// Native class plus style and extended style for creating a control; SincronizarEstilo also reads
// it to restyle an existing panel or scroll box.
struct TClasseNativa {
  const wchar_t* Classe;
  DWORD Estilo;
  DWORD EstiloEx;
};

// Chooses class and creation styles from the control's kind and current properties;
// WS_CLIPSIBLINGS keeps overlapping siblings from painting over each other.
TClasseNativa ClasseDe(const TControle& C) {
  constexpr DWORD filho = WS_CHILD | WS_CLIPSIBLINGS;
  switch (C.Tipo()) {
    case TTipoControle::Painel:
      // Kit-drawn container; WS_EX_CONTROLPARENT lets dialog Tab navigation descend into its
      // children.
      return {kClasseControle,
              filho | WS_CLIPCHILDREN |
                  (static_cast<const TPainel&>(C).BordaSimples() ? WS_BORDER : 0u),
              WS_EX_CONTROLPARENT};
    case TTipoControle::Pagina:
      return {kClasseControle, filho | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT};
    // The scroll box's border is a sunken client edge in the extended style, not the flat
    // WS_BORDER a panel uses.
    case TTipoControle::Rolagem:
      return {kClasseControle, filho | WS_CLIPCHILDREN,
              WS_EX_CONTROLPARENT |
                  (static_cast<const TRolagem&>(C).BordaSimples() ? WS_EX_CLIENTEDGE : 0u)};
    case TTipoControle::Botao:
      return {L"BUTTON",
              filho | WS_TABSTOP |
                  (static_cast<const TBotao&>(C).Padrao() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
              0};
    case TTipoControle::Marcacao:
      // BS_CHECKBOX does not toggle itself: the mark shown always comes from BM_SETCHECK with the
      // object's Marcado value.
      return {L"BUTTON", filho | WS_TABSTOP | BS_CHECKBOX, 0};
    case TTipoControle::Edicao: {
      const auto& e = static_cast<const TEdicao&>(C);
      // ES_PASSWORD is only the flag; the mask character itself is sent with EM_SETPASSWORDCHAR
      // after creation.
      return {L"EDIT",
              filho | WS_TABSTOP | ES_AUTOHSCROLL | (e.SomenteDigitos() ? ES_NUMBER : 0u) |
                  (e.CaractereSenha() ? ES_PASSWORD : 0u),
              WS_EX_CLIENTEDGE};
    }
    case TTipoControle::Memo: {
      const auto& m = static_cast<const TMemo&>(C);
      DWORD s = filho | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL;
      if (m.BarraVertical()) s |= WS_VSCROLL;
      // Without word wrap the memo scrolls sideways and gets a horizontal bar.
      if (!m.QuebraLinha()) s |= ES_AUTOHSCROLL | WS_HSCROLL;
      // An editable memo keeps Enter as a new line; a read-only one lets it go on to the dialog
      // handling.
      s |= m.SomenteLeitura() ? ES_READONLY : ES_WANTRETURN;
      return {L"EDIT", s, m.SemBorda() ? 0u : WS_EX_CLIENTEDGE};
    }
    case TTipoControle::Paginas:
      return {WC_TABCONTROLW, filho | WS_CLIPCHILDREN | WS_TABSTOP, WS_EX_CONTROLPARENT};
    default:  // labels, images
      return {kClasseControle, filho, 0};
  }
}

// Brings the tab strip in line with the page list. Surplus tabs go from the end, existing tabs get
// their text rewritten, missing ones are inserted, and then the active index is selected. With 4
// native tabs and 2 pages, tabs 3 and 2 are deleted, n becomes 2, and tabs 0 and 1 are set.
void SincronizarAbas(TPeerWin32& P) {
  auto& pg = static_cast<TPaginas&>(P.C);
  const auto& paginas = pg.Paginas();
  int n = static_cast<int>(SendMessageW(P.H, TCM_GETITEMCOUNT, 0, 0));
  while (n > static_cast<int>(paginas.size()))
    SendMessageW(P.H, TCM_DELETEITEM, static_cast<WPARAM>(--n), 0);
  for (size_t i = 0; i < paginas.size(); ++i) {
    std::wstring t = ParaWide(paginas[i]->Texto());
    TCITEMW it{};
    it.mask = TCIF_TEXT;
    // pszText points into t, which lives until the SendMessageW of the same turn has returned.
    it.pszText = t.data();
    SendMessageW(P.H, static_cast<int>(i) < n ? TCM_SETITEMW : TCM_INSERTITEMW, i,
                 reinterpret_cast<LPARAM>(&it));
  }
  SendMessageW(P.H, TCM_SETCURSEL, static_cast<WPARAM>(pg.IndiceAtivo()), 0);
  // The strip's height may have changed with the first tab.
  pg.AjustarPaginas();
}

}  // namespace

// Looks up the control registered under a child id; an unknown id gives null.
TControle* ControlePorId(UINT AId) {
  auto it = Ids().find(AId);
  return it == Ids().end() ? nullptr : &it->second->C;
}

TPeerWin32::TPeerWin32(TControle& AControle) : C(AControle) {}

// The handle is unlinked before DestroyWindow, so messages sent during destruction no longer reach
// this half-destroyed peer. Capture is released first, so the mouse is not left held by a dead
// window.
TPeerWin32::~TPeerWin32() {
  LiberarImagem();
  if (Id) Ids().erase(Id);
  if (H) {
    LigarPeer(H, nullptr);
    if (GetCapture() == H) ReleaseCapture();
    DestroyWindow(H);
  }
}

// Before its own window exists, the peer uses the parent's DPI, and the screen's when there is no
// parent window either.
int TPeerWin32::Dpi() const {
  if (H) return static_cast<int>(GetDpiForWindow(H));
  HWND pai = HandleDe(C.Pai());
  return pai ? static_cast<int>(GetDpiForWindow(pai)) : DpiTela();
}

void TPeerWin32::Criar() {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  // A top-level window is created at zero size with its position in screen DPI; AplicarLimites
  // then gives it its frame size. Passing this as the creation parameter lets WM_NCCREATE link the
  // peer before later messages.
  if (C.Tipo() == TTipoControle::Janela) {
    const TEstiloJanela& e = static_cast<TJanela&>(C).Estilo();
    EstiloAplicado = e;
    // An owned window gets no taskbar button, so windows meant to stay off the taskbar are owned
    // by the hidden window.
    HWND dono = (e.NaBarraDeTarefas || e.JanelaFerramenta) ? nullptr : JanelaOculta();
    // Aplicando keeps the WM_SIZE and WM_MOVE sent during creation from being reported into the
    // object.
    Aplicando = true;
    H = CreateWindowExW(EstiloExJanela(e), kClasseJanela, ParaWide(C.Texto()).c_str(),
                        EstiloJanela(e), Escalar(C.Left(), DpiTela()), Escalar(C.Top(), DpiTela()),
                        0, 0, dono, nullptr, inst, this);
    Aplicando = false;
    AplicarLimites();
    return;
  }
  const TClasseNativa cl = ClasseDe(C);
  HWND pai = HandleDe(C.Pai());
  // A control whose parent has no window yet lives under the hidden window until a Pai change
  // calls SetParent.
  if (!pai) pai = JanelaOculta();
  // The id survives Recriar, so a recreated memo keeps both its id and its registry entry.
  if (!Id) Id = NovoId(this);
  DWORD estilo = cl.Estilo | (C.Visivel() ? WS_VISIBLE : 0u) | (C.Habilitado() ? 0u : WS_DISABLED);
  // Created at zero size; AplicarLimites below sets the bounds scaled to the DPI.
  H = CreateWindowExW(cl.EstiloEx, cl.Classe, ParaWide(C.Texto()).c_str(), estilo, 0, 0, 0, 0, pai,
                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(Id)), inst, this);
  // If creation fails, H stays null and every later Sincronizar returns at once.
  if (!H) return;
  // Native classes such as BUTTON and EDIT never run the kit's window procedure, so every child is
  // linked by handle here.
  LigarPeer(H, this);
  // New children come last, in front, as the kit orders them (Windows puts them behind).
  SetWindowPos(H, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  switch (C.Tipo()) {
    case TTipoControle::Edicao:
      // The cast goes through unsigned char so that characters above 127 do not sign-extend into a
      // huge WPARAM.
      if (char s = static_cast<TEdicao&>(C).CaractereSenha())
        SendMessageW(H, EM_SETPASSWORDCHAR, static_cast<WPARAM>(static_cast<unsigned char>(s)), 0);
      break;
    case TTipoControle::Marcacao:
      SendMessageW(H, BM_SETCHECK,
                   static_cast<TMarcacao&>(C).Marcado() ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    case TTipoControle::Memo:
      // Lines are added by replacing a selection, which the default limit of
      // 32767 characters would cut where a whole new text is not.
      SendMessageW(H, EM_SETLIMITTEXT, 0, 0);
      break;
    case TTipoControle::Paginas:
      SetWindowSubclass(H, ProcAbas, 1, 0);
      break;
    default:
      break;
  }
  // Font comes before bounds and tabs because the tab strip's height, and with it the page area,
  // depends on the font.
  AplicarFonte();
  AplicarLimites();
  if (C.Tipo() == TTipoControle::Paginas) SincronizarAbas(*this);
  if (C.Tipo() == TTipoControle::Rolagem) AtualizarBarras();
  // A new child may widen the parent scroll box's content, so the parent's bars are recomputed.
  if (PaiRolagem(C))
    if (TPeerWin32* p = PeerDoPai(C)) p->AtualizarBarras();
}

// Pushes the object's logical bounds to the native window, scaled to its DPI.
void TPeerWin32::AplicarLimites() {
  if (!H) return;
  const int dpi = Dpi();
  if (C.Tipo() == TTipoControle::Janela) {
    // Skipped while minimized, and while RelatarGeometria is writing the native geometry into the
    // object, so a half-reported state is not pushed back.
    if (IsIconic(H) || Relatando) return;
    const auto& J = static_cast<TJanela&>(C);
    // Converts the object's client size into the outer size for this window's styles and DPI.
    RECT r{0, 0, Escalar(J.ClientWidth(), dpi), Escalar(J.ClientHeight(), dpi)};
    AdjustWindowRectExForDpi(&r, EstiloJanela(J.Estilo()), FALSE, EstiloExJanela(J.Estilo()),
                             static_cast<UINT>(dpi));
    const int x = Escalar(J.Left(), DpiTela()), y = Escalar(J.Top(), DpiTela());
    const int w = r.right - r.left, h = r.bottom - r.top;
    RECT atual{};
    GetWindowRect(H, &atual);
    // When the window already matches, no SetWindowPos is made, which avoids a WM_SIZE and WM_MOVE
    // round trip.
    if (atual.left == x && atual.top == y && atual.right - atual.left == w &&
        atual.bottom - atual.top == h)
      return;
    Aplicando = true;
    SetWindowPos(H, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    Aplicando = false;
    return;
  }
  int x = C.Left(), y = C.Top();
  // For example, a child at Left 500 inside a scroll box at horizontal position 200 is placed at
  // Escalar(300).
  if (PaiRolagem(C)) {
    // Children of a scroll box move with its content.
    const auto* r = static_cast<const TRolagem*>(C.Pai());
    x -= r->PosicaoHorizontal();
    y -= r->PosicaoVertical();
  }
  SetWindowPos(H, nullptr, Escalar(x, dpi), Escalar(y, dpi), Escalar(C.Width(), dpi),
               Escalar(C.Height(), dpi), SWP_NOZORDER | SWP_NOACTIVATE);
}

void TPeerWin32::AplicarFonte() {
  // Top-level windows are skipped; TRUE makes the control redraw with the new font.
  if (!H || C.Tipo() == TTipoControle::Janela) return;
  SendMessageW(H, WM_SETFONT, reinterpret_cast<WPARAM>(FonteGdi(C.Fonte(), Dpi())), TRUE);
  // The tab strip's height depends on the font, so the page area is recomputed.
  if (C.Tipo() == TTipoControle::Paginas) static_cast<TPaginas&>(C).AjustarPaginas();
  InvalidateRect(H, nullptr, TRUE);
}

void TPeerWin32::AtualizarBarras() {
  // Does anything only for scroll boxes that have a window; any other control returns at once.
  if (!H || C.Tipo() != TTipoControle::Rolagem) return;
  auto& r = static_cast<TRolagem&>(C);
  // Content that shrank may leave the positions past the end.
  r.DefinirPosicaoVertical(r.PosicaoVertical());
  // Setting each position to itself is expected to bring it back within the new range.
  r.DefinirPosicaoHorizontal(r.PosicaoHorizontal());
  const int dpi = Dpi();
  const bool v = r.BarraVerticalVisivel();
  const bool h = r.BarraHorizontalVisivel();
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  // The SCROLLINFO range is inclusive: with content 1000 high and 300 visible, nMax is 999 and
  // nPage 300, so the thumb's position runs from 0 to 700.
  si.nMax = std::max(0, Escalar(r.FaixaVertical(), dpi) - 1);
  // A page is what shows beside the other bar.
  si.nPage = static_cast<UINT>(Escalar(r.AlturaVisivel(), dpi));
  si.nPos = Escalar(r.PosicaoVertical(), dpi);
  // A bar that is not needed is hidden, and only a shown bar gets its range.
  ShowScrollBar(H, SB_VERT, v);
  if (v) SetScrollInfo(H, SB_VERT, &si, TRUE);
  si.nMax = std::max(0, Escalar(r.FaixaHorizontal(), dpi) - 1);
  si.nPage = static_cast<UINT>(Escalar(r.LarguraVisivel(), dpi));
  si.nPos = Escalar(r.PosicaoHorizontal(), dpi);
  ShowScrollBar(H, SB_HORZ, h);
  if (h) SetScrollInfo(H, SB_HORZ, &si, TRUE);
}

void TPeerWin32::ReposicionarFilhos() {
  for (TControle* f : C.Filhos())
    if (auto* p = static_cast<TPeerWin32*>(f->Peer())) p->AplicarLimites();
  // Reached only from the Rolagem property, so the control is taken to be a scroll box. Children
  // are placed first (AplicarLimites subtracts the new offsets), then the thumbs move.
  const auto& r = static_cast<TRolagem&>(C);
  SetScrollPos(H, SB_VERT, Escalar(r.PosicaoVertical(), Dpi()), TRUE);
  SetScrollPos(H, SB_HORZ, Escalar(r.PosicaoHorizontal(), Dpi()), TRUE);
}

void TPeerWin32::ReaplicarArvore() {
  // Walks every descendant depth-first after a DPI change: font before bounds, and bars last,
  // after that peer's own children have been placed.
  for (TControle* f : C.Filhos())
    if (auto* p = static_cast<TPeerWin32*>(f->Peer())) {
      p->AplicarFonte();
      p->AplicarLimites();
      p->LiberarImagem();
      p->ReaplicarArvore();
      p->AtualizarBarras();
    }
}

void TPeerWin32::Sincronizar(TPropriedade AQue) {
  // Nothing is mirrored before the native window exists; Criar reads the full state then.
  if (!H) return;
  const TTipoControle t = C.Tipo();
  switch (AQue) {
    case TPropriedade::Limites:
      AplicarLimites();
      AtualizarBarras();
      if (PaiRolagem(C))
        if (TPeerWin32* p = PeerDoPai(C)) p->AtualizarBarras();
      break;
    case TPropriedade::Texto:
    case TPropriedade::Conteudo:
      if (t == TTipoControle::Memo) {
        SincronizarMemo();
      } else if (t == TTipoControle::Edicao) {
        // Rewritten only when the text differs, which keeps the caret. DefinindoTexto makes
        // TratarMensagemDeFilho ignore the EN_CHANGE this causes.
        if (TextoDe(H) != C.Texto()) {
          DefinindoTexto = true;
          DefinirTextoNativo(H, C.Texto());
          DefinindoTexto = false;
        }
      } else if (t == TTipoControle::Paginas) {
        // A tab control resyncs only when its page list changed, not for its own text.
        if (AQue == TPropriedade::Conteudo) SincronizarAbas(*this);
      } else if (t == TTipoControle::Imagem) {
        LiberarImagem();
        InvalidateRect(H, nullptr, FALSE);
      } else {
        DefinirTextoNativo(H, C.Texto());
        // A page's caption is its tab's text, so the parent's strip is resynced.
        if (t == TTipoControle::Pagina)
          if (TPeerWin32* p = PeerDoPai(C)) SincronizarAbas(*p);
        InvalidateRect(H, nullptr, FALSE);
      }
      break;
    case TPropriedade::Visivel:
      // Before it shows, so that its first paint has them.
      if (C.Mostrando()) AlcancarMemos();
      // AlcancarMemos runs before showing, so memos deferred while hidden hold their text at the
      // first paint.
      if (t == TTipoControle::Janela) {
        MostrarJanela(*this);
      } else {
        // SW_SHOWNA shows without taking activation from the current window.
        ShowWindow(H, C.Visivel() ? SW_SHOWNA : SW_HIDE);
        if (PaiRolagem(C))
          if (TPeerWin32* p = PeerDoPai(C)) p->AtualizarBarras();
      }
      break;
    case TPropriedade::Habilitado:
      EnableWindow(H, C.Habilitado());
      break;
    case TPropriedade::Fonte:
      AplicarFonte();
      break;
    case TPropriedade::Cor:
    case TPropriedade::Cursor:
      InvalidateRect(H, nullptr, TRUE);
      break;
    case TPropriedade::Ordem:
      // The last-ordered control goes to the top of its siblings, which the kit treats as front.
      SetWindowPos(H, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      break;
    case TPropriedade::Marcado:
      SendMessageW(H, BM_SETCHECK,
                   static_cast<TMarcacao&>(C).Marcado() ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    case TPropriedade::Rolagem:
      ReposicionarFilhos();
      break;
    case TPropriedade::Pai:
      // Reparents only when the new parent has a window. The bounds are then reapplied, because a
      // scroll-box parent shifts them, and the control comes to the front as the newest child.
      if (HWND novo = HandleDe(C.Pai())) {
        SetParent(H, novo);
        AplicarLimites();
        SetWindowPos(H, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (PaiRolagem(C))
          if (TPeerWin32* p = PeerDoPai(C)) p->AtualizarBarras();
      }
      break;
    case TPropriedade::Estilo:
      SincronizarEstilo();
      break;
    case TPropriedade::Regiao:
      if (t == TTipoControle::Janela) AplicarRegiaoJanela(*this);
      break;
  }
}

void TPeerWin32::SincronizarEstilo() {
  switch (C.Tipo()) {
    case TTipoControle::Janela:
      // The frame is rebuilt only when the style differs from the one last applied; the minimized
      // or normal state is checked every time.
      if (!(EstiloAplicado == static_cast<TJanela&>(C).Estilo())) {
        AplicarEstiloJanela(*this);
        AplicarLimites();
      }
      AplicarEstadoJanela(*this);
      break;
    case TTipoControle::Painel:
    case TTipoControle::Rolagem: {
      const TClasseNativa cl = ClasseDe(C);
      const LONG s = GetWindowLongW(H, GWL_STYLE);
      // Only the WS_BORDER bit is replaced, so WS_VISIBLE, WS_DISABLED and the rest stay. The
      // extended style is overwritten whole.
      SetWindowLongW(H, GWL_STYLE, static_cast<LONG>((s & ~WS_BORDER) | (cl.Estilo & WS_BORDER)));
      SetWindowLongW(H, GWL_EXSTYLE, static_cast<LONG>(cl.EstiloEx));
      // SWP_FRAMECHANGED makes Windows recompute the non-client area, so the border change shows.
      SetWindowPos(H, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      AtualizarBarras();
      InvalidateRect(H, nullptr, TRUE);
      break;
    }
    case TTipoControle::Botao:
      SendMessageW(H, BM_SETSTYLE,
                   static_cast<TBotao&>(C).Padrao() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
      break;
    case TTipoControle::Edicao: {
      const auto& e = static_cast<TEdicao&>(C);
      const LONG s = GetWindowLongW(H, GWL_STYLE);
      SetWindowLongW(H, GWL_STYLE,
                     static_cast<LONG>(e.SomenteDigitos() ? (s | ES_NUMBER) : (s & ~ES_NUMBER)));
      // A character of 0 removes the mask and shows the text plainly.
      SendMessageW(H, EM_SETPASSWORDCHAR,
                   static_cast<WPARAM>(static_cast<unsigned char>(e.CaractereSenha())), 0);
      InvalidateRect(H, nullptr, TRUE);
      break;
    }
    case TTipoControle::Memo:
      // Wrapping, bars and read-only only take effect on a new window.
      Recriar();
      break;
    default:
      InvalidateRect(H, nullptr, TRUE);
      break;
  }
}

namespace {

// Length in UTF-16 code units, which is how the edit counts its characters.
size_t Comprimento16(const std::string& ATexto) {
  return ParaWide(ATexto).size();
}

// Where line AIndice starts in the edit's text (lines joined by CR LF).
size_t InicioDaLinha(const std::vector<std::string>& ALinhas, size_t AIndice) {
  size_t n = 0;
  for (size_t i = 0; i < AIndice && i < ALinhas.size(); ++i) n += Comprimento16(ALinhas[i]) + 2;
  return n;
}

void Substituir(HWND AEdit, size_t AInicio, size_t AFim, const std::string& ATexto) {
  // Replaces [AInicio, AFim) with the text by selecting it; FALSE leaves the change out of the
  // undo buffer.
  SendMessageW(AEdit, EM_SETSEL, static_cast<WPARAM>(AInicio), static_cast<LPARAM>(AFim));
  const std::wstring w = ParaWide(ATexto);
  SendMessageW(AEdit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(w.c_str()));
}

}  // namespace

void TPeerWin32::SincronizarMemo() {
  // A hidden edit is laid out all the same, and a log box's 300 wrapped lines
  // cost more than the pass that logged them: it catches up when it shows.
  if (!C.Mostrando()) {
    // Marks the memo to be rewritten in full by AlcancarMemos when it shows.
    MemoAtrasado = true;
    return;
  }
  const auto& m = static_cast<const TMemo&>(C);
  const TMemo::TMudanca& mud = m.UltimaMudanca();
  const auto& linhas = m.Linhas();
  DefinindoTexto = true;
  // After missed changes only the whole text is correct, whatever the last change was.
  if (MemoAtrasado || mud.Tipo == TMemo::TMudanca::TTipo::Tudo) {
    // The user's own edit comes back as a whole text that the edit already holds.
    if (MemoAtrasado || TextoDe(H) != C.Texto()) DefinirTextoNativo(H, C.Texto());
    MemoAtrasado = false;
  } else if (mud.Tipo == TMemo::TMudanca::TTipo::Inserida) {
    // The line list already includes the new line. For ["a","b","c"] with index 1, inicio is 3 and
    // "b\r\n" goes in at 3. For index 2, inicio is 6, and "\r\nc" goes in at 4, the end of
    // "a\r\nb". A sole line goes in with no separator.
    const size_t i = mud.Indice, n = linhas.size();
    const size_t inicio = InicioDaLinha(linhas, i);
    if (n == 1)
      Substituir(H, 0, 0, linhas[i]);
    else if (i + 1 < n)
      Substituir(H, inicio, inicio, linhas[i] + "\r\n");
    else
      Substituir(H, inicio - 2, inicio - 2, "\r\n" + linhas[i]);
  } else {
    // The line list no longer holds the deleted line, which is mud.Apagada. A middle line goes
    // together with the CR LF after it. After the last line of ["a","bc"] is deleted, inicio is 3
    // and the range 1..5 removes "\r\nbc". With no lines left, the whole text goes.
    const size_t i = mud.Indice, n = linhas.size(), len = Comprimento16(mud.Apagada);
    const size_t inicio = InicioDaLinha(linhas, i);
    if (n == 0)
      Substituir(H, 0, len, "");
    else if (i < n)
      Substituir(H, inicio, inicio + len + 2, "");
    else
      Substituir(H, inicio - 2, inicio + len, "");
  }
  if (mud.Tipo != TMemo::TMudanca::TTipo::Tudo) {
    // As a new text would leave it: the caret and the view at the top.
    SendMessageW(H, EM_SETSEL, 0, 0);
    SendMessageW(H, EM_SCROLLCARET, 0, 0);
  }
  DefinindoTexto = false;
}

void TPeerWin32::AlcancarMemos() {
  // Recursion reaches only visible children; a hidden one catches up when it is shown itself.
  if (MemoAtrasado) SincronizarMemo();
  for (TControle* f : C.Filhos())
    if (auto* p = static_cast<TPeerWin32*>(f->Peer()); p && f->Visivel()) p->AlcancarMemos();
}

void TPeerWin32::Recriar() {
  // Wrapping, bars and read-only of an edit are fixed at its creation.
  HWND velho = H;
  const bool foco = GetFocus() == velho;
  // The old handle is unlinked first, so its messages stop reaching this peer, and Criar makes the
  // new window under the same peer and id.
  LigarPeer(velho, nullptr);
  H = nullptr;
  Criar();
  MemoAtrasado = false;  // made with the whole text
  if (H) {
    // Placed directly behind the old window; once the old one is destroyed, it holds the same
    // place among its siblings.
    SetWindowPos(H, velho, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (foco) SetFocus(H);
  }
  // The old window is destroyed last, after the new one has taken its place and its focus.
  DestroyWindow(velho);
}

// Handles what a parent receives about its children. It returns true with AResultado set when it
// has handled the message, and false to leave the message to the caller.
bool TratarMensagemDeFilho(HWND, UINT m, WPARAM w, LPARAM l, LRESULT& AResultado) {
  switch (m) {
    case WM_COMMAND: {
      HWND ctl = reinterpret_cast<HWND>(l);
      const WORD codigo = HIWORD(w);
      // Enter on a nested default button arrives by id only.
      TControle* c = ctl ? ControleDe(ctl) : ControlePorId(LOWORD(w));
      if (!c) return false;
      const TTipoControle t = c->Tipo();
      // Check boxes, too, are reported as clicks; their mark changes only when the object sends
      // Marcado back.
      if ((t == TTipoControle::Botao || t == TTipoControle::Marcacao) && codigo == BN_CLICKED) {
        app::ExecutarProtegido([c] { c->Clicar(); });
        AResultado = 0;
        return true;
      }
      // EN_CHANGE is taken only with a handle, and the text is read before the handler runs;
      // changes the kit makes itself are skipped by DefinindoTexto.
      if ((t == TTipoControle::Edicao || t == TTipoControle::Memo) && codigo == EN_CHANGE && ctl) {
        TPeerWin32* p = PeerDe(ctl);
        if (p && !p->DefinindoTexto) {
          const std::string texto = TextoDe(ctl);
          app::ExecutarProtegido([&] {
            if (t == TTipoControle::Edicao)
              static_cast<TEdicao*>(c)->TextoEditado(texto);
            else
              static_cast<TMemo*>(c)->TextoEditado(texto);
          });
        }
        AResultado = 0;
        return true;
      }
      return false;
    }
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const NMHDR*>(l);
      TControle* c = ControleDe(n->hwndFrom);
      if (!c || c->Tipo() != TTipoControle::Paginas || n->code != TCN_SELCHANGE) return false;
      // The page at the strip's new selection index is activated.
      const int i = static_cast<int>(SendMessageW(n->hwndFrom, TCM_GETCURSEL, 0, 0));
      app::ExecutarProtegido([c, i] { static_cast<TPaginas*>(c)->AtivarPagina(i); });
      AResultado = 0;
      return true;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      TControle* c = ControleDe(reinterpret_cast<HWND>(l));
      if (!c) return false;
      HDC dc = reinterpret_cast<HDC>(w);
      // A push button's corners show what lies behind it.
      const COLORREF fundo = c->Tipo() == TTipoControle::Botao ? CorAtras(*c) : CorFundo(*c);
      // The returned brush paints the background behind the text and the rest of the control.
      SetTextColor(dc, CorGdi(c->Fonte().Cor));
      SetBkColor(dc, fundo);
      AResultado = reinterpret_cast<LRESULT>(PincelGdi(fundo));
      return true;
    }
    case WM_SETCURSOR: {
      TControle* c = ControleDe(reinterpret_cast<HWND>(w));
      // Only the client area of a control with the hand cursor is handled; anything else gets the
      // default cursor.
      if (LOWORD(l) != HTCLIENT || !c || c->Cursor() != TCursor::Mao) return false;
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      AResultado = TRUE;
      return true;
    }
    default:
      return false;
  }
}

// Turns a scroll-bar action into a new logical position for the scroll box.
void TratarRolagem(TPeerWin32& P, bool AVertical, WORD ACodigo) {
  auto& r = static_cast<TRolagem&>(P.C);
  const int barra = AVertical ? SB_VERT : SB_HORZ;
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  GetScrollInfo(P.H, barra, &si);
  const int dpi = P.Dpi();
  int pos = si.nPos;
  // A line step is 16 logical units scaled to the DPI; a page step is nPage, the visible extent.
  const int linha = Escalar(16, dpi);
  switch (ACodigo) {
    case SB_LINEUP:
      pos -= linha;
      break;
    case SB_LINEDOWN:
      pos += linha;
      break;
    case SB_PAGEUP:
      pos -= static_cast<int>(si.nPage);
      break;
    case SB_PAGEDOWN:
      pos += static_cast<int>(si.nPage);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      // nTrackPos follows the thumb while it is dragged, where nPos would still hold the old
      // place.
      pos = si.nTrackPos;
      break;
    case SB_TOP:
      pos = 0;
      break;
    case SB_BOTTOM:
      pos = si.nMax;
      break;
    default:
      // Codes not listed, such as SB_ENDSCROLL, change nothing.
      return;
  }
  // Negative results are clamped to 0: from nPos 100, SB_PAGEUP with nPage 300 gives -200 and
  // lands at 0. The upper end is left to DefinirPosicaoVertical or DefinirPosicaoHorizontal.
  const int logico = Desescalar(std::max(0, pos), dpi);
  app::ExecutarProtegido([&] {
    if (AVertical)
      r.DefinirPosicaoVertical(logico);
    else
      r.DefinirPosicaoHorizontal(logico);
  });
}

}  // namespace ui::w32

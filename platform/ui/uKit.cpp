// The UI kit's objects: state, ownership and event delivery, common to both backends.
#include "platform/ui/uKit.h"

#include "platform/ui/uEspera.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>

#include "platform/uRelogio.h"
#include "platform/uTexto.h"
#include "platform/ui/uKitBackend.h"

namespace ui {

// ---------------------------------------------------------------- TControle

TControle::TControle(TControle* APai, TTipoControle ATipo) : FTipo(ATipo), FPai(APai) {
  // A new child is added last to its parent's list and starts with the parent's font.
  if (FPai) {
    FPai->FFilhos.push_back(this);
    FFonte = FPai->FFonte;
  }
  // Windows start hidden; every other kind keeps the field's default.
  if (ATipo == TTipoControle::Janela) FVisivel = false;
}

// FDestruindo is set first, so a control destroyed during this teardown leaves this list alone.
TControle::~TControle() {
  FDestruindo = true;
  // Children go first, newest first, so that no child outlives its native parent.
  while (!FFilhos.empty()) {
    TControle* filho = FFilhos.back();
    FFilhos.pop_back();
    // Clearing the child's back link first keeps its destructor from searching this list, which
    // the child has already left.
    filho->FPai = nullptr;
    delete filho;
  }
  // The native peer is released after every child's peer and before the control leaves its
  // parent's list.
  FPeer.reset();
  if (FPai && !FPai->FDestruindo) {
    auto& irmaos = FPai->FFilhos;
    // A control deleted on its own leaves its parent's list, so the parent will not delete it a
    // second time.
    irmaos.erase(std::remove(irmaos.begin(), irmaos.end(), this), irmaos.end());
  }
}

// Until this runs, Notificar does nothing. State set earlier, such as a colour, reaches the
// backend only when the peer is built.
void TControle::CriarPeer() {
  FPeer = Backend().CriarPeer(*this);
}

// Each setter stores its change first and then calls this; with no peer the change is only stored.
void TControle::Notificar(TPropriedade AQue) {
  if (FPeer) FPeer->Sincronizar(AQue);
}

// Moves the control to the end of the new parent's list. A null parent detaches it, and no parent
// then owns or deletes it.
void TControle::MudarPai(TControle* ANovoPai) {
  if (ANovoPai == FPai) return;
  if (FPai) {
    auto& irmaos = FPai->FFilhos;
    irmaos.erase(std::remove(irmaos.begin(), irmaos.end(), this), irmaos.end());
  }
  FPai = ANovoPai;
  if (FPai) FPai->FFilhos.push_back(this);
  Notificar(TPropriedade::Pai);
}

void TControle::DefinirLimites(int ALeft, int ATop, int AWidth, int AHeight) {
  // Negative sizes are clamped to zero. An unchanged rectangle returns before any notification or
  // child layout.
  const TRetangulo novo{ALeft, ATop, std::max(0, AWidth), std::max(0, AHeight)};
  if (novo == FLimites) return;
  FLimites = novo;
  Notificar(TPropriedade::Limites);
  // Children docked to the top follow the parent's width, pages their control's size.
  for (TControle* f : FFilhos)
    if (auto* p = dynamic_cast<TPainel*>(f); p && p->AlinhadoAoTopo())
      p->DefinirLimites(0, 0, ClientWidth(), p->Height());
  // A page set then gives every page the page area.
  if (FTipo == TTipoControle::Paginas) static_cast<TPaginas*>(this)->AjustarPaginas();
}

void TControle::DefinirTexto(const std::string& ATexto) {
  if (ATexto == FTexto) return;
  FTexto = ATexto;
  Notificar(TPropriedade::Texto);
}

void TControle::DefinirVisivel(bool AVisivel) {
  if (AVisivel == FVisivel) return;
  FVisivel = AVisivel;
  Notificar(TPropriedade::Visivel);
}

// True only when this control and every ancestor up to the root are visible.
bool TControle::Mostrando() const {
  for (const TControle* c = this; c; c = c->FPai)
    if (!c->FVisivel) return false;
  return true;
}

void TControle::DefinirHabilitado(bool AHabilitado) {
  if (AHabilitado == FHabilitado) return;
  FHabilitado = AHabilitado;
  Notificar(TPropriedade::Habilitado);
}

void TControle::DefinirFonte(const TFonte& AFonte) {
  if (AFonte == FFonte) return;
  FFonte = AFonte;
  Notificar(TPropriedade::Fonte);
  if (auto* r = dynamic_cast<TRotulo*>(this); r && r->AutoTamanho()) r->AjustarTamanho();
}

void TControle::DefinirCor(TCor ACor) {
  if (ACor == FCor) return;
  FCor = ACor;
  Notificar(TPropriedade::Cor);
}

void TControle::DefinirCursor(TCursor ACursor) {
  if (ACursor == FCursor) return;
  FCursor = ACursor;
  Notificar(TPropriedade::Cursor);
}

void TControle::TrazerParaFrente() {
  if (FPai) {
    auto& irmaos = FPai->FFilhos;
    irmaos.erase(std::remove(irmaos.begin(), irmaos.end(), this), irmaos.end());
    irmaos.push_back(this);
  }
  Notificar(TPropriedade::Ordem);
}

void TControle::Clicar() {
  // A click is ignored when the control is disabled, hidden, or has a hidden ancestor.
  if (!Mostrando() || !FHabilitado) return;
  if (AoClicar) AoClicar();
}

void TControle::DuploClicar() {
  if (!Mostrando() || !FHabilitado) return;
  if (AoDuploClique) AoDuploClique();
}

bool TControle::RodarMouse(int ADelta, bool ACtrl) {
  // With no handler, the wheel counts as not handled.
  return AoRodarMouse ? AoRodarMouse(ADelta, ACtrl) : false;
}

// Adds each level's Left and Top up to the first window. The window adds its own position plus the
// offset of its client area, and the walk stops there.
TPonto TControle::OrigemNaTela() const {
  TPonto p;
  for (const TControle* c = this; c; c = c->FPai) {
    if (c->FTipo == TTipoControle::Janela) {
      const TTamanho ext = Backend().TamanhoExterno(static_cast<const TJanela&>(*c));
      // The client area sits inside the frame: side borders equal, the rest on top.
      const int borda = (ext.Largura - c->ClientWidth()) / 2;
      p.X += c->Left() + borda;
      p.Y += c->Top() + (ext.Altura - c->ClientHeight() - borda);
      break;
    }
    if (c->FTipo == TTipoControle::Rolagem) {
      // Children of a scroll box sit inside its border and move with its content.
      const auto* r = static_cast<const TRolagem*>(c);
      // The border is 2 pixels on each side, half of the 4 that ClientWidth takes off.
      const int b = r->BordaSimples() ? 2 : 0;
      p.X += b - r->PosicaoHorizontal();
      p.Y += b - r->PosicaoVertical();
    }
    p.X += c->Left();
    p.Y += c->Top();
  }
  return p;
}

// ---------------------------------------------------------------- controls

TPainel::TPainel(TControle* APai) : TControle(APai, TTipoControle::Painel) {
  CriarPeer();
}

// Sets the flag that DefinirLimites checks to keep this panel as wide as its parent's client area.
// Only the height given here is kept.
void TPainel::AlinharAoTopo(int AAltura) {
  FTopo = true;
  DefinirLimites(0, 0, Pai() ? Pai()->ClientWidth() : Width(), AAltura);
}

void TPainel::DefinirBordaSimples(bool A) {
  if (A == FBorda) return;
  FBorda = A;
  Notificar(TPropriedade::Estilo);
}

TRotulo::TRotulo(TControle* APai) : TControle(APai, TTipoControle::Rotulo) {
  CriarPeer();
}

void TRotulo::DefinirAlinhamento(TAlinhamento A) {
  if (A == FAlinhamento) return;
  FAlinhamento = A;
  Notificar(TPropriedade::Estilo);
}

// Turning auto size on measures at once; turning it off keeps the current size.
void TRotulo::DefinirAutoTamanho(bool A) {
  FAuto = A;
  if (FAuto) AjustarTamanho();
}

void TRotulo::DefinirQuebraLinha(bool A) {
  if (A == FQuebra) return;
  FQuebra = A;
  Notificar(TPropriedade::Estilo);
}

void TRotulo::DefinirTransparente(bool A) {
  if (A == FTransparente) return;
  FTransparente = A;
  Notificar(TPropriedade::Estilo);
}

void TRotulo::DefinirTexto(const std::string& ATexto) {
  TControle::DefinirTexto(ATexto);
  if (FAuto) AjustarTamanho();
}

// Sizes the label to its text measured in its current font. While auto size is on, text and font
// changes repeat this.
void TRotulo::AjustarTamanho() {
  const TTamanho t = app::MedirTexto(Fonte(), Texto());
  DefinirTamanho(t.Largura, t.Altura);
}

TBotao::TBotao(TControle* APai) : TControle(APai, TTipoControle::Botao) {
  CriarPeer();
}

void TBotao::DefinirPadrao(bool A) {
  if (A == FPadrao) return;
  FPadrao = A;
  Notificar(TPropriedade::Estilo);
}

TEdicao::TEdicao(TControle* APai) : TControle(APai, TTipoControle::Edicao) {
  DefinirCor(kCorBranco);
  CriarPeer();
}

void TEdicao::DefinirCaractereSenha(char C) {
  if (C == FSenha) return;
  FSenha = C;
  Notificar(TPropriedade::Estilo);
}

void TEdicao::DefinirSomenteDigitos(bool A) {
  if (A == FDigitos) return;
  FDigitos = A;
  Notificar(TPropriedade::Estilo);
}

// Acts as typed input. With digits only on, every character outside 0-9 is dropped, so "12a3"
// becomes "123". AoMudar runs even when the stored text is unchanged.
void TEdicao::Digitar(const std::string& ATexto) {
  std::string t = ATexto;
  if (FDigitos)
    t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c < '0' || c > '9'; }), t.end());
  DefinirTexto(t);
  if (AoMudar) AoMudar();
}

// Text that only repeats what is already stored is ignored. Unlike Digitar, no digit filter
// applies, and AoMudar runs only on a real change.
void TEdicao::TextoEditado(const std::string& ATexto) {
  // Mirror only: the native control already shows it.
  if (ATexto == Texto()) return;
  TControle::DefinirTexto(ATexto);
  if (AoMudar) AoMudar();
}

TMemo::TMemo(TControle* APai) : TControle(APai, TTipoControle::Memo) {
  DefinirCor(kCorBranco);
  CriarPeer();
}

// Rebuilds the whole text, joining lines with CRLF, so {"a","b"} becomes "a\r\nb". It then stores
// the change record and tells the peer. DefinirLinhas passes an empty record; insert and delete
// pass the line involved.
void TMemo::Juntar(TMudanca AMudanca) {
  std::string t;
  for (size_t i = 0; i < FLinhas.size(); ++i) {
    if (i) t += "\r\n";
    t += FLinhas[i];
  }
  GuardarTexto(std::move(t));
  FMudanca = std::move(AMudanca);
  Notificar(TPropriedade::Conteudo);
}

void TMemo::DefinirLinhas(std::vector<std::string> ALinhas) {
  FLinhas = std::move(ALinhas);
  Juntar({});
}

void TMemo::InserirLinha(size_t AIndice, const std::string& ALinha) {
  // An index past the end appends the line.
  AIndice = std::min(AIndice, FLinhas.size());
  FLinhas.insert(FLinhas.begin() + static_cast<std::ptrdiff_t>(AIndice), ALinha);
  Juntar({TMudanca::TTipo::Inserida, AIndice, {}});
}

void TMemo::ApagarLinha(size_t AIndice) {
  // An index out of range does nothing. The removed text goes into the change record.
  if (AIndice >= FLinhas.size()) return;
  std::string apagada = std::move(FLinhas[AIndice]);
  FLinhas.erase(FLinhas.begin() + static_cast<std::ptrdiff_t>(AIndice));
  Juntar({TMudanca::TTipo::Apagada, AIndice, std::move(apagada)});
}

void TMemo::DefinirTexto(const std::string& ATexto) {
  DefinirLinhas(DividirLinhas(ATexto));
}

// An edit from the native control: the lines are split again from its text and the change record
// is cleared.
void TMemo::TextoEditado(const std::string& ATexto) {
  FLinhas = DividirLinhas(ATexto);
  FMudanca = {};
  TControle::DefinirTexto(ATexto);
}

std::vector<std::string> TMemo::LinhasVisuais() const {
  return Backend().LinhasVisuais(*this);
}

void TMemo::DefinirSomenteLeitura(bool A) {
  if (A == FLeitura) return;
  FLeitura = A;
  Notificar(TPropriedade::Estilo);
}
void TMemo::DefinirSemBorda(bool A) {
  if (A == FSemBorda) return;
  FSemBorda = A;
  Notificar(TPropriedade::Estilo);
}
void TMemo::DefinirBarraVertical(bool A) {
  if (A == FBarra) return;
  FBarra = A;
  Notificar(TPropriedade::Estilo);
}
void TMemo::DefinirQuebraLinha(bool A) {
  if (A == FQuebra) return;
  FQuebra = A;
  Notificar(TPropriedade::Estilo);
}

TMarcacao::TMarcacao(TControle* APai) : TControle(APai, TTipoControle::Marcacao) {
  DefinirCor(kCorDoPai);
  CriarPeer();
}

void TMarcacao::DefinirMarcado(bool A) {
  if (A == FMarcado) return;
  FMarcado = A;
  Notificar(TPropriedade::Marcado);
}

void TMarcacao::Clicar() {
  if (!Mostrando() || !Habilitado()) return;
  // The check state flips before AoClicar runs, so the handler sees the new state.
  DefinirMarcado(!FMarcado);
  if (AoClicar) AoClicar();
}

TImagem::TImagem(TControle* APai) : TControle(APai, TTipoControle::Imagem) {
  DefinirCor(kCorDoPai);
  CriarPeer();
}

void TImagem::DefinirImagem(TBitmapPtr AImagem) {
  FImagem = std::move(AImagem);
  Notificar(TPropriedade::Conteudo);
}

void TImagem::DefinirModo(bool AProporcional, bool ACentralizado, bool AEsticado, bool AOpaco) {
  FProporcional = AProporcional;
  FCentralizado = ACentralizado;
  FEsticado = AEsticado;
  FOpaco = AOpaco;
  Notificar(TPropriedade::Estilo);
}

// Returns where the image is drawn, relative to the control. Example: a 200x100 image,
// proportional and centred, in a 100x100 control scales by 0.5 to 100x50 at 0, 25.
TRetangulo TImagem::AreaDesenhada() const {
  if (!TemImagem()) return {};
  const int iw = FImagem->Largura, ih = FImagem->Altura;
  int w = iw, h = ih;
  // Proportional alone only shrinks an image that overflows. Stretching with proportion also
  // enlarges it to fit, and stretching alone fills the control.
  if (FEsticado || (FProporcional && (iw > Width() || ih > Height()))) {
    if (FProporcional) {
      const double s =
          std::min(static_cast<double>(Width()) / iw, static_cast<double>(Height()) / ih);
      w = static_cast<int>(std::lround(iw * s));
      h = static_cast<int>(std::lround(ih * s));
    } else {
      w = Width();
      h = Height();
    }
  }
  int l = 0, t = 0;
  if (FCentralizado) {
    l = (Width() - w) / 2;
    t = (Height() - h) / 2;
  }
  return {l, t, w, h};
}

TRolagem::TRolagem(TControle* APai) : TControle(APai, TTipoControle::Rolagem) {
  CriarPeer();
}

void TRolagem::DefinirBordaSimples(bool A) {
  if (A == FBorda) return;
  FBorda = A;
  Notificar(TPropriedade::Estilo);
}

int TRolagem::ClientWidth() const {
  // A single border takes 2 pixels on each side.
  return std::max(0, Width() - (FBorda ? 4 : 0));
}
int TRolagem::ClientHeight() const {
  return std::max(0, Height() - (FBorda ? 4 : 0));
}

// The vertical range is the larger of the set content height and the lowest bottom edge of any
// visible child. The horizontal range has no such minimum.
int TRolagem::FaixaVertical() const {
  int m = FAlturaConteudo;
  for (const TControle* f : Filhos())
    if (f->Visivel()) m = std::max(m, f->Top() + f->Height());
  return m;
}

int TRolagem::FaixaHorizontal() const {
  int m = 0;
  for (const TControle* f : Filhos())
    if (f->Visivel()) m = std::max(m, f->Left() + f->Width());
  return m;
}

// Example: client area 200x200, bars 17, content 190 wide and 300 tall. The vertical bar is
// needed; then 190 > 183 adds the horizontal bar too.
void TRolagem::Barras(bool& AVertical, bool& AHorizontal) const {
  const TTamanho barra = Backend().TamanhoBarrasRolagem(*this);
  const int fv = FaixaVertical(), fh = FaixaHorizontal();
  AVertical = fv > ClientHeight();
  AHorizontal = fh > ClientWidth();
  // Twice: the second bar may take the room the first one still had.
  for (int i = 0; i < 2; ++i) {
    if (AVertical) AHorizontal = AHorizontal || fh > ClientWidth() - barra.Largura;
    if (AHorizontal) AVertical = AVertical || fv > ClientHeight() - barra.Altura;
  }
}

bool TRolagem::BarraVerticalVisivel() const {
  bool v = false, h = false;
  Barras(v, h);
  return v;
}

bool TRolagem::BarraHorizontalVisivel() const {
  bool v = false, h = false;
  Barras(v, h);
  return h;
}

int TRolagem::LarguraVisivel() const {
  return std::max(
      0,
      ClientWidth() - (BarraVerticalVisivel() ? Backend().TamanhoBarrasRolagem(*this).Largura : 0));
}

int TRolagem::AlturaVisivel() const {
  return std::max(
      0, ClientHeight() -
             (BarraHorizontalVisivel() ? Backend().TamanhoBarrasRolagem(*this).Altura : 0));
}

void TRolagem::DefinirPosicaoVertical(int A) {
  // Example: range 500 and visible height 200 clamp any position into 0..300. A position that
  // stays the same sends no notice and does not run AoRolar.
  A = std::clamp(A, 0, std::max(0, FaixaVertical() - AlturaVisivel()));
  if (A == FPosV) return;
  FPosV = A;
  Notificar(TPropriedade::Rolagem);
  if (AoRolar) AoRolar();
}

void TRolagem::DefinirPosicaoHorizontal(int A) {
  A = std::clamp(A, 0, std::max(0, FaixaHorizontal() - LarguraVisivel()));
  if (A == FPosH) return;
  FPosH = A;
  Notificar(TPropriedade::Rolagem);
  if (AoRolar) AoRolar();
}

void TRolagem::DefinirAlturaConteudo(int A) {
  A = std::max(0, A);
  if (A == FAlturaConteudo) return;
  FAlturaConteudo = A;
  // The bars follow, as after a change of the children.
  Notificar(TPropriedade::Limites);
  // Setting the current position again clamps it into the new range, for instance after the
  // content shrinks.
  DefinirPosicaoVertical(FPosV);
}

TPaginas::TPaginas(TControle* APai) : TControle(APai, TTipoControle::Paginas) {
  CriarPeer();
}

// Each page is a child and is deleted with this control; FPaginas only indexes them. A page is
// shown only if its index equals FAtiva.
TPagina* TPaginas::NovaPagina(const std::string& ALegenda) {
  auto* p = new TPagina(this, ALegenda);
  FPaginas.push_back(p);
  p->DefinirVisivel(static_cast<int>(FPaginas.size()) - 1 == FAtiva);
  Notificar(TPropriedade::Conteudo);
  return p;
}

void TPaginas::AtivarPagina(int AIndice) {
  // An index out of range is ignored. AoMudarPagina runs even when the same page is activated
  // again.
  if (AIndice < 0 || AIndice >= static_cast<int>(FPaginas.size())) return;
  FAtiva = AIndice;
  for (size_t i = 0; i < FPaginas.size(); ++i)
    FPaginas[i]->DefinirVisivel(static_cast<int>(i) == FAtiva);
  Notificar(TPropriedade::Conteudo);
  if (AoMudarPagina) AoMudarPagina();
}

TRetangulo TPaginas::AreaPaginas() const {
  return Backend().AreaPaginas(*this);
}

void TPaginas::AjustarPaginas() {
  const TRetangulo a = AreaPaginas();
  for (TPagina* p : FPaginas) p->DefinirLimites(a.Left, a.Top, a.Width, a.Height);
}

TPagina::TPagina(TPaginas* APai, const std::string& ALegenda)
    : TControle(APai, TTipoControle::Pagina) {
  // Calls the base setter directly; the page's bounds come from the page area before the peer is
  // built.
  TControle::DefinirTexto(ALegenda);
  const TRetangulo a = APai->AreaPaginas();
  DefinirLimites(a.Left, a.Top, a.Width, a.Height);
  DefinirCor(kCorBranco);
  CriarPeer();
}

int TPagina::ClientWidth() const {
  // A page has no border, so its client area is its whole size.
  return Width();
}
int TPagina::ClientHeight() const {
  return Height();
}

// ---------------------------------------------------------------- TJanela

TJanela::TJanela() : TControle(nullptr, TTipoControle::Janela) {
  DefinirCor(kCorBranco);
  CriarPeer();
}

TJanela::~TJanela() = default;

// Stores the client size and asks the backend for the outer size around it. A style change runs
// this again, since the frame may change.
void TJanela::DefinirTamanhoCliente(int AWidth, int AHeight) {
  FClienteW = std::max(0, AWidth);
  FClienteH = std::max(0, AHeight);
  const TTamanho ext = Backend().TamanhoExterno(*this);
  DefinirLimites(Left(), Top(), ext.Largura, ext.Altura);
}

void TJanela::DefinirEstilo(const TEstiloJanela& AEstilo) {
  if (AEstilo == FEstilo) return;
  FEstilo = AEstilo;
  Notificar(TPropriedade::Estilo);
  DefinirTamanhoCliente(FClienteW, FClienteH);
}

void TJanela::Centralizar() {
  const TRetangulo a = app::AreaDeTrabalho();
  // Example: work area 0, 0, 1920, 1040 and an 800x600 window place it at 560, 220.
  DefinirPosicao(a.Left + (a.Width - Width()) / 2, a.Top + (a.Height - Height()) / 2);
}

void TJanela::Mostrar() {
  FFechada = false;
  DefinirVisivel(true);
}

void TJanela::Ocultar() {
  DefinirVisivel(false);
}

void TJanela::DefinirEstado(TEstadoJanela AEstado) {
  if (AEstado == FEstado) return;
  FEstado = AEstado;
  Notificar(TPropriedade::Estilo);
}

void TJanela::TrazerAoTopo() {
  Backend().AcaoJanela(*this, TAcaoJanela::TrazerAoTopo);
}
void TJanela::PrimeiroPlano() {
  Backend().AcaoJanela(*this, TAcaoJanela::PrimeiroPlano);
}

bool TJanela::NaTela() const {
  return Backend().JanelaNaTela(*this);
}

bool TJanela::Fechar() {
  // A consulting handler that returns false cancels the close and changes nothing. Otherwise the
  // window is marked closed before it is hidden, which ends the loop in ExibirModal.
  if (AoConsultarFechamento && !AoConsultarFechamento()) return false;
  FFechada = true;
  Ocultar();
  if (AoFechar) AoFechar();
  return true;
}

void TJanela::EncerrarSessao() noexcept {
  // Pending session actions run first, then AoFimSessao. Exceptions are reported rather than
  // thrown, so Terminar is always reached.
  TAcaoFimSessao::ExecutarPendentes();
  try {
    if (AoFimSessao) AoFimSessao();
  } catch (const std::exception& e) {
    app::RelatarFalha(e.what());
  } catch (...) {
    app::RelatarFalha("Erro desconhecido no fim da sessao.");
  }
  app::Terminar();
}

namespace {
std::vector<TAcaoFimSessao*>& AcoesFimSessao() {
  static std::vector<TAcaoFimSessao*> GAcoes;
  return GAcoes;
}
}  // namespace

// Registers itself on construction. Destroying the action first removes it, so only actions still
// alive run.
TAcaoFimSessao::TAcaoFimSessao(std::function<void()> AAcao) : FAcao(std::move(AAcao)) {
  AcoesFimSessao().push_back(this);
}

TAcaoFimSessao::~TAcaoFimSessao() {
  auto& a = AcoesFimSessao();
  a.erase(std::remove(a.begin(), a.end(), this), a.end());
}

void TAcaoFimSessao::ExecutarPendentes() noexcept {
  // Taken out before it runs: an action that waits or ends another cannot
  // run twice, nor run one that is gone.
  auto& a = AcoesFimSessao();
  while (!a.empty()) {
    TAcaoFimSessao* acao = a.front();
    a.erase(a.begin());
    acao->FExecutada = true;
    try {
      // A failing action is reported and the rest still run.
      if (acao->FAcao) acao->FAcao();
    } catch (const std::exception& e) {
      app::RelatarFalha(e.what());
    } catch (...) {
      app::RelatarFalha("Erro desconhecido no fim da sessao.");
    }
  }
}

void TJanela::ExibirModal() {
  Backend().ExibirModal(*this);
}

bool TJanela::EntregarMensagem(uint32_t AMsg, uintptr_t AWParam, intptr_t ALParam) {
  return AoMensagem ? AoMensagem(AMsg, AWParam, ALParam) : false;
}

// A size reported by the native side. Unlike DefinirTamanhoCliente it does not clamp, and it runs
// AoRedimensionar.
void TJanela::TamanhoMudou(int AClienteW, int AClienteH) {
  FClienteW = AClienteW;
  FClienteH = AClienteH;
  const TTamanho ext = Backend().TamanhoExterno(*this);
  DefinirLimites(Left(), Top(), ext.Largura, ext.Altura);
  if (AoRedimensionar) AoRedimensionar();
}

void TJanela::EstadoMudou(TEstadoJanela AEstado) {
  // The new state is stored without notifying the peer, since the state was reported from there.
  FEstado = AEstado;
  if (AoRedimensionar) AoRedimensionar();
}

void TJanela::PosicaoMudou(int ALeft, int ATop) {
  DefinirPosicao(ALeft, ATop);
}

void TJanela::MostrarNoTopoSemAtivar() {
  Backend().AcaoJanela(*this, TAcaoJanela::TopoSemAtivar);
}
void TJanela::Piscar() {
  Backend().AcaoJanela(*this, TAcaoJanela::Piscar);
}
void TJanela::Repintar() {
  Backend().AcaoJanela(*this, TAcaoJanela::Repintar);
}

void TJanela::Pintar(TCanvas& ACanvas) {
  if (AoPintar) {
    AoPintar(ACanvas);
    return;
  }
  // With no paint handler, the client area is filled with the window's colour.
  ACanvas.Preencher({0, 0, ClientWidth(), ClientHeight()}, Cor());
}

void TJanela::EntregarMouse(const TEventoMouse& AEvento) {
  if (AoMouse) AoMouse(AEvento);
}

void TJanela::DefinirRegiao(TRegiao ARegiao) {
  if (ARegiao == FRegiao) return;
  FRegiao = std::move(ARegiao);
  Notificar(TPropriedade::Regiao);
}

// ---------------------------------------------------------------- canvas, region

bool TRegiao::Contem(TPonto P) const {
  // An empty region contains every point. Left and top edges are inside, right and bottom edges
  // outside.
  if (Vazia()) return true;
  for (const TRetangulo& r : Retangulos)
    if (P.X >= r.Left && P.X < r.Right() && P.Y >= r.Top && P.Y < r.Bottom()) return true;
  for (const TArredondado& a : Arredondados)
    if (P.X >= a.L && P.X < a.R && P.Y >= a.T && P.Y < a.B) return true;
  return false;
}

void TCanvasGravador::Preencher(const TRetangulo& ARet, TCor ACor) {
  TComandoPintura c;
  c.Tipo = TComandoPintura::TTipo::Preencher;
  c.Ret = ARet;
  c.Pincel = ACor;
  Comandos.push_back(std::move(c));
}

void TCanvasGravador::RetanguloArredondado(int AL, int AT, int AR, int AB, int AE, TCor APincel,
                                           TCor ACaneta, int ALargura) {
  TComandoPintura c;
  c.Tipo = TComandoPintura::TTipo::RetanguloArredondado;
  // Stored as left, top, width and height: AL 10 and AR 30 give width 20.
  c.Ret = {AL, AT, AR - AL, AB - AT};
  c.E = AE;
  c.Pincel = APincel;
  c.Caneta = ACaneta;
  c.Largura = ALargura;
  Comandos.push_back(std::move(c));
}

void TCanvasGravador::Elipse(int AL, int AT, int AR, int AB, TCor APincel, TCor ACaneta,
                             int ALargura) {
  TComandoPintura c;
  c.Tipo = TComandoPintura::TTipo::Elipse;
  c.Ret = {AL, AT, AR - AL, AB - AT};
  c.Pincel = APincel;
  c.Caneta = ACaneta;
  c.Largura = ALargura;
  Comandos.push_back(std::move(c));
}

void TCanvasGravador::Poligono(const std::vector<TPonto>& APontos, TCor APincel, TCor ACaneta,
                               int ALargura) {
  TComandoPintura c;
  c.Tipo = TComandoPintura::TTipo::Poligono;
  c.Pontos = APontos;
  c.Pincel = APincel;
  c.Caneta = ACaneta;
  c.Largura = ALargura;
  Comandos.push_back(std::move(c));
}

void TCanvasGravador::Texto(int AX, int AY, const std::string& ATexto, const TFonte& AFonte) {
  TComandoPintura c;
  c.Tipo = TComandoPintura::TTipo::Texto;
  c.Ret = {AX, AY, 0, 0};
  c.Texto = ATexto;
  c.Fonte = AFonte;
  Comandos.push_back(std::move(c));
}

void TCanvasGravador::TextoNoRetangulo(const TRetangulo& ARet, const std::string& ATexto,
                                       const TFonte& AFonte, uint32_t AFormato) {
  TComandoPintura c;
  c.Tipo = TComandoPintura::TTipo::TextoNoRetangulo;
  c.Ret = ARet;
  c.Texto = ATexto;
  c.Fonte = AFonte;
  c.Formato = AFormato;
  Comandos.push_back(std::move(c));
}

TTamanho TCanvasGravador::MedirTexto(const TFonte& AFonte, const std::string& ATexto) {
  return app::MedirTexto(AFonte, ATexto);
}

void TCanvasGravador::Imagem(const TBitmap& AImagem, const TRetangulo& ADestino) {
  TComandoPintura c;
  c.Tipo = TComandoPintura::TTipo::Imagem;
  c.Ret = ADestino;
  c.Ret.Width = ADestino.Width;
  // Only the bitmap's size is recorded, as text such as "64x32", not its pixels.
  c.Texto = std::to_string(AImagem.Largura) + "x" + std::to_string(AImagem.Altura);
  Comandos.push_back(std::move(c));
}

// ---------------------------------------------------------------- timer, menu

TTemporizador::TTemporizador() {
  // The backend hears of each timer at creation, at each change and at destruction.
  Backend().TemporizadorMudou(*this);
}
TTemporizador::~TTemporizador() {
  Backend().TemporizadorDestruido(*this);
}

void TTemporizador::DefinirIntervalo(uint32_t AMilissegundos) {
  FIntervalo = AMilissegundos;
  Backend().TemporizadorMudou(*this);
}

void TTemporizador::DefinirHabilitado(bool A) {
  if (A == FHabilitado) return;
  FHabilitado = A;
  Backend().TemporizadorMudou(*this);
}

void TTemporizador::Disparar() {
  // A firing while disabled is ignored.
  if (FHabilitado && AoDisparar) AoDisparar();
}

void TMenuPopup::Exibir(TJanela* ADono, TPonto APosicao) {
  Backend().ExibirMenu(*this, ADono, APosicao);
}

// ---------------------------------------------------------------- application

namespace app {

namespace {
std::string& TituloApp() {
  static std::string t;
  return t;
}
}  // namespace

void DefinirTitulo(const std::string& ATitulo) {
  TituloApp() = ATitulo;
}
const std::string& Titulo() {
  return TituloApp();
}
void ProcessarMensagens() {
  Backend().ProcessarMensagens();
}
bool AguardarMensagem(uint32_t AMilissegundos) {
  return Backend().AguardarMensagem(AMilissegundos);
}
void Executar() {
  Backend().Executar();
}
void Terminar() {
  Backend().Terminar();
}
bool Terminando() {
  return Backend().Terminando();
}

TResposta CaixaMensagem(TJanela* ADono, const std::string& ATexto, const std::string& ATitulo,
                        TTipoCaixa ATipo, TBotoesCaixa ABotoes) {
  return Backend().CaixaMensagem(ADono, ATexto, ATitulo, ATipo, ABotoes);
}

bool CaixaEntrada(const std::string& ATitulo, const std::string& APrompt, std::string& AValor) {
  return Backend().CaixaEntrada(ATitulo, APrompt, AValor);
}

void MostrarErro(const std::exception& E, TJanela* ADono) {
  CaixaMensagem(ADono, E.what(), Titulo(), TTipoCaixa::Erro, TBotoesCaixa::Ok);
}

// EEsperaAbandonada is swallowed silently. Any other std::exception is shown in an error box, and
// anything else as "Erro desconhecido.".
void ExecutarProtegido(const std::function<void()>& AAcao, TJanela* ADono) {
  try {
    AAcao();
  } catch (const EEsperaAbandonada&) {
    // The program is ending: a box now would only hold up the session.
  } catch (const std::exception& e) {
    MostrarErro(e, ADono);
  } catch (...) {
    MostrarErro(std::runtime_error("Erro desconhecido."), ADono);
  }
}

std::function<void(const std::string&)>& Relato() {
  static std::function<void(const std::string&)> r;
  return r;
}

namespace {
struct TFilaPostados {
  std::mutex Trava;
  std::deque<std::function<void()>> Acoes;
};
// Never destroyed: a worker thread may still post while the program ends.
TFilaPostados& Fila() {
  static TFilaPostados* f = new TFilaPostados;
  return *f;
}
}  // namespace

void Postar(std::function<void()> AAcao) {
  {
    // The action is queued under the lock; the backend is woken only after the lock is released.
    std::lock_guard<std::mutex> l(Fila().Trava);
    Fila().Acoes.push_back(std::move(AAcao));
  }
  Backend().Acordar();
}

void ExecutarPostados() {
  // Only what waits now: an action that posts again runs at a later pass.
  size_t n = 0;
  {
    std::lock_guard<std::mutex> l(Fila().Trava);
    n = Fila().Acoes.size();
  }
  // Each action is taken out under the lock but run outside it, so it can post again.
  // ExecutarProtegido shows any error in a box, and the remaining actions still run.
  for (; n > 0; --n) {
    std::function<void()> a;
    {
      std::lock_guard<std::mutex> l(Fila().Trava);
      if (Fila().Acoes.empty()) return;
      a = std::move(Fila().Acoes.front());
      Fila().Acoes.pop_front();
    }
    if (a) ExecutarProtegido(a);
  }
}

void DefinirRelatoDeFalhas(std::function<void(const std::string& ATexto)> ARelato) {
  Relato() = std::move(ARelato);
}

void RelatarFalha(const std::string& ATexto) noexcept {
  try {
    // With no relay set, the report goes nowhere.
    if (Relato()) Relato()(ATexto);
  } catch (...) {
    // A report that fails is lost; the caller goes on.
  }
}

TRetangulo AreaDeTrabalho() {
  return Backend().AreaDeTrabalho();
}
TEstadoJanela EstadoInicial() {
  return Backend().EstadoInicial();
}
TPonto PosicaoCursor() {
  return Backend().PosicaoCursor();
}
TTamanho MedirTexto(const TFonte& AFonte, const std::string& ATexto) {
  return Backend().MedirTexto(AFonte, ATexto);
}
uint32_t RegistrarMensagem(const std::string& ANome) {
  return Backend().RegistrarMensagem(ANome);
}

}  // namespace app

// Default modal loop: shows the window, then handles messages every 10 ms until it is closed or
// the program is ending. A close during message handling ends the loop without the sleep.
void TBackend::ExibirModal(TJanela& AJanela) {
  AJanela.Mostrar();
  while (!AJanela.Fechada() && !Terminando()) {
    ProcessarMensagens();
    if (AJanela.Fechada()) break;
    Relogio().Dormir(10);
  }
}

TTamanho TBackend::TamanhoBarrasRolagem(const TRolagem&) {
  // The default is 17 pixels for each bar, whatever the control.
  return {17, 17};
}

bool TBackend::JanelaNaTela(const TJanela& AJanela) {
  return AJanela.Visivel() && AJanela.Estado() != TEstadoJanela::Minimizada;
}

TRetangulo TBackend::AreaPaginas(const TPaginas& APaginas) {
  // Tab strip of 24 pixels and a 2-pixel frame, as the common control draws it at 96 DPI.
  return {4, 28, std::max(0, APaginas.Width() - 8), std::max(0, APaginas.Height() - 32)};
}

// Wraps each line to ALargura pixels, word by word; empty lines stay empty. Blanks after a word
// stay with it but are trimmed before measuring.
std::vector<std::string> QuebrarPorLargura(const TFonte& AFonte,
                                           const std::vector<std::string>& ALinhas, int ALargura) {
  std::vector<std::string> out;
  for (const std::string& linha : ALinhas) {
    if (linha.empty()) {
      out.emplace_back();
      continue;
    }
    std::string atual;
    size_t i = 0;
    while (i < linha.size()) {
      // Next word with the blanks that follow it.
      size_t j = i;
      while (j < linha.size() && linha[j] != ' ') ++j;
      while (j < linha.size() && linha[j] == ' ') ++j;
      std::string palavra = linha.substr(i, j - i);
      const std::string tentativa = atual + palavra;
      // The first word of a line is always taken, even when it is too wide.
      if (atual.empty() || app::MedirTexto(AFonte, AparaDireita(tentativa)).Largura <= ALargura) {
        atual = tentativa;
      } else {
        out.push_back(atual);
        atual = palavra;
      }
      // A word wider than the line is broken by characters.
      while (app::MedirTexto(AFonte, AparaDireita(atual)).Largura > ALargura &&
             ComprimentoUtf16(atual) > 1) {
        size_t n = ComprimentoUtf16(atual);
        // Longest prefix that fits, searched from the short end, so that a word of
        // 100,000 characters costs a line's worth of measurements, not its length.
        std::string parte = CortarUtf16(atual, 1);
        // Example: if prefixes of 1 to 5 UTF-16 units fit and 6 does not, the loop stops at 6 and
        // 5 units go out. A first unit too wide on its own still goes out alone.
        for (size_t k = 2; k < n; ++k) {
          std::string maior = CortarUtf16(atual, k);
          if (app::MedirTexto(AFonte, maior).Largura > ALargura) break;
          parte = std::move(maior);
        }
        if (parte.empty()) break;
        out.push_back(parte);
        // The rest of the word starts after the bytes of the piece and is tested again.
        atual = atual.substr(parte.size());
      }
      i = j;
    }
    out.push_back(atual);
  }
  return out;
}

}  // namespace ui

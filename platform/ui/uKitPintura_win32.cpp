// Win32 backend of the UI kit: fonts, brushes, colours and the painting of our own controls.
#include <windows.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

#include "platform/uPosseWin32.h"
#include "platform/uWin32Texto.h"
#include "platform/ui/uKitPixels.h"
#include "platform/ui/uKitPinturaWin32.h"

namespace ui::w32 {

namespace {

using TChaveFonte = std::tuple<std::string, int, bool, bool, int>;

// A picture whose scaled size holds no more pixels than this (16 MiB) is
// prepared whole, once per size, so that repaints and scrolling cost a copy;
// a larger one (a photo enlarged past the screen) only where it is painted.
constexpr int64_t kMaxPixelsPreparadaInteira = 4 * 1024 * 1024;

// A memory DC with a bitmap selected, released on every way out.
class TDcDaImagem {
 public:
  // The memory DC is made compatible with the target DC, and the bitmap is selected only when that
  // succeeded, so FAntigo stays null on failure.
  TDcDaImagem(HDC ADc, HBITMAP ABmp) : FDc(CreateCompatibleDC(ADc)) {
    if (FDc) FAntigo = SelectObject(FDc.get(), ABmp);
  }
  // Putting the previous object back before TPosseDc releases the DC leaves the bitmap unselected,
  // so its owner can still delete or reuse it.
  ~TDcDaImagem() {
    if (FAntigo) SelectObject(FDc.get(), FAntigo);
  }
  TDcDaImagem(const TDcDaImagem&) = delete;
  TDcDaImagem& operator=(const TDcDaImagem&) = delete;
  // Null when the DC could not be made or the selection failed, so callers test Dc() instead of
  // the constructor.
  HDC Dc() const { return FAntigo ? FDc.get() : nullptr; }

 private:
  TPosseDc FDc;
  HGDIOBJ FAntigo = nullptr;
};

// True only when ADentro lies wholly inside AFora, shared edges included; it tells whether the
// prepared DIB already covers the part now being painted.
bool ContemRegiao(const TRetangulo& AFora, const TRetangulo& ADentro) {
  return ADentro.Left >= AFora.Left && ADentro.Top >= AFora.Top &&
         ADentro.Right() <= AFora.Right() && ADentro.Bottom() <= AFora.Bottom();
}

// A 32-bit top-down DIB section; ABits receives its pixels.
TPosseGdi<HBITMAP> CriarDib(int ALargura, int AAltura, uint32_t*& ABits) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = ALargura;
  bi.bmiHeader.biHeight = -AAltura;  // rows top to bottom, as TBitmap keeps them
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // The handle is dropped when no bits came back, so a non-null result always comes with pixels to
  // write, and ABits is null on failure.
  TPosseGdi<HBITMAP> h(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bits) h.reset();
  ABits = static_cast<uint32_t*>(bits);
  return h;
}

// The four edges are scaled, not width and height, so two rectangles sharing an edge still meet
// exactly after MulDiv's rounding.
RECT Escalado(const TRetangulo& R, int ADpi) {
  return {Escalar(R.Left, ADpi), Escalar(R.Top, ADpi), Escalar(R.Right(), ADpi),
          Escalar(R.Bottom(), ADpi)};
}

// The peer's scaled DIB is reused while the same bitmap object, the same scaled size and a
// covering region are asked for; any other case rebuilds it before blending the visible part.
void PintarImagem(TPeerWin32& P, HDC ADc, const RECT& ARecorte) {
  auto& img = static_cast<TImagem&>(P.C);
  // The background goes down first so the picture's transparent pixels blend over it: its own
  // colour when opaque, the parent's otherwise.
  FillRect(ADc, &ARecorte, PincelGdi(img.Opaco() ? CorFundo(img) : CorAtras(img)));
  if (!img.TemImagem()) return;
  const RECT alvo = Escalado(img.AreaDesenhada(), P.Dpi());
  const int w = alvo.right - alvo.left, h = alvo.bottom - alvo.top;
  RECT visto{};
  // Nothing more to draw when the scaled target is empty or misses the clip rectangle.
  if (w <= 0 || h <= 0 || !IntersectRect(&visto, &alvo, &ARecorte)) return;
  // The part of the scaled picture that is painted, in its own pixels.
  const TRetangulo parte{visto.left - alvo.left, visto.top - alvo.top, visto.right - visto.left,
                         visto.bottom - visto.top};
  const TBitmap& bmp = *img.Imagem();
  if (!P.Dib || P.DibOrigem != &bmp || P.DibW != w || P.DibH != h ||
      !ContemRegiao(P.DibRegiao, parte)) {
    // Scaled with an area filter: AlphaBlend's own stretch drops pixels.
    P.LiberarImagem();
    // At 2048 x 2048 the product is 4,194,304, exactly the limit, so the whole picture is
    // prepared; at 2049 x 2048 only the visible part is.
    const TRetangulo regiao =
        static_cast<int64_t>(w) * h <= kMaxPixelsPreparadaInteira ? TRetangulo{0, 0, w, h} : parte;
    // Scaled straight into the DIB: 0xAARRGGBB in memory is B, G, R, A, the DIB's own order.
    uint32_t* bits = nullptr;
    // The old DIB was already released, so a failure here leaves nothing cached and the next paint
    // tries again.
    P.Dib = CriarDib(regiao.Width, regiao.Height, bits);
    if (!P.Dib) return;
    // A failed scale discards the new DIB, so a half-filled bitmap is never reused.
    if (!EscalarRegiao(bmp, w, h, regiao, bits)) {
      P.LiberarImagem();
      return;
    }
    // The cache key is recorded only after the pixels are complete.
    P.DibOrigem = &bmp;
    P.DibW = w;
    P.DibH = h;
    P.DibRegiao = regiao;
  }
  // Source offsets are relative to DibRegiao: with a whole prepared picture it starts at 0,0, so
  // parte is used as is.
  TDcDaImagem mem(ADc, P.Dib.get());
  if (!mem.Dc()) return;
  // AC_SRC_ALPHA makes AlphaBlend use each pixel's alpha; a constant alpha of 255 leaves it
  // unchanged.
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(ADc, visto.left, visto.top, parte.Width, parte.Height, mem.Dc(),
             parte.Left - P.DibRegiao.Left, parte.Top - P.DibRegiao.Top, parte.Width, parte.Height,
             bf);
}

void PintarRotulo(TPeerWin32& P, HDC ADc, const RECT& ACliente, const RECT& ARecorte) {
  auto& r = static_cast<TRotulo&>(P.C);
  FillRect(ADc, &ARecorte, PincelGdi(r.Transparente() ? CorAtras(r) : CorFundo(r)));
  // The label's font is selected for this call and the previous one put back at the end, so the DC
  // leaves as it came.
  HGDIOBJ antiga = SelectObject(ADc, FonteGdi(r.Fonte(), P.Dpi()));
  SetBkMode(ADc, TRANSPARENT);
  // A disabled label ignores its font colour and takes the system's grey text colour.
  SetTextColor(ADc, r.Habilitado() ? CorGdi(r.Fonte().Cor) : GetSysColor(COLOR_GRAYTEXT));
  UINT f = DT_NOPREFIX | DT_EXPANDTABS;
  if (r.Alinhamento() == TAlinhamento::Centro) f |= DT_CENTER;
  if (r.Alinhamento() == TAlinhamento::Direita) f |= DT_RIGHT;
  if (r.QuebraLinha()) f |= DT_WORDBREAK;
  const std::wstring t = ParaWide(r.Texto());
  // DrawTextW takes a non-const RECT, hence a copy of the const client rectangle.
  RECT rc = ACliente;
  DrawTextW(ADc, t.c_str(), static_cast<int>(t.size()), &rc, f);
  SelectObject(ADc, antiga);
}

// The kit's canvas over a DC: 96-DPI coordinates scaled by the window's DPI.
class TCanvasGdi final : public TCanvas {
 public:
  // The canvas neither owns nor releases the DC, so it must not outlive the paint it was made for.
  TCanvasGdi(HDC ADc, int ADpi) : FDc(ADc), FDpi(ADpi) {}

  void Preencher(const TRetangulo& R, TCor ACor) override {
    const RECT r = Escalado(R, FDpi);
    FillRect(FDc, &r, PincelGdi(CorGdi(ACor)));
  }

  // The corner size AE is scaled like the edges and used as both the width and the height of the
  // corner ellipse.
  void RetanguloArredondado(int AL, int AT, int AR, int AB, int AE, TCor APincel, TCor ACaneta,
                            int ALargura) override {
    TCaneta c(*this, APincel, ACaneta, ALargura);
    RoundRect(FDc, E(AL), E(AT), E(AR), E(AB), E(AE), E(AE));
  }

  void Elipse(int AL, int AT, int AR, int AB, TCor APincel, TCor ACaneta, int ALargura) override {
    TCaneta c(*this, APincel, ACaneta, ALargura);
    Ellipse(FDc, E(AL), E(AT), E(AR), E(AB));
  }

  void Poligono(const std::vector<TPonto>& APontos, TCor APincel, TCor ACaneta,
                int ALargura) override {
    // An empty point list draws nothing, and no pen or brush is selected.
    if (APontos.empty()) return;
    std::vector<POINT> pts;
    for (const TPonto& p : APontos) pts.push_back({E(p.X), E(p.Y)});
    TCaneta c(*this, APincel, ACaneta, ALargura);
    Polygon(FDc, pts.data(), static_cast<int>(pts.size()));
  }

  void Texto(int AX, int AY, const std::string& ATexto, const TFonte& AFonte) override {
    HGDIOBJ antiga = SelectObject(FDc, FonteGdi(AFonte, FDpi));
    SetBkMode(FDc, TRANSPARENT);
    SetTextColor(FDc, CorGdi(AFonte.Cor));
    const std::wstring w = ParaWide(ATexto);
    TextOutW(FDc, E(AX), E(AY), w.c_str(), static_cast<int>(w.size()));
    SelectObject(FDc, antiga);
  }

  void TextoNoRetangulo(const TRetangulo& R, const std::string& ATexto, const TFonte& AFonte,
                        uint32_t AFormato) override {
    HGDIOBJ antiga = SelectObject(FDc, FonteGdi(AFonte, FDpi));
    SetBkMode(FDc, TRANSPARENT);
    SetTextColor(FDc, CorGdi(AFonte.Cor));
    UINT f = DT_NOPREFIX;
    if (AFormato & kTextoLinhaUnica) f |= DT_SINGLELINE;
    if (AFormato & kTextoCentroVertical) f |= DT_VCENTER;
    if (AFormato & kTextoReticencias) f |= DT_END_ELLIPSIS;
    const std::wstring w = ParaWide(ATexto);
    RECT r = Escalado(R, FDpi);
    DrawTextW(FDc, w.c_str(), static_cast<int>(w.size()), &r, f);
    SelectObject(FDc, antiga);
  }

  // Measures through app::MedirTexto, which receives neither this DC nor FDpi.
  TTamanho MedirTexto(const TFonte& AFonte, const std::string& ATexto) override {
    return app::MedirTexto(AFonte, ATexto);
  }

  int Dpi() const override { return FDpi; }

  // Unlike PintarImagem, the whole image is scaled into a fresh DIB on every call and nothing is
  // cached.
  void Imagem(const TBitmap& AImagem, const TRetangulo& ADestino) override {
    const RECT alvo = Escalado(ADestino, FDpi);
    const int w = alvo.right - alvo.left, h = alvo.bottom - alvo.top;
    if (AImagem.Vazio() || w <= 0 || h <= 0) return;
    uint32_t* bits = nullptr;
    const TPosseGdi<HBITMAP> dib = CriarDib(w, h, bits);
    if (!dib || !EscalarRegiao(AImagem, w, h, {0, 0, w, h}, bits)) return;
    TDcDaImagem mem(FDc, dib.get());
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    if (mem.Dc()) AlphaBlend(FDc, alvo.left, alvo.top, w, h, mem.Dc(), 0, 0, w, h, bf);
  }

 private:
  // Converts 96-DPI units to device pixels; at 144 DPI, 10 becomes 15.
  int E(int A) const { return Escalar(A, FDpi); }

  // Brush and pen selected for one shape, released after it.
  class TCaneta {
   public:
    // The scaled width is at least 1, so a width of 0 still outlines with one pixel; if CreatePen
    // fails, NULL_PEN fills the shape with no outline.
    TCaneta(TCanvasGdi& C, TCor APincel, TCor ACaneta, int ALargura)
        : FDc(C.FDc), FPen(CreatePen(PS_SOLID, std::max(1, C.E(ALargura)), CorGdi(ACaneta))) {
      FAntigaPen =
          SelectObject(FDc, FPen ? static_cast<HGDIOBJ>(FPen.get()) : GetStockObject(NULL_PEN));
      FAntigoPincel = SelectObject(FDc, PincelGdi(CorGdi(APincel)));
    }
    // The pen is deselected here, before its owner deletes it.
    ~TCaneta() {
      SelectObject(FDc, FAntigoPincel);
      SelectObject(FDc, FAntigaPen);
    }
    TCaneta(const TCaneta&) = delete;
    TCaneta& operator=(const TCaneta&) = delete;

   private:
    HDC FDc;
    TPosseGdi<HPEN> FPen;
    HGDIOBJ FAntigaPen = nullptr, FAntigoPincel = nullptr;
  };

  HDC FDc;
  int FDpi;
};

}  // namespace

// Fonts are cached per name, height, weight, underline and DPI, so each DPI gets its own HFONT.
// Entries are never deleted, so callers must not delete the handle.
HFONT FonteGdi(const TFonte& AFonte, int ADpi) {
  static std::map<TChaveFonte, HFONT> cache;
  const TChaveFonte chave{AFonte.Nome, AFonte.Altura, AFonte.Negrito, AFonte.Sublinhado, ADpi};
  auto it = cache.find(chave);
  if (it != cache.end()) return it->second;
  LOGFONTW lf{};
  // A negative height asks for character height; Altura 9 at 144 DPI gives MulDiv 1296/96 = 13.5,
  // rounded to 14, so lfHeight is -14.
  lf.lfHeight = -MulDiv(AFonte.Altura, ADpi, 96);
  lf.lfWeight = AFonte.Negrito ? FW_BOLD : FW_NORMAL;
  lf.lfUnderline = AFonte.Sublinhado ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  // The name is cut to LF_FACESIZE - 1 characters; lf was zeroed, so the terminator is already in
  // place.
  const std::wstring nome = ParaWide(AFonte.Nome).substr(0, LF_FACESIZE - 1);
  wcsncpy(lf.lfFaceName, nome.c_str(), LF_FACESIZE - 1);
  HFONT h = CreateFontIndirectW(&lf);
  // The stock fallback is cached under the same key, so a failed font is not tried again.
  if (!h) h = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  cache.emplace(chave, h);
  return h;
}

// One brush per COLORREF, kept for the life of the process; callers select it but never delete it.
HBRUSH PincelGdi(COLORREF ACor) {
  static std::unordered_map<COLORREF, HBRUSH> cache;
  auto it = cache.find(ACor);
  if (it != cache.end()) return it->second;
  HBRUSH h = CreateSolidBrush(ACor);
  cache.emplace(ACor, h);
  return h;
}

// A system colour carries its GetSysColor index in the low byte; any other TCor is 0xRRGGBB, so
// 0x336699 becomes RGB(0x33, 0x66, 0x99).
COLORREF CorGdi(TCor ACor) {
  if (EhCorSistema(ACor)) return GetSysColor(static_cast<int>(ACor & 0xFF));
  return RGB((ACor >> 16) & 0xFF, (ACor >> 8) & 0xFF, ACor & 0xFF);
}

// Walks up the parents while the colour is kCorDoPai; when the chain ends without a real colour,
// the button-face colour is used.
COLORREF CorFundo(const TControle& AControle) {
  const TControle* c = &AControle;
  while (c && c->Cor() == kCorDoPai) c = c->Pai();
  return c ? CorGdi(c->Cor()) : GetSysColor(COLOR_BTNFACE);
}

COLORREF CorAtras(const TControle& AControle) {
  // A control without a parent falls back to its own background.
  return AControle.Pai() ? CorFundo(*AControle.Pai()) : CorFundo(AControle);
}

// Clears every part of the cache key, so the next PintarImagem rebuilds the DIB.
void TPeerWin32::LiberarImagem() {
  Dib.reset();
  DibOrigem = nullptr;
  DibW = DibH = 0;
  DibRegiao = {};
}

void Pintar(TPeerWin32& P, HDC ADc, const RECT& ACliente, const RECT& ARecorte) {
  switch (P.C.Tipo()) {
    case TTipoControle::Imagem:
      PintarImagem(P, ADc, ARecorte);
      break;
    case TTipoControle::Rotulo:
      PintarRotulo(P, ADc, ACliente, ARecorte);
      break;
    case TTipoControle::Janela: {
      auto& j = static_cast<TJanela&>(P.C);
      if (!j.AoPintar) {
        FillRect(ADc, &ARecorte, PincelGdi(CorFundo(P.C)));
        break;
      }
      // Drawn whole into the paint buffer; the windows drawn in code are small.
      FillRect(ADc, &ACliente, PincelGdi(CorFundo(P.C)));
      TCanvasGdi canvas(ADc, P.Dpi());
      j.Pintar(canvas);
      break;
    }
    default:
      // Any other control type only gets its background, limited to the clip rectangle.
      FillRect(ADc, &ARecorte, PincelGdi(CorFundo(P.C)));
      break;
  }
}

}  // namespace ui::w32

// Pictures on Windows: WIC decodes PNG, JPEG and BMP to 32bppBGRA (straight alpha).
#include <windows.h>
#include <wincodec.h>

#include "platform/uImagem.h"
#include "platform/uPosseWin32.h"

namespace {

// COM for the calling thread, once; a thread that already chose another
// apartment keeps it (WIC works in both).
bool GarantirCom() {
  // Kept per thread because COM initialization belongs to the calling thread. A failure other than
  // RPC_E_CHANGED_MODE leaves the flag false, so the next call on that thread tries again. Nothing
  // here ever calls CoUninitialize.
  static thread_local bool iniciado = false;
  if (!iniciado) {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    iniciado = SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE;
  }
  return iniciado;
}

// PeloNome maps to nullptr, which makes Decodificar let CreateDecoderFromStream pick a decoder
// from the bytes themselves.
const GUID* Conteiner(TFormatoImagem AFormato) {
  switch (AFormato) {
    case TFormatoImagem::Png:
      return &GUID_ContainerFormatPng;
    case TFormatoImagem::Jpeg:
      return &GUID_ContainerFormatJpeg;
    case TFormatoImagem::Bmp:
      return &GUID_ContainerFormatBmp;
    case TFormatoImagem::PeloNome:
      break;
  }
  return nullptr;
}

bool Decodificar(std::string_view ABytes, TFormatoImagem AFormato, TBitmap& AImagem) {
  // InitializeFromMemory takes the length as a DWORD, so inputs that the cast below would truncate
  // are refused here.
  if (ABytes.empty() || ABytes.size() > MAXDWORD || !GarantirCom()) return false;
  TRefCom<IWICImagingFactory> fabrica;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, fabrica.put_void())))
    return false;
  TRefCom<IWICStream> fluxo;
  if (FAILED(fabrica->CreateStream(fluxo.put()))) return false;
  // WIC asks for a non-const pointer. The stream wraps the caller's bytes, so ABytes must stay
  // alive as long as the decoder objects in this function.
  auto* dados = reinterpret_cast<BYTE*>(const_cast<char*>(ABytes.data()));
  if (FAILED(fluxo->InitializeFromMemory(dados, static_cast<DWORD>(ABytes.size())))) return false;

  TRefCom<IWICBitmapDecoder> decodificador;
  if (const GUID* formato = Conteiner(AFormato)) {
    // The decoder of the asked format only: a PNG named ".jpg" must fail as JPEG.
    if (FAILED(fabrica->CreateDecoder(*formato, nullptr, decodificador.put()))) return false;
    if (FAILED(decodificador->Initialize(fluxo.get(), WICDecodeMetadataCacheOnDemand)))
      return false;
  } else if (FAILED(fabrica->CreateDecoderFromStream(
                 fluxo.get(), nullptr, WICDecodeMetadataCacheOnDemand, decodificador.put()))) {
    return false;
  }
  TRefCom<IWICBitmapFrameDecode> quadro;
  // Only frame 0 is read, so a file with several frames yields its first image.
  if (FAILED(decodificador->GetFrame(0, quadro.put()))) return false;
  UINT w = 0, h = 0;
  if (FAILED(quadro->GetSize(&w, &h))) return false;
  // A factor of 0 rejects the picture. Above 1, both sides are divided rounding up: for example,
  // 1000x750 with factor 3 gives 334x250, while the original size is still reported.
  const int fator = FatorReducao(w, h);
  if (fator == 0) return false;
  const int originalW = static_cast<int>(w), originalH = static_cast<int>(h);

  // Borrowed, not owned: quadro or escala holds it, and both are declared before conversor, so
  // they outlive it.
  IWICBitmapSource* origem = quadro.get();
  TRefCom<IWICBitmapScaler> escala;
  if (fator > 1) {
    w = (w + fator - 1) / fator;
    h = (h + fator - 1) / fator;
    if (FAILED(fabrica->CreateBitmapScaler(escala.put()))) return false;
    if (FAILED(escala->Initialize(origem, w, h, WICBitmapInterpolationModeNearestNeighbor)))
      return false;
    origem = escala.get();
  }
  TRefCom<IWICFormatConverter> conversor;
  if (FAILED(fabrica->CreateFormatConverter(conversor.put()))) return false;
  if (FAILED(conversor->Initialize(origem, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                   nullptr, 0.0, WICBitmapPaletteTypeCustom)))
    return false;
  // The count is computed in size_t so it cannot wrap in UINT. The stride is 4 bytes per pixel
  // with no row padding, so a width of 334 gives 1336.
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  const UINT passo = w * 4;
  if (FAILED(conversor->CopyPixels(nullptr, passo, static_cast<UINT>(pixels.size() * 4),
                                   reinterpret_cast<BYTE*>(pixels.data()))))
    return false;
  // BGRA bytes in memory are 0xAARRGGBB words on this little-endian machine.
  AImagem.Largura = static_cast<int>(w);
  AImagem.Altura = static_cast<int>(h);
  AImagem.LarguraOriginal = originalW;
  AImagem.AlturaOriginal = originalH;
  AImagem.Pixels = std::move(pixels);
  return true;
}

}  // namespace

bool DecodificarImagemMemoria(std::string_view ABytes, TFormatoImagem AFormato, TBitmap& AImagem) {
  // The output is reset here and again on any failure, so a false result always leaves an empty
  // TBitmap. Only std::bad_alloc is caught.
  AImagem = TBitmap{};
  if (AFormato == TFormatoImagem::PeloNome) AFormato = FormatoPelaAssinatura(ABytes);
  if (AFormato == TFormatoImagem::PeloNome) return false;
  bool ok = false;
  try {
    ok = Decodificar(ABytes, AFormato, AImagem);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) AImagem = TBitmap{};
  return ok;
}

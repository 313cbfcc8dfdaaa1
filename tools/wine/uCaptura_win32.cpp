// Screenshots of windows and of the screen, encoded as PNG with WIC.
#include "tools/wine/uCaptura.h"

#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>

#include "platform/uPosseWin32.h"

namespace {

// Converts UTF-8 to UTF-16 in two calls: the first, with no buffer, returns the length in wide
// units, and the second fills a string of that size. Empty input returns early because a zero
// length makes the conversion call fail.
std::wstring Largo(const std::string& ATexto) {
  if (ATexto.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, ATexto.data(), static_cast<int>(ATexto.size()), nullptr, 0);
  std::wstring r(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, ATexto.data(), static_cast<int>(ATexto.size()), r.data(), n);
  return r;
}

// The reverse of Largo: UTF-16 to UTF-8, sized by a first call with no buffer. Empty input returns
// early for the same reason.
std::string Estreito(const std::wstring& ATexto) {
  if (ATexto.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, ATexto.data(), static_cast<int>(ATexto.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string r(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, ATexto.data(), static_cast<int>(ATexto.size()), r.data(), n,
                      nullptr, nullptr);
  return r;
}

// COM for the calling thread, left as it was found.
struct TComIniciado {
  // Set only when CoInitializeEx succeeded. A failure, such as a thread already in another
  // apartment mode, leaves it false, so the destructor never undoes an initialization it did not
  // make.
  bool Liberar = false;
  TComIniciado() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Liberar = SUCCEEDED(hr);  // S_FALSE too: that call must be balanced as well
  }
  ~TComIniciado() {
    if (Liberar) CoUninitialize();
  }
};

// Pixels of a 32-bit top-down DIB section, for GDI to draw into.
struct TQuadro {
  HDC Dc = nullptr;
  HBITMAP Bmp = nullptr;
  HGDIOBJ Antigo = nullptr;
  uint32_t* Bits = nullptr;
  int L = 0, A = 0;
  TQuadro(int AL, int AA) : L(AL), A(AA) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = AL;
    // A negative height makes the DIB top-down, so row 0 is the top of the image, the order
    // WritePixels expects.
    bi.bmiHeader.biHeight = -AA;
    bi.bmiHeader.biPlanes = 1;
    // At 32 bits each pixel is one uint32_t, laid out in memory as blue, green, red, then alpha,
    // matching GUID_WICPixelFormat32bppBGRA.
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    Dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    Bmp = CreateDIBSection(Dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    Bits = static_cast<uint32_t*>(bits);
    // The previous object is kept so the destructor can select it back, because a bitmap still
    // selected into a DC cannot be deleted.
    if (Dc && Bmp) Antigo = SelectObject(Dc, Bmp);
  }
  ~TQuadro() {
    if (Antigo) SelectObject(Dc, Antigo);
    if (Bmp) DeleteObject(Bmp);
    if (Dc) DeleteDC(Dc);
  }
  // Callers must check this before drawing; Bits stays null when CreateDIBSection fails.
  bool Ok() const { return Dc && Bmp && Bits; }
};

std::string NomeArquivoSeguro(const std::string& ANome) {
  std::string r = ANome.empty() ? std::string("captura") : ANome;
  for (char& c : r) {
    // Control characters and characters Windows forbids in file names become '_': "ui/caixa:1"
    // gives "ui_caixa_1". Bytes of 128 and above, such as those of UTF-8 text, pass unchanged
    // because of the unsigned cast.
    if (static_cast<unsigned char>(c) < 32 || std::strchr("<>:\"/\\|?*", c)) c = '_';
  }
  return r;
}

// GDI leaves the alpha byte of what it draws at 0; a screenshot is opaque.
bool GravarPng(const std::wstring& ACaminho, TQuadro& AQuadro) {
  // Setting the top byte of each little-endian pixel sets its alpha to 255.
  for (int i = 0; i < AQuadro.L * AQuadro.A; ++i) AQuadro.Bits[i] |= 0xFF000000u;
  // Declared before the COM pointers so it is destroyed after them, releasing every WIC object
  // before any CoUninitialize.
  TComIniciado com;
  TRefCom<IWICImagingFactory> fab;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, fab.put_void())))
    return false;
  TRefCom<IWICStream> fluxo;
  if (FAILED(fab->CreateStream(fluxo.put()))) return false;
  if (FAILED(fluxo->InitializeFromFilename(ACaminho.c_str(), GENERIC_WRITE))) return false;
  TRefCom<IWICBitmapEncoder> cod;
  if (FAILED(fab->CreateEncoder(GUID_ContainerFormatPng, nullptr, cod.put()))) return false;
  if (FAILED(cod->Initialize(fluxo.get(), WICBitmapEncoderNoCache))) return false;
  TRefCom<IWICBitmapFrameEncode> quadro;
  if (FAILED(cod->CreateNewFrame(quadro.put(), nullptr))) return false;
  if (FAILED(quadro->Initialize(nullptr))) return false;
  if (FAILED(quadro->SetSize(AQuadro.L, AQuadro.A))) return false;
  WICPixelFormatGUID formato = GUID_WICPixelFormat32bppBGRA;
  // The encoder may change the requested format to the nearest one it supports. Writing BGRA bytes
  // under another format would garble the image, so any change is refused.
  if (FAILED(quadro->SetPixelFormat(&formato))) return false;
  if (!IsEqualGUID(formato, GUID_WICPixelFormat32bppBGRA)) return false;
  // Rows are packed without padding: a 400-pixel-wide frame has a 1600-byte stride and a 1600 × A
  // byte buffer.
  const UINT passo = static_cast<UINT>(AQuadro.L) * 4;
  if (FAILED(quadro->WritePixels(AQuadro.A, passo, passo * AQuadro.A,
                                 reinterpret_cast<BYTE*>(AQuadro.Bits))))
    return false;
  if (FAILED(quadro->Commit())) return false;
  // The file is complete only after both the frame and the encoder are committed.
  return SUCCEEDED(cod->Commit());
}

std::wstring CaminhoCaptura(const std::string& ANome) {
  const std::wstring pasta = Largo(PastaCapturas());
  // The result is ignored: an existing folder makes this fail harmlessly. Only the last level of
  // the path is created.
  CreateDirectoryW(pasta.c_str(), nullptr);
  return pasta + L"\\" + Largo(NomeArquivoSeguro(ANome)) + L".png";
}

// Lets the window and Wine's display driver finish painting before the copy.
void ProcessarPintura(HWND AJanela) {
  RedrawWindow(AJanela, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // Comparing the signed difference keeps the roughly 250 ms wait correct even when GetTickCount
  // wraps past 2^32. Every message of the calling thread is dispatched meanwhile.
  const DWORD fim = GetTickCount() + 250;
  MSG msg;
  while (static_cast<LONG>(GetTickCount() - fim) < 0) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(10);
  }
}

bool CopiarDaTela(const RECT& ARet, TQuadro& AQuadro) {
  HDC tela = GetDC(nullptr);
  if (!tela) return false;
  // The copy is taken from the screen, so anything covering the window would appear in it.
  // CAPTUREBLT also includes layered windows.
  const BOOL ok = BitBlt(AQuadro.Dc, 0, 0, AQuadro.L, AQuadro.A, tela, ARet.left, ARet.top,
                         SRCCOPY | CAPTUREBLT);
  ReleaseDC(nullptr, tela);
  return ok != FALSE;
}

}  // namespace

std::string PastaCapturas() {
  wchar_t buf[MAX_PATH * 2];
  const DWORD n = GetEnvironmentVariableW(L"VESK_SCREENS_WIN", buf, MAX_PATH * 2);
  std::wstring pasta;
  // n is 0 when the variable is unset, or at least the buffer size when the value does not fit.
  // Either case falls back to the current directory.
  if (n > 0 && n < MAX_PATH * 2) {
    pasta.assign(buf, n);
  } else {
    const DWORD m = GetCurrentDirectoryW(MAX_PATH * 2, buf);
    pasta.assign(buf, m);
  }
  while (!pasta.empty() && (pasta.back() == L'\\' || pasta.back() == L'/')) pasta.pop_back();
  return Estreito(pasta);
}

bool CapturarJanela(void* hwnd, const std::string& nome) {
  HWND janela = static_cast<HWND>(hwnd);
  if (!janela || !IsWindow(janela)) return false;
  RECT r{};
  if (!GetWindowRect(janela, &r)) return false;
  const int l = r.right - r.left, a = r.bottom - r.top;
  if (l <= 0 || a <= 0) return false;
  TQuadro quadro(l, a);
  if (!quadro.Ok()) return false;

  RECT tela{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // The screen is copied only for a visible, unminimized window lying wholly on the primary
  // screen. Otherwise PrintWindow asks the window to render itself into the frame.
  const bool naTela = IsWindowVisible(janela) && !IsIconic(janela) && r.left >= tela.left &&
                      r.top >= tela.top && r.right <= tela.right && r.bottom <= tela.bottom;
  bool ok = false;
  if (naTela) {
    // The window is raised above the others without taking activation, so the screen copy shows it
    // uncovered.
    SetWindowPos(janela, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ProcessarPintura(janela);
    ok = CopiarDaTela(r, quadro);
  } else {
    ProcessarPintura(janela);
    ok = PrintWindow(janela, quadro.Dc, PW_RENDERFULLCONTENT) != FALSE;
  }
  return ok && GravarPng(CaminhoCaptura(nome), quadro);
}

bool CapturarTela(const std::string& nome) {
  const RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  TQuadro quadro(r.right, r.bottom);
  if (!quadro.Ok()) return false;
  ProcessarPintura(GetDesktopWindow());
  return CopiarDaTela(r, quadro) && GravarPng(CaminhoCaptura(nome), quadro);
}

bool LerPng(const std::string& ACaminho, TPngLido& APng) {
  // The output is reset first, so any failure leaves an empty image.
  APng = TPngLido{};
  TComIniciado com;
  TRefCom<IWICImagingFactory> fab;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, fab.put_void())))
    return false;
  TRefCom<IWICBitmapDecoder> dec;
  if (FAILED(fab->CreateDecoderFromFilename(Largo(ACaminho).c_str(), &GUID_ContainerFormatPng,
                                            GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                            dec.put())))
    return false;
  TRefCom<IWICBitmapFrameDecode> quadro;
  if (FAILED(dec->GetFrame(0, quadro.put()))) return false;
  TRefCom<IWICFormatConverter> conv;
  if (FAILED(fab->CreateFormatConverter(conv.put()))) return false;
  // The converter turns any pixel format the PNG holds into 32-bit BGRA, so the copy below can use
  // a fixed stride of width × 4.
  if (FAILED(conv->Initialize(quadro.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                              nullptr, 0.0, WICBitmapPaletteTypeCustom)))
    return false;
  UINT l = 0, a = 0;
  if (FAILED(conv->GetSize(&l, &a))) return false;
  // The element count is computed in size_t so that width × height cannot overflow UINT.
  std::vector<uint32_t> px(static_cast<size_t>(l) * a);
  if (FAILED(conv->CopyPixels(nullptr, l * 4, static_cast<UINT>(px.size() * 4),
                              reinterpret_cast<BYTE*>(px.data()))))
    return false;
  APng.Largura = static_cast<int>(l);
  APng.Altura = static_cast<int>(a);
  APng.Pixels = std::move(px);
  return true;
}

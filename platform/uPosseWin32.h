// Ownership of Win32 handles and COM interfaces: one move-only owner whose
// traits say what an empty value is and how to close one, and one COM pointer.
// Closing never changes GetLastError, so the error of a failed call can still
// be read after the owners that went out of scope with it have closed.
#pragma once

#include <windows.h>
// windows.h first: these need its types.
#include <bcrypt.h>
#include <winhttp.h>

#include <utility>

// Traits: TTipo, Vazio() (what an empty owner holds), Valido(v) (whether v is
// something to close) and Fechar(v).
template <class Traits>
class TPosse {
 public:
  using TTipo = typename Traits::TTipo;

  TPosse() noexcept = default;
  explicit TPosse(TTipo AValor) noexcept : FValor(AValor) {}
  ~TPosse() { Fechar(FValor); }
  TPosse(TPosse&& A) noexcept : FValor(A.release()) {}
  TPosse& operator=(TPosse&& A) noexcept {
    if (this != &A) reset(A.release());
    return *this;
  }
  TPosse(const TPosse&) = delete;
  TPosse& operator=(const TPosse&) = delete;

  TTipo get() const noexcept { return FValor; }
  explicit operator bool() const noexcept { return Traits::Valido(FValor); }

  // Gives the value up without closing it: the caller owns it from here.
  TTipo release() noexcept { return std::exchange(FValor, Traits::Vazio()); }

  // Closes what is held (unless it is AValor itself) and holds AValor.
  void reset(TTipo AValor = Traits::Vazio()) noexcept {
    if (AValor == FValor) return;
    Fechar(std::exchange(FValor, AValor));
  }

  // For a call that returns the value in an out-parameter: what was held is
  // closed first, so a second call through the same owner leaks nothing.
  TTipo* put() noexcept {
    reset();
    return &FValor;
  }

 private:
  static void Fechar(TTipo AValor) noexcept {
    if (!Traits::Valido(AValor)) return;
    const DWORD erro = GetLastError();
    Traits::Fechar(AValor);
    SetLastError(erro);
  }

  TTipo FValor = Traits::Vazio();
};

// Kernel objects: processes, threads, events, mutexes, files, snapshots,
// tokens. NULL and INVALID_HANDLE_VALUE (what CreateFileW and
// CreateToolhelp32Snapshot return on failure) are both empty.
struct TTraitsHandle {
  using TTipo = HANDLE;
  static TTipo Vazio() noexcept { return nullptr; }
  static bool Valido(TTipo A) noexcept { return A != nullptr && A != INVALID_HANDLE_VALUE; }
  static void Fechar(TTipo A) noexcept { CloseHandle(A); }
};
using TPosseHandle = TPosse<TTraitsHandle>;

// FindFirstFileW's search handles.
struct TTraitsBusca {
  using TTipo = HANDLE;
  static TTipo Vazio() noexcept { return INVALID_HANDLE_VALUE; }
  static bool Valido(TTipo A) noexcept { return A != nullptr && A != INVALID_HANDLE_VALUE; }
  static void Fechar(TTipo A) noexcept { FindClose(A); }
};
using TPosseBusca = TPosse<TTraitsBusca>;

// WinHTTP sessions, connections and requests.
struct TTraitsInternet {
  using TTipo = HINTERNET;
  static TTipo Vazio() noexcept { return nullptr; }
  static bool Valido(TTipo A) noexcept { return A != nullptr; }
  static void Fechar(TTipo A) noexcept { WinHttpCloseHandle(A); }
};
using TPosseInternet = TPosse<TTraitsInternet>;

// CNG algorithm providers, and the hashes and keys made from them (which go
// before their provider: declare their owners after the provider's).
struct TTraitsAlgoritmoCng {
  using TTipo = BCRYPT_ALG_HANDLE;
  static TTipo Vazio() noexcept { return nullptr; }
  static bool Valido(TTipo A) noexcept { return A != nullptr; }
  static void Fechar(TTipo A) noexcept { BCryptCloseAlgorithmProvider(A, 0); }
};
using TPosseAlgoritmoCng = TPosse<TTraitsAlgoritmoCng>;
struct TTraitsResumoCng {
  using TTipo = BCRYPT_HASH_HANDLE;
  static TTipo Vazio() noexcept { return nullptr; }
  static bool Valido(TTipo A) noexcept { return A != nullptr; }
  static void Fechar(TTipo A) noexcept { BCryptDestroyHash(A); }
};
using TPosseResumoCng = TPosse<TTraitsResumoCng>;
struct TTraitsChaveCng {
  using TTipo = BCRYPT_KEY_HANDLE;
  static TTipo Vazio() noexcept { return nullptr; }
  static bool Valido(TTipo A) noexcept { return A != nullptr; }
  static void Fechar(TTipo A) noexcept { BCryptDestroyKey(A); }
};
using TPosseChaveCng = TPosse<TTraitsChaveCng>;

// GDI objects: HBITMAP, HFONT, HBRUSH, HPEN, HRGN. Deselect one from its DC
// before its owner goes.
template <class H>
struct TTraitsGdi {
  using TTipo = H;
  static TTipo Vazio() noexcept { return nullptr; }
  static bool Valido(TTipo A) noexcept { return A != nullptr; }
  static void Fechar(TTipo A) noexcept { DeleteObject(A); }
};
template <class H>
using TPosseGdi = TPosse<TTraitsGdi<H>>;

// Memory DCs of CreateCompatibleDC (not those of GetDC, which are released).
struct TTraitsDc {
  using TTipo = HDC;
  static TTipo Vazio() noexcept { return nullptr; }
  static bool Valido(TTipo A) noexcept { return A != nullptr; }
  static void Fechar(TTipo A) noexcept { DeleteDC(A); }
};
using TPosseDc = TPosse<TTraitsDc>;

// Icons that were created or loaded without LR_SHARED.
struct TTraitsIcone {
  using TTipo = HICON;
  static TTipo Vazio() noexcept { return nullptr; }
  static bool Valido(TTipo A) noexcept { return A != nullptr; }
  static void Fechar(TTipo A) noexcept { DestroyIcon(A); }
};
using TPosseIcone = TPosse<TTraitsIcone>;

// Menus that no window holds (a window's menu goes with the window).
struct TTraitsMenu {
  using TTipo = HMENU;
  static TTipo Vazio() noexcept { return nullptr; }
  static bool Valido(TTipo A) noexcept { return A != nullptr; }
  static void Fechar(TTipo A) noexcept { DestroyMenu(A); }
};
using TPosseMenu = TPosse<TTraitsMenu>;

// Opened or created registry keys (never the predefined roots).
struct TTraitsChave {
  using TTipo = HKEY;
  static TTipo Vazio() noexcept { return nullptr; }
  static bool Valido(TTipo A) noexcept { return A != nullptr; }
  static void Fechar(TTipo A) noexcept { RegCloseKey(A); }
};
using TPosseChave = TPosse<TTraitsChave>;

// Memory the system allocated with LocalAlloc for us (FormatMessageW,
// CommandLineToArgvW, ConvertSidToStringSidW, security descriptors); P is the
// pointer type the call hands back.
template <class P>
struct TTraitsLocal {
  using TTipo = P;
  static TTipo Vazio() noexcept { return nullptr; }
  static bool Valido(TTipo A) noexcept { return A != nullptr; }
  static void Fechar(TTipo A) noexcept { LocalFree(reinterpret_cast<HLOCAL>(A)); }
};
template <class P>
using TPosseLocal = TPosse<TTraitsLocal<P>>;

// Memory of CoTaskMemAlloc (SHGetKnownFolderPath and other shell calls).
template <class P>
struct TTraitsMemoriaCom {
  using TTipo = P;
  static TTipo Vazio() noexcept { return nullptr; }
  static bool Valido(TTipo A) noexcept { return A != nullptr; }
  static void Fechar(TTipo A) noexcept { CoTaskMemFree(A); }
};
template <class P>
using TPosseMemoriaCom = TPosse<TTraitsMemoriaCom<P>>;

// One COM reference, released when it goes; move-only like TPosse.
template <class T>
class TRefCom {
 public:
  TRefCom() noexcept = default;
  // Takes over a reference the caller already holds (no AddRef).
  explicit TRefCom(T* APtr) noexcept : FPtr(APtr) {}
  ~TRefCom() { Soltar(FPtr); }
  TRefCom(TRefCom&& A) noexcept : FPtr(A.release()) {}
  TRefCom& operator=(TRefCom&& A) noexcept {
    if (this != &A) reset(A.release());
    return *this;
  }
  TRefCom(const TRefCom&) = delete;
  TRefCom& operator=(const TRefCom&) = delete;

  T* get() const noexcept { return FPtr; }
  T* operator->() const noexcept { return FPtr; }
  explicit operator bool() const noexcept { return FPtr != nullptr; }

  T* release() noexcept { return std::exchange(FPtr, nullptr); }
  void reset(T* APtr = nullptr) noexcept {
    if (APtr == FPtr) return;
    Soltar(std::exchange(FPtr, APtr));
  }

  // For creation and QueryInterface: the reference held so far is released first.
  T** put() noexcept {
    reset();
    return &FPtr;
  }
  void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

 private:
  static void Soltar(T* APtr) noexcept {
    if (!APtr) return;
    const DWORD erro = GetLastError();
    APtr->Release();
    SetLastError(erro);
  }

  T* FPtr = nullptr;
};

// The owners of Win32 handles and COM references: each value is closed once,
// ownership moves, and GetLastError survives the close.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/uPosseWin32.h"
#include "platform/uWin32Texto.h"
#include "tests/support/uTestSupport.h"

namespace {

// Not an error any call here sets by itself.
constexpr DWORD kErroDoTeste = 0x2000BEEF;

// Values are ints: 0 and -1 are both empty, like NULL and INVALID_HANDLE_VALUE.
// A close is recorded and spoils GetLastError, as a failing close would.
struct TTraitsDeTeste {
  using TTipo = int;
  static TTipo Vazio() noexcept { return 0; }
  static bool Valido(TTipo A) noexcept { return A > 0; }
  static void Fechar(TTipo A) noexcept {
    Fechados.push_back(A);
    SetLastError(ERROR_INVALID_HANDLE);
  }
  static inline std::vector<int> Fechados;
};
using TPosseTeste = TPosse<TTraitsDeTeste>;

TEST(Posse, CadaValorFechaUmaVezEODonoPodeMudar) {
  struct TCaso {
    const char* Nome;
    std::function<void()> Passos;
    std::vector<int> Fechados;  // in the order they were closed
  };
  const TCaso casos[] = {
      {"a destruicao fecha", [] { TPosseTeste p(1); }, {1}},
      {"vazio e -1 nao se fecham",
       [] {
         TPosseTeste vazio, invalido(-1);
         EXPECT_FALSE(vazio);
         EXPECT_FALSE(invalido);
         EXPECT_TRUE(TPosseTeste(1));
       },
       {1}},
      {"mover transfere e esvazia a origem",
       [] {
         TPosseTeste a(1);
         TPosseTeste b(std::move(a));
         EXPECT_FALSE(a);
         EXPECT_EQ(b.get(), 1);
       },
       {1}},
      {"atribuir movendo fecha o antigo do destino",
       [] {
         TPosseTeste a(1), b(2);
         b = std::move(a);
         EXPECT_EQ(TTraitsDeTeste::Fechados, std::vector<int>{2});
         EXPECT_EQ(a.get(), 0);
       },
       {2, 1}},
      {"atribuir a si mesmo nada fecha",
       [] {
         TPosseTeste a(1);
         TPosseTeste& mesmo = a;
         a = std::move(mesmo);
         EXPECT_EQ(a.get(), 1);
       },
       {1}},
      {"reset fecha o antigo e guarda o novo",
       [] {
         TPosseTeste a(1);
         a.reset(2);
         EXPECT_EQ(TTraitsDeTeste::Fechados, std::vector<int>{1});
         EXPECT_EQ(a.get(), 2);
       },
       {1, 2}},
      {"reset com o valor que ja tem nao fecha", [] { TPosseTeste(1).reset(1); }, {1}},
      {"release entrega sem fechar",
       [] {
         TPosseTeste a(1);
         EXPECT_EQ(a.release(), 1);
         EXPECT_FALSE(a);
       },
       {}},
      {"put fecha o que havia e recebe o novo",
       [] {
         TPosseTeste a(1);
         *a.put() = 2;
         EXPECT_EQ(a.get(), 2);
       },
       {1, 2}},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
    TTraitsDeTeste::Fechados.clear();
    SetLastError(kErroDoTeste);
    c.Passos();
    EXPECT_EQ(GetLastError(), kErroDoTeste) << "a close changed the error";
    EXPECT_EQ(TTraitsDeTeste::Fechados, c.Fechados);
  }
}

// Destruction, move, reset and release on a real object of one kind; AAberto
// says whether a value still names a live object.
template <class Traits>
void ProvarTipoReal(const std::function<typename Traits::TTipo()>& ACriar,
                    const std::function<bool(typename Traits::TTipo)>& AAberto) {
  using TDono = TPosse<Traits>;
  typename Traits::TTipo v{};
  {
    TDono p(ACriar());
    ASSERT_TRUE(p);
    v = p.get();
    ASSERT_TRUE(AAberto(v));
    SetLastError(kErroDoTeste);
  }
  EXPECT_EQ(GetLastError(), kErroDoTeste) << "the close changed the error";
  EXPECT_FALSE(AAberto(v)) << "not closed by its owner";

  TDono a(ACriar());
  v = a.get();
  TDono b(std::move(a));
  EXPECT_FALSE(a);
  EXPECT_EQ(b.get(), v);
  EXPECT_TRUE(AAberto(v)) << "closed by the move";

  b.reset(ACriar());
  EXPECT_FALSE(AAberto(v)) << "reset kept the old one";
  v = b.get();
  EXPECT_TRUE(AAberto(v)) << "reset closed the new one";

  const typename Traits::TTipo solto = b.release();
  EXPECT_FALSE(b);
  b.reset();
  EXPECT_TRUE(AAberto(solto)) << "closed after release";
  TDono{solto};
  EXPECT_FALSE(AAberto(solto));
}

TEST(Posse, CadaTipoFechaOSeuObjeto) {
  struct TCaso {
    const char* Nome;
    std::function<void()> Provar;
  };
  const TCaso casos[] = {
      {"evento",
       [] {
         ProvarTipoReal<TTraitsHandle>([] { return CreateEventW(nullptr, TRUE, FALSE, nullptr); },
                                       [](HANDLE h) {
                                         DWORD f = 0;
                                         return GetHandleInformation(h, &f) != 0;
                                       });
       }},
      {"sessao WinHTTP",
       [] {
         ProvarTipoReal<TTraitsInternet>(
             [] {
               return WinHttpOpen(L"teste", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, 0);
             },
             [](HINTERNET h) {
               DWORD v = 0, n = sizeof v;
               return WinHttpQueryOption(h, WINHTTP_OPTION_CONNECT_TIMEOUT, &v, &n) != 0;
             });
       }},
      {"pincel",
       [] {
         ProvarTipoReal<TTraitsGdi<HBRUSH>>([] { return CreateSolidBrush(RGB(1, 2, 3)); },
                                            [](HBRUSH h) { return GetObjectType(h) == OBJ_BRUSH; });
       }},
      {"regiao",
       [] {
         ProvarTipoReal<TTraitsGdi<HRGN>>([] { return CreateRectRgn(0, 0, 10, 10); },
                                          [](HRGN h) { return GetObjectType(h) == OBJ_REGION; });
       }},
      {"DC de memoria",
       [] {
         ProvarTipoReal<TTraitsDc>([] { return CreateCompatibleDC(nullptr); },
                                   [](HDC h) { return GetObjectType(h) == OBJ_MEMDC; });
       }},
      {"menu",
       [] {
         ProvarTipoReal<TTraitsMenu>([] { return CreatePopupMenu(); },
                                     [](HMENU h) { return IsMenu(h) != 0; });
       }},
      {"icone",
       [] {
         ProvarTipoReal<TTraitsIcone>([] { return CopyIcon(LoadIconW(nullptr, IDI_APPLICATION)); },
                                      [](HICON h) {
                                        ICONINFO i{};
                                        if (!GetIconInfo(h, &i)) return false;
                                        TPosseGdi<HBITMAP> mascara(i.hbmMask), cor(i.hbmColor);
                                        return true;
                                      });
       }},
      {"chave do registro",
       [] {
         ProvarTipoReal<TTraitsChave>(
             [] {
               HKEY k = nullptr;
               RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &k);
               return k;
             },
             [](HKEY h) {
               DWORD subchaves = 0;
               return RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, &subchaves, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr,
                                       nullptr) == ERROR_SUCCESS;
             });
       }},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
    c.Provar();
  }
}

// CreateFileW's failure is INVALID_HANDLE_VALUE, not NULL: empty, never closed,
// and its error outlives the owners that close on the way out.
TEST(Posse, ArquivoQueNaoAbreFicaVazioEOErroSobrevive) {
  TPastaTemporaria tmp;
  const std::wstring exclusivo = ParaWide(tmp / "exclusivo.txt");
  const std::wstring ausente = ParaWide(tmp / "ausente.txt");
  auto abrirSo = [&] {
    return TPosseHandle(CreateFileW(exclusivo.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  };

  TPosseHandle primeiro = abrirSo();
  ASSERT_TRUE(primeiro);
  {
    const TPosseHandle segundo = abrirSo();
    EXPECT_EQ(segundo.get(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(segundo);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  TPosseHandle dono = std::move(primeiro);
  EXPECT_FALSE(abrirSo()) << "the move let the file go";
  dono.reset();
  EXPECT_TRUE(abrirSo()) << "reset did not close the file";

  // The failed open is what the caller reads about, after the session and the
  // event have been closed on the way out.
  auto abrirComOutrosAbertos = [&] {
    TPosseInternet sessao(WinHttpOpen(L"teste", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                      WINHTTP_NO_PROXY_BYPASS, 0));
    TPosseHandle evento(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    EXPECT_TRUE(sessao && evento);
    TPosseHandle arquivo(CreateFileW(ausente.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(arquivo);
  };
  EXPECT_FALSE(abrirComOutrosAbertos());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  WIN32_FIND_DATAW d{};
  const TPosseBusca busca(FindFirstFileW(ParaWide(tmp / "nada*").c_str(), &d));
  EXPECT_FALSE(busca);
  EXPECT_FALSE(TPosseBusca());
}

// A COM object that counts its references and spoils GetLastError in Release.
class TObjetoContado final : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID AId, void** AObj) override {
    if (!IsEqualIID(AId, IID_IUnknown)) {
      *AObj = nullptr;
      return E_NOINTERFACE;
    }
    *AObj = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++Referencias; }
  ULONG STDMETHODCALLTYPE Release() override {
    SetLastError(ERROR_INVALID_HANDLE);
    return --Referencias;
  }
  ULONG Referencias = 1;
};

TEST(RefCom, SoltaUmaVezMoveEPutSoltaOAnterior) {
  TObjetoContado x, y;
  SetLastError(kErroDoTeste);
  {
    TRefCom<IUnknown> a(&x);
    TRefCom<IUnknown> b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), &x);
    EXPECT_EQ(x.Referencias, 1u);
    // Out-parameter: the reference held is released before the new one lands.
    ASSERT_EQ(y.QueryInterface(IID_IUnknown, b.put_void()), S_OK);
    EXPECT_EQ(x.Referencias, 0u);
    EXPECT_EQ(y.Referencias, 2u);
    TRefCom<IUnknown> c(b.release());
    EXPECT_FALSE(b);
    EXPECT_EQ(y.Referencias, 2u);
  }
  EXPECT_EQ(y.Referencias, 1u);
  EXPECT_EQ(GetLastError(), kErroDoTeste);
}

}  // namespace

// Hardware facts on Windows: system calls, and WMI through the scripting
// locator object, driven by late binding as a script would drive it.
#include <windows.h>
#include <oleauto.h>

#include <vector>

#include "platform/uPosseWin32.h"
#include "platform/uSistemaHardware.h"
#include "platform/uWin32Texto.h"

namespace {

// A VARIANT cleared on every way out.
class TVariante {
 public:
  // VariantInit leaves V as VT_EMPTY, so the VariantClear in the destructor also runs when nothing
  // was ever stored.
  TVariante() { VariantInit(&V); }
  ~TVariante() { VariantClear(&V); }
  TVariante(const TVariante&) = delete;
  TVariante& operator=(const TVariante&) = delete;
  VARIANT V;
};

// A BSTR argument.
class TBstr {
 public:
  explicit TBstr(const std::string& ATexto) {
    const std::wstring w = ParaWide(ATexto);
    FB = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
  }
  ~TBstr() { SysFreeString(FB); }
  TBstr(const TBstr&) = delete;
  TBstr& operator=(const TBstr&) = delete;
  // The string stays owned by this object; callers pass it on without freeing it.
  BSTR Get() const { return FB; }

 private:
  BSTR FB = nullptr;
};

// Calls a member by name with string arguments (in their written order).
bool Invocar(IDispatch* AObj, const wchar_t* ANome, WORD AFlags, const std::vector<BSTR>& AArgs,
             VARIANT& AResultado) {
  // Resolves the name to a DISPID and then invokes it. A null object or an unknown name returns
  // false before any call is made.
  if (!AObj) return false;
  DISPID id = 0;
  LPOLESTR nome = const_cast<LPOLESTR>(ANome);
  if (FAILED(AObj->GetIDsOfNames(IID_NULL, &nome, 1, LOCALE_USER_DEFAULT, &id))) return false;
  // These VARIANTs only borrow the BSTRs and are never cleared, so the caller's TBstr objects keep
  // ownership and free them.
  std::vector<VARIANT> args(AArgs.size());
  // IDispatch takes its arguments last first.
  for (size_t i = 0; i < AArgs.size(); ++i) {
    VariantInit(&args[i]);
    args[i].vt = VT_BSTR;
    // Example: {a, b} is stored as args[0] = b and args[1] = a.
    args[i].bstrVal = AArgs[AArgs.size() - 1 - i];
  }
  DISPPARAMS p{};
  p.cArgs = static_cast<UINT>(args.size());
  p.rgvarg = args.empty() ? nullptr : args.data();
  // Any failed HRESULT returns false; no exception details are asked for. The result lands in
  // AResultado, which the caller's TVariante clears.
  return SUCCEEDED(
      AObj->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, AFlags, &p, &AResultado, nullptr, nullptr));
}

// The dispatch interface of a VARIANT that holds an object.
bool Despacho(VARIANT& AV, TRefCom<IDispatch>& AObj) {
  // Takes a reference of its own through QueryInterface, so AObj stays valid after the VARIANT is
  // cleared.
  if (AV.vt == VT_DISPATCH && AV.pdispVal)
    return SUCCEEDED(AV.pdispVal->QueryInterface(IID_IDispatch, AObj.put_void()));
  if (AV.vt == VT_UNKNOWN && AV.punkVal)
    return SUCCEEDED(AV.punkVal->QueryInterface(IID_IDispatch, AObj.put_void()));
  return false;
}

// Gets the collection's enumerator through DISPID_NEWENUM and takes only its first item. An empty
// collection, where Next does not return S_OK with one item, returns false.
bool PrimeiroObjeto(IDispatch* AConjunto, TRefCom<IDispatch>& AObj) {
  TVariante e;
  DISPPARAMS p{};
  if (FAILED(AConjunto->Invoke(DISPID_NEWENUM, IID_NULL, LOCALE_USER_DEFAULT,
                               DISPATCH_PROPERTYGET | DISPATCH_METHOD, &p, &e.V, nullptr, nullptr)))
    return false;
  // The enumerator may come as either IUnknown or IDispatch; e keeps it alive while u is used.
  IUnknown* u = e.V.vt == VT_UNKNOWN ? e.V.punkVal : e.V.vt == VT_DISPATCH ? e.V.pdispVal : nullptr;
  if (!u) return false;
  TRefCom<IEnumVARIANT> en;
  if (FAILED(u->QueryInterface(IID_IEnumVARIANT, en.put_void()))) return false;
  TVariante item;
  ULONG n = 0;
  if (en->Next(1, &item.V, &n) != S_OK || n != 1) return false;
  return Despacho(item.V, AObj);
}

class TSistemaHardwareWin32 final : public ISistemaHardware {
 public:
  uint32_t NumeroProcessadores() override {
    SYSTEM_INFO si;
    ZeroMemory(&si, sizeof si);
    // Returns the native machine's values even for a 32-bit process on 64-bit Windows.
    GetNativeSystemInfo(&si);
    return si.dwNumberOfProcessors;
  }
  bool MemoriaFisicaTotal(uint64_t& ABytes) override {
    MEMORYSTATUSEX m;
    ZeroMemory(&m, sizeof m);
    // GlobalMemoryStatusEx fails unless dwLength is set first.
    m.dwLength = sizeof m;
    if (!GlobalMemoryStatusEx(&m)) return false;
    ABytes = m.ullTotalPhys;
    return true;
  }
  bool EspacoDisco(const std::string& ARaiz, uint64_t& ATotal, uint64_t& ALivre) override {
    ULARGE_INTEGER livre{}, total{}, livreTotal{};
    // ALivre is the space free to the calling user, which quotas can lower. The volume-wide free
    // space in livreTotal is discarded.
    if (!GetDiskFreeSpaceExW(ParaWide(ARaiz).c_str(), &livre, &total, &livreTotal)) return false;
    ATotal = total.QuadPart;
    ALivre = livre.QuadPart;
    return true;
  }
  bool VersaoWindows(uint32_t& AMaior, uint32_t& AMenor, uint32_t& ABuild) override {
    OSVERSIONINFOW v;
    ZeroMemory(&v, sizeof v);
    v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The manifest declares Windows 10 and 11, so the real numbers come back.
    if (!GetVersionExW(&v)) return false;
#pragma GCC diagnostic pop
    AMaior = v.dwMajorVersion;
    AMenor = v.dwMinorVersion;
    ABuild = v.dwBuildNumber;
    return true;
  }
  // Success includes S_FALSE, returned when COM is already started on this thread. Each success
  // needs its own matching FinalizarCom.
  bool IniciarCom() override {
    return SUCCEEDED(CoInitialize(nullptr));
  }
  void FinalizarCom() override {
    CoUninitialize();
  }

  // Drives WMI one step at a time: the locator, ConnectServer to "root\\cimv2" on the local
  // machine ("."), ExecQuery, the first object found, Properties_, Item(name) and then Value. Any
  // failed step returns false. Creating the locator fails unless COM is started on this thread.
  bool ConsultarWmi(const std::string& AConsulta, const std::string& APropriedade,
                    std::string& AValor) override {
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(L"WbemScripting.SWbemLocator", &clsid))) return false;
    TRefCom<IDispatch> localizador;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                localizador.put_void())))
      return false;
    TBstr servidor("."), espaco("root\\cimv2"), consulta(AConsulta), propriedade(APropriedade);
    // Each step has its own holder, and all of them are released when the function returns, on
    // every path.
    TVariante vServicos, vConjunto, vProps, vProp, vValor;
    TRefCom<IDispatch> servicos, conjunto, objeto, props, prop;
    if (!Invocar(localizador.get(), L"ConnectServer", DISPATCH_METHOD,
                 {servidor.Get(), espaco.Get()}, vServicos.V) ||
        !Despacho(vServicos.V, servicos))
      return false;
    if (!Invocar(servicos.get(), L"ExecQuery", DISPATCH_METHOD, {consulta.Get()}, vConjunto.V) ||
        !Despacho(vConjunto.V, conjunto))
      return false;
    if (!PrimeiroObjeto(conjunto.get(), objeto)) return false;
    if (!Invocar(objeto.get(), L"Properties_", DISPATCH_PROPERTYGET, {}, vProps.V) ||
        !Despacho(vProps.V, props))
      return false;
    if (!Invocar(props.get(), L"Item", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {propriedade.Get()},
                 vProp.V) ||
        !Despacho(vProp.V, prop))
      return false;
    if (!Invocar(prop.get(), L"Value", DISPATCH_PROPERTYGET, {}, vValor.V)) return false;
    // A null or empty property value counts as not found.
    if (vValor.V.vt == VT_NULL || vValor.V.vt == VT_EMPTY) return false;
    TVariante texto;
    // Non-text values such as integers are turned into text, so 8 becomes "8".
    if (FAILED(VariantChangeType(&texto.V, &vValor.V, 0, VT_BSTR)) || !texto.V.bstrVal)
      return false;
    AValor = DeWide(std::wstring_view(texto.V.bstrVal, SysStringLen(texto.V.bstrVal)));
    // An empty result also returns false, even though AValor was assigned.
    return !AValor.empty();
  }
};

}  // namespace

// Every caller gets the same instance, built on the first call.
ISistemaHardware& ImplementacaoPadrao(SeamTag<ISistemaHardware>) {
  static TSistemaHardwareWin32 s;
  return s;
}

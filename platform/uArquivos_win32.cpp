// Files and folders on Windows, with UTF-16 paths.
#include <windows.h>
// windows.h first: the shell's header needs its types.
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>

#include "platform/uArquivos.h"
#include "platform/uPosseWin32.h"
#include "platform/uWin32Texto.h"

namespace {

// Turns a UTC file time into local calendar parts and encodes them. A time Windows cannot convert
// yields 0, which DataModificacao passes on as the date.
TDateTime ParaDataHora(const FILETIME& AUtc) {
  SYSTEMTIME utc{}, local{};
  if (!FileTimeToSystemTime(&AUtc, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    return 0;
  TPartesDataHora p;
  p.Ano = local.wYear;
  p.Mes = local.wMonth;
  p.Dia = local.wDay;
  p.Hora = local.wHour;
  p.Minuto = local.wMinute;
  p.Segundo = local.wSecond;
  p.Milissegundo = local.wMilliseconds;
  return CodificarDataHora(p);
}

// The reverse of ParaDataHora: the local parts of AData become UTC through the current time zone
// rules, and the result is false when either conversion refuses.
bool DeDataHora(TDateTime AData, FILETIME& AUtc) {
  const TPartesDataHora p = DecodificarDataHora(AData);
  SYSTEMTIME local{}, utc{};
  local.wYear = static_cast<WORD>(p.Ano);
  local.wMonth = static_cast<WORD>(p.Mes);
  local.wDay = static_cast<WORD>(p.Dia);
  local.wHour = static_cast<WORD>(p.Hora);
  local.wMinute = static_cast<WORD>(p.Minuto);
  local.wSecond = static_cast<WORD>(p.Segundo);
  local.wMilliseconds = static_cast<WORD>(p.Milissegundo);
  return TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) &&
         SystemTimeToFileTime(&utc, &AUtc);
}

// Writes all of ABytes in calls of at most 1 GiB (1u << 30), because WriteFile takes a DWORD
// count, so a 3 GiB buffer takes three calls. A call that reports zero bytes written counts as
// failure, which keeps the loop from spinning.
bool EscreverTudo(HANDLE AH, std::string_view ABytes) {
  size_t feito = 0;
  while (feito < ABytes.size()) {
    const DWORD parte = static_cast<DWORD>(std::min<size_t>(ABytes.size() - feito, 1u << 30));
    DWORD escrito = 0;
    if (!WriteFile(AH, ABytes.data() + feito, parte, &escrito, nullptr) || escrito == 0)
      return false;
    feito += escrito;
  }
  return true;
}

class TArquivosWin32 final : public IArquivos {
 public:
  // True only for an existing entry that is not a folder; a missing path or a failed attribute
  // query gives false.
  bool ArquivoExiste(const std::string& ACaminho) override {
    const DWORD a = GetFileAttributesW(ParaWide(ACaminho).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
  }
  bool PastaExiste(const std::string& ACaminho) override {
    const DWORD a = GetFileAttributesW(ParaWide(ACaminho).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
  }
  // Trailing separators are dropped first so that "D:\link\" asks about the link entry itself, but
  // never below three characters, which keeps "C:\" whole.
  bool EhLigacao(const std::string& ACaminho) override {
    // The attributes of the entry itself: a junction or a symbolic link is not
    // followed by GetFileAttributesW.
    std::string c = ACaminho;
    while (c.size() > 3 && (c.back() == '\\' || c.back() == '/')) c.pop_back();
    const DWORD a = GetFileAttributesW(ParaWide(c).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
  }
  // Creates each missing level of ACaminho and judges success only by whether the folder exists
  // afterwards, so a level that already exists, or that another creator makes first, is no
  // failure.
  bool CriarPastas(const std::string& ACaminho) override {
    if (ACaminho.empty()) return false;
    // The usual case: one look instead of a creation per level.
    if (PastaExiste(ACaminho)) return true;
    std::string parcial;
    for (size_t i = 0; i < ACaminho.size(); ++i) {
      const char c = ACaminho[i];
      parcial += c;
      // For "C:\a\b" the prefixes "C:\a\" and "C:\a\b" are passed to CreateDirectoryW, while "C:\"
      // is skipped by the length test; the results of those calls are ignored.
      const bool fim = i + 1 == ACaminho.size();
      // Skip the drive ("C:\") and the server part of a UNC path.
      if ((c == '\\' || c == '/' || fim) && parcial.size() > 3 && parcial.rfind("\\\\", 0) != 0)
        CreateDirectoryW(ParaWide(parcial).c_str(), nullptr);
    }
    return PastaExiste(ACaminho);
  }
  // Size in bytes, or -1 when the path is missing or is a folder. The two 32-bit halves are
  // joined, so high 1 and low 5 give 4294967301.
  int64_t Tamanho(const std::string& ACaminho) override {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!GetFileAttributesExW(ParaWide(ACaminho).c_str(), GetFileExInfoStandard, &d) ||
        (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      return -1;
    return (static_cast<int64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
  }
  // Last write time in local time; true whenever the attributes can be read, even if ParaDataHora
  // fell back to 0.
  bool DataModificacao(const std::string& ACaminho, TDateTime& AData) override {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!GetFileAttributesExW(ParaWide(ACaminho).c_str(), GetFileExInfoStandard, &d)) return false;
    AData = ParaDataHora(d.ftLastWriteTime);
    return true;
  }
  bool DefinirDataModificacao(const std::string& ACaminho, TDateTime AData) override {
    FILETIME ft{};
    if (!DeDataHora(AData, ft)) return false;
    // Only FILE_WRITE_ATTRIBUTES is asked for, which is what SetFileTime needs, and
    // FILE_FLAG_BACKUP_SEMANTICS lets the same call open a folder.
    TPosseHandle h(CreateFileW(ParaWide(ACaminho).c_str(), FILE_WRITE_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // The null creation and access times are left unchanged, so only the last write time is set.
    return h && SetFileTime(h.get(), nullptr, nullptr, &ft);
  }
  bool Apagar(const std::string& ACaminho) override {
    return DeleteFileW(ParaWide(ACaminho).c_str()) != 0;
  }
  // With flags 0 the move fails when APara already exists.
  bool Renomear(const std::string& ADe, const std::string& APara) override {
    return MoveFileExW(ParaWide(ADe).c_str(), ParaWide(APara).c_str(), 0) != 0;
  }
  // Overwrites APara if present and, with MOVEFILE_WRITE_THROUGH, returns only once the move has
  // been flushed to disk.
  bool Substituir(const std::string& ADe, const std::string& APara) override {
    return MoveFileExW(ParaWide(ADe).c_str(), ParaWide(APara).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }
  // FILE_ATTRIBUTE_NORMAL clears read-only, hidden and the other settable attributes in one call.
  bool LimparAtributos(const std::string& ACaminho) override {
    return SetFileAttributesW(ParaWide(ACaminho).c_str(), FILE_ATTRIBUTE_NORMAL) != 0;
  }
  std::vector<TInfoArquivo> Listar(const std::string& APasta,
                                   const std::string& AMascara) override {
    // Our own mask match: FindFirstFileW would also match the 8.3 short names.
    std::vector<TInfoArquivo> r;
    WIN32_FIND_DATAW d{};
    // Every entry is listed with "*" and then filtered by CorrespondeMascara; a folder that cannot
    // be opened gives an empty list.
    const std::wstring padrao = ParaWide(IncluirSeparador(APasta) + "*");
    TPosseBusca h(FindFirstFileW(padrao.c_str(), &d));
    if (!h) return r;
    do {
      // Folders, including "." and "..", are skipped. Each returned file carries its size, its
      // local write time and whether it is a reparse point.
      if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      const std::string nome = DeWide(d.cFileName);
      if (!CorrespondeMascara(nome, AMascara)) continue;
      r.push_back({nome, (static_cast<int64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow,
                   ParaDataHora(d.ftLastWriteTime),
                   (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
    } while (FindNextFileW(h.get(), &d));
    return r;
  }
  // Reads in 64 KiB steps until ReadFile reports zero bytes. ABytes is replaced only on full
  // success, so a failed read leaves it as it was, and other processes may write, rename or delete
  // the file meanwhile.
  bool LerTudo(const std::string& ACaminho, std::string& ABytes) override {
    TPosseHandle h(CreateFileW(ParaWide(ACaminho).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return false;
    std::string out;
    char buf[65536];
    for (;;) {
      DWORD lido = 0;
      if (!ReadFile(h.get(), buf, sizeof buf, &lido, nullptr)) return false;
      if (lido == 0) break;
      out.append(buf, lido);
    }
    ABytes = std::move(out);
    return true;
  }
  bool Gravar(const std::string& ACaminho, std::string_view ABytes) override {
    // CREATE_ALWAYS truncates an existing file or creates a new one; while it is open, others may
    // only read it.
    TPosseHandle h(CreateFileW(ParaWide(ACaminho).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return false;
    // True only after every byte is written and FlushFileBuffers has pushed it to disk; a failed
    // write leaves a partial file in place.
    return EscreverTudo(h.get(), ABytes) && FlushFileBuffers(h.get());
  }
  bool GravarNovo(const std::string& ACaminho, std::string_view ABytes) override {
    // CREATE_NEW refuses an existing entry; FILE_FLAG_OPEN_REPARSE_POINT keeps
    // a link from being resolved should one appear at the path.
    const std::wstring w = ParaWide(ACaminho);
    bool ok = false;
    {
      TPosseHandle h(CreateFileW(w.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
      if (!h) return false;
      ok = EscreverTudo(h.get(), ABytes) && FlushFileBuffers(h.get());
    }
    // The handle's scope has ended, closing it. Without that, DeleteFileW would fail because the
    // open handle does not share delete. A failed write therefore leaves no partial file behind.
    if (!ok) DeleteFileW(w.c_str());
    return ok;
  }
  // OPEN_ALWAYS creates a missing file and FILE_APPEND_DATA places every write at the end; unlike
  // Gravar, there is no flush.
  bool Anexar(const std::string& ACaminho, std::string_view ABytes) override {
    // FILE_SHARE_READ only: a file that another writer holds open refuses us.
    TPosseHandle h(CreateFileW(ParaWide(ACaminho).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return false;
    return EscreverTudo(h.get(), ABytes);
  }
  TAnexo AnexarAbaixoDe(const std::string& ACaminho, std::string_view ABytes,
                        int64_t ALimite) override {
    // The size comes from the handle (which may read attributes for it).
    TPosseHandle h(CreateFileW(ParaWide(ACaminho).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
    if (!h) return TAnexo::Falhou;
    LARGE_INTEGER tamanho{};
    if (!GetFileSizeEx(h.get(), &tamanho)) return TAnexo::Falhou;
    // The limit is checked before writing, not after. With ALimite 1000, a 1000-byte file is
    // Cheio, while a 999-byte file takes the whole of ABytes and may end past 1000.
    if (tamanho.QuadPart >= ALimite) return TAnexo::Cheio;
    return EscreverTudo(h.get(), ABytes) ? TAnexo::Anexado : TAnexo::Falhou;
  }
  std::string CaminhoExecutavel() override {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
      // A truncated name returns n equal to the buffer size, so the buffer doubles (260, 520, 1040
      // ...) until the name fits. A result of 0 means failure and gives an empty string.
      const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
      if (n == 0) return {};
      if (n < buf.size()) return DeWide(std::wstring_view(buf.data(), n));
      buf.resize(buf.size() * 2);
    }
  }
  std::string PastaTemporaria() override {
    wchar_t buf[MAX_PATH + 2] = {};
    // GetTempPathW returns the needed length when the buffer is too small, so a result above
    // MAX_PATH + 1 means nothing usable was written and the fixed path is used instead. The buffer
    // keeps one more slot for the terminator.
    const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    if (n == 0 || n > MAX_PATH + 1) return "C:\\Windows\\Temp\\";
    return IncluirSeparador(DeWide(std::wstring_view(buf, n)));
  }
  std::string PastaDadosLocais() override {
    // Freed whether the call succeeds or not.
    TPosseMemoriaCom<PWSTR> p;
    std::string r;
    // The result stays empty when the shell cannot give the folder or gives a null path.
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, p.put())) &&
        p)
      r = IncluirSeparador(DeWide(p.get()));
    return r;
  }
};

}  // namespace

// One instance, created on the first call, whose initialisation C++ makes thread-safe; the class
// has no fields, so all callers share it.
IArquivos& ImplementacaoPadrao(SeamTag<IArquivos>) {
  static TArquivosWin32 a;
  return a;
}

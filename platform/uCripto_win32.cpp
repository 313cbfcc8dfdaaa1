// Update checks on Windows: the ANSI code page, CNG for the signature and
// WinVerifyTrust with the signer's certificate for Authenticode.
#include <windows.h>
#include <bcrypt.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstring>
#include <vector>

#include "platform/uCripto.h"
#include "platform/uPosseWin32.h"
#include "platform/uWin32Texto.h"

// Converts UTF-8 to the process's ANSI code page, refusing rather than approximating. Ill-formed
// input (a round trip through UTF-16 that does not give back the same bytes) and any character the
// code page lacks both give false. Empty input succeeds with an empty result, and a UTF-8 code
// page copies the input unchanged.
bool Utf8ParaAnsi(std::string_view AUtf8, std::string& AAnsi) {
  AAnsi.clear();
  if (AUtf8.empty()) return true;
  const std::wstring w = ParaWide(AUtf8);
  if (DeWide(w) != AUtf8) return false;  // not well-formed UTF-8
  const UINT cp = GetACP();
  if (cp == CP_UTF8) {
    AAnsi.assign(AUtf8);
    return true;
  }
  BOOL trocado = FALSE;
  // WC_NO_BEST_FIT_CHARS together with the used-default flag makes an unmappable character set
  // trocado instead of becoming a lookalike. This first call only measures the size.
  const int n = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()),
                                    nullptr, 0, nullptr, &trocado);
  if (n <= 0 || trocado) return false;
  AAnsi.resize(static_cast<size_t>(n));
  WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()), AAnsi.data(),
                      n, nullptr, &trocado);
  return !trocado;
}

// Checks a raw 64-byte r||s ECDSA P-256 signature over a 32-byte digest with CNG. A wrong length,
// an unreadable key or a refused import gives false.
bool VerificarEcdsaP256(std::string_view AChaveSpki, std::string_view ADigest,
                        std::string_view AAssinaturaRs) {
  std::string ponto;
  if (ADigest.size() != 32 || AAssinaturaRs.size() != 64 || !PontoDaChaveP256(AChaveSpki, ponto))
    return false;
  TPosseAlgoritmoCng alg;
  if (!BCRYPT_SUCCESS(
          BCryptOpenAlgorithmProvider(alg.put(), BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0)))
    return false;
  // The CNG public-key blob is the header followed by X and Y, 32 bytes each; they are the 64
  // bytes of the point after its first byte.
  std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 64);
  auto* cab = reinterpret_cast<BCRYPT_ECCKEY_BLOB*>(blob.data());
  cab->dwMagic = BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
  cab->cbKey = 32;
  std::memcpy(blob.data() + sizeof(BCRYPT_ECCKEY_BLOB), ponto.data() + 1, 64);
  TPosseChaveCng chave;
  if (!BCRYPT_SUCCESS(BCryptImportKeyPair(alg.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, chave.put(),
                                          blob.data(), static_cast<ULONG>(blob.size()), 0)))
    return false;
  // The inputs are copied because the CNG call takes non-const buffers. A return of 0
  // (STATUS_SUCCESS) means the signature matches.
  std::string dig(ADigest), sig(AAssinaturaRs);
  return BCryptVerifySignature(chave.get(), nullptr, reinterpret_cast<PUCHAR>(dig.data()), 32,
                               reinterpret_cast<PUCHAR>(sig.data()), 64, 0) == 0;
}

namespace {

// Close rules for the store, message and certificate context handles that TPosse holds below.
struct TTraitsLoja {
  using TTipo = HCERTSTORE;
  static TTipo Vazio() noexcept { return nullptr; }
  static bool Valido(TTipo A) noexcept { return A != nullptr; }
  static void Fechar(TTipo A) noexcept { CertCloseStore(A, 0); }
};
struct TTraitsMensagem {
  using TTipo = HCRYPTMSG;
  static TTipo Vazio() noexcept { return nullptr; }
  static bool Valido(TTipo A) noexcept { return A != nullptr; }
  static void Fechar(TTipo A) noexcept { CryptMsgClose(A); }
};
struct TTraitsCertificado {
  using TTipo = PCCERT_CONTEXT;
  static TTipo Vazio() noexcept { return nullptr; }
  static bool Valido(TTipo A) noexcept { return A != nullptr; }
  static void Fechar(TTipo A) noexcept { CertFreeCertificateContext(A); }
};

// SHA-1 thumbprint (and subject, in AAssunto) of the certificate that signed
// the embedded signature.
std::string ImpressaoDoAssinante(const std::wstring& ACaminho, bool& APresente,
                                 std::string& AAssunto) {
  // Cleared first, so a file without an embedded PKCS#7 signature ends with APresente false, an
  // empty subject and an empty thumbprint.
  APresente = false;
  AAssunto.clear();
  TPosse<TTraitsLoja> loja;
  TPosse<TTraitsMensagem> msg;
  DWORD cod = 0, tipo = 0, formato = 0;
  if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, ACaminho.c_str(),
                        CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED, CERT_QUERY_FORMAT_FLAG_BINARY,
                        0, &cod, &tipo, &formato, loja.put(), msg.put(), nullptr))
    return {};
  APresente = true;
  std::string impressao;
  DWORD n = 0;
  // Two calls: the first sizes the signer info and the second fills it.
  if (CryptMsgGetParam(msg.get(), CMSG_SIGNER_INFO_PARAM, 0, nullptr, &n) && n > 0) {
    std::vector<BYTE> buf(n);
    if (CryptMsgGetParam(msg.get(), CMSG_SIGNER_INFO_PARAM, 0, buf.data(), &n)) {
      const auto* si = reinterpret_cast<const CMSG_SIGNER_INFO*>(buf.data());
      CERT_INFO ci{};
      // Issuer and serial number pick the signer's certificate out of the signature's own store.
      ci.Issuer = si->Issuer;
      ci.SerialNumber = si->SerialNumber;
      const TPosse<TTraitsCertificado> dono(
          CertFindCertificateInStore(loja.get(), X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                     CERT_FIND_SUBJECT_CERT, &ci, nullptr));
      if (const PCCERT_CONTEXT cert = dono.get()) {
        BYTE hash[20];
        DWORD nh = sizeof(hash);
        if (CertGetCertificateContextProperty(cert, CERT_SHA1_HASH_PROP_ID, hash, &nh)) {
          // Each of the 20 hash bytes becomes two lowercase hex digits, 40 characters in all. An
          // empty thumbprint with APresente true means the signer or its hash could not be read.
          static const char kDig[] = "0123456789abcdef";
          for (DWORD i = 0; i < nh; ++i)
            impressao += kDig[hash[i] >> 4], impressao += kDig[hash[i] & 15];
        }
        // A renewed certificate keeps its subject: the same signer.
        DWORD tipo = CERT_X500_NAME_STR;
        // The count includes the terminating null, so nn > 1 means a non-empty name, and the
        // resize drops the null.
        const DWORD nn = CertGetNameStringW(cert, CERT_NAME_RDN_TYPE, 0, &tipo, nullptr, 0);
        if (nn > 1) {
          std::wstring nome(nn, L'\0');
          CertGetNameStringW(cert, CERT_NAME_RDN_TYPE, 0, &tipo, nome.data(), nn);
          nome.resize(nn - 1);
          AAssunto = DeWide(nome);
        }
      }
    }
  }
  return impressao;
}

class TAssinaturaWin32 : public IAssinaturaArquivo {
 public:
  TAssinaturaArquivo Ler(const std::string& ACaminho) override {
    TAssinaturaArquivo a;
    const std::wstring w = ParaWide(ACaminho);
    a.Impressao = ImpressaoDoAssinante(w, a.Presente, a.Assunto);
    // An unsigned file never reaches WinVerifyTrust and keeps the default Resultado.
    if (!a.Presente) return a;
    WINTRUST_FILE_INFO fi{};
    fi.cbStruct = sizeof(fi);
    fi.pcwszFilePath = w.c_str();
    WINTRUST_DATA wd{};
    wd.cbStruct = sizeof(wd);
    wd.dwUIChoice = WTD_UI_NONE;
    // No revocation check is made, so verification does not go to the network, and no UI is shown.
    wd.fdwRevocationChecks = WTD_REVOKE_NONE;
    wd.dwUnionChoice = WTD_CHOICE_FILE;
    wd.pFile = &fi;
    wd.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID acao = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // Resultado holds WinVerifyTrust's status, which is 0 when the signature and its chain are
    // trusted.
    a.Resultado = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &acao, &wd);
    // The close action frees the state that the verify step kept, so it must follow every verify.
    wd.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &acao, &wd);
    return a;
  }
};

}  // namespace

// One shared instance without fields, created on the first call.
IAssinaturaArquivo& ImplementacaoPadrao(SeamTag<IAssinaturaArquivo>) {
  static TAssinaturaWin32 a;
  return a;
}

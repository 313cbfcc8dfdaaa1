// Digests on Windows: CNG (BCrypt) hash providers.
#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "platform/uDigest.h"
#include "platform/uPosseWin32.h"

namespace {

// Gives two lowercase hex digits per byte, high nibble first, so 0xA5 gives "a5".
std::string Hex(const std::vector<UCHAR>& ABytes) {
  static const char kDigitos[] = "0123456789abcdef";
  std::string s;
  s.reserve(ABytes.size() * 2);
  for (UCHAR b : ABytes) {
    s += kDigitos[b >> 4];
    s += kDigitos[b & 15];
  }
  return s;
}

// Empty text when CNG refuses (never seen on a working system).
std::string Resumo(LPCWSTR AAlgoritmo, std::string_view ABytes) {
  TPosseAlgoritmoCng alg;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(alg.put(), AAlgoritmo, nullptr, 0))) return {};
  // The hash length comes from the provider (32 bytes for SHA-256, 16 for MD5) and sizes the
  // output buffer.
  DWORD tamanho = 0, lidos = 0;
  TPosseResumoCng hash;
  if (!BCRYPT_SUCCESS(BCryptGetProperty(alg.get(), BCRYPT_HASH_LENGTH,
                                        reinterpret_cast<PUCHAR>(&tamanho), sizeof(tamanho), &lidos,
                                        0)) ||
      !BCRYPT_SUCCESS(BCryptCreateHash(alg.get(), hash.put(), nullptr, 0, nullptr, 0, 0)))
    return {};
  // BCryptHashData takes a ULONG count: feed large inputs in pieces.
  for (size_t pos = 0; pos < ABytes.size();) {
    // Pieces are at most 1 GiB each. Empty input skips the loop and yields the digest of no data.
    const ULONG n = static_cast<ULONG>(std::min<size_t>(ABytes.size() - pos, 1u << 30));
    if (!BCRYPT_SUCCESS(BCryptHashData(
            hash.get(), reinterpret_cast<PUCHAR>(const_cast<char*>(ABytes.data() + pos)), n, 0)))
      return {};
    pos += n;
  }
  std::vector<UCHAR> saida(tamanho);
  if (!BCRYPT_SUCCESS(BCryptFinishHash(hash.get(), saida.data(), tamanho, 0))) return {};
  return Hex(saida);
}

}  // namespace

// 64 hex characters, or empty when CNG fails.
std::string Sha256Hex(std::string_view ABytes) {
  return Resumo(BCRYPT_SHA256_ALGORITHM, ABytes);
}
// 32 hex characters, or empty when CNG fails.
std::string Md5Hex(std::string_view ABytes) {
  return Resumo(BCRYPT_MD5_ALGORITHM, ABytes);
}

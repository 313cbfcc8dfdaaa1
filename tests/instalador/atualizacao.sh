#!/usr/bin/env bash
# A release that pins an update key, end to end: the agent built with a
# throwaway key and its newer version are each made into a release folder (as
# ./run release does: stripped, update.json signed by publicar), then, under
# Wine against the development server, the released agent refuses the newer
# version with no signature and signed with another key, and installs it signed
# with its own key.
#   tests/instalador/atualizacao.sh DIR_PROGRAMAS PUBLICAR CHAVE.pem WTEST_E2E.exe
set -u
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/apoio.sh"
progs=$1
publicar=$2
chave=$3
wtest=$4

for f in "$progs/ZelvanChave.exe" "$progs/ZelvanNovoChave.exe" "$progs/WatchdogAgente.exe" \
  "$chave" "$wtest"; do
  [ -f "$f" ] || abortar "$f is not built (the build makes it where openssl is installed)"
done
[ -x "$publicar" ] || abortar "$publicar is not built (build/native makes it)"
exigir_programas openssl xxd base64

pasta_trabalho atualizacao

# release NOME PROGRAMA: the release folder $work/NOME of PROGRAMA as Zelvan.exe.
release() {
  local nome=$1 programa=$2
  mkdir -p "$work/$nome.progs"
  cp "$progs/$programa" "$work/$nome.progs/Zelvan.exe" &&
    cp "$progs/WatchdogAgente.exe" "$work/$nome.progs/" || abortar "cannot copy the programs"
  if ! montar_release "$work/$nome.log" "$work/$nome.progs" "$work/$nome" "$publicar" \
    VESK_ASSINATURA_CERT= VESK_ASSINATURA_CHAVE= VESK_UPDATE_CHAVE="$chave" \
    VESK_UPDATE_ARQUIVO=downloads/Zelvan.exe; then
    cat "$work/$nome.log" >&2
    abortar "the release of $programa was not made"
  fi
  # publicar signs only a program that still carries the key after stripping.
  grep -q '"assinatura"' "$work/$nome/update.json" || abortar "$nome/update.json is not signed"
}
release agente ZelvanChave.exe
release nova ZelvanNovoChave.exe

# The newer program's digest signed with another P-256 key: a well-formed
# signature that the pinned key must refuse.
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$work/outra.pem" 2>/dev/null ||
  abortar "openssl could not make the other key"
sha256sum "$work/nova/Zelvan.exe" | cut -d' ' -f1 | xxd -r -p >"$work/resumo.bin"
openssl pkeyutl -sign -inkey "$work/outra.pem" -in "$work/resumo.bin" 2>/dev/null | base64 -w0 \
  >"$work/outra.b64"
[ -s "$work/outra.b64" ] || abortar "openssl could not sign with the other key"

winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
VESK_ASSINADA_AGENTE=$(winpath "$work/agente") VESK_ASSINADA_NOVA=$(winpath "$work/nova") \
  VESK_ASSINADA_OUTRA=$(cat "$work/outra.b64") \
  "$repo/tools/testenv.sh" "$wtest" --gtest_filter='AtualizacaoAssinadaE2E.*' 2>&1 |
  tee "$work/wine.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || abortar "the released agent did not keep to its pinned key (output above)"
# A filter that matches nothing passes too: the run must have held the test.
grep -q '^\[  PASSED  \] [1-9][0-9]* test' "$work/wine.log" ||
  abortar "the Wine run held no signed-release test"
concluir release_atualizacao

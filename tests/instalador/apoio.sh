# shellcheck shell=bash
# Steps that the release tests share; each sources this file after `set -u`.
# Gives repo (the checkout), montar (tools/release/montar.sh) and falhas (the
# failures counted so far).

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
montar=$repo/tools/release/montar.sh
falhas=0

# falhou MESSAGE: one more failure; the test goes on and concluir reports it.
falhou() {
  echo "FAILED: $*" >&2
  falhas=$((falhas + 1))
}

# abortar MESSAGE: a failure after which nothing else can be checked.
abortar() {
  echo "FAILED: $*" >&2
  exit 1
}

# exigir_programas PROGRAM...: each must be installed, or the test ends here.
exigir_programas() {
  local p
  for p in "$@"; do
    command -v "$p" >/dev/null || abortar "$p is not installed (./run setup installs it)"
  done
}

# pasta_trabalho NAME: a throwaway folder in $work, removed when the test ends.
pasta_trabalho() {
  work=$(mktemp -d "/tmp/vesk-$1.XXXXXX")
  trap 'rm -rf "$work"' EXIT
}

# montar_release LOG PROGRAMS OUTPUT PUBLICAR [VAR=VALUE...]: montar.sh release
# of PROGRAMS into OUTPUT (with publicar when PUBLICAR is not empty), under those
# variables; its output in LOG.
montar_release() {
  local log=$1 progs=$2 saida=$3 publicar=$4
  shift 4
  env "$@" "$montar" release "$progs" "$saida" ${publicar:+"$publicar"} >"$log" 2>&1
}

# concluir NAME: the test's last line, and its exit code.
concluir() {
  if [ "$falhas" -gt 0 ]; then
    echo "$1: $falhas failure(s)" >&2
    exit 1
  fi
  echo "$1: passed"
}

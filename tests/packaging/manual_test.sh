#!/usr/bin/env bash
# The installed manual page of fluxora, as `man fluxora` shows it: it renders without a warning
# of man or groff, carries the tool's version, and describes every command of the tool's help
# with its options.
#   tests/packaging/manual_test.sh MANUAL_PAGE FLUXORA
set -euo pipefail
page=$1
tool=$2
fail() {
  echo "manual_test: $*" >&2
  exit 1
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -E UTF-8 -l "$page" >"$tmp/texto" 2>"$tmp/avisos"
[[ ! -s $tmp/avisos ]] || fail "man warns: $(cat "$tmp/avisos")"
grep -q "^$("$tool" --version) " <(tail -1 "$tmp/texto") || fail "the page does not carry the tool's version"
for section in NOME SINOPSE DESCRIÇÃO OPÇÕES COMANDOS; do
  grep -q "^$section" "$tmp/texto" || fail "no section $section"
done
# Every command, and every option of its help, under its own usage line.
mapfile -t commands < <("$tool" --help | sed -n 's/^  \([a-z][a-z-]*\)[ ,].*/\1/p')
((${#commands[@]} > 10)) || fail "the tool's help lists no commands"
for c in "${commands[@]}"; do
  grep -q "^       fluxora $c " "$tmp/texto" || fail "no entry for fluxora $c"
  for o in $("$tool" "$c" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p' | grep -vx -e --help -e --version); do
    sed -n "/^       fluxora $c /,/^       fluxora /p" "$tmp/texto" | grep -q -- "$o" ||
      fail "fluxora $c: no $o"
  done
done

#!/usr/bin/env bash
# The installed bash completion of fluxora, as bash-completion finds and loads it on its own
# from the data folder DATA_DIR (/usr/share for the package): each case is a command line being
# typed (the last word the one completed) and the words offered, in a folder with a ledger, a
# CSV and a chart.
#   tests/packaging/completion_test.sh DATA_DIR
set -uo pipefail
source /usr/share/bash-completion/bash_completion
XDG_DATA_DIRS=$1 __load_completion fluxora && [[ $(complete -p fluxora) == *' -F _fluxora '* ]] || {
  echo "completion_test: bash-completion does not find the completion of fluxora in $1" >&2
  exit 1
}
cd "$(mktemp -d)" || exit 1
trap 'rm -rf "$PWD"' EXIT
touch razao.db lancamentos.csv fluxo.png notas.txt

offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _fluxora
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}

status=0
while IFS='|' read -r line expected; do
  [[ -z $line || $line == \#* ]] && continue
  read -ra words <<<"$line"
  [[ $line == *' ' ]] && words+=("")
  got=$(offered "${words[@]}")
  if [[ $got != "$expected" ]]; then
    echo "completion of '$line': expected '$expected', got '$got'" >&2
    status=1
  fi
done <<'CASES'
# commands, and the tool's own options
fluxora sal|saldos
fluxora ex|excluir exportar extrato
fluxora --v|--version
# a command's options
fluxora lancar razao.db --hi|--historico
fluxora saldos razao.db --|--data --dimensao --formato --help --nivel --version
# the values an option offers: dimensions, tables, formats, kinds of settlement
fluxora saldos razao.db --dimensao |centro conta parceiro tipo
fluxora saldos razao.db --dimensao=p|parceiro
fluxora exportar razao.db razao.csv --tabela |historico lancamentos
fluxora razao razao.db --formato j|json
fluxora baixar razao.db --id 3 --tipo n|nao-realizado
fluxora importar razao.db lancamentos.csv --separador |, \;
# an option whose value cannot be offered: nothing, not the files
fluxora lancar razao.db --data |
# the tables of the master data, after the ledger; file names where a file goes
fluxora mestres razao.db |centro conta parceiro tipo usuario
fluxora mestre razao.db --inativo |centro conta parceiro tipo
fluxora mestre razao.db conta |
fluxora razao ra|razao.db
fluxora importar razao.db --simular l|lancamentos.csv
fluxora previsao razao.db --grafico |fluxo.png
fluxora ajuda rec|recorrente
CASES
exit $status

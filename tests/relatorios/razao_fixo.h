// The fixed ledger of the reports' golden tests: a month of a small firm's entries with every
// state an entry can be in (forecast, realised on its day or on another, settled in part, not
// realised, reversed, a transfer, a deletion), texts that CSV must quote, an amount in the
// millions, an account made inactive and one whose master row was removed after its entries.
// Built once per test process and shared; never written by the tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fluxora/datetime.h"

namespace fluxora::testing {

// The ledger's file.
const std::string& razaoFixo();
// The day the golden forecasts take as today.
DateTime hojeDoRazaoFixo();
// The golden file `nome` under tests/relatorios/esperado compared with `atual`; with
// FLUXORA_ATUALIZAR_ESPERADOS=1 in the environment the file is rewritten instead.
void conferirEsperado(const std::string& nome, const std::string& atual);
// The text of a file.
std::string lerArquivo(const std::string& caminho);

// Runs a shell command; its standard output (standard error too with `comErros`) and exit status.
struct Saida {
  int codigo = -1;
  std::string texto;
};
Saida rodar(const std::string& comando, bool comErros = false);
// A text quoted for the shell.
std::string citado(const std::string& s);
// The reader of exports (ler_exportacao.py) run by the system's Python, which has openpyxl.
std::string leitorDeExportacao();

// The message of the `Falha` that `f` raises; fails the test when it raises none.
template <class Falha, class F>
std::string mensagemDe(F f) {
  try {
    f();
  } catch (const Falha& e) {
    return e.what();
  }
  ADD_FAILURE() << "nothing was refused";
  return "";
}

}  // namespace fluxora::testing

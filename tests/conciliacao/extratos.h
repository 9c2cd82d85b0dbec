// What the reconciliation's tests share: the statements written for them (extratos/), variants
// of them written on the fly, Debian's ofxdump, and a reconciliation on the test's ledger.
#pragma once

#include <string>
#include <vector>

#include "fluxora/conciliacao.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {

// The path of a statement of tests/conciliacao/extratos/.
std::string extrato(const std::string& nome);
std::string bytesDe(const std::string& arquivo);
void gravar(const std::string& arquivo, const std::string& bytes);
// `texto` with its first `de` replaced by `para` (failing the test when there is none).
std::string trocado(std::string texto, const std::string& de, const std::string& para);

// The exit status of Debian's ofxdump reading `arquivo` (0: it read an OFX file to its end).
int ofxdump(const std::string& arquivo);

// A minimal OFX 1.02 file of the account 001/98765-4, its period `inicio` to `fim`
// ("AAAAMMDD"), with `transacoes` (each a whole <STMTTRN>...</STMTTRN> aggregate) and the bank's
// balance `saldo` at its end.
std::string ofxCom(const std::string& inicio, const std::string& fim,
                   const std::vector<std::string>& transacoes, const std::string& saldo = "0.00");
// One <STMTTRN> of `ofxCom`.
std::string transacao(const std::string& dia, const std::string& valor, const std::string& fitid,
                      const std::string& nome, const std::string& extra = "");

// A ledger test with the reconciliation at hand: its facade's reconciliation, and the lines
// of an account by their bank id or position.
class ConciliacaoTest : public LedgerTest {
 protected:
  void SetUp() override;
  // Imports the statement at `arquivo` (OFX) into `conta`.
  ResultadoDoExtrato importar(const std::string& arquivo, const std::string& conta = "1.0201");
  std::vector<LinhaDoExtrato> linhas(const std::string& conta = "1.0201", int32_t dias = 7);
  // The open forecast `historico` of `valor` on `dia` of March 2027 in 1.0201, of `tipo`.
  int32_t prever(int dia, const char* valor, const std::string& historico,
                 const std::string& tipo = "3", const std::string& documento = "",
                 int32_t parceiro = 0);
  // The row's Realizado, Data and Valor (in hundredths), as "S 2027-03-13 -640000".
  std::string estadoDe(int32_t id);

  CConciliacao c_{fx_};
};

}  // namespace fluxora::testing

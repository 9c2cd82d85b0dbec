// The treasurer's questions of a working day asked of the fixed ledger, each the tool's exact
// answer in one golden file: periods as people say them, the register and the balance trees
// narrowed by type, centre, partner, state and text, what is in the bank, the forecast with its
// transfers apart, the transfers listed, and the refusals of what cannot be asked.
#include <gtest/gtest.h>

#include "relatorios/razao_fixo.h"
#include "support/tool.h"

namespace fluxora::testing {
namespace {

// The fixed ledger's January as seen on the 18th (its "today").
const std::vector<std::vector<std::string>> kPerguntas = {
    {"razao", "--mes", "2027-01", "--hoje", "18/01/2027"},
    {"razao", "--mes", "01/2027", "--conta", "1.02", "--situacao", "realizado"},
    {"razao", "--trimestre", "2027-1", "--tipo", "2", "--ordem", "valor"},
    {"razao", "-p", "mes passado", "--hoje", "18/02/2027", "--situacao", "vencido"},
    {"razao", "--semana", "2027-01-06", "--centro", "01"},
    {"razao", "--semana", "2027-W02", "--nivel", "2"},
    {"razao", "--ano", "2027", "--parceiro", "2", "--texto", "ALUGUEL"},
    {"razao", "--texto", "aplicacao"},
    {"razao", "--texto", "nf 77", "--formato", "json"},
    {"razao", "--de", "10/01/2027", "--situacao", "nao-realizado"},
    {"razao", "--situacao", "estornado", "--formato", "csv"},
    {"razao", "-p", "proximos 10 dias", "--hoje", "20/01/2027", "--situacao", "previsto"},
    {"saldos", "--data", "31/01/2027", "--realizado"},
    {"saldos", "--data", "31/01/2027", "--dimensao", "tipo", "--conta", "1.02", "--nivel", "1"},
    {"saldos", "--data", "31/01/2027", "--conta", "1.02"},
    {"saldos", "--data", "31/01/2027", "--dimensao", "centro", "--situacao", "vencido", "--hoje",
     "18/01/2027", "--formato", "csv"},
    {"previsao", "--mes", "2027-01", "--por", "semana", "--hoje", "18/01/2027"},
    {"previsao", "--mes", "2027-01", "--por", "semana", "--hoje", "18/01/2027", "--realizado"},
    {"previsao", "-p", "este mes", "--por", "mes", "--conta", "1", "--hoje", "18/01/2027",
     "--formato", "json"},
    {"previsao", "--de", "14/01/2027", "--ate", "17/01/2027", "--conta", "1.02", "--hoje",
     "18/01/2027", "--formato", "csv"},
    {"transferencias"},
    {"transferencias", "--mes", "2027-02"},
    {"transferencias", "--ano", "2027", "--formato", "json"},
    // What cannot be asked.
    {"razao", "--mes", "2027-13"},
    {"razao", "--mes", "2027-01", "--de", "01/01/2027"},
    {"razao", "--mes", "2027-01", "--ano", "2027"},
    {"razao", "-p", "semana que vem"},
    {"razao", "--trimestre", "2027-5"},
    {"razao", "--semana", "2027-W53"},
    {"razao", "--situacao", "pago"},
    {"razao", "--ordem", "historico"},
    {"previsao", "--por", "semana"},
    {"previsao", "--de", "01/01/2027"},
    {"saldos", "--data", "31/01/2027", "--realizado", "--situacao", "previsto"},
};

TEST(DiaDoTesoureiro, RespostasDoRazaoFixo) {
  std::string todas;
  for (const std::vector<std::string>& p : kPerguntas) {
    std::vector<std::string> args = {p[0], razaoFixo()};
    args.insert(args.end(), p.begin() + 1, p.end());
    const ToolResult r = runTool(args);
    std::string linha = "$ fluxora " + p[0] + " {banco}";
    for (size_t i = 1; i < p.size(); ++i)
      linha += " " + (p[i].find(' ') == std::string::npos ? p[i] : "\"" + p[i] + "\"");
    todas += linha + "\n" + r.out;
    for (size_t i = 0, f; i < r.err.size(); i = f + 1) {
      f = r.err.find('\n', i);
      if (f == std::string::npos) f = r.err.size();
      todas += "! " + r.err.substr(i, f - i) + "\n";
    }
    todas += "? " + std::to_string(r.exitCode) + "\n\n";
  }
  for (size_t p; (p = todas.find(razaoFixo())) != std::string::npos;)
    todas.replace(p, razaoFixo().size(), "{banco}");
  conferirEsperado("dia.txt", todas);
}

}  // namespace
}  // namespace fluxora::testing

// `fluxora run DB`: the automation interface on standard input and output.
#include <cstdio>
#include <iostream>

#include "automacao/automation.h"
#include "comum/commands.h"

namespace fluxora::cli {

using namespace comum;
using namespace automacao;
namespace {

constexpr size_t kMaxLine = 64u << 20;  // a request line longer than this is refused unread

// Reads the next line into `line`, keeping at most one byte past the limit: the rest of a longer
// line is read and dropped, so a line without end cannot exhaust the memory. False at the end
// of the input.
bool nextLine(std::istream& in, std::string& line) {
  line.clear();
  std::streambuf* sb = in.rdbuf();
  bool any = false;
  for (int c; (c = sb->sbumpc()) != std::char_traits<char>::eof(); any = true) {
    if (c == '\n') return true;
    if (line.size() <= kMaxLine) line.push_back(static_cast<char>(c));
  }
  return any;
}

class Run final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararBanco(app, banco_);
    std::string ops = "Operações (\"op\") e os seus parâmetros:";
    for (const OpDeclaration& op : declaredOps()) {
      std::string linha = "  " + op.name + ":";
      for (size_t i = 0; i < op.params.size(); ++i) {
        const std::string p = std::string(i ? ", " : " ") + op.params[i].name;
        if (linha.size() + p.size() > 98) {
          ops += "\n" + linha + (i ? "," : "");
          linha = "    " + p.substr(i ? 2 : 1);
        } else {
          linha += p;
        }
      }
      ops += "\n" + linha;
    }
    app.footer(ops + "\nO README traz os tipos e o que vale quando uma chave falta.");
  }

  int executar() override {
    Fluxora fluxora;
    AutomationContext ctx{fluxora, banco_};
    std::string line;
    while (nextLine(std::cin, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find_first_not_of(" \t") == std::string::npos) continue;
      const std::string response =
          line.size() > kMaxLine
              ? std::string(
                    R"({"ok":false,"erro":{"numero":5,"descricao":"Requisição longa demais.","origem":"fluxora run"}})")
              : answer(ctx, line);
      std::fwrite(response.data(), 1, response.size(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    }
    return 0;
  }

 private:
  std::string banco_;
};

const RegistroDeComando<Run> kRun(
    {"run", "interface de automação: requisições JSON, uma por linha", Grupo::Automacao,
     "printf '%s\\n' '{\"op\":\"InicializarFX\",\"IdUsuario\":\"admin\",\"SenhaUsuario\":\"...\"}' "
     "| "
     "fluxora run razao.db"});

}  // namespace
}  // namespace fluxora::cli

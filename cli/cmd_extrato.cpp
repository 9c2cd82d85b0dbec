// `fluxora extrato`: a bank statement (OFX or CSV) imported into an account, nothing twice.
#include <cstdio>
#include <filesystem>

#include "automacao/conciliacao_saida.h"
#include "comum/banco.h"
#include "comum/commands.h"
#include "comum/entrada.h"
#include "comum/falhas.h"
#include "interno/texto.h"
#include "relatorios/extrato_csv.h"

namespace fluxora::cli {

using namespace comum;
using namespace relatorios;
using namespace automacao;
namespace {

// The statement's format by its file's extension.
std::string formatoDoArquivo(const std::string& arquivo) {
  // Lowering the case lets `MARCO.OFX` match. Only the last extension counts, so `marco.ofx.csv`
  // is taken as CSV, and a name without one yields an empty string and is refused. The content is
  // not looked at here.
  const std::string ext = text::lowerAscii(std::filesystem::path(arquivo).extension().string());
  if (ext == ".ofx" || ext == ".qfx") return "OFX";
  if (ext == ".csv") return "CSV";
  throw Recusa("o arquivo '" + arquivo +
               "' não é um extrato que o Fluxora leia: use um OFX (.ofx ou .qfx) ou um CSV (.csv)");
}

// Reads the statement into an ExtratoLido first and imports it second, so the two file formats
// differ only up to that point and share the import and the reporting.
class Extrato final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararBanco(app, banco_);
    declararArgumento(app, "ARQUIVO", arquivo_, "o extrato: .ofx, .qfx (OFX 1.x ou 2.x) ou .csv")
        ->required();
    declararCodigo(app, "--conta", conta_, "CONTA", "a conta do razão de que é o extrato")
        ->required();
    declararChave(app, "--simular", simular_, "confere e conta as linhas, sem gravar nada");
    declararTexto(app, "--formato", formato_, "tabela|json",
                  "tabela para pessoas (o normal) ou json para programas");
    declararTexto(app, "--codificacao", codificacao_, "utf-8|cp1252",
                  "só para CSV: o texto do arquivo (utf-8, o normal, ou cp1252, de planilhas do "
                  "Windows)");
    declararChave(app, "--trocar-conta-bancaria", trocar_,
                  "grava a conta bancária do extrato como a da conta, no lugar da anterior");
  }

  int executar() override {
    const std::string formato = lerEscolha(formato_, "--formato", {"tabela", "json"});
    const std::string tipo = formatoDoArquivo(arquivo_);
    // codificacao_ is optional so that even a typed `utf-8` is refused for an OFX file; the
    // default is applied only after this check.
    if (codificacao_ && tipo != "CSV") throw UsoIncorreto("--codificacao só vale para um CSV");
    const std::string codificacao =
        codificacao_ ? lerCodificacao(*codificacao_, "--codificacao") : "utf-8";
    // The file is read before the login below, so a statement that cannot be read fails before the
    // database is involved.
    const ExtratoLido e =
        tipo == "OFX" ? LerExtratoOfx(arquivo_) : lerExtratoCsv(arquivo_, codificacao);
    Fluxora fx;
    entrar(fx, banco_);
    // The call takes no handle to fx, so it depends on entrar having run and on fx still being
    // alive.
    const ResultadoDoExtrato r = CConciliacao::ImportarExtrato(e, conta_, simular_, trocar_);
    // JSON output returns early: the sentences further down also go to stdout and would make the
    // result unreadable to a program.
    if (formato == "json") {
      std::printf("%s\n", json::dump(extratoJson(r)).c_str());
      return 0;
    }
    std::printf("Extrato %s na conta %s: %lld %s, %lld %s.%s\n", e.Arquivo.c_str(), conta_.c_str(),
                static_cast<long long>(r.Novas), r.Novas == 1 ? "linha nova" : "linhas novas",
                static_cast<long long>(r.Repetidas), r.Repetidas == 1 ? "repetida" : "repetidas",
                simular_ ? " Simulação: nada foi gravado." : "");
    for (const std::string& a : r.Avisos) std::printf("Aviso: %s\n", a.c_str());
    // The statement's balance is optional, and it is dereferenced only inside this test. Without
    // one, no balance line is printed.
    if (r.SaldoExtrato)
      std::printf("Saldo do banco em %s: %s\n", dataBr(r.DataSaldo).c_str(),
                  valorBr(*r.SaldoExtrato).c_str());
    return 0;
  }

 private:
  std::string banco_, arquivo_, conta_, formato_ = "tabela";
  std::optional<std::string> codificacao_;
  bool simular_ = false, trocar_ = false;
};

const RegistroDeComando<Extrato> kExtrato(
    {"extrato", "importa um extrato bancário (OFX ou CSV) para a conciliação", Grupo::Lancamentos,
     "fluxora extrato razao.db extrato-marco.ofx --conta 1.0201"});

}  // namespace
}  // namespace fluxora::cli

// `fluxora exportar` and `fluxora importar`: the ledger to CSV, a spreadsheet or a journal, and
// forecast entries and transfers from CSV. The work is in relatorios/; this declares the options.
#include <cstdio>

#include "comum/banco.h"
#include "comum/commands.h"
#include "comum/entrada.h"
#include "comum/falhas.h"
#include "interno/banco.h"
#include "relatorios/exportar.h"
#include "relatorios/importar.h"

namespace fluxora::cli {

using namespace comum;
namespace {

using namespace relatorios;

// Turns the command line of two commands into option structures, hands those to exportar or
// importarCsv, and reports the outcome in words. In both classes declarar binds each option to a
// member and executar reads the members afterwards, so executar relies on the parsing having
// filled them. Some options are bound straight into o_, while those that need checking or
// translating wait in members of their own until executar copies them over. Refused import rows
// are listed on stderr and end in an exception, while the summary of a finished run goes to
// stdout.
std::string colunasIgnoradas(const std::vector<std::string>& nomes) {
  std::string s;
  // The test for the first name comes before the test for the last, so a single name gets no
  // joiner. Three names A, B and C come out as "A, B e C", and two as "A e B".
  for (size_t i = 0; i < nomes.size(); ++i)
    s += (i == 0 ? "" : i + 1 == nomes.size() ? " e " : ", ") + nomes[i];
  // Only a count of exactly one takes the singular. An empty list would read as a plural with no
  // names, which is why executar calls this only when something was ignored.
  return (nomes.size() == 1 ? "coluna ignorada: " : "colunas ignoradas: ") + s +
         " (um lançamento novo recebe do razão os nomes, os saldos, a chave e o vencimento)";
}

// Both accepted choices are one character long, so the first character of the answer is the whole
// separator. `onde` is the option name handed on to lerEscolha.
char separadorDe(const std::string& texto, const char* onde) {
  return lerEscolha(texto, onde, {",", ";"})[0];
}

class Exportar final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararBanco(app, banco_);
    declararArgumento(app, "ARQUIVO", o_.arquivo,
                      "o arquivo a gravar: .csv, .xlsx (planilha) ou .journal (hledger, ledger)")
        ->required();
    declararPeriodo(app, periodo_, "só os lançamentos a partir deste dia",
                    "só os lançamentos até este dia");
    declararTexto(app, "--tabela", tabela_, "lancamentos|historico",
                  "os lançamentos (sem ela) ou o histórico de cada mudança (o período é então o "
                  "dia da mudança)");
    declararTexto(app, "--separador", separador_, ",|;",
                  "CSV: o separador; com \";\" os valores levam vírgula decimal");
    declararChave(app, "--bom", o_.bom, "CSV: começa com a marca de ordem de bytes do UTF-8");
    declararTexto(app, "--datas", datas_, "iso|br",
                  "CSV: datas aaaa-mm-dd (sem ela) ou dd/mm/aaaa");
  }

  int executar() override {
    // The period is resolved against today before its bounds are copied, because exportar receives
    // o_ and not periodo_.
    periodo_.resolver(DateTime::now().dateOnly());
    o_.de = periodo_.de;
    o_.ate = periodo_.ate;
    o_.tabela = lerEscolha(tabela_, "--tabela", {"lancamentos", "historico"}) == "historico"
                    ? TabelaExportada::historico
                    : TabelaExportada::lancamentos;
    // The options are tested as typed, before their defaults are filled in. `marco.xlsx
    // --separador ,` is therefore refused although the comma is also the default, and nothing has
    // been opened yet.
    if (formatoDeArquivo(o_.arquivo) != FormatoDeArquivo::csv && (separador_ || datas_ || o_.bom))
      throw UsoIncorreto("--separador, --datas e --bom são do CSV; " + o_.arquivo +
                         " não é um arquivo .csv");
    o_.separador = separadorDe(separador_.value_or(","), "--separador");
    o_.datasBr = lerEscolha(datas_.value_or("iso"), "--datas", {"iso", "br"}) == "br";
    // The database is opened after every option check above, so a usage error ends the command
    // before reaching it.
    auto db = abrirBanco(banco_);
    const int64_t n = exportar(*db, o_);
    std::printf("%s para %s.\n", contagem(n, "linha exportada", "linhas exportadas").c_str(),
                o_.arquivo.c_str());
    return 0;
  }

 private:
  std::string banco_, tabela_ = "lancamentos";
  // Left empty when the option is not typed, which executar must be able to tell from a typed
  // default.
  std::optional<std::string> separador_, datas_;
  OpcoesDePeriodo periodo_;
  OpcoesExportacao o_;
};

class Importar final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararBanco(app, banco_);
    declararArgumento(app, "ARQUIVO", o_.arquivo,
                      "o CSV: um cabeçalho com os nomes das colunas, um lançamento (ou uma "
                      "transferência, com CodContaDestino) por linha")
        ->required();
    declararChave(app, "--simular", o_.simular,
                  "confere cada linha pela operação da biblioteca e não grava nada");
    declararTexto(app, "--separador", separador_, ",|;",
                  "o separador (sem ela, o que o cabeçalho usa)");
    declararTexto(app, "--codificacao", codificacao_, "utf-8|cp1252",
                  "a codificação do texto: utf-8 (sem ela) ou cp1252, a do Excel no Windows");
    app.footer(
        "Os lançamentos são gravados em ordem de data (na ordem do arquivo dentro de cada dia), "
        "cada um pela operação da biblioteca.");
  }

  int executar() override {
    // Without the option o_.separador keeps its initial value, which leaves the choice to the
    // header line as the help text promises.
    if (separador_) o_.separador = separadorDe(*separador_, "--separador");
    o_.codificacao = codificacaoDeNome(codificacao_);
    Fluxora fx;
    // This has to come before importarCsv: requireDatabase is given only an error code, not fx or
    // banco_, so it depends on a database already being in place.
    entrar(fx, banco_);
    const ResultadoImportacao r = importarCsv(fx, requireDatabase(FX_ERRO_NAO_INICIALIZADO), o_);
    // Given before any refusal is raised, so the person learns of ignored columns whether or not
    // the import succeeds.
    if (!r.ignoradas.empty()) aviso("importar", colunasIgnoradas(r.ignoradas));
    for (const ItemRecusado& x : r.recusas)
      std::fprintf(stderr, "fluxora importar: linha %lld: %s\n", static_cast<long long>(x.item),
                   x.mensagem.c_str());
    // The list of refusals may be shorter than their total. With 250 refused and 100 listed, the
    // line below reports 150 more. The size is cast to a signed type so that the subtraction stays
    // signed.
    const int64_t naoListadas = r.totalDeRecusas - static_cast<int64_t>(r.recusas.size());
    if (naoListadas > 0)
      std::fprintf(stderr, "fluxora importar: e mais %s.\n",
                   contagem(naoListadas, "linha recusada", "linhas recusadas").c_str());
    // Thrown only after the reasons have been printed. One refused row is enough, and the summary
    // below is then not reached.
    if (r.totalDeRecusas > 0) throw Recusa("nada foi importado de " + o_.arquivo);
    // The wording follows r.gravado, what the import reports it did, and not the --simular option.
    std::printf("%s e %s %s %s, em ordem de data%s.\n",
                contagem(r.lancamentos, "lançamento", "lançamentos").c_str(),
                contagem(r.transferencias, "transferência", "transferências").c_str(),
                r.gravado ? "importados de" : "conferidos em", o_.arquivo.c_str(),
                r.gravado ? "" : "; nada foi gravado (simulação)");
    return 0;
  }

 private:
  std::string banco_, codificacao_ = "utf-8";
  std::optional<std::string> separador_;
  OpcoesImportacao o_;
};

const RegistroDeComando<Exportar> kExportar(
    {"exportar", "exporta o razão (ou o histórico) para CSV, planilha ou journal", Grupo::Consultas,
     "fluxora exportar razao.db marco.xlsx --de 01/03/2027 --ate 31/03/2027"});
const RegistroDeComando<Importar> kImportar(
    {"importar", "importa lançamentos e transferências de um CSV, todos ou nenhum",
     Grupo::Lancamentos, "fluxora importar razao.db previstos.csv --simular"});

}  // namespace
}  // namespace fluxora::cli

// What a host meets at the facade besides the operations themselves: the class of every failure
// (its number and description unchanged), the message box's text without a callback, the
// refusal of an operation called from inside a callback, the refusal of texts other readers
// could not read back, and the database password given as an option.
#include <fstream>
#include <thread>

#include "frame/testhook.h"
#include "helpers/operacoes.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

using engine::Sql;

const char* const kNaoLocalizadoBaixa =
    "O lançamento não foi localizado ou outro usuário o alterou enquanto você o acessava. A baixa "
    "não se realizou.";
const char* const kNaoBaixouTotal =
    "Não foi possível baixar o lançamento.\nPossível causa: outro usuário alterou lançamento ou "
    "conta de capital, receita/despesa, centro de custo/lucro ou cliente/fornecedor foi "
    "desativado.";
const char* const kCausaDaCaixa =
    "Não foi possível incluir o lançamento.\nPossível causa: a conta, receita/despesa, centro de "
    "custo/lucro ou cliente/fornecedor foi desativado.";
const char* const kSemDescricao = "Erro definido pelo aplicativo ou pelo objeto.";

CBaixa baixaTotal(const CLancamento& e) {
  CBaixa b;
  b.TipoBaixa(BAIXA_TOTAL);
  b.IdLancamento(e.Id());
  b.IdConcorrencia(e.IdConcorrencia());
  b.ValorBaixado(e.Valor());
  b.DataRealizacao(e.Data());
  return b;
}

// What a case works with: the test's logged-in facade and ledger.
struct Banco {
  Fluxora& fx;
  engine::Connection& raw;
  std::string caminho;
  std::string pasta;
  std::function<void(const std::function<void(Fluxora&)>&)> outraEstacao;

  CLancamento lancar(int dia) {
    return fx.FazerLancamentoFX(D(2027, 3, dia), D(2027, 3, dia), M("-10"), "aluguel", "1.0101",
                                "2.01");
  }
  // The failure of `f`, while another workstation does `outra` once `f` reaches `ponto`.
  FluxoraError comOutraEstacaoEm(const char* ponto, const std::function<void(Fluxora&)>& outra,
                                 const std::function<void()>& f) {
    testhook::install([&, feito = false](const char* p) mutable {
      if (feito || std::string(p) != ponto) return;
      feito = true;
      outraEstacao(outra);
    });
    const FluxoraError e = falha(f);
    testhook::install({});
    return e;
  }
};

// A failure made on purpose and what it must carry. The cases come in pairs that share a number
// (and, where the situation looks the same, a description) and differ by class.
struct Caso {
  const char* nome;
  std::function<FluxoraError(Banco&)> falhar;
  int32_t numero;
  const char* descricao;  // nullptr: the engine's own
  ClasseDeErro classe;
};
void PrintTo(const Caso& c, std::ostream* os) {
  *os << c.nome;
}

const Caso kCasos[] = {
    {"HistoricoFaltando",
     [](Banco& b) {
       return falha([&] {
         b.fx.FazerLancamentoFX(D(2027, 3, 1), D(2027, 3, 1), M("1"), "", "1.0101", "3");
       });
     },
     FX_ERRO_LANCAMENTO, "Faltando informar o histórico do lançamento.", ClasseDeErro::Validacao},
    {"TravaDeOutraEstacao",
     [](Banco& b) {
       // Another workstation holds the writer's lock past the busy timeout.
       b.raw.beginLevel();
       b.raw.execute(Sql("UPDATE ParceirosComerciais SET Nome = 'OUTRO' WHERE Id = 2"));
       const FluxoraError e = falha([&] { b.lancar(1); });
       b.raw.rollbackLevel();
       return e;
     },
     FX_ERRO_LANCAMENTO,
     "Erro de bloqueio. Informações de controle do sistema estavam em uso por outro usuário. "
     "Tente novamente.",
     ClasseDeErro::Concorrencia},
    {"ContaInativaNaInclusao",
     [](Banco& b) {
       b.raw.execute(Sql("UPDATE Contas SET Inativa = '1' WHERE Codigo = '1.0101'"));
       return falha([&] { b.lancar(1); });
     },
     FX_ERRO_LOGIN, kSemDescricao, ClasseDeErro::Validacao},
    {"SenhaErrada",
     [](Banco& b) { return falha([&] { b.fx.InicializarFX(b.caminho, kLogin, "errada"); }); },
     FX_ERRO_LOGIN, "Informação de senha ou usuário incorreta.", ClasseDeErro::Permissao},
    {"BaixaDeLancamentoExcluido",
     [](Banco& b) {
       const CLancamento e = b.lancar(1);
       b.fx.ExcluirLancamentoFX(e.Id(), e.IdConcorrencia());
       CBaixa pedido = baixaTotal(e);
       return falha([&] { b.fx.BaixarLancamentoFX(pedido); });
     },
     FX_ERRO_BAIXA, kNaoLocalizadoBaixa, ClasseDeErro::NaoEncontrado},
    {"BaixaDeVersaoVelha",
     [](Banco& b) {
       const CLancamento e = b.lancar(1);
       CBaixa parcial = baixaTotal(e);
       parcial.TipoBaixa(BAIXA_PARCIAL);
       parcial.ValorBaixado(M("-4"));
       b.fx.BaixarLancamentoFX(parcial);
       CBaixa pedido = baixaTotal(e);  // the version read before the partial settlement
       return falha([&] { b.fx.BaixarLancamentoFX(pedido); });
     },
     FX_ERRO_BAIXA, kNaoLocalizadoBaixa, ClasseDeErro::Concorrencia},
    {"ContaDesativadaDuranteABaixa",
     [](Banco& b) {
       CBaixa pedido = baixaTotal(b.lancar(1));
       return b.comOutraEstacaoEm(
           "baixa.antes-da-transacao",
           [&](Fluxora&) {
             b.raw.execute(Sql("UPDATE Contas SET Inativa = '1' WHERE Codigo = '1.0101'"));
           },
           [&] { b.fx.BaixarLancamentoFX(pedido); });
     },
     FX_ERRO_BAIXA, kNaoBaixouTotal, ClasseDeErro::Validacao},
    {"ExcluidoDuranteABaixa",
     [](Banco& b) {
       const CLancamento e = b.lancar(1);
       CBaixa pedido = baixaTotal(e);
       return b.comOutraEstacaoEm(
           "baixa.antes-da-transacao",
           [&](Fluxora& o) { o.ExcluirLancamentoFX(e.Id(), e.IdConcorrencia()); },
           [&] { b.fx.BaixarLancamentoFX(pedido); });
     },
     FX_ERRO_BAIXA, kNaoBaixouTotal, ClasseDeErro::Concorrencia},
    {"EstornoSemHistorico",
     [](Banco& b) {
       const CLancamento e = b.lancar(1);
       return falha([&] { b.fx.EstornarLancamentoFX("", e.Id(), e.IdConcorrencia()); });
     },
     FX_ERRO_ESTORNO, "Erro: histórico de estorno não informado.", ClasseDeErro::Validacao},
    {"EstornoSemConexao",
     [](Banco&) {
       return falhaSemConexao([](Fluxora& fx) { fx.EstornarLancamentoFX("h", 1, 0); });
     },
     FX_ERRO_ESTORNO, "Componente do Fluxora não inicializado.", ClasseDeErro::Conexao},
    {"ArquivoInexistente",
     [](Banco& b) {
       return falha([&] { b.fx.InicializarFX(b.pasta + "/nenhum.db", kLogin, kSenha); });
     },
     engine::kCodeCantOpen, nullptr, ClasseDeErro::Conexao},
    {"ConsultaComErro",
     [](Banco& b) { return falha([&] { b.fx.AbrirRecordsetFX("SELECT x FROM NenhumaTabela"); }); },
     engine::kCodeError, nullptr, ClasseDeErro::Motor},
    {"ConsultaQueEscreve",
     [](Banco& b) { return falha([&] { b.fx.AbrirRecordsetFX("DELETE FROM Lancamentos"); }); },
     engine::kCodeAuth, nullptr, ClasseDeErro::Permissao},
    {"ColunaDesconhecida",
     [](Banco& b) { return falha([&] { b.fx.AbrirRecordsetFX("SELECT 1 AS n").Field("m"); }); },
     3265, "Item não encontrado nesta coleção.", ClasseDeErro::NaoEncontrado},
};

class ClasseDaFalha : public LedgerTest, public ::testing::WithParamInterface<Caso> {};

TEST_P(ClasseDaFalha, KeepsTheNumberAndTheDescription) {
  const Caso& c = GetParam();
  Banco b{fx_, raw(), db_, dir_.path(), [this](const auto& f) { otherWorkstation(f); }};
  const FluxoraError e = c.falhar(b);
  EXPECT_EQ(e.numero(), c.numero) << e.descricao();
  if (c.descricao) {
    EXPECT_EQ(e.descricao(), c.descricao);
  }
  EXPECT_EQ(e.classe(), c.classe) << e.numero() << " " << e.descricao();
}

INSTANTIATE_TEST_SUITE_P(Casos, ClasseDaFalha, ::testing::ValuesIn(kCasos),
                         [](const auto& p) { return std::string(p.param.nome); });

class Hospedeiro : public LedgerTest {};

// Without a callback the host still has the reason the posting gave in its message box; the next
// operation forgets it.
TEST_F(Hospedeiro, TheMessageBoxTextIsKeptWithoutACallback) {
  raw().execute(Sql("UPDATE Contas SET Inativa = '1' WHERE Codigo = '1.0102'"));
  const FluxoraError e = falha(
      [&] { fx_.FazerLancamentoFX(D(2027, 3, 1), D(2027, 3, 1), M("1"), "h", "1.0102", "3"); });
  EXPECT_EQ(e.descricao(), kSemDescricao);
  EXPECT_EQ(UltimaMensagem(), kCausaDaCaixa);
  post(D(2027, 3, 1), "1");
  EXPECT_EQ(UltimaMensagem(), "");
}

// A callback runs inside the operation's transaction: an operation it calls is refused, so that
// nothing is reported that the outer failure then undoes, and no Id is handed out twice. A
// Fluxora object released inside it closes the connection once the operation has ended.
TEST_F(Hospedeiro, AnOperationCalledFromACallbackIsRefused) {
  raw().execute(Sql("UPDATE Contas SET Inativa = '1' WHERE Codigo = '1.0102'"));
  std::vector<FluxoraError> dentro;
  HostCallbacks cb;
  cb.messageBox = [&](const std::string&, int, const std::string&) {
    dentro.push_back(falha([&] { post(D(2027, 3, 2), "7"); }));
    dentro.push_back(falha([&] { fx_.AbrirRecordsetFX("SELECT 1"); }));
    { Fluxora solto; }
    return 1;
  };
  SetHostCallbacks(cb);
  const FluxoraError fora = falha(
      [&] { fx_.FazerLancamentoFX(D(2027, 3, 1), D(2027, 3, 1), M("1"), "h", "1.0102", "3"); });
  SetHostCallbacks({});
  EXPECT_EQ(fora.descricao(), kSemDescricao);
  ASSERT_EQ(dentro.size(), 2u);
  const char* const kEmAndamento = "O Fluxora está no meio de outra operação nesta thread";
  esperarFalha(dentro[0], FX_ERRO_LANCAMENTO, dentro[0].descricao(),
               "em Fluxora.FazerLancamentoFX 10000");
  esperarFalha(dentro[1], engine::kCodeMisuse, dentro[1].descricao(),
               "em Fluxora.AbrirRecordsetFX");
  for (const FluxoraError& e : dentro) {
    EXPECT_EQ(e.descricao().rfind(kEmAndamento, 0), 0u) << e.descricao();
    EXPECT_EQ(e.classe(), ClasseDeErro::Validacao);
  }
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), 0);
  EXPECT_EQ(falha([&] { fx_.AbrirRecordsetFX("SELECT 1"); }).numero(), FX_ERRO_NAO_INICIALIZADO);
  fx_.InicializarFX(db_, kLogin, kSenha);
  EXPECT_EQ(post(D(2027, 3, 2), "7").Id(), 1);
}

// NUL characters and byte sequences that are not UTF-8 are refused where they enter, with the
// number and source of the property or operation, and nothing is written.
TEST_F(Hospedeiro, TextsOtherReadersCouldNotReadAreRefused) {
  const CLancamento e = post(D(2027, 3, 1), "10");
  const std::string antes = estado(raw());
  struct Entrada {
    const char* nome;
    std::function<void(const std::string&)> usar;
    int32_t numero;
    const char* origem;
  };
  const Entrada entradas[] = {
      {"Historico",
       [&](const std::string& t) {
         fx_.FazerLancamentoFX(D(2027, 3, 2), D(2027, 3, 2), M("1"), t, "1.0101", "3");
       },
       FX_ERRO_LANCAMENTO, "em CLancamento.Historico"},
      {"Documento",
       [&](const std::string& t) {
         fx_.FazerLancamentoFX(D(2027, 3, 2), D(2027, 3, 2), M("1"), "h", "1.0101", "3", "", 0, t);
       },
       FX_ERRO_LANCAMENTO, "em CLancamento.Documento"},
      {"HistoricoSaida",
       [&](const std::string& t) {
         CTransferencia tr = transferencia("1.0101", "1.0201", "5", D(2027, 3, 2));
         tr.HistoricoSaida(t);
         fx_.FazerTransferenciaFX(tr);
       },
       FX_ERRO_TRANSFERENCIA, "em CTransferencia.HistoricoSaida"},
      {"HistoricoDoEstorno",
       [&](const std::string& t) { fx_.EstornarLancamentoFX(t, e.Id(), e.IdConcorrencia()); },
       FX_ERRO_ESTORNO, "em Fluxora.EstornarLancamentoFX"},
      {"SQL", [&](const std::string& t) { fx_.AbrirRecordsetFX("SELECT '" + t + "' AS x"); }, 13,
       "em Fluxora.AbrirRecordsetFX"},
  };
  for (const Entrada& en : entradas)
    for (const std::string& ruim : {std::string("ab\xFF"), std::string("a\0b", 3),
                                    std::string("\xC3\x28"), std::string("\xED\xA0\x80")}) {
      const FluxoraError f = falha([&] { en.usar(ruim); });
      EXPECT_EQ(f.numero(), en.numero) << en.nome;
      EXPECT_EQ(f.descricao(), std::string("O texto de '") + en.nome +
                                   "' contém o caractere nulo ou não é UTF-8 válido.");
      EXPECT_EQ(f.origem(), en.origem) << en.nome;
      EXPECT_EQ(f.classe(), ClasseDeErro::Validacao);
    }
  EXPECT_EQ(estado(raw()), antes);
  fx_.FazerLancamentoFX(D(2027, 3, 2), D(2027, 3, 2), M("1"), "ação à vista 日本", "1.0101", "3");
}

// The database password as an option: it opens the file whatever the setting says, and an
// empty one opens a plain file.
TEST_F(Hospedeiro, SqliteTheDatabasePasswordIsAnOptionOfTheLogin) {
  const std::string cifrado = dir_.file("cifrado.db"), plano = dir_.file("plano.db");
  for (const auto& [arquivo, chave] :
       {std::pair{cifrado, "chave-da-opcao"}, std::pair{plano, ""}}) {
    std::ofstream{arquivo};  // an empty file is a new database to ATTACH
    raw().execute(Sql("ATTACH DATABASE '" + arquivo + "' AS copia KEY '" + chave + "'"));
    if (*chave) raw().execute(Sql("PRAGMA copia.cipher_page_size = 4096"));  // as the library
    raw().execute(Sql("SELECT sqlcipher_export('copia')"));
    raw().execute(Sql("DETACH DATABASE copia"));
  }
  ScopedEnv ambiente("FLUXORA_DB_PASSWORD", "chave-do-ambiente");
  EXPECT_EQ(falha([&] { fx_.InicializarFX(cifrado, kLogin, kSenha); }).numero(),
            engine::kCodeNotADatabase);
  OpcoesDeConexao o;
  o.SenhaBancoDeDados = "chave-da-opcao";
  fx_.InicializarFX(cifrado, kLogin, kSenha, o);
  post(D(2027, 3, 1), "1");
  o.SenhaBancoDeDados = "";
  const FluxoraError e = falha([&] { fx_.InicializarFX(cifrado, kLogin, kSenha, o); });
  EXPECT_EQ(e.numero(), engine::kCodeNotADatabase);
  EXPECT_EQ(e.classe(), ClasseDeErro::Conexao);
  fx_.InicializarFX(plano, kLogin, kSenha, o);
  o.SenhaBancoDeDados = std::string("chave\0oculta", 12);
  EXPECT_EQ(falha([&] { fx_.InicializarFX(plano, kLogin, kSenha, o); }).numero(), 13);
}

// On the server the option is the role's password, and a wrong one is never shown.
TEST_F(Hospedeiro, PostgresTheDatabasePasswordIsAnOptionOfTheLogin) {
  const char* certa = std::getenv("FLUXORA_TEST_POSTGRES_SENHA");
  if (!certa) GTEST_SKIP() << "o servidor de testes não tem o papel com senha";
  const std::string comSenha = db_ + "&user=fluxora_senha";
  const std::string errada = "senha-errada-Z4!k";
  ScopedEnv pw("FLUXORA_DB_PASSWORD", errada);
  EXPECT_THROW(fx_.InicializarFX(comSenha, kLogin, kSenha), FluxoraError);
  OpcoesDeConexao o;
  o.SenhaBancoDeDados = certa;
  fx_.InicializarFX(comSenha, kLogin, kSenha, o);
  EXPECT_EQ(fx_.AbrirRecordsetFX("SELECT 1 AS n").Field("n").asInteger(), 1);
  o.SenhaBancoDeDados = errada;
  const FluxoraError e = falha([&] { fx_.InicializarFX(comSenha, kLogin, kSenha, o); });
  EXPECT_EQ(e.numero(), engine::kCodeAuth);
  EXPECT_EQ((e.descricao() + e.origem()).find(errada), std::string::npos) << e.descricao();
}

}  // namespace
}  // namespace fluxora::testing

#include "ledger/lancamento_ops.h"

#include "frame/convert.h"
#include "frame/host_internal.h"
#include "frame/raise.h"
#include "frame/session.h"
#include "frame/testhook.h"
#include "frame/transaction.h"
#include "ledger/chave.h"
#include "ledger/nova_linha.h"
#include "ledger/saldos.h"
#include "model/historico.h"

namespace fluxora::ledger {

namespace {

using engine::Sql;

// The statements of the posting, numbered in the order they stand; a failure's source names the
// statement that failed.
enum Linha : int {
  kVerificaInicializacao = 10000,
  kLeTipo = 10005,
  kRegraDoSinal = 10010,
  kMontaLancamento = 10015,
  kLeSerialESaldos = 10020,
  kIniciaTransacao = 10025,
  kConfirmaLeitura = 10027,
  kReivindicaSerial = 10030,
  kInsereLancamento = 10035,
  kAvisaLancamento = 10040,
  kInsereHistorico = 10045,
  kAvisaHistorico = 10050,
  kDeslocaSaldos = 10055,
  kConfirmaTransacao = 10065,
};

const char* const kCausaDesativado =
    "Possível causa: a conta, receita/despesa, centro de custo/lucro ou cliente/fornecedor foi "
    "desativado.";
// The platform's description of an error raised without one.
const char* const kSemDescricao = "Erro definido pelo aplicativo ou pelo objeto.";

// Refuses an amount whose sign the revenue/expense type does not accept.
void aplicarRegraDoSinal(const Variant& tipo, Currency valor) {
  // A type without a value sets no rule. A value that is not a number becomes 0 below, which
  // restricts nothing either.
  if (tipo.isNull() || tipo.isEmpty()) return;
  const int64_t t = tipo.isNumber() ? toInt32(tipo) : 0;
  // Type 1 refuses amounts below zero and type 2 those above it: -10.00 fails under 1 and passes
  // under 2. Zero passes both.
  if (t == 1 && valor.sign() < 0)
    RaiseError(FX_ERRO_LANCAMENTO,
               "A receita/despesa informada está especificada para aceitar apenas lançamentos de "
               "entrada,mas o valor informado é de saída.");
  if (t == 2 && valor.sign() > 0)
    RaiseError(FX_ERRO_LANCAMENTO,
               "A receita/despesa informada está especificada para aceitar apenas lançamentos de "
               "saída, mas o valor informado é de entrada.");
}

// Places the entry at the end of its day after what `lidos` read: the Id after the serial, its
// key, and the balances in force plus its amount. The entry keeps the exact sums; its row (the
// result) stores each read balance plus the amount rounded once, so that a stored balance is
// always the sum of stored amounts.
CLancamento colocarNoDia(CLancamento& e, const SerialESaldos& lidos, Currency valor,
                         DateTime data) {
  const bool temCentro = !e.CodCentroCusto().empty();
  const bool temParceiro = e.IdParceiroComl() != 0;
  const SaldosAnteriores& b = lidos.saldos;
  e.SaldoConta(b.conta + valor);
  e.SaldoRecDesp(b.recDesp + valor);
  e.SaldoGlobal(b.global + valor);
  e.SaldoCentroCusto(temCentro ? b.centro + valor : Currency());
  e.SaldoParceiroComl(temParceiro ? b.parceiro + valor : Currency());
  e.Id(proximoId(lidos.serial, FX_ERRO_LANCAMENTO));
  e.DataId(montarDataId(data, e.Id()));
  const int64_t vs = valor.cents();
  auto mais = [vs](Currency saldo) { return Currency::fromCents(addCents(saldo.cents(), vs)); };
  CLancamento gravado = e;
  gravado.SaldoConta(mais(b.conta));
  gravado.SaldoRecDesp(mais(b.recDesp));
  gravado.SaldoGlobal(mais(b.global));
  gravado.SaldoCentroCusto(temCentro ? mais(b.centro) : Currency());
  gravado.SaldoParceiroComl(temParceiro ? mais(b.parceiro) : Currency());
  return gravado;
}

}  // namespace

Sql insercaoDoLancamento(const CLancamento& e) {
  Sql sql(
      "INSERT INTO Lancamentos (Id, CodConta, CodRecDesp, CodCentroCusto, IdParceiroComl, "
      "Documento, Valor, Data, DataVencimento, DataReferencia, Historico, DataId, SaldoGlobal, "
      "SaldoConta, SaldoRecDesp, SaldoCentroCusto, SaldoParceiroComl, IdUsuario, Realizado, "
      "IdConcorrencia) SELECT ");
  for (const engine::Value& v :
       {engine::Value(int64_t{e.Id()}), engine::Value(e.CodConta()), engine::Value(e.CodRecDesp()),
        textOrNull(e.CodCentroCusto()), idValue(e.IdParceiroComl()), textOrNull(e.Documento()),
        amountValue(e.Valor()), dateValue(e.Data()), dateValue(e.Data()),
        dateValue(e.DataReferencia()), engine::Value(e.Historico()), engine::Value(e.DataId()),
        amountValue(e.SaldoGlobal()), amountValue(e.SaldoConta()), amountValue(e.SaldoRecDesp()),
        amountValue(e.SaldoCentroCusto()), amountValue(e.SaldoParceiroComl()),
        engine::Value(int64_t{e.IdUsuario()})}) {
    sql.bind(v) << ", ";
  }
  sql << "'?', 0 WHERE ";
  sql.append(
      mestres::utilizaveis(e.CodConta(), e.CodRecDesp(), e.CodCentroCusto(), e.IdParceiroComl()));
  sql.planOnce();
  return sql;
}

CLancamento FazerLancamento(DateTime DataPrevisao, DateTime DataReferencia, Currency Valor,
                            const std::string& Historico, const std::string& CodConta,
                            const std::string& CodRecDesp, const std::string& CodCentroDeCusto,
                            int32_t IdParceiroComl, const std::string& Documento) {
  int linha = kVerificaInicializacao;
  try {
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    const Session& sessao = threadSession();

    // The entry is built first, touching nothing; a failure of its checks waits until the type
    // is looked up, since an unknown type is reported before them. Its balances are looked up
    // with the type, all in one batch.
    CLancamento e;
    std::exception_ptr invalida;
    try {
      e.CodConta(CodConta);
      e.CodRecDesp(CodRecDesp);
      e.Data(DataPrevisao);
      e.DataReferencia(DataReferencia);
      e.DataVencimento(DataPrevisao);
      e.Valor(Valor);
      e.Historico(Historico);
      e.Documento(Documento);
      e.CodCentroCusto(CodCentroDeCusto);
      e.IdParceiroComl(IdParceiroComl);
      e.IdUsuario(sessao.userId);
      e.Validar();
    } catch (...) {
      invalida = std::current_exception();
    }
    const Dimensoes d{e.CodConta(), e.CodRecDesp(), e.CodCentroCusto(), e.IdParceiroComl()};

    linha = kLeTipo;
    engine::Batch primeira(db);
    Sql tipoSql("SELECT Tipo FROM TiposMovimentacoes WHERE Codigo = ");
    tipoSql.bind(CodRecDesp) << " ORDER BY Excluido, Id DESC";  // a removed code created again
    const size_t tipo = primeira.addQuery(tipoSql.planOnce());
    LeituraDeSaldos leitura = LeituraDeSaldos::noFimDoDia(db, d, DataPrevisao, false);
    if (!invalida) leitura.primeiraRodada(primeira);
    primeira.run();
    const Recordset tipos = toRecordset(primeira.rows(tipo));
    if (tipos.RecordCount() == 0)
      RaiseError(FX_ERRO_LANCAMENTO, "Receita/despesa informada para o lançamento não existe.");

    linha = kRegraDoSinal;
    aplicarRegraDoSinal(tipos.Field("Tipo"), Valor.roundedToCents());  // the amount as stored

    linha = kMontaLancamento;
    if (invalida) std::rethrow_exception(invalida);

    linha = kLeSerialESaldos;
    SerialESaldos lidos = leitura.resultado(primeira);
    e.Realizado("?");
    CLancamento gravado = colocarNoDia(e, lidos, Valor, DataPrevisao);
    testhook::reach("lancamento.antes-da-transacao");

    linha = kIniciaTransacao;
    Releitura releitura(db, LeituraDeSaldos::noFimDoDia(db, d, DataPrevisao, true));
    CDaoTrans trans(db);
    trans.BegTrans(releitura.junto());

    // What was read stands when no other workstation committed since; otherwise it is read
    // again here, where none can, and the entry takes its place after what is there now.
    linha = kConfirmaLeitura;
    if (std::optional<SerialESaldos> atuais = releitura.seMudou(lidos.saldos)) {
      lidos = *atuais;
      gravado = colocarNoDia(e, lidos, Valor, DataPrevisao);
    }

    linha = kReivindicaSerial;
    engine::Batch escrita(db);
    const size_t serial = escrita.add(reivindicacaoDoSerial(lidos.serial));
    const size_t linhaNova = escrita.add(insercaoDoLancamento(gravado));
    const size_t historico = escrita.add(historico::formaLancamento(gravado));
    const size_t deslocamento =
        escrita.add(deslocamentoDosSaldosPosteriores(d, Valor.cents(), e.DataId()));
    escrita.run();
    exigirSerialReivindicado(trans, escrita.changed(serial), FX_ERRO_LANCAMENTO);

    linha = kInsereLancamento;
    if (escrita.changed(linhaNova) < 1) {
      linha = kAvisaLancamento;
      MsgBox(twoLines("Não foi possível incluir o lançamento.", kCausaDesativado), vbOKOnly);
      throw FluxoraError(FX_ERRO_LOGIN, kSemDescricao, {}, ClasseDeErro::Validacao);
    }

    linha = kInsereHistorico;
    if (escrita.changed(historico) < 1) {
      linha = kAvisaHistorico;
      MsgBox(twoLines("Não foi possível incluir o histórico do lançamento.", kCausaDesativado),
             vbOKOnly);
      throw FluxoraError(FX_ERRO_LOGIN, kSemDescricao, {}, ClasseDeErro::Validacao);
    }

    linha = kDeslocaSaldos;
    escrita.changed(deslocamento);

    linha = kConfirmaTransacao;
    trans.ComTrans();
    return e;
  } catch (...) {
    rethrowStamped("em Fluxora.FazerLancamentoFX " + std::to_string(linha));
  }
}

}  // namespace fluxora::ledger

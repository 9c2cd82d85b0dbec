#include "ledger/lancamento_ops.h"

#include "frame/convert.h"
#include "frame/host_internal.h"
#include "frame/raise.h"
#include "frame/session.h"
#include "frame/testhook.h"
#include "frame/transaction.h"
#include "ledger/chave.h"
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
  kReivindicaSerial = 10030,
  kInsereLancamento = 10035,
  kAvisaLancamento = 10040,
  kInsereHistorico = 10045,
  kAvisaHistorico = 10050,
  kDeslocaSaldos = 10055,
  kVerificaSaldos = 10060,
  kConfirmaTransacao = 10065,
};

const char* const kCausaDesativado =
    "Possível causa: a conta, receita/despesa, centro de custo/lucro ou cliente/fornecedor foi "
    "desativado.";
// The platform's description of an error raised without one.
const char* const kSemDescricao = "Erro definido pelo aplicativo ou pelo objeto.";

// Refuses an amount whose sign the revenue/expense type does not accept.
void aplicarRegraDoSinal(const Variant& tipo, Currency valor) {
  if (tipo.isNull() || tipo.isEmpty()) return;
  const int64_t t = tipo.isNumber() ? toInt32(tipo) : 0;
  if (t == 1 && valor.sign() < 0)
    RaiseError(FX_ERRO_LANCAMENTO,
               "A receita/despesa informada está especificada para aceitar apenas lançamentos de "
               "entrada,mas o valor informado é de saída.");
  if (t == 2 && valor.sign() > 0)
    RaiseError(FX_ERRO_LANCAMENTO,
               "A receita/despesa informada está especificada para aceitar apenas lançamentos de "
               "saída, mas o valor informado é de entrada.");
}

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
  return sql;
}

}  // namespace

CLancamento FazerLancamento(DateTime DataPrevisao, DateTime DataReferencia, Currency Valor,
                            const std::string& Historico, const std::string& CodConta,
                            const std::string& CodRecDesp, const std::string& CodCentroDeCusto,
                            int32_t IdParceiroComl, const std::string& Documento) {
  int linha = kVerificaInicializacao;
  try {
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    const Session& sessao = threadSession();

    linha = kLeTipo;
    Sql tipoSql("SELECT Tipo FROM TiposMovimentacoes WHERE Codigo = ");
    tipoSql.bind(CodRecDesp) << " ORDER BY Excluido, Id DESC";  // a removed code created again
    const Recordset tipos = toRecordset(db.query(tipoSql));
    if (tipos.RecordCount() == 0)
      RaiseError(FX_ERRO_LANCAMENTO, "Receita/despesa informada para o lançamento não existe.");

    linha = kRegraDoSinal;
    aplicarRegraDoSinal(tipos.Field("Tipo"), Valor.roundedToCents());  // the amount as stored

    linha = kMontaLancamento;
    CLancamento e;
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

    linha = kLeSerialESaldos;
    const bool temCentro = !e.CodCentroCusto().empty();
    const bool temParceiro = e.IdParceiroComl() != 0;
    const SerialESaldos lidos = ParQrySerialESaldos(db, e.IdParceiroComl(), e.CodCentroCusto(),
                                                    e.CodConta(), e.CodRecDesp(), DataPrevisao);
    e.Realizado("?");
    const SaldosAnteriores& b = lidos.saldos;
    // The entry keeps the exact sums; its row stores each read balance plus the amount rounded
    // once, so that a stored balance is always the sum of stored amounts.
    e.SaldoConta(b.conta + Valor);
    e.SaldoRecDesp(b.recDesp + Valor);
    e.SaldoGlobal(b.global + Valor);
    if (temCentro) e.SaldoCentroCusto(b.centro + Valor);
    if (temParceiro) e.SaldoParceiroComl(b.parceiro + Valor);
    e.Id(proximoId(lidos.serial, FX_ERRO_LANCAMENTO));
    e.DataId(montarDataId(DataPrevisao, e.Id()));
    testhook::reach("lancamento.antes-da-transacao");

    linha = kIniciaTransacao;
    CDaoTrans trans(db);
    trans.BegTrans();

    linha = kReivindicaSerial;
    if (reivindicarSerial(db, lidos.serial) < 1) {
      trans.RollBack();
      RaiseError(FX_ERRO_LANCAMENTO, msg::kErroBloqueio, ClasseDeErro::Concorrencia);
    }

    linha = kInsereLancamento;
    const int64_t vs = Valor.cents();
    CLancamento gravado = e;  // the row's values: balances as stored
    gravado.SaldoConta(Currency::fromCents(addCents(b.conta.cents(), vs)));
    gravado.SaldoRecDesp(Currency::fromCents(addCents(b.recDesp.cents(), vs)));
    gravado.SaldoGlobal(Currency::fromCents(addCents(b.global.cents(), vs)));
    gravado.SaldoCentroCusto(temCentro ? Currency::fromCents(addCents(b.centro.cents(), vs))
                                       : Currency());
    gravado.SaldoParceiroComl(temParceiro ? Currency::fromCents(addCents(b.parceiro.cents(), vs))
                                          : Currency());
    if (db.execute(insercaoDoLancamento(gravado)) < 1) {
      linha = kAvisaLancamento;
      MsgBox(twoLines("Não foi possível incluir o lançamento.", kCausaDesativado), vbOKOnly);
      throw FluxoraError(FX_ERRO_LOGIN, kSemDescricao, {}, ClasseDeErro::Validacao);
    }

    linha = kInsereHistorico;
    if (db.execute(historico::formaLancamento(gravado)) < 1) {
      linha = kAvisaHistorico;
      MsgBox(twoLines("Não foi possível incluir o histórico do lançamento.", kCausaDesativado),
             vbOKOnly);
      throw FluxoraError(FX_ERRO_LOGIN, kSemDescricao, {}, ClasseDeErro::Validacao);
    }

    linha = kDeslocaSaldos;
    deslocarSaldosPosteriores(
        db, Dimensoes{e.CodConta(), e.CodRecDesp(), e.CodCentroCusto(), e.IdParceiroComl()}, vs,
        e.DataId());

    linha = kVerificaSaldos;
    if (!VerificarApos(db, e.DataId(), " ", e.CodConta(), e.CodRecDesp(), e.CodCentroCusto(),
                       e.IdParceiroComl(), b)) {
      RaiseError(FX_ERRO_LANCAMENTO,
                 twoLines("Algumas informações de controle que afetam esta operação foram "
                          "modificadas simultaneamente por outro usuário enquanto se dava a "
                          "inclusão.",
                          "Por favor, clique novamente em 'Confirmar'."),
                 ClasseDeErro::Concorrencia);
    }

    linha = kConfirmaTransacao;
    trans.ComTrans();
    return e;
  } catch (...) {
    rethrowStamped("em Fluxora.FazerLancamentoFX " + std::to_string(linha));
  }
}

}  // namespace fluxora::ledger

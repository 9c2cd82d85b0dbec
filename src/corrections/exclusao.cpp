#include <optional>

#include "corrections/correcoes_ops.h"
#include "corrections/versao.h"
#include "frame/convert.h"
#include "frame/raise.h"
#include "frame/session.h"
#include "frame/testhook.h"
#include "frame/transaction.h"
#include "ledger/saldos.h"
#include "model/historico.h"
#include "model/schema.h"
#include "transfers/par.h"

namespace fluxora::corrections {

namespace {

using engine::Sql;

const char* const kNaoLocalizado =
    "O lançamento não foi localizado ou outro usuário o alterou enquanto você o acessava. A "
    "exclusão não se realizou.";
const char* const kHistoricoNaoGravado = "Erro na gravação de histórico da exclusão.";
const char* const kNaoExcluido = "O lançamento não foi excluído.";
const char* const kNaoExcluiu =
    "Não foi possível excluir o lançamento selecionado. Uma possível causa é que ele já tenha "
    "sido modificado ou excluído por outro usuário enquanto você o visualizava. Verifique.";

// What deleting one row needs, as read before the transaction.
struct Exclusao {
  int32_t id;
  std::string dataId;
  std::string realizado;
  int32_t idConcorrencia;
  ledger::Dimensoes dimensoes;
  int64_t retirada;  // the amount with its sign reversed, in hundredths

  // A row settled as not realised was already taken out of the balances of the later rows.
  bool saiDosSaldos() const { return realizado != "N"; }
  // The history row records the balances as they stand once the row is gone.
  int64_t ajusteDoHistorico() const { return saiDosSaldos() ? retirada : 0; }
};

// The delete of the row, taking effect only while it is in the version read: same Realizado (an
// empty one matches nothing), not reversed, not a counter-entry, same IdConcorrencia.
Sql exclusaoSeInalterado(const Exclusao& x) {
  Sql sql("DELETE FROM Lancamentos WHERE Id = ");
  sql.bind(int64_t{x.id}) << " AND Realizado = ";
  sql.bind(textOrNull(x.realizado)) << " AND Estornado = 0 AND Estorno = 0 AND IdConcorrencia = ";
  sql.bind(int64_t{x.idConcorrencia});
  sql.planOnce();
  return sql;
}

// Inside the open transaction, in one batch: the history row, the gated delete and the
// withdrawal of the amount from the later rows. The history copies the row as it stands; when
// there was no row to copy because another workstation deleted or changed it after it was read
// (the gated delete then found none either), that is the failure to tell, not the history's.
void excluir(engine::Connection& db, CDaoTrans& trans, const Exclusao& x, const Sql& historico) {
  engine::Batch escrita(db);
  const size_t linhaDoHistorico = escrita.add(historico);
  const size_t exclusao = escrita.add(exclusaoSeInalterado(x));
  std::optional<size_t> retirada;
  if (x.saiDosSaldos())
    retirada =
        escrita.add(ledger::deslocamentoDosSaldosPosteriores(x.dimensoes, x.retirada, x.dataId));
  escrita.run();
  const bool naVersaoLida = escrita.changed(exclusao) >= 1;
  if (escrita.changed(linhaDoHistorico) < 1 && naVersaoLida)
    RaiseError(FX_ERRO_EXCLUSAO, twoLines(kHistoricoNaoGravado, kNaoExcluido));
  if (!naVersaoLida) {
    trans.RollBack();
    RaiseError(FX_ERRO_EXCLUSAO, kNaoExcluiu, ClasseDeErro::Concorrencia);
  }
  if (retirada) escrita.changed(*retirada);
}

Exclusao exclusaoDaMetade(const Recordset& par) {
  return Exclusao{toInt32(par.Field("Id")),
                  toStr(par.Field("DataId")),
                  NullToStr(par.Field("Realizado")),
                  toInt32(NullToValue(par.Field("IdConcorrencia"))),
                  ledger::Dimensoes{toStr(par.Field("CodConta")), schema::kTransferType, "", 0},
                  contrario(toCurrency(par.Field("Valor")))};
}

// Deletes both halves of the transfer that `e` is half of, outgoing half first, in one
// transaction: a failure on the second half undoes the first.
void ExclusaoDeTransferencia(engine::Connection& db, const CLancamento& e) {
  withStamp("em Fluxora_ExclusaoDeTransferencia", [&] {
    Recordset par = transfers::lerPar(db, e.Id());
    if (par.RecordCount() < 2)
      RaiseError(FX_ERRO_EXCLUSAO, msg::kParFaltando, ClasseDeErro::NaoEncontrado);
    testhook::reach("exclusao-de-transferencia.antes-da-transacao");
    CDaoTrans trans(db);
    trans.BegTrans();
    CHourGlass ampulheta;
    for (int metade = 0; metade < 2; ++metade, par.MoveNext()) {
      const Exclusao x = exclusaoDaMetade(par);
      excluir(db, trans, x,
              historico::formaTransferencia(x.id, historico::kExclusao, {x.ajusteDoHistorico()}));
    }
    trans.ComTrans();
  });
}

}  // namespace

void ExcluirLancamento(int32_t IdLancamento, int32_t IdConcorrencia) {
  withStamp(" Em Fluxora.ExcluirLancamentoFX", [&] {
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    const CLancamento e =
        carregarVersaoVista(db, IdLancamento, IdConcorrencia, FX_ERRO_EXCLUSAO, kNaoLocalizado);
    if (e.Estornado())
      RaiseError(FX_ERRO_EXCLUSAO,
                 "Lançamento estornado somente é excluído na exclusão de conta, receita/despesa, "
                 "centro de custo/lucro ou cliente/fornecedor informado nele.");
    if (e.Estorno())
      RaiseError(FX_ERRO_EXCLUSAO,
                 "Lançamento que seja estorno de outro somente é excluído na exclusão de conta, "
                 "receita/despesa, centro de custo/lucro ou cliente/fornecedor informado nele.");
    if (e.Transferencia() != 0) return ExclusaoDeTransferencia(db, e);

    CHourGlass ampulheta;
    const Exclusao x{
        e.Id(),
        e.DataId(),
        e.Realizado(),
        e.IdConcorrencia(),
        ledger::Dimensoes{e.CodConta(), e.CodRecDesp(), e.CodCentroCusto(), e.IdParceiroComl()},
        contrario(e.Valor())};
    testhook::reach("exclusao.antes-da-transacao");
    CDaoTrans trans(db);
    trans.BegTrans();
    excluir(db, trans, x,
            historico::formaCompleta(x.id, historico::kExclusao, x.ajusteDoHistorico()));
    trans.ComTrans();
  });
}

}  // namespace fluxora::corrections

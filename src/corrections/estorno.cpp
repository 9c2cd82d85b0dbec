#include <optional>

#include "corrections/correcoes_ops.h"
#include "corrections/versao.h"
#include "frame/convert.h"
#include "frame/raise.h"
#include "frame/session.h"
#include "frame/testhook.h"
#include "frame/text.h"
#include "frame/transaction.h"
#include "ledger/chave.h"
#include "ledger/nova_linha.h"
#include "ledger/saldos.h"
#include "model/historico.h"
#include "model/schema.h"
#include "transfers/par.h"

namespace fluxora::corrections {

namespace {

using engine::Sql;

const char* const kNaoLocalizado =
    "O lançamento não foi localizado ou outro usuário o alterou enquanto você o acessava. O "
    "estorno não se realizou.";
const char* const kAspas = "Caracteres de aspas duplas ou simples não são permitidos em histórico.";
const char* const kHistoricoAusente = "Erro: histórico de estorno não informado.";
const char* const kNaoEstornou =
    "Não foi possível estornar o lançamento selecionado. Uma possível causa é que ele já tenha "
    "sido estornado por outro usuário ou baixado como não realizado. Verifique.";
const char* const kHistoricoNaoGravado = "Erro na gravação de histórico do estorno.";
const char* const kNaoEstornado = "O lançamento não foi estornado.";
const char* const kEstornoNaoIncluido = "Não foi possível incluir o estorno.";
constexpr uint8_t kMetadeDeSaida = 1;

bool temAspas(const std::string& h) {
  return h.find_first_of("\"'") != std::string::npos;
}

// The reversal history of an entry: trimmed, without quotes, not empty, at most 50 characters;
// stored in upper case.
std::string historicoDoEstorno(const std::string& texto) {
  const std::string h = text::trim(texto);
  if (temAspas(h)) RaiseError(FX_ERRO_ESTORNO, kAspas);
  if (h.empty()) RaiseError(FX_ERRO_ESTORNO, kHistoricoAusente);
  if (text::length(h) > static_cast<size_t>(schema::kHistoryWidth))
    RaiseError(FX_ERRO_ESTORNO, "Erro: histórico com mais de 50 caracteres.");
  return text::upper(h);
}

// The reversal history of a transfer: without quotes and not blank, stored in upper case with
// its surrounding blanks. It has no width check of its own: a text too long for the column is
// refused by the database when the counter-entry is written, and the reversal rolls back.
std::string historicoDoEstornoDeTransferencia(const std::string& texto) {
  if (temAspas(texto))
    RaiseError(FX_ERRO_ESTORNO, std::string(kAspas) + " Favor tentar novamente.");
  if (text::trim(texto).empty()) RaiseError(FX_ERRO_ESTORNO, kHistoricoAusente);
  return text::upper(texto);
}

// A stored date as a date (the zero date when there is none).
DateTime dataDe(const Variant& v) {
  return v.toDate().value_or(DateTime());
}
// A stored date as the date alone, or empty when there is none.
Variant soData(const Variant& v) {
  const std::optional<DateTime> d = v.toDate();
  return d ? Variant(d->dateOnly()) : Variant();
}

// The counter-entry of a row with dimensions `d`: the amount `r` (the row's with its sign
// reversed) on the row's codes, dated `data`, after the serial and balances read at that date.
// Reversed from birth.
CLancamento contrapartida(const ledger::Dimensoes& d, int64_t r, const ledger::SerialESaldos& lidos,
                          DateTime data, const Variant& dataReferencia) {
  CLancamento c = ledger::novaEntrada(d, r, lidos, data, dataReferencia, FX_ERRO_ESTORNO);
  c.Estorno(true);
  c.Realizado("E");
  return c;
}

// The mark of the row as reversed, unless it is settled as not realised or already reversed;
// given its `versao`, only in that version, raising its IdConcorrencia.
Sql marcacaoDeEstornado(int32_t id, std::optional<int32_t> versao) {
  Sql sql("UPDATE Lancamentos SET Estornado = ");
  sql.bind(true) << ", Realizado = 'E'";
  if (versao) sql << ", IdConcorrencia = IdConcorrencia + 1";
  sql << " WHERE Id = ";
  sql.bind(int64_t{id}) << " AND Realizado <> 'N' AND Estornado = 0";
  if (versao) {
    sql << " AND IdConcorrencia = ";
    sql.bind(int64_t{*versao});
  }
  sql.planOnce();
  return sql;
}

// What reversing one row writes, prepared from the reads.
struct Estorno {
  int32_t serial;                 // as read: the counter-entry's Id is the next one
  int32_t id;                     // the row reversed
  std::optional<int32_t> versao;  // its IdConcorrencia, when the mark tests and raises it
  Sql historicoDoMarcado;
  Sql insercao;  // the counter-entry, gated on its usable master rows
  std::string naoIncluido;
  Sql historicoDaContrapartida;
  ledger::Dimensoes dimensoes;
  std::string chave;  // the counter-entry's DataId
  int64_t valor;      // the counter-entry's amount, in hundredths
};

void exigirHistorico(int64_t afetadas) {
  if (afetadas < 1) RaiseError(FX_ERRO_ESTORNO, twoLines(kHistoricoNaoGravado, kNaoEstornado));
}

// Inside the open transaction, in one batch: claims the serial, marks the row, writes the
// counter-entry and both history rows, and shifts the later balances.
void estornar(engine::Connection& db, CDaoTrans& trans, const Estorno& x) {
  engine::Batch escrita(db);
  const size_t serial = escrita.add(ledger::reivindicacaoDoSerial(x.serial));
  const size_t marca = escrita.add(marcacaoDeEstornado(x.id, x.versao));
  const size_t historicoDoMarcado = escrita.add(x.historicoDoMarcado);
  const size_t insercao = escrita.add(x.insercao);
  const size_t historicoDaContrapartida = escrita.add(x.historicoDaContrapartida);
  const size_t deslocamento =
      escrita.add(ledger::deslocamentoDosSaldosPosteriores(x.dimensoes, x.valor, x.chave));
  escrita.run();
  ledger::exigirSerialReivindicado(trans, escrita.changed(serial), FX_ERRO_ESTORNO);
  if (escrita.changed(marca) < 1)
    RaiseError(FX_ERRO_ESTORNO, kNaoEstornou, ClasseDeErro::Concorrencia);
  exigirHistorico(escrita.changed(historicoDoMarcado));
  if (escrita.changed(insercao) < 1) RaiseError(FX_ERRO_ESTORNO, x.naoIncluido);
  exigirHistorico(escrita.changed(historicoDaContrapartida));
  escrita.changed(deslocamento);
}

// Reverses both halves of the transfer that `id` is half of, outgoing half first, in one
// transaction: a failure on the second half undoes the first. Both counter-entries take the
// outgoing half's dates; only the outgoing half's counter is tested and raised.
void EstornoDeTransferencia(engine::Connection& db, const std::string& HistoricoDoEstorno,
                            int32_t id) {
  withStamp("em Fluxora_EstornoDeTransferencia", [&] {
    Recordset par = transfers::lerPar(db, id);
    if (par.RecordCount() < 2)
      RaiseError(FX_ERRO_ESTORNO, msg::kParFaltando, ClasseDeErro::NaoEncontrado);
    const std::string h = historicoDoEstornoDeTransferencia(HistoricoDoEstorno);
    testhook::reach("estorno-de-transferencia.antes-da-transacao");
    CHourGlass ampulheta;
    CDaoTrans trans(db);
    trans.BegTrans();
    const DateTime data = dataDe(par.Field("Data"));
    const Variant dataReferencia = soData(par.Field("DataReferencia"));
    const historico::OpcoesTransferencia contaNaoExcluida{0, true};
    for (int metade = 0; metade < 2; ++metade, par.MoveNext()) {
      const bool saida = metade == 0;
      const int32_t idMetade = toInt32(par.Field("Id"));
      const ledger::Dimensoes d{toStr(par.Field("CodConta")), schema::kTransferType, "", 0};
      const Variant& documento = par.Field("Documento");
      // Inside the transaction: nothing can change what is read here before it is written.
      const ledger::SerialESaldos lidos =
          ledger::ParQrySerialESaldos(db, 0, "", d.conta, d.recDesp, data);
      const int64_t r = contrario(toCurrency(par.Field("Valor")));
      CLancamento c = contrapartida(d, r, lidos, data, dataReferencia);
      if (saida) c.Transferencia(kMetadeDeSaida);
      const std::optional<int32_t> versao =
          saida ? std::optional<int32_t>(toInt32(NullToValue(par.Field("IdConcorrencia"))))
                : std::nullopt;
      estornar(db, trans,
               Estorno{lidos.serial, idMetade, versao,
                       historico::formaTransferencia(
                           idMetade, historico::kEstorno,
                           saida ? historico::OpcoesTransferencia{} : contaNaoExcluida),
                       ledger::NovaLinha(c)
                           .com("Historico", h)
                           .com("Documento", documento.isNull() ? engine::nullValue()
                                                                : engine::Value(documento.toText()))
                           .inserirSe(mestres::contaUtilizavel(d.conta)),
                       twoLines(kEstornoNaoIncluido, "Possível causa: a conta '" +
                                                         NullToStr(par.Field("DesConta")) +
                                                         "' foi desativada."),
                       historico::formaTransferencia(c.Id(), historico::kEstorno, contaNaoExcluida),
                       d, c.DataId(), r});
    }
    trans.ComTrans();
  });
}

}  // namespace

void EstornarLancamento(const std::string& HistoricoDoEstorno, int32_t IdLancamento,
                        int32_t IdConcorrencia) {
  withStamp("em Fluxora.EstornarLancamentoFX", [&] {
    engine::Connection& db = requireDatabase(FX_ERRO_ESTORNO);
    exigirTextoLegivel(HistoricoDoEstorno, FX_ERRO_ESTORNO, "HistoricoDoEstorno");
    const CLancamento e =
        carregarVersaoVista(db, IdLancamento, IdConcorrencia, FX_ERRO_ESTORNO, kNaoLocalizado);
    if (e.Realizado() == "N")
      RaiseError(FX_ERRO_ESTORNO,
                 "Este lançamento já está baixado como não realizado. Para estorná-lo é preciso "
                 "remover sua baixa antes.");
    if (e.Transferencia() > 0) return EstornoDeTransferencia(db, HistoricoDoEstorno, IdLancamento);

    const std::string h = historicoDoEstorno(HistoricoDoEstorno);
    CHourGlass ampulheta;
    const ledger::Dimensoes d{e.CodConta(), e.CodRecDesp(), e.CodCentroCusto(), e.IdParceiroComl()};
    const DateTime data = dataDe(e.Data());
    auto ler = [&] {
      return ledger::ParQrySerialESaldos(db, d.parceiro, d.centro, d.conta, d.recDesp, data);
    };
    const int64_t r = contrario(e.Valor());
    // The counter-entry and its statements, after what `lidos` read. An empty document stays an
    // empty text in the counter-entry.
    auto montar = [&](const ledger::SerialESaldos& lidos) {
      const CLancamento c = contrapartida(d, r, lidos, data, soData(e.DataReferencia()));
      return Estorno{lidos.serial,
                     e.Id(),
                     e.IdConcorrencia(),
                     historico::formaCompleta(e.Id(), historico::kEstorno),
                     ledger::NovaLinha(c)
                         .com("Historico", h)
                         .com("Documento", e.Documento())
                         .inserirSe(mestres::utilizaveis(d.conta, d.recDesp, d.centro, d.parceiro)),
                     twoLines(kEstornoNaoIncluido,
                              "Possível causa: a conta, receita/despesa, centro de custo/lucro ou "
                              "cliente/fornecedor foi desativado."),
                     historico::formaCompleta(c.Id(), historico::kEstorno),
                     d,
                     c.DataId(),
                     r};
    };
    const ledger::SerialESaldos lidos = ler();
    Estorno x = montar(lidos);
    testhook::reach("estorno.antes-da-transacao");
    ledger::Releitura releitura(db, ledger::LeituraDeSaldos::noFimDoDia(db, d, data, true));
    CDaoTrans trans(db);
    trans.BegTrans(releitura.junto());
    // Read again here, where no other workstation commits, when one did since.
    if (std::optional<ledger::SerialESaldos> atuais = releitura.seMudou(lidos.saldos))
      x = montar(*atuais);
    estornar(db, trans, x);
    trans.ComTrans();
  });
}

}  // namespace fluxora::corrections

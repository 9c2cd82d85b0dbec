// The C interface of the bank reconciliation, over CConciliacao, under the guard of the rest of
// the C interface (fluxora_c.cpp).
#include "fluxora/conciliacao_c.h"

#include "fluxora/conciliacao.h"
#include "fluxora_c_interno.h"

// Owns the result by value. Texts handed out as const char* point into it, so they last only until
// fluxora_ResultadoDoExtrato_liberar.
struct FluxoraResultadoDoExtrato {
  fluxora::ResultadoDoExtrato valor;
};
// Lines as read by one call, held by value: the accessors below take everything from here and
// query nothing, so later operations on a line do not show until the lines are read again.
struct FluxoraLinhasDoExtrato {
  std::vector<fluxora::LinhaDoExtrato> valor;
};

namespace fluxora {
namespace {

using interfaceC::dataParam;
using interfaceC::escrever;
using interfaceC::fachada;
using interfaceC::protegido;
using interfaceC::texto;

// Null for a null handle, a negative index or one past the end, so the accessors need only test
// the pointer. With 3 lines, i = 2 gives the last and i = 3 gives null.
const LinhaDoExtrato* linhaDe(const FluxoraLinhasDoExtrato* l, int32_t i) {
  return l && i >= 0 && static_cast<size_t>(i) < l->valor.size()
             ? &l->valor[static_cast<size_t>(i)]
             : nullptr;
}

// Goes through linhaDe, so a bad line index and a bad proposal index both end in null.
const SugestaoDeConciliacao* sugestaoDe(const FluxoraLinhasDoExtrato* l, int32_t i, int32_t k) {
  const LinhaDoExtrato* x = linhaDe(l, i);
  return x && k >= 0 && static_cast<size_t>(k) < x->Sugestoes.size()
             ? &x->Sugestoes[static_cast<size_t>(k)]
             : nullptr;
}

// Out of range, or with no list, the answer is 0 and not an error; callers bound j by the matching
// Quantidade function. For a list {41, 57}, j = 1 gives 57 and j = 2 gives 0.
int32_t elemento(const std::vector<int32_t>* v, int32_t j) {
  return v && j >= 0 && static_cast<size_t>(j) < v->size() ? (*v)[static_cast<size_t>(j)] : 0;
}

// Built inside the guarded lambda of both operations that use it, so a date that fails to convert
// does so under protegido.
FiltroDoExtrato filtro(const char* CodConta, const char* De, const char* Ate, int32_t Dias) {
  FiltroDoExtrato f;
  f.CodConta = texto(CodConta);
  f.De = dataParam(De, "De");
  f.Ate = dataParam(Ate, "Ate");
  f.Dias = Dias;
  return f;
}

// Copies the caller's array, which must hold at least `quantidade` numbers. A null array gives an
// empty list whatever `quantidade` says.
std::vector<int32_t> ids(const int32_t* Lancamentos, size_t quantidade) {
  return Lancamentos ? std::vector<int32_t>(Lancamentos, Lancamentos + quantidade)
                     : std::vector<int32_t>();
}

// The values fill the struct by position. The three texts have the same type, so swapping two of
// them would still compile and put each in the wrong field.
LancamentoDaLinha lancamento(const char* CodRecDesp, const char* Historico,
                             const char* CodCentroDeCusto, int32_t IdParceiroComl) {
  return {texto(CodRecDesp), texto(Historico), texto(CodCentroDeCusto), IdParceiroComl};
}

// The zero date stands for no date and is written as empty text.
std::string textoDaData(DateTime d) {
  return d.isZero() ? std::string() : d.isoDate();
}

}  // namespace
}  // namespace fluxora

using namespace fluxora;

int32_t fluxora_ImportarExtratoOFX(FluxoraFX* fx, const char* arquivo, const char* CodConta,
                                   int simular, FluxoraResultadoDoExtrato** resultado) {
  return protegido("fluxora_ImportarExtratoOFX", [&] {
    // Cleared before anything can fail, so a failed call leaves null in the caller's pointer and
    // not an old handle that could be released twice.
    if (resultado) *resultado = nullptr;
    fachada(fx);  // the handle must be there, as for every operation
    // The import is a static call and does not use the facade. The file is read in full into a
    // value first, so a file that cannot be read stops here, before the import starts.
    ResultadoDoExtrato r = CConciliacao::ImportarExtrato(LerExtratoOfx(texto(arquivo)),
                                                         texto(CodConta), simular != 0);
    // Passing no `resultado` still runs the import; only the report is dropped. A handle given out
    // belongs to the caller.
    if (resultado) *resultado = new FluxoraResultadoDoExtrato{std::move(r)};
  });
}

// Null is accepted, since deleting null does nothing.
void fluxora_ResultadoDoExtrato_liberar(FluxoraResultadoDoExtrato* r) {
  delete r;
}
int64_t fluxora_ResultadoDoExtrato_Novas(const FluxoraResultadoDoExtrato* r) {
  return r ? r->valor.Novas : 0;
}
int64_t fluxora_ResultadoDoExtrato_Repetidas(const FluxoraResultadoDoExtrato* r) {
  return r ? r->valor.Repetidas : 0;
}
int32_t fluxora_ResultadoDoExtrato_QuantidadeDeAvisos(const FluxoraResultadoDoExtrato* r) {
  return r ? static_cast<int32_t>(r->valor.Avisos.size()) : 0;
}
// Null marks an index out of range. The text belongs to the handle and must not be freed by the
// caller.
const char* fluxora_ResultadoDoExtrato_Aviso(const FluxoraResultadoDoExtrato* r, int32_t i) {
  if (!r || i < 0 || static_cast<size_t>(i) >= r->valor.Avisos.size()) return nullptr;
  return r->valor.Avisos[static_cast<size_t>(i)].c_str();
}
// Empty text means the statement brought no balance, or the handle is null; a balance of zero is
// still written as an amount.
size_t fluxora_ResultadoDoExtrato_SaldoExtrato(const FluxoraResultadoDoExtrato* r, char* valor,
                                               size_t tamanho) {
  return escrever(r && r->valor.SaldoExtrato ? r->valor.SaldoExtrato->toString() : "", valor,
                  tamanho);
}
// Depends on the balance being there, not on the date itself: without a balance the date is left
// empty even if the field holds one.
size_t fluxora_ResultadoDoExtrato_DataSaldo(const FluxoraResultadoDoExtrato* r, char* data,
                                            size_t tamanho) {
  return escrever(r && r->valor.SaldoExtrato ? textoDaData(r->valor.DataSaldo) : "", data,
                  tamanho);
}

int32_t fluxora_LinhasDoExtrato(FluxoraFX* fx, const char* CodConta, const char* De,
                                const char* Ate, int32_t Dias, FluxoraLinhasDoExtrato** linhas) {
  return protegido("fluxora_LinhasDoExtrato", [&] {
    if (linhas) *linhas = nullptr;
    fachada(fx);
    // The filter is converted and the lines read before the handle is allocated, so a failure in
    // either leaves the null set above.
    std::vector<LinhaDoExtrato> l = CConciliacao::LinhasDoExtrato(filtro(CodConta, De, Ate, Dias));
    if (linhas) *linhas = new FluxoraLinhasDoExtrato{std::move(l)};
  });
}

void fluxora_LinhasDoExtrato_liberar(FluxoraLinhasDoExtrato* l) {
  delete l;
}
int32_t fluxora_LinhasDoExtrato_Quantidade(const FluxoraLinhasDoExtrato* l) {
  return l ? static_cast<int32_t>(l->valor.size()) : 0;
}
int32_t fluxora_LinhasDoExtrato_Id(const FluxoraLinhasDoExtrato* l, int32_t i) {
  const LinhaDoExtrato* x = linhaDe(l, i);
  return x ? x->Id : 0;
}
// The version as it stood when the lines were read. The operations on a line take an
// IdConcorrencia next to its Id, so both should come from the same line of the same reading.
int32_t fluxora_LinhasDoExtrato_IdConcorrencia(const FluxoraLinhasDoExtrato* l, int32_t i) {
  const LinhaDoExtrato* x = linhaDe(l, i);
  return x ? x->IdConcorrencia : 0;
}
size_t fluxora_LinhasDoExtrato_Data(const FluxoraLinhasDoExtrato* l, int32_t i, char* data,
                                    size_t tamanho) {
  const LinhaDoExtrato* x = linhaDe(l, i);
  return escrever(x ? textoDaData(x->Data) : "", data, tamanho);
}
size_t fluxora_LinhasDoExtrato_Valor(const FluxoraLinhasDoExtrato* l, int32_t i, char* valor,
                                     size_t tamanho) {
  const LinhaDoExtrato* x = linhaDe(l, i);
  return escrever(x ? x->Valor.toString() : "", valor, tamanho);
}
// Null means there is no such line, while a line without a description gives an empty text. The
// pointer lasts as long as the handle.
const char* fluxora_LinhasDoExtrato_Descricao(const FluxoraLinhasDoExtrato* l, int32_t i) {
  const LinhaDoExtrato* x = linhaDe(l, i);
  return x ? x->Descricao.c_str() : nullptr;
}
const char* fluxora_LinhasDoExtrato_Documento(const FluxoraLinhasDoExtrato* l, int32_t i) {
  const LinhaDoExtrato* x = linhaDe(l, i);
  return x ? x->Documento.c_str() : nullptr;
}
const char* fluxora_LinhasDoExtrato_Situacao(const FluxoraLinhasDoExtrato* l, int32_t i) {
  const LinhaDoExtrato* x = linhaDe(l, i);
  return x ? x->Situacao.c_str() : nullptr;
}
int32_t fluxora_LinhasDoExtrato_QuantidadeDeLancamentos(const FluxoraLinhasDoExtrato* l,
                                                        int32_t i) {
  const LinhaDoExtrato* x = linhaDe(l, i);
  return x ? static_cast<int32_t>(x->Lancamentos.size()) : 0;
}
// `j` counts within the entries of line `i`, from 0.
int32_t fluxora_LinhasDoExtrato_Lancamento(const FluxoraLinhasDoExtrato* l, int32_t i, int32_t j) {
  const LinhaDoExtrato* x = linhaDe(l, i);
  return elemento(x ? &x->Lancamentos : nullptr, j);
}
int32_t fluxora_LinhasDoExtrato_QuantidadeDeSugestoes(const FluxoraLinhasDoExtrato* l, int32_t i) {
  const LinhaDoExtrato* x = linhaDe(l, i);
  return x ? static_cast<int32_t>(x->Sugestoes.size()) : 0;
}
// `k` is the position in the line's list of proposals, in the order they were received.
const char* fluxora_LinhasDoExtrato_TipoDaSugestao(const FluxoraLinhasDoExtrato* l, int32_t i,
                                                   int32_t k) {
  const SugestaoDeConciliacao* s = sugestaoDe(l, i, k);
  return s ? s->Tipo.c_str() : nullptr;
}
int32_t fluxora_LinhasDoExtrato_PontosDaSugestao(const FluxoraLinhasDoExtrato* l, int32_t i,
                                                 int32_t k) {
  const SugestaoDeConciliacao* s = sugestaoDe(l, i, k);
  return s ? s->Pontos : 0;
}
const char* fluxora_LinhasDoExtrato_MotivoDaSugestao(const FluxoraLinhasDoExtrato* l, int32_t i,
                                                     int32_t k) {
  const SugestaoDeConciliacao* s = sugestaoDe(l, i, k);
  return s ? s->Motivo.c_str() : nullptr;
}
int32_t fluxora_LinhasDoExtrato_QuantidadeDeLancamentosDaSugestao(const FluxoraLinhasDoExtrato* l,
                                                                  int32_t i, int32_t k) {
  const SugestaoDeConciliacao* s = sugestaoDe(l, i, k);
  return s ? static_cast<int32_t>(s->Lancamentos.size()) : 0;
}
// Three indexes narrow down in turn: line, proposal, entry. A bad value in any of them gives 0.
int32_t fluxora_LinhasDoExtrato_LancamentoDaSugestao(const FluxoraLinhasDoExtrato* l, int32_t i,
                                                     int32_t k, int32_t j) {
  const SugestaoDeConciliacao* s = sugestaoDe(l, i, k);
  return elemento(s ? &s->Lancamentos : nullptr, j);
}

int32_t fluxora_AplicarConciliacao(FluxoraFX* fx, const char* CodConta, const char* De,
                                   const char* Ate, int32_t Dias, int simular, int32_t* aplicadas,
                                   int64_t* pendentes) {
  return protegido("fluxora_AplicarConciliacao", [&] {
    const ResultadoDaAplicacao r =
        CConciliacao(fachada(fx)).AplicarConciliacao(filtro(CodConta, De, Ate, Dias), simular != 0);
    // Reached only when the operation succeeds: on failure both outputs keep what the caller had
    // in them. Only the number applied is passed on, not which ones.
    if (aplicadas) *aplicadas = static_cast<int32_t>(r.Aplicadas.size());
    if (pendentes) *pendentes = r.Pendentes;
  });
}

// The entries are copied before the call, so the caller's array need only live until this returns.
// Any `parcial` other than 0 counts as true.
int32_t fluxora_ConciliarLinha(FluxoraFX* fx, int32_t IdLinha, int32_t IdConcorrencia,
                               const int32_t* Lancamentos, size_t quantidade, int parcial) {
  return protegido("fluxora_ConciliarLinha", [&] {
    CConciliacao(fachada(fx))
        .ConciliarLinha(IdLinha, IdConcorrencia, ids(Lancamentos, quantidade), parcial != 0);
  });
}

// Takes two kinds of entry: existing ones by Id, and the data of another one, packed by
// lancamento().
int32_t fluxora_ConciliarComTarifa(FluxoraFX* fx, int32_t IdLinha, int32_t IdConcorrencia,
                                   const int32_t* Lancamentos, size_t quantidade,
                                   const char* CodRecDesp, const char* Historico,
                                   const char* CodCentroDeCusto, int32_t IdParceiroComl) {
  return protegido("fluxora_ConciliarComTarifa", [&] {
    CConciliacao(fachada(fx))
        .ConciliarComTarifa(IdLinha, IdConcorrencia, ids(Lancamentos, quantidade),
                            lancamento(CodRecDesp, Historico, CodCentroDeCusto, IdParceiroComl));
  });
}

// Unlike the two operations above, it takes no existing entries, only the data for the one to
// create.
int32_t fluxora_CriarLancamentoDaLinha(FluxoraFX* fx, int32_t IdLinha, int32_t IdConcorrencia,
                                       const char* CodRecDesp, const char* Historico,
                                       const char* CodCentroDeCusto, int32_t IdParceiroComl) {
  return protegido("fluxora_CriarLancamentoDaLinha", [&] {
    CConciliacao(fachada(fx))
        .CriarLancamento(IdLinha, IdConcorrencia,
                         lancamento(CodRecDesp, Historico, CodCentroDeCusto, IdParceiroComl));
  });
}

int32_t fluxora_IgnorarLinha(FluxoraFX* fx, int32_t IdLinha, int32_t IdConcorrencia) {
  return protegido("fluxora_IgnorarLinha", [&] {
    CConciliacao(fachada(fx)).IgnorarLinha(IdLinha, IdConcorrencia);
  });
}

// `tamanhoDosValores` is the size of each of the three amount buffers, not their total, so the
// smallest of them sets it.
int32_t fluxora_ConferirSaldo(FluxoraFX* fx, const char* CodConta, int* temSaldo, char* data,
                              size_t tamanhoDaData, char* saldoDoBanco, char* saldoRealizado,
                              char* diferenca, size_t tamanhoDosValores) {
  return protegido("fluxora_ConferirSaldo", [&] {
    // Called only for its check of the handle, as the balance is read by a static call.
    fachada(fx);
    const ConferenciaDoSaldo c = CConciliacao::ConferirSaldo(texto(CodConta));
    if (temSaldo) *temSaldo = c.TemSaldo ? 1 : 0;
    // Without a balance all three amounts become empty text and not zero, so a difference of zero
    // is reported only when there was something to compare. The buffers are still written, which
    // keeps old text from passing for an answer.
    auto valor = [&](Currency v) { return c.TemSaldo ? v.toString() : std::string(); };
    escrever(c.TemSaldo ? textoDaData(c.Data) : "", data, tamanhoDaData);
    escrever(valor(c.SaldoDoBanco), saldoDoBanco, tamanhoDosValores);
    escrever(valor(c.SaldoRealizado), saldoRealizado, tamanhoDosValores);
    escrever(valor(c.Diferenca), diferenca, tamanhoDosValores);
  });
}

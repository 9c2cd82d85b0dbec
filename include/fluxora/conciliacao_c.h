/* The bank reconciliation for hosts in C (see fluxora/conciliacao.h for what each step does):
 * a bank's OFX statement imported into an account, nothing twice; its lines with their
 * proposals; what is certain applied; a decision on one line; the bank's balance beside the
 * account's. The conventions of fluxora/fluxora_c.h hold: 0 or the failure's number, read with
 * fluxora_erro_*; UTF-8 texts, NULL the empty text; amounts and dates as texts written to the
 * caller's buffers; texts read from a handle valid until it is freed. The reconciliation's own
 * refusals carry FLUXORA_FX_ERRO_CONCILIACAO. */
#ifndef FLUXORA_CONCILIACAO_C_H_
#define FLUXORA_CONCILIACAO_C_H_

#include <stddef.h>
#include <stdint.h>

#include "fluxora/fluxora_c.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { FLUXORA_FX_ERRO_CONCILIACAO = -2147211493 };

typedef struct FluxoraResultadoDoExtrato FluxoraResultadoDoExtrato; /* an import's outcome */
typedef struct FluxoraLinhasDoExtrato FluxoraLinhasDoExtrato;       /* lines and proposals */

/* Reads the OFX file `arquivo` and stores its new lines in the account `CodConta` (with
 * `simular` not 0, checks and counts and stores nothing); on success *resultado holds what
 * happened (free it with fluxora_ResultadoDoExtrato_liberar). */
int32_t fluxora_ImportarExtratoOFX(FluxoraFX* fx, const char* arquivo, const char* CodConta,
                                   int simular, FluxoraResultadoDoExtrato** resultado);
void fluxora_ResultadoDoExtrato_liberar(FluxoraResultadoDoExtrato* r);
int64_t fluxora_ResultadoDoExtrato_Novas(const FluxoraResultadoDoExtrato* r);
int64_t fluxora_ResultadoDoExtrato_Repetidas(const FluxoraResultadoDoExtrato* r);
int32_t fluxora_ResultadoDoExtrato_QuantidadeDeAvisos(const FluxoraResultadoDoExtrato* r);
/* The notice `i` (from 0), NULL past the last. */
const char* fluxora_ResultadoDoExtrato_Aviso(const FluxoraResultadoDoExtrato* r, int32_t i);
/* The bank's balance and its day ("" when the statement gave none). */
size_t fluxora_ResultadoDoExtrato_SaldoExtrato(const FluxoraResultadoDoExtrato* r, char* valor,
                                               size_t tamanho);
size_t fluxora_ResultadoDoExtrato_DataSaldo(const FluxoraResultadoDoExtrato* r, char* data,
                                            size_t tamanho);

/* The account's lines from `De` to `Ate` ("" for no bound), each pending one with its proposals
 * among the forecasts `Dias` days from it at most; writes nothing. Free with
 * fluxora_LinhasDoExtrato_liberar. */
int32_t fluxora_LinhasDoExtrato(FluxoraFX* fx, const char* CodConta, const char* De,
                                const char* Ate, int32_t Dias, FluxoraLinhasDoExtrato** linhas);
void fluxora_LinhasDoExtrato_liberar(FluxoraLinhasDoExtrato* l);
int32_t fluxora_LinhasDoExtrato_Quantidade(const FluxoraLinhasDoExtrato* l);
/* Line `i` (from 0): its Id, its version (IdConcorrencia), day, amount, description, document
 * and state ("pendente", "conciliada", "ignorada"). Past the last: 0, "" and NULL. */
int32_t fluxora_LinhasDoExtrato_Id(const FluxoraLinhasDoExtrato* l, int32_t i);
int32_t fluxora_LinhasDoExtrato_IdConcorrencia(const FluxoraLinhasDoExtrato* l, int32_t i);
size_t fluxora_LinhasDoExtrato_Data(const FluxoraLinhasDoExtrato* l, int32_t i, char* data,
                                    size_t tamanho);
size_t fluxora_LinhasDoExtrato_Valor(const FluxoraLinhasDoExtrato* l, int32_t i, char* valor,
                                     size_t tamanho);
const char* fluxora_LinhasDoExtrato_Descricao(const FluxoraLinhasDoExtrato* l, int32_t i);
const char* fluxora_LinhasDoExtrato_Documento(const FluxoraLinhasDoExtrato* l, int32_t i);
const char* fluxora_LinhasDoExtrato_Situacao(const FluxoraLinhasDoExtrato* l, int32_t i);
/* The entries line `i` settled or posted: how many, and the Id of the `j`-th (0 past the last). */
int32_t fluxora_LinhasDoExtrato_QuantidadeDeLancamentos(const FluxoraLinhasDoExtrato* l,
                                                        int32_t i);
int32_t fluxora_LinhasDoExtrato_Lancamento(const FluxoraLinhasDoExtrato* l, int32_t i, int32_t j);
/* The proposals of line `i`, best first: how many, and of the `k`-th its kind ("total", "soma",
 * "parcial", "tarifa"), points, reasons in words and its entries. */
int32_t fluxora_LinhasDoExtrato_QuantidadeDeSugestoes(const FluxoraLinhasDoExtrato* l, int32_t i);
const char* fluxora_LinhasDoExtrato_TipoDaSugestao(const FluxoraLinhasDoExtrato* l, int32_t i,
                                                   int32_t k);
int32_t fluxora_LinhasDoExtrato_PontosDaSugestao(const FluxoraLinhasDoExtrato* l, int32_t i,
                                                 int32_t k);
const char* fluxora_LinhasDoExtrato_MotivoDaSugestao(const FluxoraLinhasDoExtrato* l, int32_t i,
                                                     int32_t k);
int32_t fluxora_LinhasDoExtrato_QuantidadeDeLancamentosDaSugestao(const FluxoraLinhasDoExtrato* l,
                                                                  int32_t i, int32_t k);
int32_t fluxora_LinhasDoExtrato_LancamentoDaSugestao(const FluxoraLinhasDoExtrato* l, int32_t i,
                                                     int32_t k, int32_t j);

/* Settles what is certain among the account's lines from `De` to `Ate`; *aplicadas the lines
 * settled, *pendentes those left pending (either pointer may be NULL). */
int32_t fluxora_AplicarConciliacao(FluxoraFX* fx, const char* CodConta, const char* De,
                                   const char* Ate, int32_t Dias, int simular, int32_t* aplicadas,
                                   int64_t* pendentes);

/* The line `IdLinha`, in the version `IdConcorrencia`, settles the `quantidade` entries of
 * `Lancamentos` in full on its day (with `parcial` not 0, the last one in part, its rest posted
 * again as a forecast). */
int32_t fluxora_ConciliarLinha(FluxoraFX* fx, int32_t IdLinha, int32_t IdConcorrencia,
                               const int32_t* Lancamentos, size_t quantidade, int parcial);
/* The entries settled in full and the difference posted and settled as a fee of `CodRecDesp`
 * (`Historico` NULL or "": the line's description). */
int32_t fluxora_ConciliarComTarifa(FluxoraFX* fx, int32_t IdLinha, int32_t IdConcorrencia,
                                   const int32_t* Lancamentos, size_t quantidade,
                                   const char* CodRecDesp, const char* Historico,
                                   const char* CodCentroDeCusto, int32_t IdParceiroComl);
/* A realised entry of the line's amount posted and settled for it. */
int32_t fluxora_CriarLancamentoDaLinha(FluxoraFX* fx, int32_t IdLinha, int32_t IdConcorrencia,
                                       const char* CodRecDesp, const char* Historico,
                                       const char* CodCentroDeCusto, int32_t IdParceiroComl);
int32_t fluxora_IgnorarLinha(FluxoraFX* fx, int32_t IdLinha, int32_t IdConcorrencia);

/* The balance of the account's latest statement beside its realised balance at that day:
 * *temSaldo 0 when no statement brought one (the texts are then ""). */
int32_t fluxora_ConferirSaldo(FluxoraFX* fx, const char* CodConta, int* temSaldo, char* data,
                              size_t tamanhoDaData, char* saldoDoBanco, char* saldoRealizado,
                              char* diferenca, size_t tamanhoDosValores);

#ifdef __cplusplus
}
#endif

#endif /* FLUXORA_CONCILIACAO_C_H_ */

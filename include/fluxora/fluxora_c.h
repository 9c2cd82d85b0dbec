/* Fluxora's C interface: the facade and its value classes behind opaque handles, for hosts
 * written in C or in any language that calls C.
 *
 * Conventions of every function below:
 * - A function that can fail returns an int32_t: 0 on success, otherwise the failure's number (a
 *   FLUXORA_FX_ERRO_* value, the database engine's result code, or a platform number: 7 out of
 *   memory, 13 type mismatch, 51 internal error, 91 object not set). The number, description,
 *   source, class and message box text of the last failure stay readable on the calling thread
 *   (fluxora_erro_*) until the next failure on that thread. No C++ exception ever leaves this
 *   interface.
 * - Texts are UTF-8 and NUL-terminated; NULL is the empty text. A text that is not well-formed
 *   UTF-8 is refused where the library would keep it ("O texto de '...' contém o caractere nulo
 *   ou não é UTF-8 válido.").
 * - Amounts are exact decimal texts: an optional sign, digits, and "." with at most four
 *   decimals ("-1234.56", "10.005"). Amounts read back are written the same way, with at least
 *   two decimals; fluxora_centavos and fluxora_valor_de_centavos convert integer hundredths.
 * - Dates are ISO texts, "AAAA-MM-DD" or "AAAA-MM-DD HH:MM:SS" ("dd/mm/aaaa" is read too); the
 *   empty text is the zero date, which stands for no date.
 * - Texts read from a handle stay valid until that handle is changed or freed. Amounts, dates
 *   and values are written to a buffer of the caller's, always NUL-terminated; the function
 *   returns the length of the whole text, as snprintf does (FLUXORA_TAMANHO_VALOR and
 *   FLUXORA_TAMANHO_DATA bytes always suffice).
 * - The connection belongs to the calling thread: every FluxoraFX of a thread shares it, and
 *   freeing any of them closes it.
 */
#ifndef FLUXORA_FLUXORA_C_H_
#define FLUXORA_FLUXORA_C_H_

#include <stddef.h>
#include <stdint.h>

#include "fluxora/version.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FLUXORA_TAMANHO_VALOR 32
#define FLUXORA_TAMANHO_DATA 24

/* The library's error numbers (FX_ERROS of the C++ interface). */
enum {
  FLUXORA_FX_ERRO_LOGIN = -2147211505,
  FLUXORA_FX_ERRO_LANCAMENTO = -2147211504,
  FLUXORA_FX_ERRO_EXCLUSAO = -2147211503,
  FLUXORA_FX_ERRO_BAIXA = -2147211502,
  FLUXORA_FX_ERRO_VALIDACAO_LANCAMENTO = -2147211501,
  FLUXORA_FX_ERRO_VALIDACAO_TRANSFERENCIA = -2147211500,
  FLUXORA_FX_ERRO_NAO_INICIALIZADO = -2147211498,
  FLUXORA_FX_ERRO_CARREGAR_LANCAMENTO = -2147211497,
  FLUXORA_FX_ERRO_TRANSFERENCIA = -2147211496,
  FLUXORA_FX_ERRO_JA_BAIXADO = -2147211495,
  FLUXORA_FX_ERRO_ESTORNO = -2147211494
};

/* Kinds of settlement (TIPO_BAIXA), result-set kinds, mouse pointers and the OK button. */
enum { FLUXORA_BAIXA_TOTAL = 1, FLUXORA_BAIXA_PARCIAL = 2, FLUXORA_BAIXA_NAO_REALIZADO = 3 };
enum {
  FLUXORA_DB_OPEN_TABLE = 1,
  FLUXORA_DB_OPEN_DYNASET = 2,
  FLUXORA_DB_OPEN_SNAPSHOT = 4,
  FLUXORA_DB_OPEN_FORWARD_ONLY = 8,
  FLUXORA_DB_OPEN_DYNAMIC = 16
};
enum { FLUXORA_PONTEIRO_PADRAO = 0, FLUXORA_PONTEIRO_AMPULHETA = 11, FLUXORA_VB_OK_ONLY = 0 };

/* The kinds of a result-set value. */
enum {
  FLUXORA_VALOR_NULO = 0,
  FLUXORA_VALOR_BOOLEANO = 1,
  FLUXORA_VALOR_INTEIRO = 2,
  FLUXORA_VALOR_MOEDA = 3,
  FLUXORA_VALOR_DUPLO = 4,
  FLUXORA_VALOR_DATA = 5,
  FLUXORA_VALOR_TEXTO = 6
};

typedef struct FluxoraFX FluxoraFX;                           /* the facade, Fluxora */
typedef struct FluxoraCLancamento FluxoraCLancamento;         /* an entry */
typedef struct FluxoraCTransferencia FluxoraCTransferencia;   /* a transfer request */
typedef struct FluxoraCBaixa FluxoraCBaixa;                   /* a settlement request */
typedef struct FluxoraRecordset FluxoraRecordset;             /* the rows of a host's query */
typedef struct FluxoraCursor FluxoraCursor;                   /* a host's query read row by row */
typedef struct FluxoraFiltroDeLeitura FluxoraFiltroDeLeitura; /* what a filtered read shows */

/* The version of the library the host runs with: "MAJOR.MINOR.PATCH", a static text, and the
 * same as FLUXORA_VERSION numbers it (fluxora/version.h has the headers' version). */
const char* fluxora_versao(void);
int32_t fluxora_versao_numero(void);

/* The last failure of the calling thread: number (0 when there was none), description, source. */
int32_t fluxora_erro_numero(void);
const char* fluxora_erro_descricao(void);
const char* fluxora_erro_origem(void);

/* ---- Error classes: what a host acts on without reading the description -------------------- */

/* The class of a failure (numbers and descriptions stay as they are: a lock refusal and a
 * missing value may share a number, never a class). */
enum {
  /* The request is refused as it stands (a missing or malformed value, a rule of the ledger, an
   * inactive or unknown code): repeating it unchanged fails again. */
  FLUXORA_CLASSE_VALIDACAO = 1,
  /* What the request names is not there: an entry (removed), a column, a current row. */
  FLUXORA_CLASSE_NAO_ENCONTRADO = 2,
  /* Another workstation got there first: read the entry again and repeat the operation. */
  FLUXORA_CLASSE_CONCORRENCIA = 3,
  /* The database engine failed: a host query's error or time limit, out of memory, full disk. */
  FLUXORA_CLASSE_MOTOR = 4,
  /* No usable database: not initialised, cannot be opened or reached, the connection dropped. */
  FLUXORA_CLASSE_CONEXAO = 5,
  /* A login, a password or a right refused. */
  FLUXORA_CLASSE_PERMISSAO = 6
};

/* The class (FLUXORA_CLASSE_*) of the calling thread's last failure; 0 when there was none. */
int32_t fluxora_erro_classe(void);
/* The text of the message box the failed operation showed, whether or not a messageBox callback
 * is installed (a posting's reason: "Não foi possível incluir o lançamento.\nPossível causa:
 * ..."); "" when it showed none. */
const char* fluxora_erro_mensagem(void);

/* Integer hundredths and amount texts. fluxora_centavos rounds to hundredths, halves away from
 * zero, as the library stores amounts; a text that is no amount fails with 13. The amount of
 * fluxora_valor_de_centavos fails with FLUXORA_FX_ERRO_LANCAMENTO outside the amount range. */
int32_t fluxora_centavos(const char* valor, int64_t* centavos);
int32_t fluxora_valor_de_centavos(int64_t centavos, char* valor, size_t tamanho);

/* What the host's desktop provides. Each pointer may be NULL; `contexto` is handed back on
 * every call. The callbacks change nothing in the data. */
typedef struct FluxoraHostCallbacks {
  /* Shows a message box; returns the number of the button pressed (1 = OK). */
  int (*messageBox)(void* contexto, const char* prompt, int botoes, const char* titulo);
  /* Sets the screen's mouse pointer (FLUXORA_PONTEIRO_*). */
  void (*setPointer)(void* contexto, int ponteiro);
  /* Throws away the keyboard and mouse input queued while the library was busy. */
  void (*discardPendingInput)(void* contexto);
  void* contexto;
} FluxoraHostCallbacks;

/* Installs the callbacks for the calling thread (copied); NULL removes them. */
int32_t fluxora_SetHostCallbacks(const FluxoraHostCallbacks* callbacks);

/* ---- The facade ---------------------------------------------------------------------------- */

/* A new facade handle; NULL when out of memory. */
FluxoraFX* fluxora_Fluxora_criar(void);
/* Frees the handle and closes the calling thread's database. NULL is ignored. */
void fluxora_Fluxora_liberar(FluxoraFX* fx);

/* Opens the database file with the configured database password and logs the user in. On
 * failure the thread is left without a database. */
int32_t fluxora_InicializarFX(FluxoraFX* fx, const char* CaminhoBancoDeDados, const char* IdUsuario,
                              const char* SenhaUsuario);

/* ---- Connection options: what a host gives in place of the library's settings ------------- */

/* The settings are read from the environment, and setting variables from a host's own threads is
 * not safe. `tamanho` is sizeof(FluxoraOpcoesDeConexao), as FLUXORA_OPCOES_DE_CONEXAO sets it:
 * a host built with this header goes on working with a library that knows more options. */
typedef struct FluxoraOpcoesDeConexao {
  size_t tamanho;
  /* The database password in place of the setting (FLUXORA_DB_PASSWORD, or the file named by
   * FLUXORA_DB_PASSWORD_FILE); "" opens a plain file (on a server: libpq's own password
   * sources); NULL leaves the setting. Never logged, never in a message, not kept. */
  const char* SenhaBancoDeDados;
} FluxoraOpcoesDeConexao;

/* Every option left to the settings: FluxoraOpcoesDeConexao o = FLUXORA_OPCOES_DE_CONEXAO; */
#define FLUXORA_OPCOES_DE_CONEXAO \
  { sizeof(FluxoraOpcoesDeConexao), NULL }

/* fluxora_InicializarFX with `opcoes` (NULL: none) in place of the settings they name; 3001 when
 * opcoes->tamanho is less than FLUXORA_OPCOES_DE_CONEXAO sets. */
int32_t fluxora_InicializarFXComOpcoes(FluxoraFX* fx, const char* CaminhoBancoDeDados,
                                       const char* IdUsuario, const char* SenhaUsuario,
                                       const FluxoraOpcoesDeConexao* opcoes);

/* Runs the host's own query read-only; on success *resultado holds all its rows (free it with
 * fluxora_Recordset_liberar). A statement that would write is refused without running. `Tipo`
 * is a FLUXORA_DB_OPEN_* kind, 0 for the default, FLUXORA_DB_OPEN_SNAPSHOT. */
int32_t fluxora_AbrirRecordsetFX(FluxoraFX* fx, const char* SQL, int32_t Tipo,
                                 FluxoraRecordset** resultado);

/* Posts a forecast entry; on success *lancamento (when not NULL) holds it with its Id, key and
 * running balances. On any failure nothing of the posting remains in the database. */
int32_t fluxora_FazerLancamentoFX(FluxoraFX* fx, const char* DataPrevisao,
                                  const char* DataReferencia, const char* Valor,
                                  const char* Historico, const char* CodConta,
                                  const char* CodRecDesp, const char* CodCentroDeCusto,
                                  int32_t IdParceiroComl, const char* Documento,
                                  FluxoraCLancamento** lancamento);

/* Deletes the entry in the version the host saw (both halves of a transfer). */
int32_t fluxora_ExcluirLancamentoFX(FluxoraFX* fx, int32_t IdLancamento, int32_t IdConcorrencia);

/* Settles the entry the request names; on success *lancamento (when not NULL) holds the entry
 * as its row now stands. */
int32_t fluxora_BaixarLancamentoFX(FluxoraFX* fx, FluxoraCBaixa* Baixa,
                                   FluxoraCLancamento** lancamento);

/* Posts both halves of a transfer; on success *saida and *entrada (each when not NULL) hold
 * the outgoing and the incoming entry. */
int32_t fluxora_FazerTransferenciaFX(FluxoraFX* fx, const FluxoraCTransferencia* Transferencia,
                                     FluxoraCLancamento** saida, FluxoraCLancamento** entrada);

/* Reverses the entry (both halves of a transfer) by counter-entries. */
int32_t fluxora_EstornarLancamentoFX(FluxoraFX* fx, const char* HistoricoDoEstorno,
                                     int32_t IdLancamento, int32_t IdConcorrencia);

/* ---- Reads: what the tool's saldos, previsao, razao and mestres show ---------------------- */

/* Each is one consistent read, computed from the stored running balances, with the arguments and
 * the columns of the C++ interface's Saldos, Previsao, Razao and Mestres (fluxora.h). On success
 * *linhas holds every row (free it with fluxora_Recordset_liberar), read with the Recordset
 * functions below: the columns are named as the tool's JSON output names them
 * (fluxora_Recordset_FieldIndex finds one by its name), amounts come as exact decimal texts,
 * dates as ISO texts, levels, counts and Ids as integers, an empty cell as FLUXORA_VALOR_NULO.
 * A NULL or empty text takes the default given; a bad argument fails with 5 and a Portuguese
 * description. Dimensions: "conta", "tipo", "centro", "parceiro" (a partner's code is its Id in
 * digits), "global". */

/* The balance tree of `dimensao` (default "conta") at the end of the day `data`, down to level
 * `nivel` (0: every level): codigo, nome, nivel, situacao, saldo_proprio, saldo. */
int32_t fluxora_Saldos(FluxoraFX* fx, const char* data, const char* dimensao, int32_t nivel,
                       FluxoraRecordset** linhas);
/* The forecast from the day `de` to the day `ate` by `por` ("dia", "semana" or "mes", the
 * default), of `codigo` in `dimensao` (default "global"), overdue as seen on `hoje` (default
 * today): inicio, fim, saldo_inicial, entradas, saidas, saldo_final, entradas_realizadas,
 * entradas_previstas, saidas_realizadas, saidas_previstas, entradas_vencidas, saidas_vencidas,
 * lancamentos_vencidos, estornos, transferencias (transfers kept apart). */
int32_t fluxora_Previsao(FluxoraFX* fx, const char* de, const char* ate, const char* por,
                         const char* dimensao, const char* codigo, const char* hoje,
                         FluxoraRecordset** linhas);
/* The register of `codigo` in `dimensao` from `de` to `ate` (an empty date leaves that end
 * open), the balance before the period first when `de` is given: data, id, conta, tipo,
 * historico, valor, saldo, situacao, centro, parceiro, documento, realizado, transferencia,
 * estorno, id_concorrencia. */
int32_t fluxora_Razao(FluxoraFX* fx, const char* dimensao, const char* codigo, const char* de,
                      const char* ate, FluxoraRecordset** linhas);
/* The rows of the master table `tabela` ("conta", "tipo", "centro", "parceiro", "usuario") with
 * their state, as `fluxora mestres` lists them. */
int32_t fluxora_Mestres(FluxoraFX* fx, const char* tabela, FluxoraRecordset** linhas);

/* The filtered reads (FiltroDeLeitura and the overloads of fluxora.h). A filter lets every row
 * through until its fields are set, each by its name: "conta", "tipo", "centro" (a code, with
 * its sub-codes), "parceiro" (an Id), "situacao" ("previsto", "realizado", "nao-realizado",
 * "vencido", "estornado"), "texto" (held by the history or the document) and "hoje" (the day an
 * overdue forecast is dated before; default today); NULL or the empty text clears a field. An
 * unknown field, or a value that is not its field's, fails with 5 (13 for a date). A NULL filter
 * lets every row through. */
FluxoraFiltroDeLeitura* fluxora_FiltroDeLeitura_criar(void);
void fluxora_FiltroDeLeitura_liberar(FluxoraFiltroDeLeitura* filtro);
int32_t fluxora_FiltroDeLeitura_Definir(FluxoraFiltroDeLeitura* filtro, const char* campo,
                                        const char* valor);
/* fluxora_Saldos counting only the rows `filtro` lets through (a code of the tree's own dimension
 * also limits the tree to that code's subtree). */
int32_t fluxora_SaldosFiltrados(FluxoraFX* fx, const char* data, const char* dimensao,
                                int32_t nivel, const FluxoraFiltroDeLeitura* filtro,
                                FluxoraRecordset** linhas);
/* fluxora_Previsao; with `realizado` not 0, only what is settled as realised counts. */
int32_t fluxora_PrevisaoRealizada(FluxoraFX* fx, const char* de, const char* ate, const char* por,
                                  const char* dimensao, const char* codigo, const char* hoje,
                                  int32_t realizado, FluxoraRecordset** linhas);
/* fluxora_Razao with only the rows `filtro` lets through (saldo then the running balance of
 * those rows), in `ordem` "data" (the default) or "valor", codes deeper than `nivel` (0: none)
 * shown by their code at that level. */
int32_t fluxora_RazaoFiltrado(FluxoraFX* fx, const char* dimensao, const char* codigo,
                              const char* de, const char* ate, const FluxoraFiltroDeLeitura* filtro,
                              const char* ordem, int32_t nivel, FluxoraRecordset** linhas);
/* The transfers from `de` to `ate` (an empty date leaves that end open), both halves of each:
 * data, id_saida, conta_origem, id_entrada, conta_destino, valor, historico_saida,
 * historico_entrada, documento_saida, documento_entrada, situacao_saida, situacao_entrada. */
int32_t fluxora_Transferencias(FluxoraFX* fx, const char* de, const char* ate,
                               FluxoraRecordset** linhas);

/* ---- CLancamento: an entry, never tied to a row ------------------------------------------ */

/* A new entry: zeros, empty texts, false flags, empty dates; NULL when out of memory. */
FluxoraCLancamento* fluxora_CLancamento_criar(void);
void fluxora_CLancamento_liberar(FluxoraCLancamento* lancamento);
/* An independent copy made through the property writes (so its history is upper case). */
int32_t fluxora_CLancamento_Copiar(const FluxoraCLancamento* lancamento,
                                   FluxoraCLancamento** copia);
/* Checks that the entry is complete for posting; fails at the first missing value. */
int32_t fluxora_CLancamento_Validar(const FluxoraCLancamento* lancamento);
/* Fills the entry from the current row of `registro` (a query of every column of
 * Lancamentos), without the checks of the writes. */
int32_t fluxora_CLancamento_CarregarDeRegistro(FluxoraCLancamento* lancamento,
                                               FluxoraRecordset* registro);

/* Reads return the stored field (0 or "" for a NULL handle). Writes with checks fail with
 * FLUXORA_FX_ERRO_LANCAMENTO and the property's message, and leave the field unchanged:
 * codes are trimmed (31 characters at most), Documento trimmed (15), Historico trimmed and
 * upper-cased (50), Realizado "", "?", "S", "N" or "E"; the three dates take the empty text,
 * a date, or a text the library judges. */
int32_t fluxora_CLancamento_Id(const FluxoraCLancamento* lancamento);
int32_t fluxora_CLancamento_DefinirId(FluxoraCLancamento* lancamento, int32_t Id);
const char* fluxora_CLancamento_CodConta(const FluxoraCLancamento* lancamento);
int32_t fluxora_CLancamento_DefinirCodConta(FluxoraCLancamento* lancamento, const char* CodConta);
const char* fluxora_CLancamento_CodRecDesp(const FluxoraCLancamento* lancamento);
int32_t fluxora_CLancamento_DefinirCodRecDesp(FluxoraCLancamento* lancamento,
                                              const char* CodRecDesp);
size_t fluxora_CLancamento_Valor(const FluxoraCLancamento* lancamento, char* valor, size_t tamanho);
int32_t fluxora_CLancamento_DefinirValor(FluxoraCLancamento* lancamento, const char* Valor);
const char* fluxora_CLancamento_DataId(const FluxoraCLancamento* lancamento);
int32_t fluxora_CLancamento_DefinirDataId(FluxoraCLancamento* lancamento, const char* DataId);
size_t fluxora_CLancamento_Data(const FluxoraCLancamento* lancamento, char* data, size_t tamanho);
int32_t fluxora_CLancamento_DefinirData(FluxoraCLancamento* lancamento, const char* Data);
const char* fluxora_CLancamento_Documento(const FluxoraCLancamento* lancamento);
int32_t fluxora_CLancamento_DefinirDocumento(FluxoraCLancamento* lancamento, const char* Documento);
const char* fluxora_CLancamento_Historico(const FluxoraCLancamento* lancamento);
int32_t fluxora_CLancamento_DefinirHistorico(FluxoraCLancamento* lancamento, const char* Historico);
int fluxora_CLancamento_Estorno(const FluxoraCLancamento* lancamento);
int32_t fluxora_CLancamento_DefinirEstorno(FluxoraCLancamento* lancamento, int Estorno);
int fluxora_CLancamento_Estornado(const FluxoraCLancamento* lancamento);
int32_t fluxora_CLancamento_DefinirEstornado(FluxoraCLancamento* lancamento, int Estornado);
int32_t fluxora_CLancamento_IdUsuario(const FluxoraCLancamento* lancamento);
int32_t fluxora_CLancamento_DefinirIdUsuario(FluxoraCLancamento* lancamento, int32_t IdUsuario);
uint8_t fluxora_CLancamento_Transferencia(const FluxoraCLancamento* lancamento);
int32_t fluxora_CLancamento_DefinirTransferencia(FluxoraCLancamento* lancamento,
                                                 uint8_t Transferencia);
const char* fluxora_CLancamento_Realizado(const FluxoraCLancamento* lancamento);
int32_t fluxora_CLancamento_DefinirRealizado(FluxoraCLancamento* lancamento, const char* Realizado);
int32_t fluxora_CLancamento_IdConcorrencia(const FluxoraCLancamento* lancamento);
int32_t fluxora_CLancamento_DefinirIdConcorrencia(FluxoraCLancamento* lancamento,
                                                  int32_t IdConcorrencia);
const char* fluxora_CLancamento_CodCentroCusto(const FluxoraCLancamento* lancamento);
int32_t fluxora_CLancamento_DefinirCodCentroCusto(FluxoraCLancamento* lancamento,
                                                  const char* CodCentroCusto);
int32_t fluxora_CLancamento_IdParceiroComl(const FluxoraCLancamento* lancamento);
int32_t fluxora_CLancamento_DefinirIdParceiroComl(FluxoraCLancamento* lancamento,
                                                  int32_t IdParceiroComl);
size_t fluxora_CLancamento_SaldoConta(const FluxoraCLancamento* lancamento, char* valor,
                                      size_t tamanho);
int32_t fluxora_CLancamento_DefinirSaldoConta(FluxoraCLancamento* lancamento,
                                              const char* SaldoConta);
size_t fluxora_CLancamento_SaldoRecDesp(const FluxoraCLancamento* lancamento, char* valor,
                                        size_t tamanho);
int32_t fluxora_CLancamento_DefinirSaldoRecDesp(FluxoraCLancamento* lancamento,
                                                const char* SaldoRecDesp);
size_t fluxora_CLancamento_SaldoCentroCusto(const FluxoraCLancamento* lancamento, char* valor,
                                            size_t tamanho);
int32_t fluxora_CLancamento_DefinirSaldoCentroCusto(FluxoraCLancamento* lancamento,
                                                    const char* SaldoCentroCusto);
size_t fluxora_CLancamento_SaldoParceiroComl(const FluxoraCLancamento* lancamento, char* valor,
                                             size_t tamanho);
int32_t fluxora_CLancamento_DefinirSaldoParceiroComl(FluxoraCLancamento* lancamento,
                                                     const char* SaldoParceiroComl);
size_t fluxora_CLancamento_SaldoGlobal(const FluxoraCLancamento* lancamento, char* valor,
                                       size_t tamanho);
int32_t fluxora_CLancamento_DefinirSaldoGlobal(FluxoraCLancamento* lancamento,
                                               const char* SaldoGlobal);
size_t fluxora_CLancamento_DataReferencia(const FluxoraCLancamento* lancamento, char* data,
                                          size_t tamanho);
int32_t fluxora_CLancamento_DefinirDataReferencia(FluxoraCLancamento* lancamento,
                                                  const char* DataReferencia);
size_t fluxora_CLancamento_DataVencimento(const FluxoraCLancamento* lancamento, char* data,
                                          size_t tamanho);
int32_t fluxora_CLancamento_DefinirDataVencimento(FluxoraCLancamento* lancamento,
                                                  const char* DataVencimento);
size_t fluxora_CLancamento_ValorPago(const FluxoraCLancamento* lancamento, char* valor,
                                     size_t tamanho);
int32_t fluxora_CLancamento_DefinirValorPago(FluxoraCLancamento* lancamento, const char* ValorPago);

/* ---- CTransferencia: a request to move money between two capital accounts ---------------- */

/* A new request: empty texts, amount 0, the zero date; NULL when out of memory. */
FluxoraCTransferencia* fluxora_CTransferencia_criar(void);
void fluxora_CTransferencia_liberar(FluxoraCTransferencia* transferencia);
/* Text writes trim and length-check (FLUXORA_FX_ERRO_TRANSFERENCIA, the old value kept); the
 * amount and the date are stored unchecked and judged when the transfer is made. */
const char* fluxora_CTransferencia_CodContaOrigem(const FluxoraCTransferencia* transferencia);
int32_t fluxora_CTransferencia_DefinirCodContaOrigem(FluxoraCTransferencia* transferencia,
                                                     const char* CodContaOrigem);
const char* fluxora_CTransferencia_CodContaDestino(const FluxoraCTransferencia* transferencia);
int32_t fluxora_CTransferencia_DefinirCodContaDestino(FluxoraCTransferencia* transferencia,
                                                      const char* CodContaDestino);
size_t fluxora_CTransferencia_Valor(const FluxoraCTransferencia* transferencia, char* valor,
                                    size_t tamanho);
int32_t fluxora_CTransferencia_DefinirValor(FluxoraCTransferencia* transferencia,
                                            const char* Valor);
size_t fluxora_CTransferencia_DataDaTransferencia(const FluxoraCTransferencia* transferencia,
                                                  char* data, size_t tamanho);
int32_t fluxora_CTransferencia_DefinirDataDaTransferencia(FluxoraCTransferencia* transferencia,
                                                          const char* DataDaTransferencia);
const char* fluxora_CTransferencia_HistoricoSaida(const FluxoraCTransferencia* transferencia);
int32_t fluxora_CTransferencia_DefinirHistoricoSaida(FluxoraCTransferencia* transferencia,
                                                     const char* HistoricoSaida);
const char* fluxora_CTransferencia_HistoricoEntrada(const FluxoraCTransferencia* transferencia);
int32_t fluxora_CTransferencia_DefinirHistoricoEntrada(FluxoraCTransferencia* transferencia,
                                                       const char* HistoricoEntrada);
const char* fluxora_CTransferencia_DocumentoSaida(const FluxoraCTransferencia* transferencia);
int32_t fluxora_CTransferencia_DefinirDocumentoSaida(FluxoraCTransferencia* transferencia,
                                                     const char* DocumentoSaida);
const char* fluxora_CTransferencia_DocumentoEntrada(const FluxoraCTransferencia* transferencia);
int32_t fluxora_CTransferencia_DefinirDocumentoEntrada(FluxoraCTransferencia* transferencia,
                                                       const char* DocumentoEntrada);

/* ---- CBaixa: a request to settle one entry ----------------------------------------------- */

/* A new request: zeros and an empty date; NULL when out of memory. */
FluxoraCBaixa* fluxora_CBaixa_criar(void);
void fluxora_CBaixa_liberar(FluxoraCBaixa* baixa);
/* Plain stores: every check happens when the settlement is made, but for DataRealizacao, which
 * takes the empty text (no date) or a date, and refuses anything else as the settlement would,
 * with FLUXORA_FX_ERRO_BAIXA "Data de realização da previsão baixada é inválida.". */
int32_t fluxora_CBaixa_TipoBaixa(const FluxoraCBaixa* baixa);
int32_t fluxora_CBaixa_DefinirTipoBaixa(FluxoraCBaixa* baixa, int32_t TipoBaixa);
size_t fluxora_CBaixa_DataRealizacao(const FluxoraCBaixa* baixa, char* data, size_t tamanho);
int32_t fluxora_CBaixa_DefinirDataRealizacao(FluxoraCBaixa* baixa, const char* DataRealizacao);
size_t fluxora_CBaixa_ValorBaixado(const FluxoraCBaixa* baixa, char* valor, size_t tamanho);
int32_t fluxora_CBaixa_DefinirValorBaixado(FluxoraCBaixa* baixa, const char* ValorBaixado);
int32_t fluxora_CBaixa_IdLancamento(const FluxoraCBaixa* baixa);
int32_t fluxora_CBaixa_DefinirIdLancamento(FluxoraCBaixa* baixa, int32_t IdLancamento);
int32_t fluxora_CBaixa_IdConcorrencia(const FluxoraCBaixa* baixa);
int32_t fluxora_CBaixa_DefinirIdConcorrencia(FluxoraCBaixa* baixa, int32_t IdConcorrencia);

/* ---- Recordset: every row of a query, read when it was opened ----------------------------- */

void fluxora_Recordset_liberar(FluxoraRecordset* registro);
int32_t fluxora_Recordset_RecordCount(const FluxoraRecordset* registro);
/* Nonzero past the last row (and for a set without rows); nonzero before any row. */
int fluxora_Recordset_EOF(const FluxoraRecordset* registro);
int fluxora_Recordset_BOF(const FluxoraRecordset* registro);
void fluxora_Recordset_MoveFirst(FluxoraRecordset* registro);
void fluxora_Recordset_MoveLast(FluxoraRecordset* registro);
void fluxora_Recordset_MoveNext(FluxoraRecordset* registro);
int32_t fluxora_Recordset_FieldCount(const FluxoraRecordset* registro);
/* The name of column `indice` (from 0); NULL when there is no such column. */
const char* fluxora_Recordset_FieldName(const FluxoraRecordset* registro, int32_t indice);
/* The index of the named column (compared without regard to case); 3265 when unknown. */
int32_t fluxora_Recordset_FieldIndex(const FluxoraRecordset* registro, const char* nome,
                                     int32_t* indice);
/* The current row's value of column `indice`: its kind (FLUXORA_VALOR_*) and its text as the
 * JSON interface writes it (amounts exact, dates ISO, booleans "true"/"false", "" for null),
 * written to `texto` with its whole length in *comprimento (each out-parameter may be NULL).
 * 3021 without a current row, 3265 for a column that does not exist. */
int32_t fluxora_Recordset_Field(const FluxoraRecordset* registro, int32_t indice, int32_t* tipo,
                                char* texto, size_t tamanho, size_t* comprimento);

/* ---- Cursor: a host's query read row by row, for results too large for a Recordset -------- */

/* Opens the host's own query (refused as fluxora_AbrirRecordsetFX refuses it); on success
 * *cursor is before its first row (free it with fluxora_Cursor_liberar). Memory stays flat
 * however many rows it has; the rows are those of the moment it was opened. The cursor belongs to
 * the calling thread and its connection: when the connection closes, its next
 * fluxora_Cursor_Proximo fails with FLUXORA_FX_ERRO_NAO_INICIALIZADO. On a database file an
 * operation run before its last row reads the rest of its rows into memory first. */
int32_t fluxora_AbrirCursorFX(FluxoraFX* fx, const char* SQL, FluxoraCursor** cursor);
/* Moves to the next row (the first at the first call): *temLinha 1 on a row, 0 past the last. */
int32_t fluxora_Cursor_Proximo(FluxoraCursor* cursor, int* temLinha);
int32_t fluxora_Cursor_FieldCount(const FluxoraCursor* cursor);
/* The name of column `indice` (from 0); NULL when there is no such column. */
const char* fluxora_Cursor_FieldName(const FluxoraCursor* cursor, int32_t indice);
/* As fluxora_Recordset_FieldIndex and fluxora_Recordset_Field, on the cursor's current row. */
int32_t fluxora_Cursor_FieldIndex(const FluxoraCursor* cursor, const char* nome, int32_t* indice);
int32_t fluxora_Cursor_Field(const FluxoraCursor* cursor, int32_t indice, int32_t* tipo,
                             char* texto, size_t tamanho, size_t* comprimento);
/* Ends the cursor (before its last row too) and frees it. NULL is ignored. */
void fluxora_Cursor_liberar(FluxoraCursor* cursor);

#ifdef __cplusplus
}
#endif

#endif /* FLUXORA_FLUXORA_C_H_ */

/* The bank reconciliation from a program compiled as C: a statement imported, its lines and
 * proposals read, a proposal accepted, what is certain applied, a refusal with its number,
 * description and source, the bank's balance beside the account's, every handle freed.
 *
 *   fluxora_capi_conciliacao_test FLUXORA_TOOL WORK_FOLDER STATEMENT.ofx
 */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "fluxora/conciliacao_c.h"

/* Takes one reconciliation from import to final balance through the C interface, in a ledger that
   main first builds with the command-line tool. Each step leans on the state left by the earlier
   ones: the import supplies the lines, three of them are then reconciled, turned into an entry or
   ignored, and the later counts and balances follow from that. Failed checks add to a shared
   counter and the run goes on; wrong arguments or a failed setup end it early with status 2. */
static int falhas = 0;

/* Counts a failed check and returns, so one run can show several failures. The error printed is
   the last one the library reports, which may stem from an earlier call than the one checked. */
static void conferir(int condicao, const char* expressao, int linha) {
  if (condicao) return;
  fprintf(stderr, "%s:%d: não vale: %s (último erro: %d %s, %s)\n", __FILE__, linha, expressao,
          fluxora_erro_numero(), fluxora_erro_descricao(), fluxora_erro_origem());
  ++falhas;
}
#define CONFERE(condicao) conferir((condicao) != 0, #condicao, __LINE__)
/* Tests for NULL first, so a missing text counts as a failure and doesn't reach strcmp. obtido is
   evaluated twice, so pass no expression with side effects. */
#define TEXTO(obtido, esperado) \
  conferir((obtido) != NULL && strcmp((obtido), (esperado)) == 0, #obtido " = " #esperado, __LINE__)

int main(int argc, char** argv) {
  char banco[1024], comando[4096], data[FLUXORA_TAMANHO_DATA], valor[FLUXORA_TAMANHO_VALOR];
  char realizado[FLUXORA_TAMANHO_VALOR], diferenca[FLUXORA_TAMANHO_VALOR];
  FluxoraFX* fx;
  FluxoraResultadoDoExtrato* extrato = NULL;
  FluxoraLinhasDoExtrato* linhas = NULL;
  /* aplicadas starts at -1, as pendentes does, so that a call returning success without writing
     its outputs can't pass the later checks for 0 and 8. */
  int32_t aluguel, aplicadas = -1;
  int64_t pendentes = -1;
  int temSaldo = 0;
  if (argc != 4) {
    fprintf(stderr, "uso: %s FLUXORA PASTA EXTRATO\n", argv[0]);
    return 2;
  }
  mkdir(argv[2], 0700);
  snprintf(banco, sizeof banco, "%s/conciliacao.db", argv[2]);
  /* The Ids and counts checked below hold only in a new ledger, so a database left by an earlier
     run has to go first. */
  remove(banco);
  snprintf(comando, sizeof comando,
           "FLUXORA_SENHA=senha-c \"%s\" init \"%s\" --exemplo >/dev/null && FLUXORA_USUARIO=admin "
           "FLUXORA_SENHA=senha-c \"%s\" lancar \"%s\" --data 05/03/2027 --valor -1850,00 --conta "
           "1.0201 --tipo 2.02 --documento ALUG03 --historico \"Aluguel de março\" >/dev/null",
           argv[1], banco, argv[1], banco);
  if (system(comando) != 0) return 2;
  aluguel = 1;

  fx = fluxora_Fluxora_criar();
  CONFERE(fluxora_InicializarFX(fx, banco, "admin", "senha-c") == 0);
  CONFERE(fluxora_ImportarExtratoOFX(fx, argv[3], "1.0201", 0, &extrato) == 0);
  CONFERE(fluxora_ResultadoDoExtrato_Novas(extrato) == 11);
  CONFERE(fluxora_ResultadoDoExtrato_Repetidas(extrato) == 0);
  CONFERE(fluxora_ResultadoDoExtrato_QuantidadeDeAvisos(extrato) == 3);
  TEXTO(fluxora_ResultadoDoExtrato_Aviso(extrato, 0),
        "A conta 1.0201 passa a ser a da conta bancária 001/98765-4.");
  CONFERE(fluxora_ResultadoDoExtrato_Aviso(extrato, 3) == NULL);
  fluxora_ResultadoDoExtrato_SaldoExtrato(extrato, valor, sizeof valor);
  TEXTO(valor, "9919.70");
  fluxora_ResultadoDoExtrato_DataSaldo(extrato, data, sizeof data);
  TEXTO(data, "2027-03-31");
  fluxora_ResultadoDoExtrato_liberar(extrato);

  CONFERE(fluxora_LinhasDoExtrato(fx, "1.0201", "2027-03-05", "2027-03-05", 7, &linhas) == 0);
  CONFERE(fluxora_LinhasDoExtrato_Quantidade(linhas) == 1);
  CONFERE(fluxora_LinhasDoExtrato_Id(linhas, 0) == 1);
  fluxora_LinhasDoExtrato_Valor(linhas, 0, valor, sizeof valor);
  TEXTO(valor, "-1850.00");
  TEXTO(fluxora_LinhasDoExtrato_Descricao(linhas, 0), "PAGTO ALUGUEL MARÇO");
  TEXTO(fluxora_LinhasDoExtrato_Situacao(linhas, 0), "pendente");
  CONFERE(fluxora_LinhasDoExtrato_QuantidadeDeSugestoes(linhas, 0) == 1);
  TEXTO(fluxora_LinhasDoExtrato_TipoDaSugestao(linhas, 0, 0), "total");
  TEXTO(fluxora_LinhasDoExtrato_MotivoDaSugestao(linhas, 0, 0),
        "mesmo valor; mesmo dia; documento igual; histórico parecido (ALUGUEL)");
  CONFERE(fluxora_LinhasDoExtrato_LancamentoDaSugestao(linhas, 0, 0, 0) == aluguel);
  /* Past the proposal's last entry the answer is 0; past the last line, as checked next, it is
     NULL. */
  CONFERE(fluxora_LinhasDoExtrato_LancamentoDaSugestao(linhas, 0, 0, 1) == 0);
  CONFERE(fluxora_LinhasDoExtrato_Descricao(linhas, 1) == NULL);

  /* The line's version is read from linhas, so the handle can be freed only after this call. */
  CONFERE(fluxora_ConciliarLinha(fx, 1, fluxora_LinhasDoExtrato_IdConcorrencia(linhas, 0),
                                 &aluguel, 1, 0) == 0);
  fluxora_LinhasDoExtrato_liberar(linhas);
  CONFERE(fluxora_ConciliarLinha(fx, 1, 0, &aluguel, 1, 0) == FLUXORA_FX_ERRO_CONCILIACAO);
  TEXTO(fluxora_erro_origem(), "em CConciliacao.ConciliarLinha");
  CONFERE(strncmp(fluxora_erro_descricao(), "A linha 1 do extrato não foi localizada", 39) == 0);
  CONFERE(fluxora_CriarLancamentoDaLinha(fx, 11, 0, "3", NULL, NULL, 0) == 0);
  CONFERE(fluxora_IgnorarLinha(fx, 10, 0) == 0);
  CONFERE(fluxora_AplicarConciliacao(fx, "1.0201", NULL, NULL, 7, 0, &aplicadas, &pendentes) == 0);
  CONFERE(aplicadas == 0);
  CONFERE(pendentes == 8);

  CONFERE(fluxora_LinhasDoExtrato(fx, "1.0201", NULL, NULL, 7, &linhas) == 0);
  CONFERE(fluxora_LinhasDoExtrato_QuantidadeDeLancamentos(linhas, 0) == 1);
  CONFERE(fluxora_LinhasDoExtrato_Lancamento(linhas, 0, 0) == aluguel);
  TEXTO(fluxora_LinhasDoExtrato_Situacao(linhas, 9), "ignorada");
  fluxora_LinhasDoExtrato_liberar(linhas);

  /* One size is passed for valor, realizado and diferenca, so the three buffers must keep the same
     length. */
  CONFERE(fluxora_ConferirSaldo(fx, "1.0201", &temSaldo, data, sizeof data, valor, realizado,
                                diferenca, sizeof valor) == 0);
  CONFERE(temSaldo == 1);
  TEXTO(valor, "9919.70");
  TEXTO(realizado, "-1862.90");
  TEXTO(diferenca, "11782.60");
  CONFERE(fluxora_ConferirSaldo(fx, "9.99", &temSaldo, data, sizeof data, valor, realizado,
                                diferenca, sizeof valor) == FLUXORA_FX_ERRO_CONCILIACAO);
  TEXTO(fluxora_erro_descricao(), "A conta 9.99 não está cadastrada.");
  fluxora_Fluxora_liberar(fx);
  if (falhas) fprintf(stderr, "%d falhas\n", falhas);
  return falhas ? 1 : 0;
}

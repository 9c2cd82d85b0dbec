/* A host of the library in C: logs in, posts a forecast entry, settles it while another
 * workstation changes it (the concurrency refusal, told by its class, read again and retried),
 * and reports the account's register through a query read row by row.
 *   exemplo_c BANCO LOGIN SENHA
 * The database password, when the ledger has one, comes from FLUXORA_DB_SENHA and is handed to
 * the library as an option (no environment variable is set from the program). */
#include <fluxora/fluxora_c.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>

struct Login {
  const char *banco, *usuario, *senha;
};

static int32_t entrar(FluxoraFX* fx, const struct Login* l) {
  FluxoraOpcoesDeConexao opcoes = FLUXORA_OPCOES_DE_CONEXAO;
  opcoes.SenhaBancoDeDados = getenv("FLUXORA_DB_SENHA"); /* NULL: the library's setting */
  return fluxora_InicializarFXComOpcoes(fx, l->banco, l->usuario, l->senha, &opcoes);
}

static int falhou(const char* o_que) {
  fprintf(stderr, "%s: erro %d: %s (%s)\n", o_que, fluxora_erro_numero(), fluxora_erro_descricao(),
          fluxora_erro_origem());
  if (*fluxora_erro_mensagem()) fprintf(stderr, "%s\n", fluxora_erro_mensagem());
  return 1;
}

/* An entry as it stands now, read with a query of the host's own. */
struct Versao {
  int32_t idConcorrencia;
  char valor[FLUXORA_TAMANHO_VALOR], realizado[4];
};

static int32_t lerVersao(FluxoraFX* fx, int32_t id, struct Versao* v) {
  char sql[128], texto[16];
  FluxoraRecordset* rs = NULL;
  int32_t r;
  snprintf(sql, sizeof sql,
           "SELECT IdConcorrencia, Valor, Realizado FROM Lancamentos WHERE Id = %d", id);
  if ((r = fluxora_AbrirRecordsetFX(fx, sql, 0, &rs)) == 0 &&
      (r = fluxora_Recordset_Field(rs, 0, NULL, texto, sizeof texto, NULL)) == 0 &&
      (r = fluxora_Recordset_Field(rs, 1, NULL, v->valor, sizeof v->valor, NULL)) == 0 &&
      (r = fluxora_Recordset_Field(rs, 2, NULL, v->realizado, sizeof v->realizado, NULL)) == 0)
    v->idConcorrencia = atoi(texto);
  fluxora_Recordset_liberar(rs);
  return r;
}

/* Settles the entry in full on `data`, from the version the host saw. When another workstation
 * changed the entry meanwhile (FLUXORA_CLASSE_CONCORRENCIA), the entry is read again: still open,
 * the settlement is repeated with what it holds now (a few times); settled by the other, there
 * is nothing left to do. Any other failure is the answer. */
static int32_t baixarComRetentativa(FluxoraFX* fx, int32_t id, struct Versao v, const char* data) {
  int32_t r = 0;
  int tentativa;
  for (tentativa = 1; tentativa <= 3; ++tentativa) {
    FluxoraCBaixa* b = fluxora_CBaixa_criar();
    FluxoraCLancamento* baixado = NULL;
    fluxora_CBaixa_DefinirTipoBaixa(b, FLUXORA_BAIXA_TOTAL);
    fluxora_CBaixa_DefinirIdLancamento(b, id);
    fluxora_CBaixa_DefinirIdConcorrencia(b, v.idConcorrencia);
    fluxora_CBaixa_DefinirValorBaixado(b, v.valor);
    fluxora_CBaixa_DefinirDataRealizacao(b, data);
    r = fluxora_BaixarLancamentoFX(fx, b, &baixado);
    fluxora_CBaixa_liberar(b);
    if (r == 0) {
      printf("baixado na tentativa %d: %d %s (%s)\n", tentativa, id, v.valor,
             fluxora_CLancamento_Realizado(baixado));
      fluxora_CLancamento_liberar(baixado);
      return 0;
    }
    if (fluxora_erro_classe() != FLUXORA_CLASSE_CONCORRENCIA) return r;
    printf("outra estação alterou o lançamento %d: lendo de novo\n", id);
    if ((r = lerVersao(fx, id, &v)) != 0) return r;
    if (v.realizado[0] != '?') {
      printf("já baixado por outra estação: %d %s (%s)\n", id, v.valor, v.realizado);
      return 0;
    }
  }
  return r;
}

/* Another workstation: its own thread, its own connection; it settles part of the entry. */
struct Outra {
  const struct Login* login;
  int32_t id, versao, resultado;
};

static void* outraEstacao(void* arg) {
  struct Outra* o = arg;
  FluxoraFX* fx = fluxora_Fluxora_criar();
  FluxoraCBaixa* b = fluxora_CBaixa_criar();
  o->resultado = entrar(fx, o->login);
  if (o->resultado == 0) {
    fluxora_CBaixa_DefinirTipoBaixa(b, FLUXORA_BAIXA_PARCIAL);
    fluxora_CBaixa_DefinirIdLancamento(b, o->id);
    fluxora_CBaixa_DefinirIdConcorrencia(b, o->versao);
    fluxora_CBaixa_DefinirValorBaixado(b, "-1000.00");
    fluxora_CBaixa_DefinirDataRealizacao(b, "2027-03-05");
    o->resultado = fluxora_BaixarLancamentoFX(fx, b, NULL);
  }
  fluxora_CBaixa_liberar(b);
  fluxora_Fluxora_liberar(fx);
  return NULL;
}

/* The register of an account with its running balance: a report through the host's own query,
 * read row by row. */
static int32_t razao(FluxoraFX* fx) {
  FluxoraCursor* c = NULL;
  int temLinha = 0, i;
  char campos[6][64];
  int32_t r = fluxora_AbrirCursorFX(fx,
                                    "SELECT Id, Data, Historico, Valor, Realizado, SaldoConta "
                                    "FROM Lancamentos WHERE CodConta = '1.0201' ORDER BY DataId",
                                    &c);
  while (r == 0 && (r = fluxora_Cursor_Proximo(c, &temLinha)) == 0 && temLinha) {
    for (i = 0; i < 6 && r == 0; ++i)
      r = fluxora_Cursor_Field(c, i, NULL, campos[i], sizeof campos[i], NULL);
    if (r == 0)
      printf("%4s %s %-24s %12s %s %12s\n", campos[0], campos[1], campos[2], campos[3], campos[4],
             campos[5]);
  }
  fluxora_Cursor_liberar(c);
  return r;
}

int main(int argc, char** argv) {
  struct Login login;
  FluxoraFX* fx;
  FluxoraCLancamento* aluguel = NULL;
  struct Outra outra;
  pthread_t t;
  int32_t id;
  struct Versao vista = {0, "", "?"};
  if (argc != 4) {
    fprintf(stderr, "uso: %s BANCO LOGIN SENHA\n", argv[0]);
    return 2;
  }
  login.banco = argv[1];
  login.usuario = argv[2];
  login.senha = argv[3];
  fx = fluxora_Fluxora_criar();
  if (!fx) return 1;
  if (entrar(fx, &login) != 0) return falhou("login");

  if (fluxora_FazerLancamentoFX(fx, "2027-03-05", "2027-03-05", "-1500.00", "Aluguel de março",
                                "1.0201", "2.02", NULL, 0, NULL, &aluguel) != 0)
    return falhou("lançamento");
  id = fluxora_CLancamento_Id(aluguel);
  vista.idConcorrencia = fluxora_CLancamento_IdConcorrencia(aluguel);
  fluxora_CLancamento_Valor(aluguel, vista.valor, sizeof vista.valor);
  printf("lançado: %d %s\n", id, vista.valor);
  fluxora_CLancamento_liberar(aluguel);

  /* Meanwhile another workstation settles part of it: the version this host saw is old. */
  outra.login = &login;
  outra.id = id;
  outra.versao = vista.idConcorrencia;
  if (pthread_create(&t, NULL, outraEstacao, &outra) != 0 || pthread_join(t, NULL) != 0) return 1;
  if (outra.resultado != 0) return falhou("outra estação");

  if (baixarComRetentativa(fx, id, vista, "2027-03-10") != 0) return falhou("baixa");
  if (razao(fx) != 0) return falhou("razão");
  fluxora_Fluxora_liberar(fx);
  return 0;
}

/* The C interface from a program compiled as C: every operation on a ledger the tool prepares,
 * failures as number, description and source, the host's callbacks, exact amounts, and every
 * handle freed (the sanitizer build's leak check holds the program to it).
 *
 *   fluxora_capi_test FLUXORA_TOOL WORK_FOLDER
 *   fluxora_capi_test --leitura DATABASE LOGIN PASSWORD   (the reads of standard input, below)
 */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "fluxora/fluxora_c.h"

/* Checks add to this count instead of stopping, so one run reports all the failures it meets. It
   becomes exit status 1 at the end, both in main and in leituraDaEntrada; status 2 is kept for a
   run that could not start. */
static int falhas = 0;

/* The do/while(0) makes the expansion one statement, so it can stand unbraced under an if or a
   for. The condition is evaluated once, and its source text is what gets printed. */
#define CONFERE(condicao)                                                      \
  do {                                                                         \
    if (!(condicao)) {                                                         \
      fprintf(stderr, "%s:%d: não vale: %s\n", __FILE__, __LINE__, #condicao); \
      ++falhas;                                                                \
    }                                                                          \
  } while (0)

/* The obtained expression is both stringified and passed once as an argument, so a call with side
   effects, such as a LIDO, runs a single time. */
#define IGUAL(obtido, esperado) confereTexto(__FILE__, __LINE__, #obtido, (obtido), (esperado))

/* A call that must succeed. */
#define OK(chamada)                                                                       \
  do {                                                                                    \
    const int32_t r_ = (chamada);                                                         \
    if (r_ != 0) {                                                                        \
      fprintf(stderr, "%s:%d: %s falhou: %d %s (%s)\n", __FILE__, __LINE__, #chamada, r_, \
              fluxora_erro_descricao(), fluxora_erro_origem());                           \
      ++falhas;                                                                           \
    }                                                                                     \
  } while (0)

/* A call that must fail with exactly this number, description and source. */
#define FALHA(chamada, numero, descricao, origem) \
  confereFalha(__FILE__, __LINE__, #chamada, (chamada), (numero), (descricao), (origem))

/* A NULL counts as a mismatch, even against "", so a getter that should give an empty text cannot
   pass by giving nothing. */
static void confereTexto(const char* arquivo, int linha, const char* expressao, const char* obtido,
                         const char* esperado) {
  if (obtido == NULL || strcmp(obtido, esperado) != 0) {
    fprintf(stderr, "%s:%d: %s é \"%s\", esperava \"%s\"\n", arquivo, linha, expressao,
            obtido ? obtido : "(NULL)", esperado);
    ++falhas;
  }
}

/* The call is an argument, so it has finished before this body reads the error getters, which then
   describe that very call. The number is compared twice, as the return value and as what
   fluxora_erro_numero reports, so the two cannot drift apart. Texts are compared whole, accents
   and spaces included. */
static void confereFalha(const char* arquivo, int linha, const char* expressao, int32_t r,
                         int32_t numero, const char* descricao, const char* origem) {
  if (r != numero || fluxora_erro_numero() != numero ||
      strcmp(fluxora_erro_descricao(), descricao) != 0 ||
      strcmp(fluxora_erro_origem(), origem) != 0) {
    fprintf(stderr, "%s:%d: %s deu %d \"%s\" (%s), esperava %d \"%s\" (%s)\n", arquivo, linha,
            expressao, r, fluxora_erro_descricao(), fluxora_erro_origem(), numero, descricao,
            origem);
    ++falhas;
  }
}

/* The amounts and dates of an entry, read into a buffer of this file's. */
static char buffer[FLUXORA_TAMANHO_VALOR];
/* The comma operator fills the buffer and then yields it, which lets a getter that writes to a
   buffer stand where a string is expected. All uses share one buffer, so a result must be compared
   before the next LIDO; two of them in one expression would show the same text. */
#define LIDO(funcao, handle) (funcao((handle), buffer, sizeof buffer), buffer)

/* A preparation command that fails ends the run at once with status 2, since nothing after it
   could be checked without the ledger. */
static void executar(const char* comando) {
  if (system(comando) != 0) {
    fprintf(stderr, "falhou: %s\n", comando);
    exit(2);
  }
}

/* The desktop the callbacks stand for: what it was shown and asked. A host that posts from
 * inside its message box (`reentrar`) keeps what that call answered. */
struct Desktop {
  /* Plain counters: ponteiro raises the first two, descartar the third and caixa the last.
     transferencia sets the first three back to zero before it measures a single operation. */
  int ampulhetas, padroes, descartes, caixas;
  char prompt[512];
  /* Set just around the posting to the inactive account in lancamentos. While it is NULL, caixa
     records the box and calls nothing back into the library. */
  FluxoraFX* reentrar;
  /* What the nested calls answered is copied here while still inside the box, because the outer
     posting goes on to fail and leaves its own number, class and texts in the same error getters. */
  int32_t reentrada, classeDaReentrada, consultaReentrante;
  char descricaoDaReentrada[512], mensagemDaReentrada[512];
};

/* Plays the user in front of the message box: it records the prompt, insists that OK is the sole
   button offered and, when asked to, calls the library again before it answers. The outer posting
   is still running all that time. */
static int caixa(void* contexto, const char* prompt, int botoes, const char* titulo) {
  struct Desktop* d = contexto;
  (void)titulo;
  ++d->caixas;
  CONFERE(botoes == FLUXORA_VB_OK_ONLY);
  snprintf(d->prompt, sizeof d->prompt, "%s", prompt);
  if (d->reentrar) {
    /* A well-formed posting to the active account 1.0101, so the refusal can come from nothing but
       the operation already under way. Its number, class and texts are saved before the next call
       replaces them. */
    d->reentrada =
        fluxora_FazerLancamentoFX(d->reentrar, "2027-03-06", "2027-03-06", "5",
                                  "de dentro da caixa", "1.0101", "3", NULL, 0, NULL, NULL);
    d->classeDaReentrada = fluxora_erro_classe();
    snprintf(d->descricaoDaReentrada, sizeof d->descricaoDaReentrada, "%s",
             fluxora_erro_descricao());
    snprintf(d->mensagemDaReentrada, sizeof d->mensagemDaReentrada, "%s", fluxora_erro_mensagem());
    d->consultaReentrante = fluxora_AbrirRecordsetFX(d->reentrar, "SELECT 1", 0, NULL);
    /* The second call's message replaces the first one's just when it has text. An empty field at
       the end therefore proves that neither refusal carried a box text; an unconditional copy
       would hide one left by the posting. */
    if (*fluxora_erro_mensagem())
      snprintf(d->mensagemDaReentrada, sizeof d->mensagemDaReentrada, "%s",
               fluxora_erro_mensagem());
  }
  return 1;
}
/* Pointer values other than these two are let through uncounted. */
static void ponteiro(void* contexto, int p) {
  struct Desktop* d = contexto;
  if (p == FLUXORA_PONTEIRO_AMPULHETA) ++d->ampulhetas;
  if (p == FLUXORA_PONTEIRO_PADRAO) ++d->padroes;
}
static void descartar(void* contexto) {
  ++((struct Desktop*)contexto)->descartes;
}

static const char* const kNaoInicializado = "Componente do Fluxora não inicializado.";
/* Expected in three places: as the prompt the callback receives, as fluxora_erro_mensagem after
   that failure, and again in semCaixa, where no callback is installed. */
static const char* const kCausaDaCaixa =
    "Não foi possível incluir o lançamento.\nPossível causa: a conta, receita/despesa, centro "
    "de custo/lucro ou cliente/fornecedor foi desativado.";
static const char* const kSemObjeto = "Variável de objeto ou variável do bloco With não definida.";

/* Runs on a fresh handle before any successful login. It ends with the database opened through the
   options and then one more refused attempt, so main logs in again before it goes on. */
static void antesDoLogin(FluxoraFX* fx, const char* banco) {
  /* Output pointers start at a non-NULL value that is never dereferenced. A failing call has to
     store NULL there; had it left the variable alone, the comparison with NULL below would fail. */
  FluxoraRecordset* rs = (FluxoraRecordset*)1;
  FluxoraCursor* cursor = (FluxoraCursor*)1;
  FluxoraOpcoesDeConexao opcoes = FLUXORA_OPCOES_DE_CONEXAO;
  FALHA(fluxora_AbrirRecordsetFX(fx, "SELECT 1", FLUXORA_DB_OPEN_SNAPSHOT, &rs),
        FLUXORA_FX_ERRO_NAO_INICIALIZADO, kNaoInicializado, "em Fluxora.AbrirRecordsetFX");
  CONFERE(rs == NULL);
  CONFERE(fluxora_erro_classe() == FLUXORA_CLASSE_CONEXAO);
  FALHA(fluxora_AbrirCursorFX(fx, "SELECT 1", &cursor), FLUXORA_FX_ERRO_NAO_INICIALIZADO,
        kNaoInicializado, "em Fluxora.AbrirCursorFX");
  CONFERE(cursor == NULL);
  /* A refused login is classed as a permission failure, while a query with no login is classed as
     a connection failure. The message stays empty because no box belongs to it. */
  FALHA(fluxora_InicializarFX(fx, banco, "admin", "errada"), FLUXORA_FX_ERRO_LOGIN,
        "Informação de senha ou usuário incorreta.", "em Fluxora_InicializarFX");
  CONFERE(fluxora_erro_classe() == FLUXORA_CLASSE_PERMISSAO);
  IGUAL(fluxora_erro_mensagem(), "");
  /* The credentials are right here, so the NULL handle alone causes the 91. The source is the C
     function's own name. */
  FALHA(fluxora_InicializarFX(NULL, banco, "admin", "senha-c"), 91, kSemObjeto,
        "fluxora_InicializarFX");
  /* The same "not initialized" text comes with the reversal's own number, whereas the reads above
     and below give FLUXORA_FX_ERRO_NAO_INICIALIZADO. A host cannot recognize this state by one
     number. */
  FALHA(fluxora_EstornarLancamentoFX(fx, "x", 1, 0), FLUXORA_FX_ERRO_ESTORNO, kNaoInicializado,
        "em Fluxora.EstornarLancamentoFX");
  rs = (FluxoraRecordset*)1;
  FALHA(fluxora_Saldos(fx, "2027-03-05", NULL, 0, &rs), FLUXORA_FX_ERRO_NAO_INICIALIZADO,
        kNaoInicializado, "em Fluxora.Saldos");
  CONFERE(rs == NULL);
  /* The database password as an option: a wrong one refuses the plain file, "" opens it. */
  opcoes.SenhaBancoDeDados = "chave-errada";
  CONFERE(fluxora_InicializarFXComOpcoes(fx, banco, "admin", "senha-c", &opcoes) == 26);
  CONFERE(fluxora_erro_classe() == FLUXORA_CLASSE_CONEXAO);
  /* The description must not repeat the password it was given, since hosts show or log that text. */
  CONFERE(strstr(fluxora_erro_descricao(), "chave-errada") == NULL);
  /* The empty text is passed explicitly here, and the same handle that was just refused opens the
     file. */
  opcoes.SenhaBancoDeDados = "";
  OK(fluxora_InicializarFXComOpcoes(fx, banco, "admin", "senha-c", &opcoes));
  /* The structure carries its own size, and the initializer macro fills it. With the size zeroed
     the call is refused, although the remaining fields are those that have just worked. */
  opcoes.tamanho = 0;
  CONFERE(fluxora_InicializarFXComOpcoes(fx, banco, "admin", "senha-c", &opcoes) == 3001);
}

/* Needs neither a handle nor a database, which is why main can run it before creating one. */
static void valores(void) {
  int64_t centavos = 0;
  char texto[FLUXORA_TAMANHO_VALOR];
  /* Halves round away from zero: 100.005 is 10000.5 hundredths and becomes 10001, and -0.005 is
     -0.5 and becomes -1. Rounding halves to even would give 10000 and 0, so this pair tells the
     two rules apart. */
  OK(fluxora_centavos("100.005", &centavos));
  CONFERE(centavos == 10001);
  OK(fluxora_centavos("-0.005", &centavos));
  CONFERE(centavos == -1);
  /* A comma is not accepted as the decimal separator, although the descriptions are in Portuguese. */
  FALHA(fluxora_centavos("1,50", &centavos), 13,
        "Tipos incompatíveis: parâmetro 'valor' inválido, esperava um valor decimal com até "
        "quatro casas, dentro do limite monetário.",
        "fluxora_centavos");
  OK(fluxora_valor_de_centavos(-12345, texto, sizeof texto));
  IGUAL(texto, "-123.45");
  /* Amounts are limited to what a 64-bit integer holds with four decimals, about 922 trillion.
     INT64_MAX hundredths is a hundred times that, so the conversion has to fail instead of
     wrapping. */
  CONFERE(fluxora_valor_de_centavos(INT64_MAX, texto, sizeof texto) == FLUXORA_FX_ERRO_LANCAMENTO);
  IGUAL(fluxora_versao(), FLUXORA_VERSION_STRING);
  CONFERE(fluxora_versao_numero() == FLUXORA_VERSION);
}

/* Posts two entries; returns the first (the caller frees it) and the second's Id. */
static FluxoraCLancamento* lancamentos(FluxoraFX* fx, struct Desktop* d, int32_t* segundo) {
  /* These two entries are the state that consulta, leituras, baixa and estorno count on: Id 1, in
     for partner 1, and a second one, out, with no partner. The refused postings that follow must
     leave no row behind. */
  FluxoraCLancamento* l = NULL;
  FluxoraCLancamento* outro = NULL;
  /* The two dates come in different notations, ISO and dd/mm/yyyy, and both read back below as
     2027-03-05. */
  OK(fluxora_FazerLancamentoFX(fx, "2027-03-05", "05/03/2027", "100.005", "venda à vista", "1.0101",
                               "1.01", "0201", 1, "NF 1", &l));
  CONFERE(l != NULL);
  CONFERE(fluxora_CLancamento_Id(l) == 1);
  /* The entry handed back still shows the amount as given, with its third decimal. Reading the row
     again gives 100.01, as consulta checks. */
  IGUAL(LIDO(fluxora_CLancamento_Valor, l), "100.005");
  IGUAL(LIDO(fluxora_CLancamento_SaldoConta, l), "100.005");
  /* Capitalization covers accented letters too: "à" becomes "À". */
  IGUAL(fluxora_CLancamento_Historico(l), "VENDA À VISTA");
  /* The date's digits followed by the Id padded to nine: 20270305 and 000000001. Texts built this
     way sort by day and then by Id. */
  IGUAL(fluxora_CLancamento_DataId(l), "20270305000000001");
  IGUAL(LIDO(fluxora_CLancamento_Data, l), "2027-03-05");
  IGUAL(LIDO(fluxora_CLancamento_DataReferencia, l), "2027-03-05");
  /* "?" marks an entry not yet realized; leituras sees the same entry as "previsto", and a
     settlement turns it into "S". */
  IGUAL(fluxora_CLancamento_Realizado(l), "?");
  IGUAL(fluxora_CLancamento_CodCentroCusto(l), "0201");
  CONFERE(fluxora_CLancamento_IdParceiroComl(l) == 1);
  CONFERE(fluxora_CLancamento_IdUsuario(l) > 0);
  CONFERE(fluxora_CLancamento_Transferencia(l) == 0 && !fluxora_CLancamento_Estorno(l));
  CONFERE(d->caixas == 0);

  /* The balances are stored in hundredths: the next row sees 100.01. */
  OK(fluxora_FazerLancamentoFX(fx, "2027-03-05", "2027-03-05", "-25", "saída", "1.0101", "3", NULL,
                               0, NULL, &outro));
  IGUAL(LIDO(fluxora_CLancamento_Valor, outro), "-25.00");
  /* 100.01 - 25.00 = 75.01. Had the balance kept the unrounded 100.005, this would read 75.005. */
  IGUAL(LIDO(fluxora_CLancamento_SaldoConta, outro), "75.01");
  *segundo = fluxora_CLancamento_Id(outro);
  /* The Id was copied out first, as the handle's contents cannot be read after this. */
  fluxora_CLancamento_liberar(outro);

  /* Bad parameters are refused before anything runs, the first bad one named. */
  {
    /* The first row has both a bad date and a bad amount, and expects the date to be named: that
       fixes the order of the checks. The last row converts without trouble and is stopped by the
       entry's own validation, hence its different number and source. */
    const struct {
      const char *previsao, *valor, *historico;
      int32_t numero;
      const char *descricao, *origem;
    } recusados[] = {
        {"2027-02-30", "12.34567", "h", 13,
         "Tipos incompatíveis: parâmetro 'DataPrevisao' inválido, esperava uma data (AAAA-MM-DD, "
         "AAAA-MM-DD HH:MM:SS ou dd/mm/aaaa).",
         "fluxora_FazerLancamentoFX"},
        {"2027-03-05", "12.34567", "h", 13,
         "Tipos incompatíveis: parâmetro 'Valor' inválido, esperava um valor decimal com até "
         "quatro casas, dentro do limite monetário.",
         "fluxora_FazerLancamentoFX"},
        {"2027-03-05", "1", "", FLUXORA_FX_ERRO_LANCAMENTO,
         "Faltando informar o histórico do lançamento.", "em CLancamento.Validar"},
    };
    size_t i;
    for (i = 0; i < sizeof recusados / sizeof recusados[0]; ++i)
      FALHA(fluxora_FazerLancamentoFX(fx, recusados[i].previsao, "2027-03-05", recusados[i].valor,
                                      recusados[i].historico, "1.0101", "3", NULL, 0, NULL, NULL),
            recusados[i].numero, recusados[i].descricao, recusados[i].origem);
  }

  /* Texts the library's other readers could not read back are refused, nothing is posted. */
  FALHA(fluxora_FazerLancamentoFX(fx, "2027-03-05", "2027-03-05", "1", "ab\xff", "1.0101", "3",
                                  NULL, 0, NULL, NULL),
        FLUXORA_FX_ERRO_LANCAMENTO,
        "O texto de 'Historico' contém o caractere nulo ou não é UTF-8 válido.",
        "em CLancamento.Historico");
  /* The byte 0xFF cannot occur in UTF-8. The refusal is classed as validation, like that of an
     empty history, and not as a database failure. */
  CONFERE(fluxora_erro_classe() == FLUXORA_CLASSE_VALIDACAO);

  /* An inactive account: the posting shows its message box, then fails; a posting the host
   * tries from inside the box is refused, and the box's text is the failure's. */
  d->reentrar = fx;
  CONFERE(fluxora_FazerLancamentoFX(fx, "2027-03-05", "2027-03-05", "1", "h", "1.03", "3", NULL, 0,
                                    NULL, NULL) == FLUXORA_FX_ERRO_LOGIN);
  /* Cleared at once, so that a later box cannot post from inside itself. */
  d->reentrar = NULL;
  IGUAL(fluxora_erro_descricao(), "Erro definido pelo aplicativo ou pelo objeto.");
  /* Thirty bytes are compared, up to and including the "1"; whatever follows in the source is left
     open. */
  CONFERE(strncmp(fluxora_erro_origem(), "em Fluxora.FazerLancamentoFX 1", 30) == 0);
  CONFERE(fluxora_erro_classe() == FLUXORA_CLASSE_VALIDACAO);
  IGUAL(fluxora_erro_mensagem(), kCausaDaCaixa);
  /* Exactly one box: the posting tried from inside it was refused without raising a second one. */
  CONFERE(d->caixas == 1);
  IGUAL(d->prompt, kCausaDaCaixa);
  /* The two nested calls are refused in different ways: the posting with its own operation's
     number, the query with 21. */
  CONFERE(d->reentrada == FLUXORA_FX_ERRO_LANCAMENTO && d->consultaReentrante == 21);
  CONFERE(d->classeDaReentrada == FLUXORA_CLASSE_VALIDACAO);
  /* The 40 counts bytes, not letters. In UTF-8 "á" and "ç" take two each, so the comparison ends
     just after "operaç". */
  CONFERE(strncmp(d->descricaoDaReentrada, "O Fluxora está no meio de outra operação", 40) == 0);
  IGUAL(d->mensagemDaReentrada, "");
  return l;
}

/* Must run while the ledger holds exactly the two entries of lancamentos, that is, before baixa
   and transferencia change it. */
static void consulta(FluxoraFX* fx) {
  FluxoraRecordset* rs = NULL;
  FluxoraCLancamento* carregado = fluxora_CLancamento_criar();
  int32_t tipo = -1, indice = -1;
  size_t comprimento = 0;
  char texto[64], curto[4];
  OK(fluxora_AbrirRecordsetFX(fx,
                              "SELECT Id, Valor, Data, Estorno, Documento FROM Lancamentos "
                              "ORDER BY Id",
                              FLUXORA_DB_OPEN_SNAPSHOT, &rs));
  /* Two rows also confirm that none of the refused postings, nor the one tried from inside the
     box, was stored. */
  CONFERE(fluxora_Recordset_RecordCount(rs) == 2 && fluxora_Recordset_FieldCount(rs) == 5);
  IGUAL(fluxora_Recordset_FieldName(rs, 1), "Valor");
  /* Indexes start at 0, so 5 is the first one past the end. The name getter answers NULL there,
     whereas Field fails with 3265. */
  CONFERE(fluxora_Recordset_FieldName(rs, 5) == NULL);
  /* Names are found regardless of case: "documento" finds the column Documento. */
  OK(fluxora_Recordset_FieldIndex(rs, "documento", &indice));
  CONFERE(indice == 4);
  FALHA(fluxora_Recordset_FieldIndex(rs, "Saldo", &indice), 3265,
        "Item não encontrado nesta coleção.", "fluxora_Recordset_FieldIndex");
  {
    /* In the order of the SELECT's columns, one for each kind of value. The kind comes from the
       column and not from how its text looks, so a host can tell the date and the amount from
       plain text. */
    const struct {
      int32_t tipo;
      const char* texto;
    } primeira[] = {{FLUXORA_VALOR_INTEIRO, "1"},
                    {FLUXORA_VALOR_MOEDA, "100.01"},
                    {FLUXORA_VALOR_DATA, "2027-03-05"},
                    {FLUXORA_VALOR_BOOLEANO, "false"},
                    {FLUXORA_VALOR_TEXTO, "NF 1"}};
    int32_t i;
    for (i = 0; i < 5; ++i) {
      OK(fluxora_Recordset_Field(rs, i, &tipo, texto, sizeof texto, &comprimento));
      CONFERE(tipo == primeira[i].tipo);
      IGUAL(texto, primeira[i].texto);
      CONFERE(comprimento == strlen(primeira[i].texto));
    }
  }
  /* A buffer that is too short is cut but still terminated: four bytes hold "100" and the NUL. The
     length reported is that of the whole value, 6 for "100.01", which is how a caller learns the
     size to ask for. The kind may be left out by passing NULL. */
  OK(fluxora_Recordset_Field(rs, 1, NULL, curto, sizeof curto, &comprimento));
  IGUAL(curto, "100");
  CONFERE(comprimento == 6);
  fluxora_Recordset_MoveNext(rs);
  OK(fluxora_Recordset_Field(rs, 4, &tipo, texto, sizeof texto, NULL));
  /* A NULL cell and an empty text both read as ""; the kind is what tells them apart. */
  CONFERE(tipo == FLUXORA_VALOR_NULO);
  IGUAL(texto, "");
  FALHA(fluxora_Recordset_Field(rs, 9, &tipo, texto, sizeof texto, NULL), 3265,
        "Item não encontrado nesta coleção.", "fluxora_Recordset_Field");
  fluxora_Recordset_MoveNext(rs);
  CONFERE(fluxora_Recordset_EOF(rs));
  /* Past the last row the recordset remains usable, but its fields fail with 3021, a different
     number from that of a bad index. */
  FALHA(fluxora_Recordset_Field(rs, 0, &tipo, texto, sizeof texto, NULL), 3021,
        "Nenhum registro atual.", "fluxora_Recordset_Field");
  fluxora_Recordset_liberar(rs);

  /* A host query stays a query. */
  rs = (FluxoraRecordset*)1;
  /* Just "some failure" is required, along with a NULL recordset. That the rows survived shows in
     the reads that follow. */
  CONFERE(fluxora_AbrirRecordsetFX(fx, "DELETE FROM Lancamentos", FLUXORA_DB_OPEN_SNAPSHOT, &rs) !=
          0);
  CONFERE(rs == NULL);

  OK(fluxora_AbrirRecordsetFX(fx, "SELECT * FROM Lancamentos WHERE Id = 1", 0, &rs)); /* default */
  /* Fills an existing, empty entry from the recordset's current row. The amount is now the stored
     100.01, not the 100.005 that the posting handed back. */
  OK(fluxora_CLancamento_CarregarDeRegistro(carregado, rs));
  CONFERE(fluxora_CLancamento_Id(carregado) == 1);
  IGUAL(LIDO(fluxora_CLancamento_Valor, carregado), "100.01");
  IGUAL(fluxora_CLancamento_Documento(carregado), "NF 1");
  fluxora_Recordset_liberar(rs);
  fluxora_CLancamento_liberar(carregado);
}

/* The value of the current row's column `nome`, its kind in *tipo (when not NULL). */
static const char* campo(FluxoraRecordset* rs, const char* nome, int32_t* tipo) {
  /* One static buffer serves all calls, so a result holds until the next call. Its callers compare
     it at once. */
  static char texto[256];
  int32_t indice = -1;
  /* On failure the text becomes "(column: description)", which matches no expected value, so the
     check that uses it fails and shows the reason. Clearing it first keeps the previous call's
     value from being taken for this one's. */
  texto[0] = '\0';
  if (fluxora_Recordset_FieldIndex(rs, nome, &indice) != 0 ||
      fluxora_Recordset_Field(rs, indice, tipo, texto, sizeof texto, NULL) != 0)
    snprintf(texto, sizeof texto, "(%s: %s)", nome, fluxora_erro_descricao());
  return texto;
}

/* Moves to the row whose column `nome` reads `valor`; 0 when there is none. */
static int procurar(FluxoraRecordset* rs, const char* nome, const char* valor) {
  /* Starts over from the first row, so searches can follow one another on a single recordset in
     any order. On success the recordset stays on the row found, and the campo calls after it read
     that row; when nothing matches it is left at the end. */
  for (fluxora_Recordset_MoveFirst(rs); !fluxora_Recordset_EOF(rs); fluxora_Recordset_MoveNext(rs))
    if (strcmp(campo(rs, nome, NULL), valor) == 0) return 1;
  return 0;
}

/* The reads on the two entries of 5 March: 100.01 in from partner 1 and 25.00 out, both in the
 * account 1.0101. */
static void leituras(FluxoraFX* fx) {
  /* Depends on both entries being still unrealized, so it has to come before baixa. */
  FluxoraRecordset* rs = NULL;
  int32_t tipo = -1;
  OK(fluxora_Saldos(fx, "2027-03-05", NULL, 0, &rs));
  CONFERE(procurar(rs, "codigo", "1.01"));
  /* Balances add up along the code: 1.01 gets the 75.01 of 1.0101 below it, while its own balance
     is 0.00 because nothing was posted to it directly. */
  IGUAL(campo(rs, "saldo", &tipo), "75.01");
  CONFERE(tipo == FLUXORA_VALOR_MOEDA);
  IGUAL(campo(rs, "saldo_proprio", NULL), "0.00");
  IGUAL(campo(rs, "nivel", &tipo), "2");
  CONFERE(tipo == FLUXORA_VALOR_INTEIRO);
  IGUAL(campo(rs, "nome", &tipo), "CAIXA");
  CONFERE(tipo == FLUXORA_VALOR_TEXTO);
  fluxora_Recordset_liberar(rs);
  OK(fluxora_Saldos(fx, "2027-03-04", "tipo", 1, &rs));
  /* The level limits depth: at level 1 the group 1 is listed and 1.01, one level down, is not. The
     second search must fail for the check to pass. */
  CONFERE(procurar(rs, "codigo", "1") && !procurar(rs, "codigo", "1.01"));
  fluxora_Recordset_liberar(rs);

  /* With no period grouping the whole month comes back as one row. The day passed as today, 10
     March, is after the 5th, so both open entries count as overdue. */
  OK(fluxora_Previsao(fx, "2027-03-01", "2027-03-31", NULL, "conta", "1.01", "2027-03-10", &rs));
  CONFERE(fluxora_Recordset_RecordCount(rs) == 1);
  IGUAL(campo(rs, "inicio", &tipo), "2027-03-01");
  CONFERE(tipo == FLUXORA_VALOR_DATA);
  IGUAL(campo(rs, "fim", NULL), "2027-03-31");
  IGUAL(campo(rs, "saldo_inicial", NULL), "0.00");
  IGUAL(campo(rs, "entradas", NULL), "100.01");
  /* Money out keeps its sign, so the closing balance is a plain sum: 0.00 + 100.01 - 25.00 =
     75.01. */
  IGUAL(campo(rs, "saidas", NULL), "-25.00");
  IGUAL(campo(rs, "saldo_final", NULL), "75.01");
  IGUAL(campo(rs, "entradas_vencidas", NULL), "100.01");
  IGUAL(campo(rs, "lancamentos_vencidos", NULL), "2");
  fluxora_Recordset_liberar(rs);

  OK(fluxora_Razao(fx, "parceiro", "1", "2027-03-01", NULL, &rs));
  /* One opening row and entry 1. The entry of -25.00 has no partner and so does not appear in this
     partner's ledger. */
  CONFERE(fluxora_Recordset_RecordCount(rs) == 2);
  IGUAL(campo(rs, "historico", NULL), "SALDO ANTERIOR");
  IGUAL(campo(rs, "parceiro", &tipo), "1");
  CONFERE(tipo == FLUXORA_VALOR_INTEIRO);
  /* The opening row is not an entry, so its id is NULL; code that walks these rows cannot take the
     column for granted. */
  IGUAL(campo(rs, "id", &tipo), "");
  CONFERE(tipo == FLUXORA_VALOR_NULO);
  fluxora_Recordset_MoveNext(rs);
  IGUAL(campo(rs, "id", NULL), "1");
  IGUAL(campo(rs, "valor", NULL), "100.01");
  IGUAL(campo(rs, "saldo", NULL), "100.01");
  IGUAL(campo(rs, "centro", NULL), "0201");
  IGUAL(campo(rs, "situacao", NULL), "previsto");
  IGUAL(campo(rs, "estorno", &tipo), "false");
  CONFERE(tipo == FLUXORA_VALOR_BOOLEANO);
  fluxora_Recordset_liberar(rs);

  OK(fluxora_Mestres(fx, "conta", &rs));
  /* The register lists inactive accounts too, with their status, although a posting to one is
     refused. */
  CONFERE(procurar(rs, "codigo", "1.03"));
  IGUAL(campo(rs, "nome", NULL), "CONTA INATIVA");
  IGUAL(campo(rs, "situacao", NULL), "inativa");
  fluxora_Recordset_liberar(rs);

  rs = (FluxoraRecordset*)1;
  FALHA(fluxora_Saldos(fx, "2027-03-05", "planeta", 0, &rs), 5,
        "Dimensão inválida: 'planeta'; use conta, tipo, centro, parceiro ou global.",
        "em Fluxora.Saldos");
  CONFERE(rs == NULL);
  /* An argument that cannot be converted is reported by the C function itself, with 13 and its
     name as the source. The values refused around it are well formed but have no meaning for the
     read, and come with 5 and an "em Fluxora." source. */
  FALHA(fluxora_Razao(fx, "conta", "1", "ontem", NULL, &rs), 13,
        "Tipos incompatíveis: parâmetro 'de' inválido, esperava uma data (AAAA-MM-DD, "
        "AAAA-MM-DD HH:MM:SS ou dd/mm/aaaa).",
        "fluxora_Razao");
  /* The dates go in as ISO and come back in the description as dd/mm/yyyy. */
  FALHA(fluxora_Previsao(fx, "2027-03-31", "2027-03-01", "dia", NULL, NULL, NULL, &rs), 5,
        "A data final (01/03/2027) é anterior à inicial (31/03/2027).", "em Fluxora.Previsao");
  FALHA(fluxora_Mestres(fx, "planeta", &rs), 5,
        "Cadastro inválido: 'planeta'; use conta, tipo, centro, parceiro ou usuario.",
        "em Fluxora.Mestres");
  /* The output still receives nothing to free: a read on a NULL handle fails before any recordset
     exists. */
  FALHA(fluxora_Mestres(NULL, "conta", &rs), 91, kSemObjeto, "fluxora_Mestres");

  /* The filtered reads: only what the filter lets through counts. */
  {
    /* One filter serves several reads. Fields set earlier stay in force until they are cleared, so
       each read below depends on the settings made before it. */
    FluxoraFiltroDeLeitura* f = fluxora_FiltroDeLeitura_criar();
    OK(fluxora_FiltroDeLeitura_Definir(f, "situacao", "vencido"));
    OK(fluxora_FiltroDeLeitura_Definir(f, "hoje", "2027-03-10"));
    OK(fluxora_FiltroDeLeitura_Definir(f, "parceiro", "1"));
    /* With no starting date there is no opening row, so the one row is entry 1 itself. Level 1
       shows its account 1.0101 as "1". */
    OK(fluxora_RazaoFiltrado(fx, "conta", "1", NULL, NULL, f, "valor", 1, &rs));
    CONFERE(fluxora_Recordset_RecordCount(rs) == 1);
    IGUAL(campo(rs, "conta", NULL), "1");
    IGUAL(campo(rs, "saldo", NULL), "100.01");
    fluxora_Recordset_liberar(rs);
    OK(fluxora_SaldosFiltrados(fx, "2027-03-31", "conta", 2, f, &rs));
    CONFERE(procurar(rs, "codigo", "1.01"));
    /* 100.01 and not 75.01: the -25.00 in the same account has no partner and is filtered out of
       the balance. */
    IGUAL(campo(rs, "saldo", NULL), "100.01");
    fluxora_Recordset_liberar(rs);
    /* NULL clears a field, and so does the empty text given for the status two lines further on.
       Were partner 1 still set, the text search would find nothing, because the entry it looks for
       has no partner. */
    OK(fluxora_FiltroDeLeitura_Definir(f, "parceiro", NULL));
    OK(fluxora_FiltroDeLeitura_Definir(f, "texto", "saída"));
    OK(fluxora_FiltroDeLeitura_Definir(f, "situacao", ""));
    OK(fluxora_RazaoFiltrado(fx, "global", NULL, "2027-03-01", NULL, f, NULL, 0, &rs));
    /* A starting date brings the opening row back, and the entry is on the row after it. The
       search is in lower case although histories are stored in capitals. */
    IGUAL(campo(rs, "saldo", NULL), "0.00");
    fluxora_Recordset_MoveNext(rs);
    IGUAL(campo(rs, "valor", NULL), "-25.00");
    fluxora_Recordset_liberar(rs);
    /* An unknown field and a partner that is not a number are refused while the filter is being
       filled. */
    FALHA(fluxora_FiltroDeLeitura_Definir(f, "cor", "azul"), 5,
          "Campo de filtro desconhecido: 'cor'; use conta, tipo, centro, parceiro, situacao, "
          "texto ou hoje.",
          "fluxora_FiltroDeLeitura_Definir");
    FALHA(fluxora_FiltroDeLeitura_Definir(f, "parceiro", "um"), 5,
          "O parceiro deve ser informado pelo seu número (Id).", "fluxora_FiltroDeLeitura_Definir");
    /* An invalid status, by contrast, is accepted here and refused by the read that uses the
       filter. */
    OK(fluxora_FiltroDeLeitura_Definir(f, "situacao", "pago"));
    FALHA(fluxora_SaldosFiltrados(fx, "2027-03-31", NULL, 0, f, &rs), 5,
          "Situação inválida: 'pago'; use previsto, realizado, nao-realizado, vencido ou "
          "estornado.",
          "em Fluxora.Saldos");
    fluxora_FiltroDeLeitura_liberar(f);
    /* The last flag counts realized entries alone. Neither entry is realized yet, so the same
       month that closed at 75.01 now closes at 0.00. */
    OK(fluxora_PrevisaoRealizada(fx, "2027-03-01", "2027-03-31", NULL, "conta", "1.01", NULL, 1,
                                 &rs));
    IGUAL(campo(rs, "entradas", NULL), "0.00");
    IGUAL(campo(rs, "saldo_final", NULL), "0.00");
    fluxora_Recordset_liberar(rs);
    OK(fluxora_Transferencias(fx, NULL, NULL, &rs));
    /* A result with no rows still has its columns. `tipo` merely receives the index here. */
    OK(fluxora_Recordset_FieldIndex(rs, "id_saida", &tipo));
    CONFERE(fluxora_Recordset_RecordCount(rs) == 0);
    fluxora_Recordset_liberar(rs);
  }
}

/* Works on detached objects, with no database open; main runs it before the first login. */
static void objetos(void) {
  FluxoraCLancamento* l = fluxora_CLancamento_criar();
  FluxoraCLancamento* copia = NULL;
  FluxoraCTransferencia* t = fluxora_CTransferencia_criar();
  char longo[64];
  /* 32 characters, one more than an account code may have. */
  memset(longo, '1', 32);
  longo[32] = '\0';
  /* On an empty entry the first thing found lacking is reported, and that is the account. */
  FALHA(fluxora_CLancamento_Validar(l), FLUXORA_FX_ERRO_LANCAMENTO,
        "Faltando informar o código da conta de capital.", "em CLancamento.Validar");
  OK(fluxora_CLancamento_DefinirCodConta(l, "  1.0101  "));
  /* Surrounding blanks are dropped before the value is kept. */
  IGUAL(fluxora_CLancamento_CodConta(l), "1.0101");
  FALHA(fluxora_CLancamento_DefinirCodConta(l, longo), FLUXORA_FX_ERRO_LANCAMENTO,
        "Código de conta de capital não pode ter mais do que 31 caracteres.",
        "em CLancamento.CodConta");
  /* A refused value leaves the earlier one in place instead of clearing the field. */
  IGUAL(fluxora_CLancamento_CodConta(l), "1.0101");
  /* Lower case is not converted: "S" is the form a realized entry carries. */
  FALHA(fluxora_CLancamento_DefinirRealizado(l, "s"), FLUXORA_FX_ERRO_LANCAMENTO,
        "Informação inválida para o campo 'Realizado'.", "em CLancamento.Realizado");
  FALHA(fluxora_CLancamento_DefinirData(l, "nenhum dia"), FLUXORA_FX_ERRO_LANCAMENTO,
        "Data de realização inválida.", "em CLancamento.Data");
  OK(fluxora_CLancamento_DefinirData(l, "2027-03-05 10:30:00"));
  IGUAL(LIDO(fluxora_CLancamento_Data, l), "2027-03-05 10:30:00");
  /* The lowest amount there is: the smallest 64-bit integer divided by 10000. It has to survive
     conversion both ways, here and through the copy below, which floating point would not manage. */
  OK(fluxora_CLancamento_DefinirValor(l, "-922337203685477.5808"));
  IGUAL(LIDO(fluxora_CLancamento_Valor, l), "-922337203685477.5808");
  FALHA(fluxora_CLancamento_DefinirValor(l, "1e3"), 13,
        "Tipos incompatíveis: parâmetro 'Valor' inválido, esperava um valor decimal com até "
        "quatro casas, dentro do limite monetário.",
        "fluxora_CLancamento_DefinirValor");
  OK(fluxora_CLancamento_DefinirHistorico(l, "aluguel"));
  /* The copy is a handle of its own, with its own values, and is freed separately from the
     original. */
  OK(fluxora_CLancamento_Copiar(l, &copia));
  IGUAL(fluxora_CLancamento_Historico(copia), "ALUGUEL");
  IGUAL(LIDO(fluxora_CLancamento_Valor, copia), "-922337203685477.5808");

  /* 51 characters against a limit of 50, and below it 16 against 15: the shortest texts that must
     be refused. */
  FALHA(fluxora_CTransferencia_DefinirHistoricoSaida(
            t, "123456789012345678901234567890123456789012345678901"),
        FLUXORA_FX_ERRO_TRANSFERENCIA, "Histórico não deve ter mais do que 50 caracteres.",
        "em CTransferencia.HistoricoSaida");
  FALHA(fluxora_CTransferencia_DefinirDocumentoEntrada(t, "1234567890123456"),
        FLUXORA_FX_ERRO_TRANSFERENCIA, "Documento não deve ter mais do que 15 caracteres.",
        "em CTransferencia_DocumentoEntrada");
  /* A date never set reads as an empty text, not as some default day. */
  IGUAL(LIDO(fluxora_CTransferencia_DataDaTransferencia, t), "");

  /* A missing handle reads as empty and fails every write. */
  CONFERE(fluxora_CLancamento_Id(NULL) == 0);
  IGUAL(fluxora_CLancamento_Historico(NULL), "");
  IGUAL(LIDO(fluxora_CBaixa_ValorBaixado, NULL), "");
  FALHA(fluxora_CBaixa_DefinirIdLancamento(NULL, 1), 91, kSemObjeto,
        "fluxora_CBaixa_DefinirIdLancamento");
  fluxora_CLancamento_liberar(NULL);

  fluxora_CLancamento_liberar(copia);
  fluxora_CLancamento_liberar(l);
  fluxora_CTransferencia_liberar(t);
}

/* `l` is the entry as posting returned it, and it supplies both the Id and the version number that
   the settlement names. Nothing may change that entry between the posting and this call. */
static void baixa(FluxoraFX* fx, const FluxoraCLancamento* l) {
  FluxoraCBaixa* b = fluxora_CBaixa_criar();
  FluxoraCLancamento* baixado = NULL;
  char longo[200];
  memset(longo, '9', sizeof longo - 1);
  longo[sizeof longo - 1] = '\0';
  /* A partial settlement: 40.00 out of an entry of 100.01. */
  OK(fluxora_CBaixa_DefinirTipoBaixa(b, FLUXORA_BAIXA_PARCIAL));
  OK(fluxora_CBaixa_DefinirDataRealizacao(b, "10/03/2027"));
  /* What reads back always fits FLUXORA_TAMANHO_DATA: a text that is no date is refused. */
  FALHA(fluxora_CBaixa_DefinirDataRealizacao(b, "31/02/2027"), FLUXORA_FX_ERRO_BAIXA,
        "Data de realização da previsão baixada é inválida.", "em CBaixa.DataRealizacao");
  FALHA(fluxora_CBaixa_DefinirDataRealizacao(b, longo), FLUXORA_FX_ERRO_BAIXA,
        "Data de realização da previsão baixada é inválida.", "em CBaixa.DataRealizacao");
  /* With no buffer and size 0 the getter just returns the length, so a host can ask for the size
     first. Strictly less, because the constant must leave room for the terminator. */
  CONFERE(fluxora_CBaixa_DataRealizacao(b, NULL, 0) < FLUXORA_TAMANHO_DATA);
  OK(fluxora_CBaixa_DefinirValorBaixado(b, "40"));
  OK(fluxora_CBaixa_DefinirIdLancamento(b, fluxora_CLancamento_Id(l)));
  OK(fluxora_CBaixa_DefinirIdConcorrencia(b, fluxora_CLancamento_IdConcorrencia(l)));
  /* Still the date set first: the two refused ones did not touch it. It was given as dd/mm/yyyy
     and reads back as ISO. */
  IGUAL(LIDO(fluxora_CBaixa_DataRealizacao, b), "2027-03-10");
  IGUAL(LIDO(fluxora_CBaixa_ValorBaixado, b), "40.00");
  OK(fluxora_BaixarLancamentoFX(fx, b, &baixado));
  CONFERE(baixado != NULL);
  IGUAL(LIDO(fluxora_CLancamento_Valor, baixado), "40.00");
  IGUAL(fluxora_CLancamento_Realizado(baixado), "S");
  IGUAL(LIDO(fluxora_CLancamento_Data, baixado), "2027-03-10");
  fluxora_CLancamento_liberar(baixado);

  /* The same request again: the entry is no longer in the version it names. */
  FALHA(fluxora_BaixarLancamentoFX(fx, b, &baixado), FLUXORA_FX_ERRO_BAIXA,
        "O lançamento não foi localizado ou outro usuário o alterou enquanto você o acessava. A "
        "baixa não se realizou.",
        "em Fluxora.BaixarLancamentoFX");
  /* The variable still held the handle freed above, so a NULL here can only have been written by
     the failing call; without that, a host that frees on every path would free it twice. */
  CONFERE(baixado == NULL);
  CONFERE(fluxora_erro_classe() == FLUXORA_CLASSE_CONCORRENCIA);
  fluxora_CBaixa_liberar(b);
}

/* Leaves the ledger with no transfer in it, as the final count confirms. */
static void transferencia(FluxoraFX* fx, struct Desktop* d) {
  FluxoraCTransferencia* t = fluxora_CTransferencia_criar();
  FluxoraCLancamento* saida = NULL;
  FluxoraCLancamento* entrada = NULL;
  FluxoraRecordset* rs = NULL;
  char texto[16];
  OK(fluxora_CTransferencia_DefinirCodContaOrigem(t, "1.0101"));
  OK(fluxora_CTransferencia_DefinirCodContaDestino(t, "1.0201"));
  OK(fluxora_CTransferencia_DefinirDataDaTransferencia(t, "2027-03-06"));
  OK(fluxora_CTransferencia_DefinirHistoricoSaida(t, "  depósito  "));
  OK(fluxora_CTransferencia_DefinirHistoricoEntrada(t, "depósito"));
  /* Blanks are dropped but letters stay as typed, unlike the history of an entry, which is
     capitalized. */
  IGUAL(fluxora_CTransferencia_HistoricoSaida(t), "depósito");
  /* The amount was deliberately not set yet. Once it is, the same object goes through, so a
     refusal does not spoil it. */
  FALHA(fluxora_FazerTransferenciaFX(fx, t, &saida, &entrada), FLUXORA_FX_ERRO_TRANSFERENCIA,
        "Valor de transferência não pode ser zero.", "em Fluxora.FazerTransferenciaFX");
  CONFERE(saida == NULL && entrada == NULL);
  OK(fluxora_CTransferencia_DefinirValor(t, "50"));
  /* Earlier operations have already moved these counters, so they restart here to measure the
     transfer alone. */
  d->ampulhetas = d->padroes = d->descartes = 0;
  OK(fluxora_FazerTransferenciaFX(fx, t, &saida, &entrada));
  /* The busy pointer was shown and taken down, the input queued meanwhile thrown away. */
  CONFERE(d->ampulhetas == 1 && d->padroes >= 1 && d->descartes == 1);
  /* The origin gets the amount with its sign turned and the destination gets it as given, so the
     pair sums to zero. */
  IGUAL(LIDO(fluxora_CLancamento_Valor, saida), "-50.00");
  IGUAL(LIDO(fluxora_CLancamento_Valor, entrada), "50.00");
  IGUAL(fluxora_CLancamento_CodConta(saida), "1.0101");
  IGUAL(fluxora_CLancamento_CodConta(entrada), "1.0201");
  CONFERE(fluxora_CLancamento_Transferencia(saida) != 0);

  /* Deleting one half deletes both. */
  OK(fluxora_ExcluirLancamentoFX(fx, fluxora_CLancamento_Id(entrada),
                                 fluxora_CLancamento_IdConcorrencia(entrada)));
  /* The other half went together with the entry just deleted, so naming it now fails with the
     deletion's number. */
  CONFERE(fluxora_ExcluirLancamentoFX(fx, fluxora_CLancamento_Id(saida),
                                      fluxora_CLancamento_IdConcorrencia(saida)) ==
          FLUXORA_FX_ERRO_EXCLUSAO);
  /* The leading blank and the capital E are part of this source. The comparison is exact, so
     tidying either side alone breaks it. */
  IGUAL(fluxora_erro_origem(), " Em Fluxora.ExcluirLancamentoFX");
  OK(fluxora_AbrirRecordsetFX(fx, "SELECT count(*) FROM Lancamentos WHERE Transferencia <> 0",
                              FLUXORA_DB_OPEN_SNAPSHOT, &rs));
  OK(fluxora_Recordset_Field(rs, 0, NULL, texto, sizeof texto, NULL));
  IGUAL(texto, "0");
  fluxora_Recordset_liberar(rs);
  fluxora_CLancamento_liberar(saida);
  fluxora_CLancamento_liberar(entrada);
  fluxora_CTransferencia_liberar(t);
}

/* `id` must be the entry of -25 posted under the category 3, because the sum below is taken over
   that category. */
static void estorno(FluxoraFX* fx, int32_t id) {
  FluxoraRecordset* rs = NULL;
  char texto[16];
  /* Either kind of quote in the reason is refused, and the entry stays as it was, so the next call
     can reverse it. */
  FALHA(fluxora_EstornarLancamentoFX(fx, "lançado 'duas' vezes", id, 0), FLUXORA_FX_ERRO_ESTORNO,
        "Caracteres de aspas duplas ou simples não são permitidos em histórico.",
        "em Fluxora.EstornarLancamentoFX");
  OK(fluxora_EstornarLancamentoFX(fx, "lançado em duplicidade", id, 0));
  OK(fluxora_AbrirRecordsetFX(fx, "SELECT sum(Valor) FROM Lancamentos WHERE CodRecDesp = '3'",
                              FLUXORA_DB_OPEN_SNAPSHOT, &rs));
  OK(fluxora_Recordset_Field(rs, 0, NULL, texto, sizeof texto, NULL));
  /* The entry and its reversal cancel out: -25 + 25 = 0. It reads "0" and not "0.00", because a
     computed sum does not come out in the form of the Valor column. */
  IGUAL(texto, "0");
  fluxora_Recordset_liberar(rs);
}

/* ---- fluxora_capi_test --leitura BANCO LOGIN SENHA: the reads of standard input ----------
 * Each line a read and its arguments, separated by tabs (an empty one is NULL):
 *   saldos DATA DIMENSAO NIVEL [FILTRO] | previsao DE ATE POR DIMENSAO CODIGO HOJE [REALIZADO]
 *   razao DIMENSAO CODIGO DE ATE [FILTRO ORDEM NIVEL] | mestres TABELA | transferencias DE ATE
 * where FILTRO is "campo=valor;campo=valor" (the fields of fluxora_FiltroDeLeitura_Definir), a
 * filtered read when it or REALIZADO is given,
 * and for each one line on standard output: its rows as a JSON array of objects keyed by their
 * columns (amounts, dates and texts as strings, integers and flags bare, empty cells null), or
 * "erro N descricao". */

static void escreverTextoJson(const char* t) {
  putchar('"');
  for (; *t; ++t) {
    /* Where char is signed, the bytes of accented letters are negative and would fall under the <
       0x20 test below. The conversion keeps them in 128 to 255. */
    const unsigned char c = (unsigned char)*t;
    if (c == '"' || c == '\\')
      printf("\\%c", c);
    else if (c < 0x20)
      printf("\\u%04x", c);
    else
      putchar(c);
  }
  putchar('"');
}

/* Consumes the recordset from its current row to the end and writes a single line; an empty one
   gives "[]". The caller still has to free it. */
static void escreverLinhasJson(FluxoraRecordset* rs) {
  const int32_t campos = fluxora_Recordset_FieldCount(rs);
  size_t tamanho = 64;
  /* One buffer for all cells. It grows when a value needs it and keeps that size for the cells
     after it. */
  char* texto = malloc(tamanho);
  int primeira = 1;
  putchar('[');
  for (; !fluxora_Recordset_EOF(rs); fluxora_Recordset_MoveNext(rs), primeira = 0) {
    int32_t i;
    if (!primeira) putchar(',');
    putchar('{');
    for (i = 0; i < campos; ++i) {
      int32_t tipo = FLUXORA_VALOR_NULO;
      size_t comprimento = 0;
      OK(fluxora_Recordset_Field(rs, i, &tipo, texto, tamanho, &comprimento));
      /* The length leaves out the terminator, so a value of exactly 64 bytes does not fit in 64.
         The buffer then becomes 65 and the field is read again, since the first read was cut. */
      if (comprimento >= tamanho) {
        tamanho = comprimento + 1;
        texto = realloc(texto, tamanho);
        OK(fluxora_Recordset_Field(rs, i, &tipo, texto, tamanho, NULL));
      }
      if (i > 0) putchar(',');
      escreverTextoJson(fluxora_Recordset_FieldName(rs, i));
      putchar(':');
      /* The kind decides the JSON form, not the text: a document number "1" stays quoted while an
         integer 1 is bare. Amounts are quoted so that a reader does not turn them into floating
         point. */
      if (tipo == FLUXORA_VALOR_NULO)
        fputs("null", stdout);
      else if (tipo == FLUXORA_VALOR_INTEIRO || tipo == FLUXORA_VALOR_BOOLEANO)
        fputs(texto, stdout);
      else
        escreverTextoJson(texto);
    }
    putchar('}');
  }
  puts("]");
  free(texto);
}

/* The filter of a "campo=valor;campo=valor" text; NULL when the text is NULL. */
static FluxoraFiltroDeLeitura* filtroDe(const char* texto) {
  /* The caller owns the result and frees it after the read. */
  FluxoraFiltroDeLeitura* f;
  char copia[1024];
  char* par;
  char* resto;
  if (!texto) return NULL;
  f = fluxora_FiltroDeLeitura_criar();
  snprintf(copia, sizeof copia, "%s", texto);
  /* strtok_r writes into its input, so it works on the copy and leaves the caller's line alone.
     Empty pieces, as in "a=1;;b=2", are skipped. */
  for (par = strtok_r(copia, ";", &resto); par; par = strtok_r(NULL, ";", &resto)) {
    /* Splits at the first "=", so a value may itself contain one: "texto=a=b" looks for "a=b". A
       piece with no "=" is ignored. */
    char* igual = strchr(par, '=');
    if (!igual) continue;
    *igual = '\0';
    /* A refused field is reported on standard error and counted, so the run ends with status 1;
       the read still goes ahead with the fields that were accepted. */
    OK(fluxora_FiltroDeLeitura_Definir(f, par, igual + 1));
  }
  return f;
}

/* Logs in once and answers line after line until the input ends. A read the library refuses is an
   ordinary answer, the "erro" line, and does not change the exit status; a failed login gives 2. */
static int leituraDaEntrada(const char* banco, const char* login, const char* senha) {
  char linha[4096];
  FluxoraFX* fx = fluxora_Fluxora_criar();
  if (fluxora_InicializarFX(fx, banco, login, senha) != 0) {
    fprintf(stderr, "login: %s\n", fluxora_erro_descricao());
    fluxora_Fluxora_liberar(fx);
    return 2;
  }
  while (fgets(linha, sizeof linha, stdin)) {
    /* Room for the read's name and eight arguments. Those not given stay NULL, which the reads
       take as "not specified". */
    const char* a[9] = {NULL};
    char* resto = linha;
    FluxoraRecordset* rs = NULL;
    FluxoraFiltroDeLeitura* filtro = NULL;
    /* A name that matches no branch below leaves this value in place and so takes the error path
       instead of printing rows. */
    int32_t r = 5;
    int n;
    linha[strcspn(linha, "\n")] = '\0';
    /* Split by hand because strtok treats neighbouring tabs as one and would shift the arguments.
       With "saldos", a date, an empty field and "2", a[2] is NULL and a[3] is "2". */
    for (n = 0; n < 9 && resto; ++n) {
      char* fim = strchr(resto, '\t');
      if (fim) *fim = '\0';
      a[n] = *resto ? resto : NULL;
      resto = fim ? fim + 1 : NULL;
    }
    /* A line with no name is skipped and gets no answer line. In the chain below, the filtered
       form of a read is tested before the plain one of the same name; the other way round, the
       plain branch would catch both and drop the filter. */
    if (!a[0])
      continue;
    else if (strcmp(a[0], "saldos") == 0 && a[4])
      r = fluxora_SaldosFiltrados(fx, a[1], a[2], a[3] ? atoi(a[3]) : 0, filtro = filtroDe(a[4]),
                                  &rs);
    else if (strcmp(a[0], "saldos") == 0)
      r = fluxora_Saldos(fx, a[1], a[2], a[3] ? atoi(a[3]) : 0, &rs);
    else if (strcmp(a[0], "previsao") == 0 && a[7])
      r = fluxora_PrevisaoRealizada(fx, a[1], a[2], a[3], a[4], a[5], a[6], atoi(a[7]), &rs);
    else if (strcmp(a[0], "previsao") == 0)
      r = fluxora_Previsao(fx, a[1], a[2], a[3], a[4], a[5], a[6], &rs);
    else if (strcmp(a[0], "razao") == 0 && (a[5] || a[6] || a[7]))
      r = fluxora_RazaoFiltrado(fx, a[1], a[2], a[3], a[4], filtro = filtroDe(a[5]), a[6],
                                a[7] ? atoi(a[7]) : 0, &rs);
    else if (strcmp(a[0], "razao") == 0)
      r = fluxora_Razao(fx, a[1], a[2], a[3], a[4], &rs);
    else if (strcmp(a[0], "mestres") == 0)
      r = fluxora_Mestres(fx, a[1], &rs);
    else if (strcmp(a[0], "transferencias") == 0)
      r = fluxora_Transferencias(fx, a[1], a[2], &rs);
    if (r == 0)
      escreverLinhasJson(rs);
    else
      printf("erro %d %s\n", r, fluxora_erro_descricao());
    /* Runs for failures and unfiltered reads as well, where one or both of these are NULL. */
    fluxora_Recordset_liberar(rs);
    fluxora_FiltroDeLeitura_liberar(filtro);
  }
  fluxora_Fluxora_liberar(fx);
  return falhas ? 1 : 0;
}

/* Without a messageBox callback the box's text is the host's all the same; a failure that is
 * not an operation's has none. */
static void semCaixa(FluxoraFX* fx, FluxoraCLancamento* l) {
  /* Expects the callbacks to have been removed just before. The posting fails as it did with them,
     so the outcome does not depend on there being a box to show. */
  CONFERE(fluxora_FazerLancamentoFX(fx, "2027-03-05", "2027-03-05", "1", "h", "1.03", "3", NULL, 0,
                                    NULL, NULL) == FLUXORA_FX_ERRO_LOGIN);
  IGUAL(fluxora_erro_mensagem(), kCausaDaCaixa);
  /* 0xC3 opens a two-byte sequence and 0x28 cannot continue one. What matters is the check after
     it: this failure must empty the message that the posting above left behind. */
  FALHA(fluxora_CLancamento_DefinirHistorico(l, "\xc3\x28"), FLUXORA_FX_ERRO_LANCAMENTO,
        "O texto de 'Historico' contém o caractere nulo ou não é UTF-8 válido.",
        "em CLancamento.Historico");
  IGUAL(fluxora_erro_mensagem(), "");
}

/* A query read row by row, crossing the engine's batches. */
static void cursor(FluxoraFX* fx) {
  FluxoraCursor* c = NULL;
  int temLinha = 0;
  int32_t linhas = 0, indice = -1, tipo = -1;
  int64_t soma = 0;
  char texto[32];
  /* The query makes its own 1500 rows, so the result does not depend on what earlier steps left in
     the ledger. */
  OK(fluxora_AbrirCursorFX(fx,
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < 1500) SELECT i, i * 2 AS dobro FROM n",
                           &c));
  CONFERE(fluxora_Cursor_FieldCount(c) == 2);
  IGUAL(fluxora_Cursor_FieldName(c, 1), "dobro");
  CONFERE(fluxora_Cursor_FieldName(c, 2) == NULL);
  OK(fluxora_Cursor_FieldIndex(c, "DOBRO", &indice));
  CONFERE(indice == 1);
  /* A new cursor stands before its first row; Proximo must be called once before there is anything
     to read. */
  FALHA(fluxora_Cursor_Field(c, 0, &tipo, texto, sizeof texto, NULL), 3021,
        "Nenhum registro atual.", "fluxora_Cursor_Field");
  for (;;) {
    /* Reaching the end is a success with temLinha at 0, not an error, so the flag and not the
       return value ends the loop. */
    OK(fluxora_Cursor_Proximo(c, &temLinha));
    if (!temLinha) break;
    ++linhas;
    OK(fluxora_Cursor_Field(c, indice, &tipo, texto, sizeof texto, NULL));
    CONFERE(tipo == FLUXORA_VALOR_INTEIRO);
    soma += atoll(texto);
  }
  /* The doubles of 1 to 1500 add up to 1500 * 1501 = 2251500. A row lost or repeated between
     batches would change the count or the sum. */
  CONFERE(linhas == 1500 && soma == 1500LL * 1501);
  /* Asking again after the end gives the same answer instead of failing or starting over. */
  OK(fluxora_Cursor_Proximo(c, &temLinha));
  CONFERE(temLinha == 0);
  fluxora_Cursor_liberar(c);
  c = (FluxoraCursor*)1;
  /* A statement that writes is refused when the cursor is opened, before any row is asked for. */
  CONFERE(fluxora_AbrirCursorFX(fx, "DELETE FROM Lancamentos", &c) == 23);
  CONFERE(c == NULL && fluxora_erro_classe() == FLUXORA_CLASSE_PERMISSAO);
  fluxora_Cursor_liberar(NULL);
}

int main(int argc, char** argv) {
  char banco[1024], comando[4096];
  struct Desktop desktop;
  FluxoraHostCallbacks callbacks;
  FluxoraFX* fx;
  FluxoraFX* outro;
  FluxoraCLancamento* primeiro;
  FluxoraRecordset* rs = NULL;
  int32_t segundo = 0;
  /* Comes first because this mode uses an existing database and must not reach the steps below
     that delete and recreate one. */
  if (argc == 5 && strcmp(argv[1], "--leitura") == 0)
    return leituraDaEntrada(argv[2], argv[3], argv[4]);
  if (argc != 3) {
    fprintf(stderr, "uso: %s FLUXORA PASTA | %s --leitura BANCO LOGIN SENHA\n", argv[0], argv[0]);
    return 2;
  }
  /* The result is ignored because the folder may remain from an earlier run; if it cannot be used,
     the tool's command below fails and ends the run. */
  mkdir(argv[2], 0700);
  snprintf(banco, sizeof banco, "%s/razao.db", argv[2]);
  /* A ledger left over from an earlier run would bring entries with it, while lancamentos expects
     its first one to get Id 1. */
  remove(banco);
  /* The password set here is the one the logins below use. The accounts, center and partner that
     the checks post to must exist once this command is done; just 1.03 is added separately. */
  snprintf(comando, sizeof comando, "FLUXORA_SENHA=senha-c \"%s\" init \"%s\" --exemplo >/dev/null",
           argv[1], banco);
  executar(comando);
  snprintf(comando, sizeof comando,
           "\"%s\" mestre \"%s\" conta 1.03 \"CONTA INATIVA\" --inativo >/dev/null", argv[1],
           banco);
  /* Creates the inactive account before the program opens the database; the failing postings in
     lancamentos and semCaixa need it. */
  executar(comando);

  valores();
  objetos();
  fx = fluxora_Fluxora_criar();
  antesDoLogin(fx, banco);
  OK(fluxora_InicializarFX(fx, banco, "admin", "senha-c"));
  /* Also leaves `reentrar` NULL, without which the first box would call through a stray pointer. */
  memset(&desktop, 0, sizeof desktop);
  callbacks.messageBox = caixa;
  callbacks.setPointer = ponteiro;
  callbacks.discardPendingInput = descartar;
  /* Handed back to the three callbacks as their first argument. `desktop` lives in main, so it
     outlasts the time the callbacks are installed. */
  callbacks.contexto = &desktop;
  OK(fluxora_SetHostCallbacks(&callbacks));

  /* From here the order matters, as each step reads the ledger the earlier ones left: the entries
     are posted, read while still open, then settled, and finally the second one is reversed. */
  primeiro = lancamentos(fx, &desktop, &segundo);
  consulta(fx);
  leituras(fx);
  baixa(fx, primeiro);
  transferencia(fx, &desktop);
  estorno(fx, segundo);
  /* NULL removes the callbacks, which is the state semCaixa is about. */
  OK(fluxora_SetHostCallbacks(NULL));
  semCaixa(fx, primeiro);
  cursor(fx);
  fluxora_CLancamento_liberar(primeiro);

  /* Freeing any facade handle closes the thread's database. */
  outro = fluxora_Fluxora_criar();
  /* `outro` was created while the database was open and is itself still valid. The query through
     it fails all the same, because the connection belongs to the thread and not to the handle. */
  fluxora_Fluxora_liberar(fx);
  FALHA(fluxora_AbrirRecordsetFX(outro, "SELECT 1", FLUXORA_DB_OPEN_SNAPSHOT, &rs),
        FLUXORA_FX_ERRO_NAO_INICIALIZADO, kNaoInicializado, "em Fluxora.AbrirRecordsetFX");
  fluxora_Fluxora_liberar(outro);

  if (falhas)
    fprintf(stderr, "%d verificações falharam\n", falhas);
  else
    printf("interface C: todas as verificações passaram\n");
  return falhas ? 1 : 0;
}

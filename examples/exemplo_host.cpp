// A host of the library: logs in, posts a forecast entry, settles it in part and reads the
// register back through its own query.
//   exemplo_host BANCO LOGIN SENHA
#include <fluxora/fluxora.h>

#include <cstdio>

using namespace fluxora;

// Exits with 2 on a wrong argument count, 1 when a FluxoraError is thrown and 0 otherwise. `fx`
// lives inside the try, so it is already destroyed when the handler prints.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "uso: %s BANCO LOGIN SENHA\n", argv[0]);
    return 2;
  }
  try {
    Fluxora fx;
    fx.InicializarFX(argv[1], argv[2], argv[3]);

    // Dereferenced without a test, as are the amounts below: this holds only because they are
    // valid literals.
    const DateTime dia = *DateTime::fromCivil(2027, 3, 5);
    const CLancamento aluguel = fx.FazerLancamentoFX(dia, dia, *Currency::parse("-1500.00"),
                                                     "Aluguel de março", "1.0201", "2.02");
    std::printf("lançado: %d %s saldo da conta %s\n", aluguel.Id(),
                aluguel.Valor().toString().c_str(), aluguel.SaldoConta().toString().c_str());

    // The settlement names its entry by the id and the IdConcorrencia read from the posted object,
    // so it is filled after the posting. It covers 1000.00 of the 1500.00, with the entry's
    // negative sign.
    CBaixa baixa;
    baixa.TipoBaixa(BAIXA_PARCIAL);
    baixa.IdLancamento(aluguel.Id());
    baixa.IdConcorrencia(aluguel.IdConcorrencia());
    baixa.ValorBaixado(*Currency::parse("-1000.00"));
    baixa.DataRealizacao(Variant(*DateTime::fromCivil(2027, 3, 10)));
    const std::shared_ptr<CLancamento> pago = fx.BaixarLancamentoFX(baixa);
    std::printf("baixado: %d %s em %s (%s)\n", pago->Id(), pago->Valor().toString().c_str(),
                pago->Data().toText().c_str(), pago->Realizado().c_str());

    Recordset rs = fx.AbrirRecordsetFX(
        "SELECT Id, Data, Historico, Valor, Realizado, SaldoGlobal FROM Lancamentos ORDER BY "
        "DataId");
    // Fields come from the current row, so MoveNext runs after the print; an empty result skips
    // the loop.
    for (; !rs.EOF_(); rs.MoveNext())
      std::printf(
          "%4s %s %-30s %12s %s %12s\n", rs.Field("Id").toText().c_str(),
          rs.Field("Data").asDate().isoDate().c_str(), rs.Field("Historico").toText().c_str(),
          rs.Field("Valor").asCurrency().toString().c_str(), rs.Field("Realizado").toText().c_str(),
          rs.Field("SaldoGlobal").asCurrency().toString().c_str());
    std::printf("%ld lançamentos\n", rs.RecordCount());
    return 0;
  } catch (const FluxoraError& e) {
    std::fprintf(stderr, "erro %d: %s (%s)\n", e.numero(), e.descricao().c_str(),
                 e.origem().c_str());
    return 1;
  }
}

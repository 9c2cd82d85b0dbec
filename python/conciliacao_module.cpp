// The bank reconciliation for Python: methods of fluxora.Fluxora with the names and parameters
// of CConciliacao, whose results are objects with the attributes the tool's JSON has as keys
// (`linha`, `data`, `valor`, `situacao`, `sugestoes`...), amounts as decimal.Decimal and dates
// as datetime.date. They run without the interpreter lock, as the facade's operations do.
#include "conciliacao_module.h"

#include <pybind11/stl.h>

#include "fluxora/conciliacao.h"
#include "inteiros.h"

namespace fluxora {

namespace {

namespace py = pybind11;

// Amounts and dates as the module's other methods give them: decimal.Decimal, datetime.date
// (None for the zero date).
py::object decimal(Currency c) {
  // The amount travels as text, so no binary floating point value stands between the Currency and
  // the Decimal and every digit is kept. Like the other converters here, this calls Python and
  // needs the interpreter lock.
  return py::module_::import("decimal").attr("Decimal")(c.toString());
}
py::object data(DateTime d) {
  if (d.isZero()) return py::none();
  const CivilDate c = d.civil();
  // Only the day crosses: a time of day held by `d` is dropped, unlike in the casters of the
  // module's main binding file, which give a datetime.datetime for it.
  return py::module_::import("datetime").attr("date")(c.year, c.month, c.day);
}
// A day parameter: a datetime.date, or None for no bound.
DateTime diaDe(const py::object& o, const char* nome) {
  // No bound is represented by the zero date, which is what a default DateTime holds.
  if (o.is_none()) return DateTime();
  // datetime.datetime derives from datetime.date, so it passes this test too. Only its year, month
  // and day are read below: datetime(2024, 5, 10, 18, 30) gives 10 May 2024 with no time.
  if (!py::isinstance(o, py::module_::import("datetime").attr("date")))
    throw py::type_error(std::string("Tipo inválido em ") + nome + ": esperava datetime.date.");
  const auto d = DateTime::fromCivil(o.attr("year").cast<int>(), o.attr("month").cast<int>(),
                                     o.attr("day").cast<int>());
  // Python's dates begin at year 1, earlier than the library's calendar, so a valid datetime.date
  // can still end here, such as date(50, 1, 1).
  if (!d) throw py::value_error(std::string("Data fora do calendário da biblioteca em ") + nome);
  return *d;
}

// An object whose attributes are the keyword arguments: a fluxora.Linha, as the reads give.
template <class... Campos>
py::object objeto(Campos&&... campos) {
  // Each `"nome"_a = valor` argument becomes a Python object as it is written, before this call,
  // so callers of `objeto` must already hold the interpreter lock.
  return py::module_::import("fluxora").attr("Linha")(std::forward<Campos>(campos)...);
}

py::object sugestao(const SugestaoDeConciliacao& s) {
  using namespace pybind11::literals;
  return objeto("lancamentos"_a = s.Lancamentos, "tipo"_a = s.Tipo, "pontos"_a = s.Pontos,
                "motivo"_a = s.Motivo);
}

py::object linha(const LinhaDoExtrato& l) {
  using namespace pybind11::literals;
  py::list sugestoes;
  for (const SugestaoDeConciliacao& s : l.Sugestoes) sugestoes.append(sugestao(s));
  // `linha` and `versao` are the values that the methods acting on one line take as IdLinha and
  // IdConcorrencia. An empty document becomes None, whereas `lancamentos` and `sugestoes` stay
  // lists even with nothing in them.
  return objeto("linha"_a = l.Id, "versao"_a = l.IdConcorrencia, "data"_a = data(l.Data),
                "valor"_a = decimal(l.Valor), "descricao"_a = l.Descricao,
                "documento"_a = l.Documento.empty() ? py::none() : py::cast(l.Documento),
                "situacao"_a = l.Situacao, "lancamentos"_a = l.Lancamentos,
                "sugestoes"_a = sugestoes);
}

py::object saldo(const ConferenciaDoSaldo& c) {
  using namespace pybind11::literals;
  // The flag decides, not the amounts: a bank balance of zero still gives an object, and None
  // means there is no balance to compare.
  if (!c.TemSaldo) return py::none();
  return objeto("data_saldo"_a = data(c.Data), "saldo_banco"_a = decimal(c.SaldoDoBanco),
                "saldo_realizado"_a = decimal(c.SaldoRealizado),
                "diferenca"_a = decimal(c.Diferenca));
}

// Reads Python objects through `diaDe`, so it has to run before `semTrava` gives up the lock. A
// bad De or Ate therefore raises before the library is called. The order of the two days is not
// checked here.
FiltroDoExtrato filtro(const std::string& CodConta, const py::object& De, const py::object& Ate,
                       int32_t Dias) {
  FiltroDoExtrato f;
  f.CodConta = CodConta;
  f.De = diaDe(De, "De");
  f.Ate = diaDe(Ate, "Ate");
  f.Dias = Dias;
  return f;
}

// Runs `f` without the interpreter lock, and makes its result Python's with the lock held.
template <class F, class Para>
py::object semTrava(F&& f, Para&& paraPython) {
  // The lambda called on the spot limits the life of `livre`: the lock is back before `paraPython`
  // builds Python objects, and also when `f` throws, before the exception is translated. `r` is
  // held by value, and `f` must touch no Python object.
  auto r = [&] {
    py::gil_scoped_release livre;
    return f();
  }();
  return paraPython(r);
}

}  // namespace

void definirConciliacao(py::module_& m) {
  using namespace pybind11::literals;
  // The cast makes the attribute a plain Python int.
  m.attr("FX_ERRO_CONCILIACAO") = static_cast<int32_t>(FX_ERRO_CONCILIACAO);
  // The lookup fails unless the class is already in the module, so this function has to be called
  // after it is defined. The handle names no holder type, which is enough for `def` but would not
  // be for adding a constructor.
  auto fluxora = py::reinterpret_borrow<py::class_<Fluxora>>(m.attr("Fluxora"));
  fluxora.def(
      "ImportarExtrato",
      [](Fluxora&, const std::string& arquivo, const std::string& CodConta, bool Simular,
         bool TrocarContaBancaria) {
        return semTrava(
            [&] {
              // The file is read inside the unlocked part too, so a long statement does not hold
              // up other Python threads. If reading it throws, ImportarExtrato is not called.
              return CConciliacao::ImportarExtrato(LerExtratoOfx(arquivo), CodConta, Simular,
                                                   TrocarContaBancaria);
            },
            [](const ResultadoDoExtrato& r) {
              // `saldo_extrato` and `data_saldo` go together: without a balance both are None,
              // whatever DataSaldo holds.
              return objeto(
                  "novas"_a = r.Novas, "repetidas"_a = r.Repetidas, "avisos"_a = r.Avisos,
                  "saldo_extrato"_a = r.SaldoExtrato ? decimal(*r.SaldoExtrato) : py::none(),
                  "data_saldo"_a = r.SaldoExtrato ? data(r.DataSaldo) : py::none());
            });
      },
      "arquivo"_a, "CodConta"_a, "Simular"_a = false, "TrocarContaBancaria"_a = false,
      "Imports the bank's OFX statement `arquivo` into the account: its new lines, nothing twice.");
  fluxora.def(
      "LinhasDoExtrato",
      [](Fluxora&, const std::string& CodConta, const py::object& De, const py::object& Ate,
         int32_t Dias) {
        const FiltroDoExtrato f = filtro(CodConta, De, Ate, Dias);
        return semTrava([&] { return CConciliacao::LinhasDoExtrato(f); },
                        [](const std::vector<LinhaDoExtrato>& ls) {
                          py::list r;
                          for (const LinhaDoExtrato& l : ls) r.append(linha(l));
                          return py::object(r);
                        });
      },
      "CodConta"_a, "De"_a = py::none(), "Ate"_a = py::none(), "Dias"_a = 7,
      "The account's statement lines, each pending one with its proposals; writes nothing.");
  // The defaults equal those of LinhasDoExtrato, so the same arguments select with the same filter
  // in both methods.
  fluxora.def(
      "AplicarConciliacao",
      [](Fluxora& fx, const std::string& CodConta, const py::object& De, const py::object& Ate,
         int32_t Dias, bool Simular) {
        const FiltroDoExtrato f = filtro(CodConta, De, Ate, Dias);
        return semTrava([&] { return CConciliacao(fx).AplicarConciliacao(f, Simular); },
                        [](const ResultadoDaAplicacao& r) {
                          // Refused lines come back as data, each with its `motivo`, beside those
                          // applied; a caller has to look at `recusadas` as well as catch
                          // exceptions.
                          py::list aplicadas, recusadas;
                          for (const LinhaAplicada& a : r.Aplicadas)
                            aplicadas.append(objeto("linha"_a = a.IdLinha, "tipo"_a = a.Tipo,
                                                    "lancamentos"_a = a.Lancamentos));
                          for (const LinhaRecusada& a : r.Recusadas)
                            recusadas.append(objeto("linha"_a = a.IdLinha, "motivo"_a = a.Motivo));
                          return objeto("aplicadas"_a = aplicadas, "recusadas"_a = recusadas,
                                        "pendentes"_a = r.Pendentes, "saldo"_a = saldo(r.Saldo));
                        });
      },
      "CodConta"_a, "De"_a = py::none(), "Ate"_a = py::none(), "Dias"_a = 7, "Simular"_a = false,
      "Settles what is certain: one forecast of a line's amount, or one sum of up to four.");
  fluxora.def(
      "ConciliarLinha",
      [](Fluxora& fx, int32_t IdLinha, int32_t IdConcorrencia, std::vector<int32_t> Lancamentos,
         bool Parcial) {
        return semTrava(
            [&] {
              // `Lancamentos` is already a C++ copy of the caller's list, so another Python thread
              // may change that list while this runs unlocked.
              return CConciliacao(fx).ConciliarLinha(IdLinha, IdConcorrencia, Lancamentos, Parcial);
            },
            linha);
      },
      "IdLinha"_a, "IdConcorrencia"_a, "Lancamentos"_a, "Parcial"_a = false);
  fluxora.def(
      "ConciliarComTarifa",
      [](Fluxora& fx, int32_t IdLinha, int32_t IdConcorrencia, std::vector<int32_t> Lancamentos,
         const std::string& CodRecDesp, const std::string& Historico,
         const std::string& CodCentroDeCusto, int32_t IdParceiroComl) {
        return semTrava(
            [&] {
              // The braces fill the fields by position. The first three are all texts, so swapping
              // two of them would still compile and send a value to the wrong field.
              return CConciliacao(fx).ConciliarComTarifa(
                  IdLinha, IdConcorrencia, Lancamentos,
                  {CodRecDesp, Historico, CodCentroDeCusto, IdParceiroComl});
            },
            linha);
      },
      "IdLinha"_a, "IdConcorrencia"_a, "Lancamentos"_a, "CodRecDesp"_a, "Historico"_a = "",
      "CodCentroDeCusto"_a = "", "IdParceiroComl"_a = 0);
  // The Python name differs here from the C++ one, which is CriarLancamento.
  fluxora.def(
      "CriarLancamentoDaLinha",
      [](Fluxora& fx, int32_t IdLinha, int32_t IdConcorrencia, const std::string& CodRecDesp,
         const std::string& Historico, const std::string& CodCentroDeCusto,
         int32_t IdParceiroComl) {
        return semTrava(
            [&] {
              return CConciliacao(fx).CriarLancamento(
                  IdLinha, IdConcorrencia,
                  {CodRecDesp, Historico, CodCentroDeCusto, IdParceiroComl});
            },
            linha);
      },
      "IdLinha"_a, "IdConcorrencia"_a, "CodRecDesp"_a, "Historico"_a = "",
      "CodCentroDeCusto"_a = "", "IdParceiroComl"_a = 0);
  fluxora.def(
      "IgnorarLinha",
      [](Fluxora& fx, int32_t IdLinha, int32_t IdConcorrencia) {
        return semTrava([&] { return CConciliacao(fx).IgnorarLinha(IdLinha, IdConcorrencia); },
                        linha);
      },
      "IdLinha"_a, "IdConcorrencia"_a);
  fluxora.def(
      "ConferirSaldo",
      [](Fluxora&, const std::string& CodConta) {
        // `saldo` is the converter, so the result has the same attributes as the `saldo` of
        // AplicarConciliacao's result.
        return semTrava([&] { return CConciliacao::ConferirSaldo(CodConta); }, saldo);
      },
      "CodConta"_a,
      "The bank's balance of the latest statement beside the account's realised "
      "balance at that day; None when no statement brought one.");
}

}  // namespace fluxora

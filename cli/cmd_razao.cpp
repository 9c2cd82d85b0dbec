// `fluxora lancar` and `fluxora razao`: posting and showing the ledger, for people.
#include <cstdio>

#include "commands.h"
#include "console.h"
#include "register.h"

namespace fluxora::cli {
namespace {

int lancar(const std::vector<std::string>& args) {
  const Options o = parseOptions(args, {});
  if (o.positional.size() != 1 || !o.has("data") || !o.has("valor") || !o.has("conta") ||
      !o.has("tipo") || !o.has("historico")) {
    std::fprintf(stderr,
                 "Uso: fluxora lancar BANCO --data DATA --valor VALOR --conta CONTA --tipo TIPO\n"
                 "       --historico TEXTO [--referencia DATA] [--centro CENTRO] [--parceiro ID]\n"
                 "       [--documento DOC]\n");
    return 2;
  }
  Fluxora fx;
  logInFromConsole(fx, o.positional[0]);
  const DateTime data = requireDate(o.get("data"), "--data");
  const DateTime ref =
      o.has("referencia") ? requireDate(o.get("referencia"), "--referencia") : data;
  const CLancamento e = fx.FazerLancamentoFX(
      data, ref, requireAmount(o.get("valor"), "--valor"), o.get("historico"), o.get("conta"),
      o.get("tipo"), o.get("centro"), o.has("parceiro") ? std::stoi(o.get("parceiro")) : 0,
      o.get("documento"));
  std::printf("Lançamento %d gravado em %s: %s. Saldo da conta %s: %s.\n", e.Id(),
              data.shortBr().c_str(), moneyBr(e.Valor()).c_str(), e.CodConta().c_str(),
              moneyBr(e.SaldoConta()).c_str());
  return 0;
}

int razao(const std::vector<std::string>& args) {
  const Options o = parseOptions(args, {});
  if (o.positional.size() != 1) {
    std::fprintf(stderr, "Uso: fluxora razao BANCO [--conta CONTA] [--de DATA] [--ate DATA]\n");
    return 2;
  }
  auto db = openForMaintenance(o.positional[0]);
  RegisterFilter f;
  f.conta = o.get("conta");
  if (o.has("de")) f.de = requireDate(o.get("de"), "--de");
  if (o.has("ate")) f.ate = requireDate(o.get("ate"), "--ate");
  printRegister(*db, f, stdout);
  return 0;
}

const RegisterCommand kLancar({"lancar", "BANCO --data --valor --conta --tipo --historico",
                               "grava um lançamento previsto", lancar});
const RegisterCommand kRazao({"razao", "BANCO [--conta C] [--de D] [--ate D]",
                              "mostra o razão com os saldos acumulados", razao});

}  // namespace
}  // namespace fluxora::cli

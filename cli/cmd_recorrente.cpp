// `fluxora recorrente`: a series of forecast entries, all of them or none. The work is in
// relatorios/recorrente.*; this reads the options.
#include <cstdio>

#include "commands.h"
#include "console.h"
#include "frame/session.h"
#include "relatorios/recorrente.h"

namespace fluxora::cli {
namespace {

using namespace relatorios;

int numero(const Options& o, const char* nome, long maximo = 31) {
  const std::string t = o.get(nome);
  char* fim = nullptr;
  const long v = std::strtol(t.c_str(), &fim, 10);
  if (t.empty() || *fim != '\0' || v < 1 || v > maximo)
    throw FluxoraError(5, std::string("Número inválido em --") + nome + ": '" + t + "'.");
  return static_cast<int>(v);
}

int recorrente(const std::vector<std::string>& args) {
  const Options o = parseOptions(args, {"ultimo-dia-util", "simular"});
  if (o.positional.size() != 1 || !o.has("de") || !o.has("ate") || !o.has("frequencia") ||
      !o.has("valor") || !o.has("conta") || !o.has("tipo") || !o.has("historico")) {
    std::fprintf(stderr,
                 "Uso: fluxora recorrente BANCO --de DATA --ate DATA --frequencia "
                 "mensal|quinzenal|semanal\n"
                 "       [--dia N | --dia-util N | --ultimo-dia-util] --valor VALOR --conta CONTA\n"
                 "       --tipo TIPO --historico TEXTO [--centro C] [--parceiro ID]\n"
                 "       [--documento DOC] [--simular]\n");
    return 2;
  }
  OpcoesRecorrente r;
  r.de = requireDate(o.get("de"), "--de");
  r.ate = requireDate(o.get("ate"), "--ate");
  const std::string f = o.get("frequencia");
  if (f == "mensal")
    r.frequencia = Frequencia::mensal;
  else if (f == "quinzenal")
    r.frequencia = Frequencia::quinzenal;
  else if (f == "semanal")
    r.frequencia = Frequencia::semanal;
  else
    throw FluxoraError(5,
                       "Frequência desconhecida: '" + f + "' (use mensal, quinzenal ou semanal).");
  if (o.has("dia")) r.dia = numero(o, "dia");
  if (o.has("dia-util")) r.diaUtil = numero(o, "dia-util");
  r.ultimoDiaUtil = o.has("ultimo-dia-util");
  r.valor = requireAmount(o.get("valor"), "--valor");
  r.historico = o.get("historico");
  r.conta = o.get("conta");
  r.tipo = o.get("tipo");
  r.centro = o.get("centro");
  r.documento = o.get("documento");
  r.parceiro = o.has("parceiro") ? numero(o, "parceiro", INT32_MAX) : 0;
  r.simular = o.has("simular");
  Fluxora fx;
  logInFromConsole(fx, o.positional[0]);
  const ResultadoSerie s = lancarSerie(fx, requireDatabase(FX_ERRO_NAO_INICIALIZADO), r);
  for (const Recusa& x : s.recusas)
    std::fprintf(stderr, "fluxora: lançamento de %s: %s (erro %d)\n",
                 s.datas[static_cast<size_t>(x.item - 1)].shortBr().c_str(), x.mensagem.c_str(),
                 x.numero);
  if (s.totalDeRecusas > 0) {
    std::fprintf(stderr, "Nada foi gravado.\n");
    return 1;
  }
  for (size_t i = 0; i < s.ids.size(); ++i) {
    if (s.gravado)
      std::printf("Lançamento %d gravado em %s: %s.\n", s.ids[i], s.datas[i].shortBr().c_str(),
                  moneyBr(r.valor).c_str());
    else
      std::printf("Lançamento conferido em %s: %s.\n", s.datas[i].shortBr().c_str(),
                  moneyBr(r.valor).c_str());
  }
  std::printf("%zu lançamentos %s.\n", s.ids.size(),
              s.gravado ? "gravados" : "conferidos, nada foi gravado (simulação)");
  return 0;
}

const RegisterCommand kRecorrente({"recorrente", "BANCO --de D --ate D --frequencia F ...",
                                   "grava uma série de lançamentos previstos", recorrente});

}  // namespace
}  // namespace fluxora::cli

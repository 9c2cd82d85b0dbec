#include "automacao.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "automacao/automation.h"
#include "estacao.h"
#include "frame/session.h"
#include "comum/json.h"
#include "razao.h"

namespace fluxora::bench {
namespace {

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double cronometrar(const std::function<void()>& f) {
  const double t0 = agora();
  f();
  return agora() - t0;
}

const char* const kLancamento =
    R"({"op":"FazerLancamentoFX","DataPrevisao":"2027-03-05","DataReferencia":"05/03/2027",)"
    R"("Valor":"-1234.5678","Historico":"Aluguel da sala \u00e9 \"centro\"","CodConta":"1.01.01",)"
    R"("CodRecDesp":"2.01","CodCentroDeCusto":"0101","IdParceiroComl":7,"Documento":"NF 123"})";
const char* const kConsulta =
    R"({"op":"AbrirRecordsetFX","SQL":"SELECT * FROM Lancamentos ORDER BY DataId LIMIT 1000"})";
const char* const kRecusa = R"({"op":"FazerLancamentoFX","Valor":"12.34567"})";

}  // namespace

void automacao(const std::string& dir, bool quick) {
  std::printf("\n## The automation round trip (one request line in, one response line out)\n\n");
  const Forma forma{2000, 100, 100};
  const std::string path = dir + "/automacao-2000.db";
  if (!std::filesystem::exists(path)) criarRazao(path, forma);
  Fluxora fx;
  automacao::AutomationContext ctx{fx, path};
  const std::string login = std::string(R"({"op":"InicializarFX","IdUsuario":")") + kLogin +
                            R"(","SenhaUsuario":")" + kSenha + R"("})";
  if (automacao::answer(ctx, login) != R"({"ok":true})") {
    std::fprintf(stderr, "automacao: login refused\n");
    std::exit(2);
  }
  const int amostras = quick ? 21 : 201;
  std::string erro;
  const std::string consulta = automacao::answer(ctx, kConsulta);
  const json::Value resposta = *json::parse(consulta, erro);

  struct Medida {
    const char* nome;
    std::function<double()> medir;
  };
  std::vector<Medida> medidas = {
      {"FazerLancamentoFX request (posting, history row, balances)",
       [&] {
         std::string r;
         const double t = cronometrar([&] { r = automacao::answer(ctx, kLancamento); });
         const json::Value v = *json::parse(r, erro);
         desfazerLancamento(requireDatabase(FX_ERRO_NAO_INICIALIZADO),
                            std::stoi(v.find("lancamento")->find("Id")->text()));
         return t;
       }},
      {"AbrirRecordsetFX request, 1,000 rows of every column",
       [&] { return cronometrar([&] { automacao::answer(ctx, kConsulta); }); }},
      {"refused request (an amount with five decimals)",
       [&] { return cronometrar([&] { automacao::answer(ctx, kRecusa); }); }},
      {"JSON alone: read and write the posting request",
       [&] {
         return cronometrar([&] {
                  for (int i = 0; i < 100; ++i) json::dump(*json::parse(kLancamento, erro));
                }) /
                100;
       }},
      {"JSON alone: write the 1,000-row response",
       [&] { return cronometrar([&] { json::dump(resposta); }); }},
      {"JSON alone: read the 1,000-row response",
       [&] { return cronometrar([&] { json::parse(consulta, erro); }); }},
  };
  std::vector<std::vector<double>> tempos(medidas.size());
  for (Medida& m : medidas) m.medir();  // warm-up
  for (int s = 0; s < amostras; ++s)
    for (size_t i = 0; i < medidas.size(); ++i) tempos[i].push_back(medidas[i].medir());
  std::printf("| request | median | samples |\n|---|---|---|\n");
  for (size_t i = 0; i < medidas.size(); ++i)
    std::printf("| %s | %.1f µs | %d |\n", medidas[i].nome, mediana(tempos[i]) * 1e6, amostras);
  std::printf("\nThe 1,000-row response is %zu bytes.\n", consulta.size());
}

}  // namespace fluxora::bench

#include "conciliacao/sugestoes.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

#include "conciliacao/comum.h"

namespace fluxora::conciliacao {

namespace {

// How much of a forecast's amount a fee the bank took may be: at most a tenth, and 100,00.
constexpr int64_t kTarifaMaxima = 10000;
constexpr int64_t kTarifaPorMil = 100;
// How many forecasts of other amounts a line proposes as paid in part or with a fee.
constexpr size_t kOutrosValores = 3;

// Points of each part of a proposal.
constexpr int32_t kPontosTotal = 60, kPontosSoma = 50, kPontosTarifa = 40, kPontosParcial = 20;
constexpr int32_t kPontosDoDia = 30, kPontosDoDocumento = 20, kPontosDoTexto = 10;

// Letters in upper case without accents, everything else a blank: "Pagto. Imobiliária" gives
// "PAGTO  IMOBILIARIA".
std::string dobrado(const std::string& s) {
  std::string r;
  for (char c : text::upper(text::withoutAccents(s)))
    r += (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : ' ';
  return r;
}

// The words worth comparing: three letters or more, not the small words of any description.
std::set<std::string> palavras(const std::string& s) {
  static const std::set<std::string> kVazias = {
      "DAS",    "DOS",       "PARA",    "COM",           "POR",         "PAG",     "PAGTO",
      "PGTO",   "PAGAMENTO", "REF",     "LTDA",          "EIRELI",      "CIA",     "TED",
      "DOC",    "PIX",       "TRANSF",  "TRANSFERENCIA", "RECEBIMENTO", "CREDITO", "DEBITO",
      "BOLETO", "TARIFA",    "ENVIADO", "RECEBIDO",      "CONTA"};
  std::set<std::string> r;
  const std::string d = dobrado(s);
  for (size_t i = 0; i < d.size();) {
    const size_t fim = std::min(d.find(' ', i), d.size());
    const std::string p = d.substr(i, fim - i);
    if (p.size() >= 3 && !kVazias.count(p) &&
        p.find_first_not_of("0123456789") != std::string::npos)
      r.insert(p);
    i = fim + 1;
  }
  return r;
}

// A document as compared: letters and digits only, leading zeros dropped ("NF 001001" and
// "nf1001" differ; "0001001" and "1001" are the same).
std::string documentoComparado(const std::string& s) {
  std::string r;
  for (char c : dobrado(s))
    if (c != ' ') r += c;
  const size_t z = r.find_first_not_of('0');
  return z == std::string::npos ? "" : r.substr(z);
}

struct Preparado {
  const Previsto* p;
  std::set<std::string> historico, parceiro;
  std::string documento;
};

struct Preparada {
  const Pendente* l;
  std::set<std::string> descricao;
  std::string documento, referencia, textoCorrido;  // textoCorrido: the description, no blanks
};

Preparada preparar(const Pendente& l) {
  Preparada r{&l, palavras(l.descricao), documentoComparado(l.documento),
              documentoComparado(l.referencia), documentoComparado(l.descricao)};
  return r;
}

std::string dias(int64_t n) {
  return std::to_string(n) + (n == 1 ? " dia" : " dias");
}

// The parts of a proposal: the day, the document and the texts.
class Pontuacao {
 public:
  Pontuacao(const Preparada& l, int32_t janela) : l_(l), janela_(janela) {}

  SugestaoDeConciliacao de(const std::vector<const Preparado*>& ps, const char* tipo,
                           int32_t pontos, std::string motivo) const {
    SugestaoDeConciliacao s;
    s.Tipo = tipo;
    s.Pontos = pontos;
    std::vector<std::string> partes{std::move(motivo)};
    dia(ps, s, partes);
    documento(ps, s, partes);
    textos(ps, s, partes);
    for (const Preparado* p : ps) s.Lancamentos.push_back(p->p->id);
    for (size_t i = 0; i < partes.size(); ++i) s.Motivo += (i ? "; " : "") + partes[i];
    return s;
  }

 private:
  void dia(const std::vector<const Preparado*>& ps, SugestaoDeConciliacao& s,
           std::vector<std::string>& partes) const {
    int64_t maior = 0, diferenca = 0;
    for (const Preparado* p : ps) {
      const int64_t n = l_.l->dia - p->p->dia;
      if (std::abs(n) >= maior) maior = std::abs(n), diferenca = n;
    }
    s.Pontos += static_cast<int32_t>(kPontosDoDia - kPontosDoDia * maior / (janela_ + 1));
    if (maior == 0)
      partes.push_back(ps.size() > 1 ? "todos no mesmo dia" : "mesmo dia");
    else if (ps.size() > 1)
      partes.push_back("até " + dias(maior) + " de diferença");
    else
      partes.push_back(dias(maior) + (diferenca > 0 ? " depois" : " antes"));
  }

  void documento(const std::vector<const Preparado*>& ps, SugestaoDeConciliacao& s,
                 std::vector<std::string>& partes) const {
    for (const Preparado* p : ps) {
      const std::string& d = p->documento;
      if (d.empty()) continue;
      if (d == l_.documento || d == l_.referencia) {
        s.Pontos += kPontosDoDocumento;
        partes.push_back("documento igual");
        return;
      }
      if (d.size() >= 3 && l_.textoCorrido.find(d) != std::string::npos) {
        s.Pontos += kPontosDoDocumento;
        partes.push_back("documento na descrição");
        return;
      }
    }
  }

  static std::string comum(const std::set<std::string>& a, const std::set<std::string>& b) {
    for (const std::string& p : a)
      if (b.count(p)) return p;
    return "";
  }

  void textos(const std::vector<const Preparado*>& ps, SugestaoDeConciliacao& s,
              std::vector<std::string>& partes) const {
    for (const Preparado* p : ps) {
      const std::string palavra = comum(p->historico, l_.descricao);
      if (palavra.empty()) continue;
      s.Pontos += kPontosDoTexto;
      partes.push_back("histórico parecido (" + palavra + ")");
      break;
    }
    for (const Preparado* p : ps) {
      if (comum(p->parceiro, l_.descricao).empty()) continue;
      s.Pontos += kPontosDoTexto;
      partes.push_back("parceiro " + p->p->parceiro + " na descrição");
      break;
    }
  }

  const Preparada& l_;
  int32_t janela_;
};

// The forecasts indexed by amount and by day.
class Indice {
 public:
  explicit Indice(const std::vector<Previsto>& previstos) {
    for (const Previsto& p : previstos)
      preparados_.push_back(
          {&p, palavras(p.historico), palavras(p.parceiro), documentoComparado(p.documento)});
    for (const Preparado& p : preparados_) porValor_.push_back(&p), porDia_.push_back(&p);
    std::sort(porValor_.begin(), porValor_.end(), [](const Preparado* a, const Preparado* b) {
      return std::tie(a->p->centavos, a->p->dia, a->p->id) <
             std::tie(b->p->centavos, b->p->dia, b->p->id);
    });
    std::sort(porDia_.begin(), porDia_.end(), [](const Preparado* a, const Preparado* b) {
      return std::tie(a->p->dia, a->p->id) < std::tie(b->p->dia, b->p->id);
    });
  }

  // The forecasts of amounts from `menor` to `maior` between the days `de` and `ate`.
  std::vector<const Preparado*> deValores(int64_t menor, int64_t maior, int64_t de,
                                          int64_t ate) const {
    auto a = std::lower_bound(porValor_.begin(), porValor_.end(), std::make_pair(menor, de),
                              [](const Preparado* p, std::pair<int64_t, int64_t> v) {
                                return std::make_pair(p->p->centavos, p->p->dia) < v;
                              });
    std::vector<const Preparado*> r;
    for (; a != porValor_.end() && (*a)->p->centavos <= maior; ++a)
      if ((*a)->p->dia >= de && (*a)->p->dia <= ate) r.push_back(*a);
    return r;
  }

  // The forecasts of the days `dia` - `janela` to `dia` + `janela`, the nearest to `dia` first
  // (then the lower Id), until `f` answers false.
  template <class F>
  void aPartirDe(int64_t dia, int64_t janela, F&& f) const {
    std::vector<const Preparado*> doPasso;
    for (int64_t k = 0; k <= janela; ++k) {
      doPasso.clear();
      for (int64_t d : {dia - k, dia + k}) {
        auto [a, b] = std::equal_range(porDia_.begin(), porDia_.end(), d, PorDia{});
        doPasso.insert(doPasso.end(), a, b);
        if (k == 0) break;
      }
      std::sort(doPasso.begin(), doPasso.end(),
                [](const Preparado* x, const Preparado* y) { return x->p->id < y->p->id; });
      for (const Preparado* p : doPasso)
        if (!f(p)) return;
    }
  }

 private:
  struct PorDia {
    bool operator()(const Preparado* p, int64_t d) const { return p->p->dia < d; }
    bool operator()(int64_t d, const Preparado* p) const { return d < p->p->dia; }
  };

  std::vector<Preparado> preparados_;
  std::vector<const Preparado*> porValor_, porDia_;
};

// A transfer's half is settled only in full and on its own day.
bool podeSerBaixado(const Preparado* p, const Pendente& l) {
  return !p->p->transferencia || p->p->dia == l.dia;
}

struct Candidatos {
  std::vector<const Preparado*> exatos;
  std::vector<std::vector<const Preparado*>> somas;
  bool somasCompletas = true;  // every forecast that could be a part was searched
  std::vector<const Preparado*> parciais, tarifas;
};

// The nearest by day first, then the lower Id.
void pelaDistancia(std::vector<const Preparado*>& v, const Pendente& l, size_t quantos) {
  auto distancia = [&](const Preparado* p) {
    return std::make_pair(std::abs(l.dia - p->p->dia), p->p->id);
  };
  std::sort(v.begin(), v.end(),
            [&](const Preparado* a, const Preparado* b) { return distancia(a) < distancia(b); });
  if (v.size() > quantos) v.resize(quantos);
}

// Every set of 2 to 4 of `partes` (all of the line's sign, each smaller) adding up to `alvo`.
void procurarSomas(const std::vector<const Preparado*>& partes, int64_t alvo, size_t de,
                   std::vector<const Preparado*>& atual, int64_t soma,
                   std::vector<std::vector<const Preparado*>>& achadas) {
  if (atual.size() >= 2 && soma == alvo) {
    achadas.push_back(atual);
    return;
  }
  if (atual.size() == kMaximoDeParcelas) return;
  for (size_t i = de; i < partes.size(); ++i) {
    const int64_t nova = soma + partes[i]->p->centavos;
    // The parts are in order of magnitude: once one passes the target, the rest do too.
    if (std::abs(nova) > std::abs(alvo)) break;
    atual.push_back(partes[i]);
    procurarSomas(partes, alvo, i + 1, atual, nova, achadas);
    atual.pop_back();
  }
}

bool mesmoSinal(int64_t a, int64_t b) {
  return (a < 0) == (b < 0);
}

// The line's candidates, each kind by look-ups: of its amount and of the amounts a fee would
// leave in the forecasts by amount; the parts of a sum and the forecasts it pays in part in
// those by day, from the line's day outwards, until enough are found.
Candidatos candidatos(const Indice& ind, const Pendente& l, int32_t janela) {
  Candidatos c;
  const int64_t de = l.dia - janela, ate = l.dia + janela;
  for (const Preparado* p : ind.deValores(l.centavos, l.centavos, de, ate))
    if (podeSerBaixado(p, l)) c.exatos.push_back(p);
  if (l.centavos == 0) return c;
  // A fee the bank took leaves the line below the forecast: the forecast's amount is above it.
  for (const Preparado* p : ind.deValores(l.centavos + 1, l.centavos + kTarifaMaxima, de, ate)) {
    const int64_t v = p->p->centavos, tarifa = v - l.centavos;
    if (podeSerBaixado(p, l) && mesmoSinal(v, l.centavos) && v != 0 &&
        tarifa * 1000 <= std::abs(v) * kTarifaPorMil)
      c.tarifas.push_back(p);
  }
  pelaDistancia(c.tarifas, l, kOutrosValores);
  std::vector<const Preparado*> partes;
  ind.aPartirDe(l.dia, janela, [&](const Preparado* p) {
    const int64_t v = p->p->centavos;
    if (podeSerBaixado(p, l) && v != 0 && mesmoSinal(v, l.centavos)) {
      if (std::abs(v) < std::abs(l.centavos)) partes.push_back(p);
      if (std::abs(v) > std::abs(l.centavos) && !p->p->transferencia &&
          c.parciais.size() < kOutrosValores)
        c.parciais.push_back(p);
    }
    return c.parciais.size() < kOutrosValores || partes.size() <= kParcelasProcuradas;
  });
  c.somasCompletas = partes.size() <= kParcelasProcuradas;
  if (!c.somasCompletas) partes.resize(kParcelasProcuradas);
  std::sort(partes.begin(), partes.end(), [](const Preparado* a, const Preparado* b) {
    return std::abs(a->p->centavos) < std::abs(b->p->centavos);
  });
  std::vector<const Preparado*> atual;
  procurarSomas(partes, l.centavos, 0, atual, 0, c.somas);
  return c;
}

}  // namespace

std::vector<Casamento> casar(const std::vector<Previsto>& previstos,
                             const std::vector<Pendente>& linhas, int32_t janela) {
  const Indice ind(previstos);
  std::vector<Candidatos> porLinha;
  // How many lines take each forecast for their amount, or (a line with none of its amount)
  // for a part of a sum.
  std::map<int32_t, int> disputas;
  for (const Pendente& l : linhas) {
    porLinha.push_back(candidatos(ind, l, janela));
    const Candidatos& c = porLinha.back();
    std::set<int32_t> tomados;
    for (const Preparado* p : c.exatos) tomados.insert(p->p->id);
    if (c.exatos.empty())
      for (const auto& soma : c.somas)
        for (const Preparado* p : soma) tomados.insert(p->p->id);
    for (int32_t id : tomados) ++disputas[id];
  }
  auto soDestaLinha = [&](const std::vector<const Preparado*>& ps) {
    return std::all_of(ps.begin(), ps.end(),
                       [&](const Preparado* p) { return disputas[p->p->id] == 1; });
  };

  std::vector<Casamento> r;
  for (size_t i = 0; i < linhas.size(); ++i) {
    const Pendente& l = linhas[i];
    const Candidatos& c = porLinha[i];
    const Preparada prep = preparar(l);
    const Pontuacao pontuacao(prep, janela);
    Casamento m;
    std::vector<SugestaoDeConciliacao> todas;
    for (const Preparado* p : c.exatos)
      todas.push_back(pontuacao.de({p}, "total", kPontosTotal, "mesmo valor"));
    for (const auto& soma : c.somas)
      todas.push_back(
          pontuacao.de(soma, "soma", kPontosSoma,
                       "soma de " + std::to_string(soma.size()) + " lançamentos igual ao valor"));
    for (const Preparado* p : c.parciais)
      todas.push_back(pontuacao.de({p}, "parcial", kPontosParcial,
                                   "paga parte do valor (" +
                                       valor(Currency::fromCents(l.centavos)) + " de " +
                                       valor(Currency::fromCents(p->p->centavos)) + ")"));
    for (const Preparado* p : c.tarifas)
      todas.push_back(pontuacao.de({p}, "tarifa", kPontosTarifa,
                                   "diferença de " +
                                       valor(Currency::fromCents(l.centavos - p->p->centavos)) +
                                       " tomada como tarifa"));
    if (c.exatos.size() == 1 && soDestaLinha(c.exatos)) m.certa = todas.front();
    if (c.exatos.empty() && c.somasCompletas && c.somas.size() == 1 && soDestaLinha(c.somas[0]))
      m.certa = todas.front();
    std::stable_sort(todas.begin(), todas.end(),
                     [](const SugestaoDeConciliacao& a, const SugestaoDeConciliacao& b) {
                       return a.Pontos > b.Pontos;
                     });
    if (todas.size() > kSugestoes) todas.resize(kSugestoes);
    m.sugestoes = std::move(todas);
    r.push_back(std::move(m));
  }
  return r;
}

}  // namespace fluxora::conciliacao

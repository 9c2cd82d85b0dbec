// Golden cases of the host tool: each file under golden/ is a scenario of commands run as a
// person would, on real database files, with the exact standard output, standard error,
// terminal transcript and exit status each command must give. The format:
//
//   # a comment
//   @banco modelo | nenhum   first, if at all: {banco} starts as a copy of a prepared ledger
//                            (the sample master data and the user teste, password
//                            senha-de-teste; the default), or absent
//   @env NOME=valor -NOME    sets or removes variables for the steps that follow
//   @terminal entrada saida  the steps that follow run at a terminal with their standard input,
//                            output or both on it (what they write there is then "%" lines);
//                            "@terminal" alone ends that
//   @arquivo CAMINHO         writes a file: its lines follow as "> " lines (none: empty)
//   @guarda CAMINHO          remembers the bytes of a file ...
//   @inalterado CAMINHO      ... and requires them unchanged
//   @sql COMANDO             runs SQL on {banco}; the rows of a query follow as "> a|b|NULL"
//   $ fluxora ARGUMENTOS     runs the tool (words split as a shell would, with '' and "")
//   < linha                  a line of its standard input
//   ~ linha                  a line typed at its terminal (the step then runs at one)
//   > linha                  a line of standard output
//   ! linha                  a line of standard error
//   % linha                  a line of the terminal transcript
//   ? N                      the exit status, ending the step
//
// {banco} and {dir} (the scenario's folder) are replaced in commands and in outputs, and
// "fluxora {versao}" stands for the tool's version line (the build's version), and "^[" for the
// escape character that begins a terminal's colour codes. With
// FLUXORA_GOLDEN=atualizar in the environment the files are rewritten with what the tool gave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "fluxora/version.h"
#include "frame/engine.h"
#include "support/ledger_fixture.h"
#include "support/tool.h"

namespace fluxora::testing {
namespace {

namespace fs = std::filesystem;

fs::path pastaDosCasos() {
  return fs::path(__FILE__).parent_path() / "golden";
}

std::vector<std::string> arquivosDeCasos() {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(pastaDosCasos()))
    if (e.path().extension() == ".casos") v.push_back(e.path().stem().string());
  std::sort(v.begin(), v.end());
  return v;
}

std::string lerArquivo(const std::string& caminho) {
  std::ifstream in(caminho, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> linhasDe(const std::string& texto) {
  std::vector<std::string> v;
  size_t i = 0;
  while (i < texto.size()) {
    const size_t f = texto.find('\n', i);
    if (f == std::string::npos) {
      v.push_back(texto.substr(i) + " (sem fim de linha)");
      break;
    }
    v.push_back(texto.substr(i, f - i));
    i = f + 1;
  }
  return v;
}

void substituir(std::string& s, const std::string& de, const std::string& para) {
  for (size_t p = 0; !de.empty() && (p = s.find(de, p)) != std::string::npos; p += para.size())
    s.replace(p, de.size(), para);
}

// The words of a command line, split as a shell splits them: blanks separate, '...' and "..."
// quote, a backslash outside single quotes takes the next character as it is.
std::vector<std::string> palavras(const std::string& linha) {
  std::vector<std::string> v;
  std::string atual;
  bool tem = false;
  char aspa = 0;
  for (size_t i = 0; i < linha.size(); ++i) {
    const char c = linha[i];
    if (aspa) {
      if (c == aspa) {
        aspa = 0;
      } else if (c == '\\' && aspa == '"' && i + 1 < linha.size()) {
        atual += linha[++i];
      } else {
        atual += c;
      }
    } else if (c == '\'' || c == '"') {
      aspa = c;
      tem = true;
    } else if (c == '\\' && i + 1 < linha.size()) {
      atual += linha[++i];
      tem = true;
    } else if (c == ' ') {
      if (tem) v.push_back(atual);
      atual.clear();
      tem = false;
    } else {
      atual += c;
      tem = true;
    }
  }
  if (tem) v.push_back(atual);
  return v;
}

// One step of a scenario: a directive or a run of the tool, with what it must give.
struct Passo {
  std::string diretiva;  // "$", "@env", "@sql"...
  std::string argumento;
  int linhaNoArquivo = 0;
  std::vector<std::string> entrada, digitado;
  std::vector<std::string> saida, erro, terminal;
  int status = 0;
};

struct Cenario {
  std::vector<std::string> cabecalho;  // comments and blank lines before each step, kept
  std::vector<std::vector<std::string>> antes;
  std::vector<Passo> passos;
  std::vector<std::string> fim;
};

Cenario lerCenario(const std::string& texto) {
  Cenario c;
  std::vector<std::string> soltas;
  int n = 0;
  for (const std::string& l : linhasDe(texto)) {
    ++n;
    const std::string marca = l.substr(0, 1);
    std::string resto = l.size() > 2 ? l.substr(2) : "";
    if (marca == "%")
      while (!resto.empty() && resto.back() == ' ') resto.pop_back();
    if (l.empty() || marca == "#") {
      soltas.push_back(l);
      continue;
    }
    if (marca == "$" || marca == "@") {
      Passo p;
      p.linhaNoArquivo = n;
      if (marca == "$") {
        p.diretiva = "$";
        p.argumento = resto;
      } else {
        const size_t espaco = l.find(' ');
        p.diretiva = l.substr(0, espaco);
        p.argumento = espaco == std::string::npos ? "" : l.substr(espaco + 1);
      }
      c.antes.push_back(soltas);
      soltas.clear();
      c.passos.push_back(p);
      continue;
    }
    if (c.passos.empty()) throw std::runtime_error("linha " + std::to_string(n) + " fora de passo");
    Passo& p = c.passos.back();
    if (marca == "<")
      p.entrada.push_back(resto);
    else if (marca == "~")
      p.digitado.push_back(resto);
    else if (marca == ">")
      p.saida.push_back(resto);
    else if (marca == "!")
      p.erro.push_back(resto);
    else if (marca == "%")
      p.terminal.push_back(resto);
    else if (marca == "?")
      p.status = std::stoi(resto);
    else
      throw std::runtime_error("linha " + std::to_string(n) + " sem marca conhecida: " + l);
  }
  c.fim = soltas;
  return c;
}

std::string escreverCenario(const Cenario& c) {
  std::string s;
  auto linhas = [&](char marca, const std::vector<std::string>& v) {
    for (const auto& l : v) s += std::string(1, marca) + (l.empty() ? "" : " " + l) + "\n";
  };
  for (size_t i = 0; i < c.passos.size(); ++i) {
    for (const auto& l : c.antes[i]) s += l + "\n";
    const Passo& p = c.passos[i];
    s += (p.diretiva == "$" ? "$ " : p.diretiva + (p.argumento.empty() ? "" : " ")) + p.argumento +
         "\n";
    linhas('<', p.entrada);
    linhas('~', p.digitado);
    linhas('>', p.saida);
    linhas('!', p.erro);
    linhas('%', p.terminal);
    if (p.diretiva == "$") s += "? " + std::to_string(p.status) + "\n";
  }
  for (const auto& l : c.fim) s += l + "\n";
  return s;
}

std::string juntar(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += l + "\n";
  return s;
}

// The prepared ledger every scenario starts from, made once per test process.
const std::string& modelo() {
  static TempDir pasta;
  static const std::string caminho = [] {
    const std::string p = pasta.file("modelo.db");
    createLedger(p);
    return p;
  }();
  return caminho;
}

std::vector<std::string> linhasDoSql(const std::string& caminho, const std::string& sql) {
  auto db = openLedger(caminho);
  std::vector<std::string> v;
  if (sql.rfind("SELECT", 0) != 0) {
    db->execute(engine::Sql(sql));
    return v;
  }
  auto cur = db->open(engine::Sql(sql));
  while (cur->next()) {
    std::string l;
    for (int i = 0; i < cur->columnCount(); ++i)
      l += (i ? "|" : "") + (cur->isNull(i) ? std::string("NULL") : cur->text(i));
    v.push_back(l);
  }
  return v;
}

class Golden : public ::testing::TestWithParam<std::string> {
 protected:
  std::string troca(std::string s) const {
    substituir(s, "{banco}", banco_);
    substituir(s, "{dir}", dir_.path());
    return s;
  }
  // The tool's output as the case file writes it.
  std::vector<std::string> normalizado(std::string s) const {
    substituir(s, "\r\n", "\n");
    substituir(s, banco_, "{banco}");
    substituir(s, dir_.path(), "{dir}");
    substituir(s, "fluxora " FLUXORA_VERSION_STRING "\n", "fluxora {versao}\n");
    substituir(s, "\x1b", "^[");
    std::vector<std::string> v = linhasDe(s);
    for (std::string& l : v)  // a prompt's blank at the end is kept by no editor
      while (!l.empty() && l.back() == ' ') l.pop_back();
    return v;
  }

  void executar(Passo& p, std::vector<std::string>& env,
                std::map<std::string, std::string>& guardados) {
    if (p.diretiva == "@terminal") {
      const std::vector<std::string> w = palavras(p.argumento);
      entradaNoTerminal_ = std::count(w.begin(), w.end(), "entrada") > 0;
      saidaNoTerminal_ = std::count(w.begin(), w.end(), "saida") > 0;
      return;
    }
    const std::string arg = troca(p.argumento);
    if (p.diretiva == "@banco") {
      EXPECT_TRUE(arg == "nenhum" || arg == "modelo") << "linha " << p.linhaNoArquivo;
    } else if (p.diretiva == "@env") {
      for (const std::string& w : palavras(arg)) env.push_back(w[0] == '-' ? w.substr(1) : w);
    } else if (p.diretiva == "@arquivo") {
      std::ofstream(arg, std::ios::binary) << juntar(p.saida);
    } else if (p.diretiva == "@guarda") {
      guardados[arg] = lerArquivo(arg);
    } else if (p.diretiva == "@inalterado") {
      EXPECT_TRUE(guardados.count(arg)) << "linha " << p.linhaNoArquivo << ": nada guardado";
      EXPECT_EQ(lerArquivo(arg), guardados[arg])
          << "linha " << p.linhaNoArquivo << ": " << arg << " mudou";
    } else if (p.diretiva == "@sql") {
      conferir(p, p.saida, linhasDoSql(banco_, arg), "linhas do SQL");
    } else if (p.diretiva == "$") {
      rodar(p, env);
    } else {
      ADD_FAILURE() << "linha " << p.linhaNoArquivo << ": diretiva desconhecida " << p.diretiva;
    }
  }

  void rodar(Passo& p, const std::vector<std::string>& env) {
    std::vector<std::string> w = palavras(p.argumento);
    ASSERT_FALSE(w.empty() || w[0] != "fluxora")
        << "linha " << p.linhaNoArquivo << ": um passo começa por fluxora";
    ToolRun run;
    for (size_t i = 1; i < w.size(); ++i) run.args.push_back(troca(w[i]));
    run.input = juntar(p.entrada);
    run.env = env;
    run.typed = p.digitado;
    run.inputAtTerminal = entradaNoTerminal_;
    run.outputAtTerminal = saidaNoTerminal_;
    run.cwd = dir_.path();
    const ToolResult r = runTool(run);
    conferir(p, p.saida, normalizado(r.out), "saída padrão");
    conferir(p, p.erro, normalizado(r.err), "saída de erro");
    conferir(p, p.terminal, normalizado(r.terminal), "terminal");
    if (atualizar_) p.status = r.exitCode;
    EXPECT_EQ(r.exitCode, p.status) << "linha " << p.linhaNoArquivo << ": $ " << p.argumento;
  }

  void conferir(const Passo& p, std::vector<std::string>& esperado,
                const std::vector<std::string>& obtido, const char* oQue) {
    if (atualizar_) {
      esperado = obtido;
      return;
    }
    EXPECT_EQ(juntar(obtido), juntar(esperado))
        << "linha " << p.linhaNoArquivo << ", " << oQue << ": " << p.diretiva << " " << p.argumento;
  }

  TempDir dir_;
  std::string banco_ = dir_.file("razao.db");
  bool entradaNoTerminal_ = false, saidaNoTerminal_ = false;
  const bool atualizar_ = [] {
    const char* v = std::getenv("FLUXORA_GOLDEN");
    return v && std::string(v) == "atualizar";
  }();
};

TEST_P(Golden, ToolGivesTheExpectedOutputs) {
  const fs::path arquivo = pastaDosCasos() / (GetParam() + ".casos");
  Cenario c = lerCenario(lerArquivo(arquivo.string()));
  const bool semBanco = !c.passos.empty() && c.passos.front().diretiva == "@banco" &&
                        c.passos.front().argumento == "nenhum";
  if (!semBanco) fs::copy_file(modelo(), banco_);
  // The scenario sets the credentials it uses; none comes from the test's own environment.
  std::vector<std::string> env = {"FLUXORA_USUARIO", "FLUXORA_SENHA"};
  std::map<std::string, std::string> guardados;
  for (Passo& p : c.passos) executar(p, env, guardados);
  if (atualizar_) std::ofstream(arquivo, std::ios::binary) << escreverCenario(c);
}

INSTANTIATE_TEST_SUITE_P(Casos, Golden, ::testing::ValuesIn(arquivosDeCasos()),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                           std::string n = p.param;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
}  // namespace fluxora::testing

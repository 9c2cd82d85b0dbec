/*
 * Turns a command line into the run of one registered command and an exit status. Commands enter a
 * registry through registrarComando, which must happen before runCommand, because the Ferramenta
 * it builds copies the registry in its constructor. Ferramenta declares the commands on a CLI11
 * App, parses, and hands the chosen one to executar, which maps its exceptions to messages and a
 * status. The declarar helpers bind options to members of the command objects, so parsing itself
 * fills them in or raises UsoIncorreto. Message box texts gather in a list that belongs to the run
 * and that esquecerUltimaMensagem reaches through a thread-local pointer.
 */
#include "comum/commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <vector>

#include "comum/entrada.h"
#include "comum/falhas.h"
#include "fluxora/host.h"
#include "fluxora/version.h"
#include "interno/texto.h"

namespace fluxora::comum {

namespace {

const std::string kVersao = std::string("fluxora ") + Versao();

// The switch has no default, so a compiler can warn when a new Grupo lacks a title. The empty
// string after it serves a value outside the enumerators; CLI11 leaves a subcommand with an empty
// group out of the help.
const char* nomeDoGrupo(Grupo g) {
  switch (g) {
    case Grupo::Cadastros:
      return "Cadastros";
    case Grupo::Lancamentos:
      return "Lançamentos";
    case Grupo::Consultas:
      return "Consultas";
    case Grupo::Automacao:
      return "Automação e demonstração";
  }
  return "";
}

// Holds a factory rather than an instance, so a command object is built only when a Ferramenta is
// constructed, not when the command registers.
struct Registro {
  DescricaoDeComando descricao;
  std::function<std::unique_ptr<Comando>()> criar;
};

// The vector is a function-local static so that it exists on first use. Registration runs from
// static objects in other source files, whose initialisation order relative to this one is not
// defined; a plain global could be used before it was constructed.
std::vector<Registro>& registros() {
  static std::vector<Registro> r;
  return r;
}

// The help in Portuguese: CLI11's layout with the tool's labels, descriptions wrapped at the
// width of a terminal; a required option is marked, an argument shows its name alone.
class FormatoDaAjuda : public CLI::Formatter {
 public:
  FormatoDaAjuda() {
    label("Usage", "Uso");
    label("OPTIONS", "OPÇÕES");
    label("Positionals", "Argumentos");
    label("SUBCOMMAND", "COMANDO");
    label("SUBCOMMANDS", "COMANDO");
    column_width(kColuna);
  }
  std::string make_description(const CLI::App* app) const override {
    const std::string d = app->get_description();
    return d.empty() ? "" : d + "\n\n";
  }
  std::string make_option(const CLI::Option* opt, bool positional) const override {
    return linha(make_option_name(opt, positional) + make_option_opts(opt), make_option_desc(opt));
  }
  std::string make_subcommand(const CLI::App* sub) const override {
    return linha(sub->get_display_name(true), sub->get_description());
  }
  std::string make_option_opts(const CLI::Option* opt) const override {
    // An argument returns before the required mark, so it shows its bare name even when it is
    // required, as BANCO is.
    if (opt->get_positional()) return "";
    std::string s;
    // A flag has type size 0 in CLI11, so it gets no value name.
    if (opt->get_type_size() != 0 && !opt->get_type_name().empty()) s += " " + opt->get_type_name();
    if (opt->get_required()) s += " (exigida)";
    return s;
  }

 private:
  static constexpr size_t kColuna = 36;
  static constexpr size_t kLargura = 100;

  // "  NAME    description", the description wrapped under itself; a name too wide for its
  // column leaves the description to the next line.
  static std::string linha(const std::string& nome, const std::string& descricao) {
    std::string s = "  " + nome;
    size_t usado = 2 + text::length(nome);
    // A name of 34 already reaches column 36 with its two leading spaces, leaving no gap before
    // the description; a longer one would make the unsigned kColuna - usado wrap. Breaking the
    // line and resetting usado to 0 gives the full 36 spaces of padding, while a name of 33 stays
    // on the line with one space.
    if (usado >= kColuna) {
      s += "\n";
      usado = 0;
    }
    s += std::string(kColuna - usado, ' ');
    usado = kColuna;
    // Reading word by word collapses runs of blanks and line breaks in the description. A word may
    // end exactly at column 100, and one wider than the 64 columns available is written whole,
    // because the first word of a line skips the width test.
    std::istringstream palavras(descricao);
    bool primeira = true;
    for (std::string p; palavras >> p;) {
      if (!primeira && usado + 1 + text::length(p) > kLargura) {
        s += "\n" + std::string(kColuna, ' ');
        usado = kColuna;
        primeira = true;
      }
      if (!primeira) {
        s += " ";
        ++usado;
      }
      s += p;
      usado += text::length(p);
      primeira = false;
    }
    return s + "\n";
  }
};

constexpr const char* kRodape =
    "Credenciais: o usuário vem de FLUXORA_USUARIO e a senha de FLUXORA_SENHA; sem elas, são\n"
    "pedidos no terminal (a senha sem eco). Senha do banco de dados: FLUXORA_DB_PASSWORD ou\n"
    "FLUXORA_DB_PASSWORD_FILE. Valores como 1.234,56 (o ponto só separa milhares); datas como\n"
    "05/03/2027 ou 2027-03-05. A ajuda de um comando: fluxora COMANDO --help ou fluxora ajuda\n"
    "COMANDO.";

// Levenshtein distance, for "did you mean" on a mistyped option or command.
size_t distancia(const std::string& a, const std::string& b) {
  // One row is enough: before row i is computed, linha[j] is the distance between the first i-1
  // bytes of `a` and the first j bytes of `b`. Bytes are compared, not letters, so in UTF-8 "ç"
  // typed for "c" costs two edits.
  std::vector<size_t> linha(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) linha[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = linha[0];
    linha[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // The old value is saved before it is overwritten, because the next column needs it as its
      // diagonal.
      const size_t acima = linha[j];
      linha[j] = std::min({linha[j] + 1, linha[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = acima;
    }
  }
  return linha[b.size()];
}

// The known name closest to what was typed, fewer than `limite` edits away.
std::string sugestao(const std::string& digitado, const std::vector<std::string>& conhecidos,
                     size_t limite = 3) {
  std::string melhor;
  // The comparison below is strict, so the default limit of 3 accepts at most two edits, and among
  // equally close names the first one wins.
  size_t menor = limite;
  for (const auto& c : conhecidos) {
    const size_t d = distancia(digitado, c);
    if (d < menor) {
      menor = d;
      melhor = c;
    }
  }
  // Empty when nothing is close enough, so callers can append the result without testing it.
  return melhor.empty() ? "" : " (quis dizer " + melhor + "?)";
}

size_t prefixoComum(const std::string& a, const std::string& b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

// "Did you mean" for a command: those that share the longest beginning with what was typed
// (four letters at least: "lancamento" is lancar, "transf" transferir or transferencias),
// otherwise the closest name within a third of the typed length.
std::string sugestaoDeComando(const std::string& digitado, const std::vector<std::string>& nomes) {
  std::vector<std::string> melhores;
  size_t maior = 3;
  for (const auto& n : nomes) {
    const size_t p = prefixoComum(digitado, n);
    // A longer shared beginning discards the candidates gathered so far, and an equal one joins
    // them. "transf" shares six letters with both transferir and transferencias, so the two are
    // offered together.
    if (p > maior) melhores.clear(), maior = p;
    if (p == maior) melhores.push_back(n);
  }
  // The limit grows with what was typed: nine letters give 9 / 3 + 1 = 4, so up to three edits,
  // while four letters give 2, raised to 3, so up to two edits.
  if (melhores.empty())
    return sugestao(digitado, nomes, std::max<size_t>(3, digitado.size() / 3 + 1));
  std::string lista;
  for (size_t i = 0; i < melhores.size(); ++i)
    lista += (i == 0 ? "" : i + 1 == melhores.size() ? " ou " : ", ") + melhores[i];
  return " (quis dizer " + lista + "?)";
}

// CLI11 keeps long names without their dashes; they are put back so that the distance is measured
// against the text as typed.
std::vector<std::string> opcoesLongas(const CLI::App& app) {
  std::vector<std::string> nomes;
  for (const CLI::Option* o : app.get_options())
    for (const auto& l : o->get_lnames()) nomes.push_back("--" + l);
  return nomes;
}

// Returns an empty string when the marker is absent, which traduzir relies on to tell a missing
// command from a missing option or argument.
std::string antesDe(const std::string& texto, const std::string& marca) {
  const size_t p = texto.find(marca);
  return p == std::string::npos ? "" : texto.substr(0, p);
}

// An option's name as typed: CLI11 names some options without their dashes.
std::string comTracos(const std::string& nome) {
  return nome.empty() || nome[0] == '-' ? nome : "--" + nome;
}

// A CLI11 parse failure in Portuguese. What the command could not place (an unknown option, an
// argument too many) is told first, whatever else went wrong.
std::string traduzir(const CLI::ParseError& e, const CLI::App& app) {
  const std::vector<std::string> sobras = app.remaining();
  for (const auto& s : sobras) {
    // A lone "-" counts as an argument, not as an option. The value after "=" is cut off first, so
    // "--valr=10" is compared with the known names as "--valr"; short options get no suggestion.
    if (s.size() > 1 && s[0] == '-') {
      const std::string nome = s.substr(0, s.find('='));
      const bool longa = nome.rfind("--", 0) == 0;
      return "opção desconhecida: " + nome + (longa ? sugestao(nome, opcoesLongas(app)) : "");
    }
  }
  if (!sobras.empty()) return "argumento a mais: '" + sobras.front() + "'";
  // From here on the failure is recognised by the English wording of CLI11's messages: "--conta is
  // required" becomes "falta a opção --conta", and "BANCO is required" becomes "falta o argumento
  // BANCO". If a CLI11 upgrade rewords a message, its case stops matching, so check these
  // fragments when changing the library version.
  const std::string t = e.what();
  if (dynamic_cast<const CLI::RequiredError*>(&e)) {
    const std::string nome = antesDe(t, " is required");
    if (nome.empty()) return "falta o COMANDO";
    return nome[0] == '-' ? "falta a opção " + nome : "falta o argumento " + nome;
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
    if (t.find(" required but received ") != std::string::npos)
      return "a opção " + t.substr(0, t.find(':')) + " foi informada mais de uma vez";
    if (t.find(" missing") != std::string::npos)
      return "a opção " + t.substr(0, t.find(':')) + " precisa de um valor";
    if (t.find("disallowed flag override") != std::string::npos)
      return "a opção " + comTracos(antesDe(t, " was given")) + " não leva valor";
  }
  if (dynamic_cast<const CLI::ConversionError*>(&e) &&
      t.find("too many inputs for a flag") != std::string::npos)
    return "a opção " + t.substr(0, t.find(':')) + " não leva valor";
  return "linha de comando inválida (" + t + ")";
}

// A null `sub` stands for the tool itself, for failures that occur before a command is chosen.
std::string nomeCompleto(const CLI::App* sub) {
  return sub ? "fluxora " + sub->get_name() : "fluxora";
}

int usoIncorreto(const CLI::App* sub, const std::string& mensagem) {
  std::fprintf(stderr, "%s: %s (veja %s --help)\n", nomeCompleto(sub).c_str(), mensagem.c_str(),
               nomeCompleto(sub).c_str());
  return kSaidaUsoIncorreto;
}

// Unlike usoIncorreto, this does not point to the help, since the command line was understood and
// only the work was refused.
int recusa(const CLI::App* sub, const std::string& mensagem) {
  std::fprintf(stderr, "%s: %s\n", nomeCompleto(sub).c_str(), mensagem.c_str());
  return kSaidaRecusa;
}

// The messages the library showed in its message box during the command, as it showed them.
void escreverMensagens(const std::vector<std::string>& mensagens) {
  for (const auto& m : mensagens) std::fprintf(stderr, "%s\n", m.c_str());
}

// The messages of the command running on this thread.
thread_local std::vector<std::string>* mensagensDoComando = nullptr;

// Runs the chosen command: the library's message boxes are kept and written before the failure
// they explain (or as they are, when the command still succeeded).
int executar(const CLI::App* sub, Comando& comando) {
  std::vector<std::string> mensagens;
  mensagensDoComando = &mensagens;
  // Clears the thread's pointer on every way out of the function, exceptions included. Being
  // declared after `mensagens`, it is destroyed first, so the pointer never refers to a vector
  // that is already gone.
  struct Fim {
    ~Fim() { mensagensDoComando = nullptr; }
  } fim;
  HostCallbacks callbacks;
  // Nothing is displayed: the prompt is stored and the box is answered with 1 at once, so the
  // command does not wait for a person.
  callbacks.messageBox = [&](const std::string& prompt, int, const std::string&) {
    mensagens.push_back(prompt);
    return 1;
  };
  SetHostCallbacks(callbacks);
  try {
    const int status = comando.executar();
    escreverMensagens(mensagens);
    return status;
  } catch (const UsoIncorreto& u) {
    return usoIncorreto(sub, u.what());
  } catch (const Recusa& r) {
    escreverMensagens(mensagens);
    return recusa(sub, r.what());
  } catch (const FluxoraError& e) {
    escreverMensagens(mensagens);
    return recusa(sub, linhaDeFalha(e));
  } catch (const std::exception& e) {
    escreverMensagens(mensagens);
    return recusa(sub, std::string("erro interno: ") + e.what());
  }
}

// `ajuda` and its alias are tested by name because Ferramenta adds them itself and they are not in
// the registry.
bool comandoConhecido(const std::string& nome) {
  if (nome == "ajuda" || nome == "help") return true;
  for (const Registro& r : registros())
    if (nome == r.descricao.nome) return true;
  return false;
}

// Used only for suggestions, so the alias "help" is left out and "ajuda" alone is offered.
std::vector<std::string> nomesDosComandos() {
  std::vector<std::string> nomes = {"ajuda"};
  for (const Registro& r : registros()) nomes.push_back(r.descricao.nome);
  return nomes;
}

// Whether a text has the form of an option: "--valor", "--formato=csv".
bool formaDeOpcao(const std::string& t) {
  const std::string nome = t.substr(0, t.find('='));
  // The size test comes first so that nome[2] exists. A negative amount such as "-10,00" has a
  // single dash and passes as a value, as does text with a space or a digit in its name part. The
  // casts matter because isalpha is undefined for negative char values, which accented bytes can
  // be.
  return nome.size() > 2 && nome.rfind("--", 0) == 0 &&
         std::isalpha(static_cast<unsigned char>(nome[2])) &&
         std::all_of(nome.begin() + 2, nome.end(), [](char c) {
           return c == '-' || std::isalpha(static_cast<unsigned char>(c));
         });
}

// Rejects a value that is the next option: "--data --valor 1" lacks the date.
void exigirValor(const std::string& nome, const std::string& valor) {
  if (formaDeOpcao(valor))
    throw UsoIncorreto("a opção " + nome + " precisa de um valor (veio a opção " + valor + ")");
}

}  // namespace

// Does nothing outside a running command, when the pointer is null, or when no message has been
// shown. Only the latest message is removed; earlier ones are still written.
void esquecerUltimaMensagem() {
  if (mensagensDoComando && !mensagensDoComando->empty()) mensagensDoComando->pop_back();
}

// The description holds bare pointers that are stored as given, so its strings must live as long
// as the registry; string literals do.
void registrarComando(DescricaoDeComando d, std::function<std::unique_ptr<Comando>()> criar) {
  registros().push_back({d, std::move(criar)});
}

namespace {

// The tool's command line: every registered command declared on one CLI11 App, and `ajuda`.
class Ferramenta {
 public:
  Ferramenta() {
    // The formatter and the option group are set before any subcommand is added, because a CLI11
    // subcommand copies them from its parent at creation.
    app_.formatter(std::make_shared<FormatoDaAjuda>());
    app_.option_defaults()->group("Opções");
    app_.set_help_flag("-h,--help", "mostra esta ajuda e sai");
    app_.set_version_flag("--version", kVersao, "mostra a versão e sai");
    // Zero commands are allowed so that rodar can report the absence in its own words. The maximum
    // of one lets a second command name, as in "ajuda lancar", be read as an argument of the
    // first.
    app_.require_subcommand(0, 1);
    declararComandos();
    app_.footer(kRodape);  // after the commands, which would inherit it
    ajuda_ = app_.add_subcommand("ajuda", "mostra esta ajuda, ou a de um COMANDO")->alias("help");
    ajuda_->group("Ajuda");
    ajuda_->set_help_flag("-h,--help", "mostra esta ajuda e sai");
    declararArgumento(*ajuda_, "COMANDO", sobre_, "o comando");
  }

  int rodar(int argc, char** argv) {
    if (argc < 2) return usoIncorreto(nullptr, "falta o COMANDO");
    const std::string primeiro = argv[1];
    // Unknown commands are caught before CLI11 parses, so that similar names can be suggested.
    // Anything starting with a dash is left to the parser; an empty first argument is reported
    // here as an unknown command.
    if (primeiro[0] != '-' && !comandoConhecido(primeiro))
      return usoIncorreto(nullptr, "comando desconhecido: '" + primeiro + "'" +
                                       sugestaoDeComando(primeiro, nomesDosComandos()));
    try {
      app_.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
      std::fputs(app_.help().c_str(), stdout);
      return 0;
    } catch (const CLI::CallForVersion& v) {
      std::printf("%s\n", v.what());
      return 0;
    } catch (const CLI::ParseError& e) {
      return usoIncorreto(escolhido(), traduzir(e, escolhido() ? *escolhido() : app_));
    } catch (const UsoIncorreto& u) {
      return usoIncorreto(escolhido(), u.what());
    }
    const CLI::App* sub = escolhido();
    if (!sub) return usoIncorreto(nullptr, "falta o COMANDO");
    if (sub == ajuda_) return responderAjuda();
    for (auto& [s, c] : comandos_)
      if (s == sub) return executar(sub, *c);
    return usoIncorreto(nullptr, "falta o COMANDO");
  }

 private:
  // In the help's order: by section, then by name.
  void declararComandos() {
    // Sorts a copy, leaving the registry in registration order. Sections compare by enumerator
    // value, so the declaration order of Grupo is the order of the help. Wrapping one name in
    // std::string makes the comparison look at the characters rather than the pointers.
    std::vector<Registro> ordem = registros();
    std::stable_sort(ordem.begin(), ordem.end(), [](const Registro& a, const Registro& b) {
      if (a.descricao.grupo != b.descricao.grupo) return a.descricao.grupo < b.descricao.grupo;
      return std::string(a.descricao.nome) < b.descricao.nome;
    });
    for (const Registro& r : ordem) {
      CLI::App* sub = app_.add_subcommand(r.descricao.nome, r.descricao.resumo);
      sub->group(nomeDoGrupo(r.descricao.grupo));
      sub->set_help_flag("-h,--help", "mostra esta ajuda e sai");
      sub->set_version_flag("--version", kVersao, "mostra a versão e sai");
      // declarar binds options to members of this object by reference. It lives on the heap, so
      // moving the unique_ptr into comandos_ below does not change its address and the bindings
      // stay valid.
      std::unique_ptr<Comando> c = r.criar();
      c->declarar(*sub);
      if (*r.descricao.exemplo) {
        // The command may have set a footer of its own in declarar; the example is added after it
        // instead of replacing it.
        const std::string antes = sub->get_footer();
        sub->footer((antes.empty() ? "" : antes + "\n\n") + "Exemplo:\n  " + r.descricao.exemplo);
      }
      comandos_.emplace_back(sub, std::move(c));
    }
  }

  // CLI11 records a subcommand as soon as it starts reading it, so this also names the command
  // when its own options fail to parse, and the error can point to that command's help.
  const CLI::App* escolhido() const {
    const auto subs = app_.get_subcommands();
    return subs.empty() ? nullptr : subs.front();
  }

  // `fluxora ajuda [COMANDO]`: the tool's help, or the command's.
  int responderAjuda() const {
    if (sobre_.empty()) {
      // The formatter is called directly because app_.help() passes the request on to the
      // subcommand that was parsed, which here is `ajuda` itself.
      std::fputs(
          app_.get_formatter()->make_help(&app_, "fluxora", CLI::AppFormatMode::Normal).c_str(),
          stdout);
      return 0;
    }
    for (const auto& [s, c] : comandos_) {
      if (s->get_name() == sobre_) {
        std::fputs(s->help("fluxora").c_str(), stdout);
        return 0;
      }
    }
    return usoIncorreto(ajuda_, "comando desconhecido: '" + sobre_ + "'" +
                                    sugestaoDeComando(sobre_, nomesDosComandos()));
  }

  CLI::App app_{
      "Fluxora: lançamentos previstos de caixa, com os saldos acumulados por conta,\n"
      "receita/despesa, centro de custo, parceiro e global.",
      "fluxora"};
  // Owns the command objects, which must outlive parsing because the option callbacks in app_
  // write into them. The App pointers belong to app_.
  std::vector<std::pair<CLI::App*, std::unique_ptr<Comando>>> comandos_;
  CLI::App* ajuda_ = nullptr;
  // Stays empty when `ajuda` is given no argument. app_ holds a reference to this member, so a
  // Ferramenta must stay where it was built.
  std::string sobre_;
};

}  // namespace

int runCommand(int argc, char** argv) {
  return Ferramenta().rodar(argc, argv);
}

namespace {

// An option whose text `ler` reads once the command line is read.
CLI::Option* opcaoLida(CLI::App& app, const std::string& nome, const std::string& valor,
                       const std::string& ajuda, std::function<void(const std::string&)> ler) {
  // The callback runs during parsing, and what `ler` raises travels out through CLI11 to rodar.
  // Both `nome` and `ler` are captured by value, since the caller's strings and lambda are gone by
  // then; a destination captured by reference inside `ler` must still be alive.
  return app
      .add_option_function<std::string>(
          nome,
          [nome, ler](const std::string& v) {
            exigirValor(nome, v);
            ler(v);
          },
          ajuda)
      ->type_name(valor);
}

}  // namespace

CLI::Option* declararArgumento(CLI::App& app, const std::string& nome, std::string& destino,
                               const std::string& ajuda) {
  // The empty type name keeps CLI11 from printing its own type label beside the argument. The text
  // is stored directly, without the checks that opcaoLida applies.
  return app.add_option(nome, destino, ajuda)->type_name("");
}

CLI::Option* declararBanco(CLI::App& app, std::string& banco) {
  return declararArgumento(app, "BANCO", banco, "o arquivo do banco de dados")->required();
}

CLI::Option* declararTexto(CLI::App& app, const std::string& nome, std::string& destino,
                           const std::string& valor, const std::string& ajuda) {
  return opcaoLida(app, nome, valor, ajuda,
                   [&destino, nome](const std::string& v) { destino = lerTexto(v, nome); });
}

// With an optional destination, a command can tell an option that was not given from one given
// with an empty text.
CLI::Option* declararTexto(CLI::App& app, const std::string& nome,
                           std::optional<std::string>& destino, const std::string& valor,
                           const std::string& ajuda) {
  return opcaoLida(app, nome, valor, ajuda,
                   [&destino, nome](const std::string& v) { destino = lerTexto(v, nome); });
}

CLI::Option* declararCaminho(CLI::App& app, const std::string& nome,
                             std::optional<std::string>& destino, const std::string& valor,
                             const std::string& ajuda) {
  // Skips lerTexto, so the path is not read as text, but opcaoLida still refuses a value that
  // looks like an option.
  return opcaoLida(app, nome, valor, ajuda, [&destino](const std::string& v) { destino = v; });
}

CLI::Option* declararCodigo(CLI::App& app, const std::string& nome, std::string& destino,
                            const std::string& valor, const std::string& ajuda) {
  return opcaoLida(app, nome, valor, ajuda, [&destino, nome](const std::string& v) {
    destino = text::trim(lerTexto(v, nome));
  });
}

CLI::Option* declararCodigo(CLI::App& app, const std::string& nome,
                            std::optional<std::string>& destino, const std::string& valor,
                            const std::string& ajuda) {
  return opcaoLida(app, nome, valor, ajuda, [&destino, nome](const std::string& v) {
    destino = text::trim(lerTexto(v, nome));
  });
}

CLI::Option* declararValor(CLI::App& app, const std::string& nome, std::optional<Currency>& destino,
                           const std::string& ajuda) {
  return opcaoLida(app, nome, "VALOR", ajuda,
                   [&destino, nome](const std::string& v) { destino = lerValor(v, nome); });
}

CLI::Option* declararData(CLI::App& app, const std::string& nome, std::optional<DateTime>& destino,
                          const std::string& ajuda) {
  return opcaoLida(app, nome, "DATA", ajuda,
                   [&destino, nome](const std::string& v) { destino = lerData(v, nome); });
}

CLI::Option* declararNumero(CLI::App& app, const std::string& nome, std::optional<int32_t>& destino,
                            const std::string& ajuda, int64_t minimo, int64_t maximo) {
  // The limits are 64-bit while the destination is int32_t: keep them within the 32-bit range, as
  // the defaults are, so that an accepted number fits.
  return opcaoLida(app, nome, "N", ajuda, [&destino, nome, minimo, maximo](const std::string& v) {
    destino = lerNumero(v, nome, minimo, maximo);
  });
}

CLI::Option* declararChave(CLI::App& app, const std::string& nome, bool& destino,
                           const std::string& ajuda) {
  // Refuses forms such as "--opcao=false"; traduzir reports them as an option that takes no value.
  return app.add_flag(nome, destino, ajuda)->disable_flag_override();
}

CLI::Option* declararFormato(CLI::App& app, Formato& destino) {
  return opcaoLida(
      app, "--formato", "tabela|csv|json",
      "tabela para pessoas (o normal), csv ou json para programas",
      [&destino](const std::string& v) {
        const std::string f = lerEscolha(v, "--formato", {"tabela", "csv", "json"});
        // The final branch covers "tabela". When the option is absent the callback does not run,
        // so `destino` keeps the value its owner gave it.
        destino = f == "csv" ? Formato::Csv : f == "json" ? Formato::Json : Formato::Tabela;
      });
}

CLI::Option* declararCor(CLI::App& app, Cores& destino) {
  return opcaoLida(
      app, "--cor", "auto|sempre|nunca",
      "cores no terminal: valores negativos em vermelho, vencidos em amarelo (auto: "
      "só num terminal e sem NO_COLOR)",
      [&destino](const std::string& v) {
        const std::string c = lerEscolha(v, "--cor", {"auto", "sempre", "nunca"});
        destino = c == "sempre" ? Cores::sempre : c == "nunca" ? Cores::nunca : Cores::automatico;
      });
}

// Only records what was given. Conflicts wait for OpcoesDePeriodo::resolver, because while one
// option is being read the others may not have been seen yet.
void declararPeriodo(CLI::App& app, OpcoesDePeriodo& destino, const std::string& ajudaDe,
                     const std::string& ajudaAte) {
  declararData(app, "--de", destino.de, ajudaDe);
  declararData(app, "--ate", destino.ate, ajudaAte);
  struct Forma {
    const char* nome;
    const char* valor;
    const char* ajuda;
    Periodo (*ler)(const std::string&, const std::string&);
  };
  static const Forma kFormas[] = {
      {"--mes", "AAAA-MM|MM/AAAA", "o mês (em vez de --de e --ate)", lerMes},
      {"--ano", "AAAA", "o ano", lerAno},
      {"--trimestre", "AAAA-T", "o trimestre: 2027-1 a 2027-4", lerTrimestre},
      {"--semana", "DATA|AAAA-Wnn",
       "a semana de segunda a domingo que contém o dia, ou a semana ISO", lerSemana}};
  for (const Forma& f : kFormas) {
    const std::string nome = f.nome;
    opcaoLida(app, nome, f.valor, f.ajuda, [&destino, nome, ler = f.ler](const std::string& v) {
      // A second form overwrites `dito`, but its name is also added to `formas`, and that is how
      // resolver notices that two periods were asked for.
      destino.dito = ler(v, nome);
      destino.formas.push_back(nome);
    });
  }
  opcaoLida(app, "-p,--periodo", "PALAVRAS",
            "o período em palavras: \"este mes\", \"mes passado\", \"proximos 30 dias\", "
            "\"esta semana\", \"ano passado\"... (também 2027-03, 2027-1, 2027)",
            [&destino](const std::string& v) {
              // Kept as raw words because "mes passado" has no dates until resolver receives
              // today's date. The form is recorded as "--periodo" even when typed as -p.
              destino.palavras = v;
              destino.formas.push_back("--periodo");
            });
}

// Conflicts are checked before `de` and `ate` are overwritten, while they still hold only what
// --de and --ate gave. With "--mes 2027-03", `dito` supplies 01/03/2027 and 31/03/2027. Call it
// once: after a form has filled in both ends, a second call would take them for --de and --ate and
// raise UsoIncorreto.
void OpcoesDePeriodo::resolver(DateTime hoje) {
  if (formas.size() > 1)
    throw UsoIncorreto("escolha um só período: " + formas[0] + " ou " + formas[1]);
  if (!formas.empty() && (de || ate))
    throw UsoIncorreto("escolha --de e --ate ou " + formas[0] + ", não os dois");
  const std::optional<Periodo> p =
      palavras ? std::optional<Periodo>(lerPeriodo(*palavras, hoje, "--periodo")) : dito;
  if (p) {
    de = p->de;
    ate = p->ate;
  }
  // Equal ends are accepted as a period of one day, and a single end is left open.
  if (de && ate && *ate < *de) throw UsoIncorreto("--ate é anterior a --de");
}

// Calls resolver itself, so a command uses one or the other, not both. With only --de given the
// message asks for --ate; with neither end it asks for the period.
void OpcoesDePeriodo::exigir(DateTime hoje) {
  resolver(hoje);
  if (!de || !ate)
    throw UsoIncorreto(std::string("falta ") +
                       (de    ? "a opção --ate"
                        : ate ? "a opção --de"
                              : "o período") +
                       " (--de e --ate, ou --mes, --ano, --trimestre, --semana ou --periodo)");
}

// Describes `de` and `ate` as they stand, so a period given by --mes or in words appears only
// after resolver. The leading space lets a caller append the result directly, and it is empty when
// both ends are open.
std::string OpcoesDePeriodo::recorte() const {
  if (de && ate) return " de " + dataBr(*de) + " a " + dataBr(*ate);
  if (de) return " a partir de " + dataBr(*de);
  if (ate) return " até " + dataBr(*ate);
  return "";
}

}  // namespace fluxora::comum
